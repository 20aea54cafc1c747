#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/background_work.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/http_transfer.h"
#include "platform/internet_settings.h"
#include "platform/message_box.h"
#include "platform/program_info.h"
#include "platform/shell.h"
#include "platform/single_instance.h"
#include "platform/tray.h"
#include "platform/user_name.h"

namespace mw::test {

// Transfers with scripted answers per address (or one default), that record
// every request together with the access mode it was made in. Each transfer
// made here keeps its own fetch in flight, as a real one does; the answers
// and the record are shared.
class FakeHttp : public HttpTransferFactory {
 public:
  struct Request {
    std::string url;
    std::int32_t accessType;
    std::string proxy;
    std::chrono::milliseconds timeout;
  };
  struct Failed {
    std::string description;
  };
  using Answer = std::variant<std::string, Failed>;

  std::unique_ptr<HttpTransfer> createTransfer(std::chrono::milliseconds timeout) override {
    return std::make_unique<Transfer>(*this, timeout);
  }

  // With completions held: whether a fetch waits, and the oldest one's
  // completion run.
  bool holdCompletions = false;
  bool waiting() const { return !pending_.empty(); }
  void complete() {
    if (pending_.empty()) throw Failure("no fetch waits");
    Pending p = std::move(pending_.front());
    pending_.pop_front();
    p.done(std::move(p.result));
  }
  int cancelled = 0;  // fetches dropped by a cancel, a newer fetch or their transfer's end
  // A fetch that cannot even start: OpenURL raises this description.
  std::optional<std::string> failStart;

  // Answers for one address, used in turn; the last one stays until a new
  // answer is given after it has been used.
  void answer(const std::string& url, Answer a) { add(byUrl_[url], std::move(a)); }
  void answerAll(Answer a) { default_ = std::move(a); }
  // Answers for any address whose text starts with prefix.
  void answerPrefix(const std::string& prefix, Answer a) { add(byPrefix_[prefix], std::move(a)); }

  std::vector<Request> requests;

 private:
  using Completion = HttpTransfer::Completion;
  class Transfer;
  struct Pending {
    const Transfer* owner;
    Completion done;
    FetchResult result;
  };

  class Transfer final : public HttpTransfer {
   public:
    Transfer(FakeHttp& http, std::chrono::milliseconds timeout) : http_(http), timeout_(timeout) {}
    ~Transfer() override { cancel(); }
    void setAccessType(std::int32_t a) override { accessType_ = checkedAccessType(a); }
    void setProxy(const std::string& p) override { proxy_ = p; }
    // Completes at once with the scripted answer, unless the test holds the
    // completions back to put other events between a fetch and its end.
    void OpenURL(const std::string& url, Completion done) override {
      http_.requests.push_back({url, accessType_, proxy_, timeout_});
      FetchResult result;
      Answer a = http_.next(url);
      if (auto* f = std::get_if<Failed>(&a)) {
        result.failure = f->description;
      } else {
        result.ok = true;
        result.body = std::get<std::string>(a);
      }
      if (http_.failStart) throw Failure(*http_.failStart);
      if (!http_.holdCompletions) return done(std::move(result));
      cancel();  // overtaken
      http_.pending_.push_back(Pending{this, std::move(done), std::move(result)});
    }
    void cancel() noexcept override {
      for (auto it = http_.pending_.begin(); it != http_.pending_.end();) {
        if (it->owner == this) {
          ++http_.cancelled;
          it = http_.pending_.erase(it);
        } else {
          ++it;
        }
      }
    }

   private:
    FakeHttp& http_;
    std::chrono::milliseconds timeout_;
    std::int32_t accessType_ = 0;
    std::string proxy_;
  };

  std::deque<Pending> pending_;

  struct Queue {
    std::deque<Answer> answers;
    bool lastUsed = false;
    bool empty() const { return answers.empty(); }
  };
  static void add(Queue& q, Answer a) {
    if (q.lastUsed) q.answers.clear();
    q.lastUsed = false;
    q.answers.push_back(std::move(a));
  }
  static Answer take(Queue& q) {
    Answer a = q.answers.front();
    if (q.answers.size() > 1) {
      q.answers.pop_front();
    } else {
      q.lastUsed = true;
    }
    return a;
  }
  Answer next(const std::string& url) {
    if (auto it = byUrl_.find(url); it != byUrl_.end() && !it->second.empty())
      return take(it->second);
    std::string best;
    for (auto& [prefix, q] : byPrefix_) {
      if (url.rfind(prefix, 0) == 0 && prefix.size() >= best.size() && !q.empty()) best = prefix;
    }
    if (!best.empty()) return take(byPrefix_[best]);
    if (default_) return *default_;
    return Failed{"Couldn't resolve host name"};
  }

  std::map<std::string, Queue> byUrl_;
  std::map<std::string, Queue> byPrefix_;
  std::optional<Answer> default_;
};

class FakeInternetSettings : public InternetSettings {
 public:
  std::map<std::string, std::string, std::less<>> values;
  bool fail = false;
  int reads = 0;
  std::optional<std::string> ReadValue(std::string_view name) override {
    ++reads;
    if (fail) throw Failure("Registry read failed");
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
};

// Answers message boxes from a script and records what was shown.
class FakeMessageBox : public MessageBox {
 public:
  struct Shown {
    std::string text, title;
    MessageButtons buttons;
    MessageIcon icon;
  };
  std::vector<Shown> shown;
  std::deque<MessageResult> answers;  // for Yes/No boxes; No when empty
  std::function<void(const Shown&)> onShow;

  MessageResult show(const std::string& text, const std::string& title, MessageButtons buttons,
                     MessageIcon icon) override {
    shown.push_back({text, title, buttons, icon});
    if (onShow) onShow(shown.back());
    if (buttons == MessageButtons::Ok) return MessageResult::Ok;
    if (answers.empty()) return MessageResult::No;
    MessageResult r = answers.front();
    answers.pop_front();
    return r;
  }
};

// Work "off the window's thread" run at once, both parts, before run()
// returns; with `hold`, each run waits for finish() instead, and a cancel,
// a newer run or the task's end drops it. Counts the runs.
class FakeBackgroundWork : public BackgroundWork {
 public:
  struct Held {
    std::function<void()> work;
    std::function<void()> done;
  };
  using Slot = std::shared_ptr<std::optional<Held>>;

  std::unique_ptr<BackgroundTask> createTask() override {
    class Task : public BackgroundTask {
     public:
      explicit Task(FakeBackgroundWork& owner) : owner_(owner) {}
      ~Task() override { slot_->reset(); }
      void run(std::function<void()> work, std::function<void()> done) override {
        ++owner_.runs;
        if (!owner_.hold) {
          work();
          done();
          return;
        }
        slot_->reset();
        slot_ = std::make_shared<std::optional<Held>>(Held{std::move(work), std::move(done)});
        owner_.held.push_back(slot_);
      }
      void cancel() noexcept override { slot_->reset(); }

     private:
      FakeBackgroundWork& owner_;
      Slot slot_ = std::make_shared<std::optional<Held>>();
    };
    return std::make_unique<Task>(*this);
  }
  // Runs each held run that was not dropped, in order.
  void finish() {
    std::vector<Slot> waiting = std::move(held);
    held.clear();
    for (const Slot& s : waiting) {
      if (!s->has_value()) continue;
      Held h = std::move(**s);
      s->reset();
      h.work();
      h.done();
    }
  }

  bool hold = false;
  int runs = 0;
  std::vector<Slot> held;
};

class FakeShell : public Shell {
 public:
  struct Call {
    WindowHandle owner;
    std::string operation, file, parameters, directory;
    std::int32_t show;
  };
  std::vector<Call> calls;
  std::int32_t result = 42;
  std::int32_t ShellExecute(WindowHandle owner, const std::string& operation,
                            const std::string& file, const std::string& parameters,
                            const std::string& directory, std::int32_t show) override {
    calls.push_back({owner, operation, file, parameters, directory, show});
    return result;
  }
};

class FakeTray : public TrayIcon {
 public:
  bool present = false;
  std::string tooltip;
  int adds = 0, removes = 0;
  bool add(const std::string& t) override {
    ++adds;
    present = true;
    tooltip = t;
    return true;
  }
  bool remove() override {
    ++removes;
    const bool was = present;
    present = false;
    return was;
  }
};

class FakeUserName : public UserName {
 public:
  std::string name = "tester";
  bool GetUserName(char* buffer, std::uint32_t& size) override {
    if (name.size() + 1 > size) return false;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    size = static_cast<std::uint32_t>(name.size() + 1);
    return true;
  }
};

class FakeSingleInstance : public SingleInstance {
 public:
  bool otherRunning = false;
  bool activationFails = false;
  std::vector<std::string> activated;
  bool previousInstanceRunning() override { return otherRunning; }
  void activate(const std::string& title) override {
    if (activationFails) throw Failure("No window titled " + title);
    activated.push_back(title);
  }
};

class FakeClock : public Clock {
 public:
  LocalDateTime time{2024, 12, 14, 9, 5, 7};
  LocalDateTime now() const override { return time; }
};

class FakeProgramInfo : public ProgramInfo {
 public:
  std::string folder = "/opt/marketwatch";
  std::string name = "Gadget";
  std::string dataFolder = "/home/tester/.local/share/marketwatch";
  bool writable = true;
  std::string executableFolder() const override { return folder; }
  std::string executableName() const override { return name; }
  std::string userDataFolder() const override { return dataFolder; }
  bool folderWritable(const std::string&) const override { return writable; }
};

}  // namespace mw::test
