// Soak run: the real gadget on a private X desktop against the exchange
// simulator with quick periods, while a seeded schedule switches faults on
// and off. Samples the gadget's memory and descriptors, ends it with SIGTERM
// and fails on a crash, a sanitizer report, growth, a log line out of format
// or a gadget that does not come back once the faults are gone.
//
//   soak-driver --minutes N [--seed S] [--keep DIR]
//
// A gadget built with AddressSanitizer writes its live heap to the face file;
// growth is then judged on that, since the resident size of such a build
// grows by design (the quarantine of freed blocks, the allocator's caches).
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/gadget_session.h"
#include "harness/log_line.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using mw::test::GadgetSession;

constexpr const char* kContractPeriod = "50";
constexpr const char* kReconnectPeriod = "300";
constexpr const char* kHttpTimeout = "MW_E2E_HTTP_TIMEOUT_MS=1000";

// Faults switched on for the feed; "refused" stops the server itself.
const std::vector<std::string> kFaults = {
    "html",        "html-attr",   "empty",      "status500", "status503",     "status503-html",
    "drop",        "reset",       "stall",      "garbage",   "redirect-loop", "oversized",
    "no-sections", "one-section", "empty-rows", "delay=700", "delay=1500",    "refused"};

// The operations that may write a line while the feed is faulty.
const std::set<std::string> kLoggers = {"GetConnectionStatus", "GetZeloraUrlData",
                                        "SetContractDetails",  "SetFooterDetails",
                                        "timerZelora_Timer",   "timerFooter_Timer"};

struct Sample {
  double seconds = 0;
  long rssKiB = 0;
  long pssKiB = 0;
  long descriptors = 0;
  long heapKiB = -1;  // live heap, from a sanitizer build only
};

template <class Number>
bool parseNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

// Set by SIGINT or SIGTERM: the run ends early but still stops everything it
// started and checks what it has.
volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

// The value of a "Name:   123 kB" line of a /proc file, or -1.
long procValue(const std::string& file, const std::string& name) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + ":", 0) != 0) continue;
    std::istringstream s(line.substr(name.size() + 1));
    long value = -1;
    s >> value;
    return value;
  }
  return -1;
}

std::optional<Sample> sample(pid_t pid, double seconds, const std::filesystem::path& faceFile) {
  const std::string proc = "/proc/" + std::to_string(pid);
  Sample s;
  s.seconds = seconds;
  s.rssKiB = procValue(proc + "/status", "VmRSS");
  s.pssKiB = procValue(proc + "/smaps_rollup", "Pss");
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(proc + "/fd", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    ++s.descriptors;
  }
  if (s.rssKiB < 0 || error) return std::nullopt;
  std::ifstream face(faceFile);
  std::string line;
  while (std::getline(face, line)) {
    long long bytes = 0;
    if (line.starts_with("heap\t") && parseNumber(std::string_view(line).substr(5), bytes)) {
      s.heapKiB = static_cast<long>(bytes / 1024);
    }
  }
  return s;
}

std::string text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool quotesShown(const GadgetSession& s) {
  const mw::test::FaceState f = s.face();
  return f.valid && !f["lblConnectionStatus"].visible &&
         f["lblContract"].content.starts_with("USDINR ") &&
         mw::test::timeOfDay(f["lblDate"].content) && f["imgUSD"].enabled;
}

// Every line of every daily log must be whole and of the log's format.
// Gives the number of lines, or nothing after printing the first bad one.
std::optional<std::size_t> checkLogs(const std::filesystem::path& dir) {
  std::size_t count = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with("AppLog_")) continue;
    const std::string log = text(e.path());
    if (!log.empty() && !log.ends_with("\r\n")) {
      std::cout << "FAIL " << name << " ends in a torn line\n";
      return std::nullopt;
    }
    std::size_t start = 0;
    for (std::size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
      const std::string line = log.substr(start, end - start);
      // Every line the feed's faults cause is an error report.
      const std::optional<mw::test::LogLine> logged = mw::test::parseLogLine(line);
      if (!logged || logged->status != "Exception" || kLoggers.count(logged->name) == 0) {
        std::cout << "FAIL " << name << ": line out of format: " << line << "\n";
        return std::nullopt;
      }
      ++count;
    }
  }
  return count;
}

bool sanitizerReport(const std::string& where, const std::string& content) {
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                           "runtime error:", "SUMMARY: UndefinedBehaviorSanitizer"}) {
    if (content.find(mark) != std::string::npos) {
      std::cout << "FAIL sanitizer report in " << where << ":\n" << content << "\n";
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  double minutes = 2;
  std::uint64_t seed = static_cast<std::uint64_t>(std::time(nullptr));
  std::filesystem::path keep;
  for (int i = 1; i < argc; i += 2) {
    const std::string_view name = argv[i];
    // A name without its value (such as --help) is a usage error, not a run.
    const bool hasValue = i + 1 < argc;
    const std::string_view value = hasValue ? argv[i + 1] : "";
    bool ok = false;
    if (hasValue && name == "--minutes") {
      ok = parseNumber(value, minutes) && minutes > 0;
    } else if (hasValue && name == "--seed") {
      ok = parseNumber(value, seed);
    } else if (hasValue && name == "--keep") {
      keep = value;
      ok = true;
    }
    if (!ok) {
      std::cerr << "usage: soak-driver --minutes N [--seed S] [--keep DIR]\n";
      return 2;
    }
  }
  const auto runFor = std::chrono::duration_cast<Clock::duration>(minutes * 60s);
  std::cout << "soak: " << minutes << " min, seed " << seed << ", contract period "
            << kContractPeriod << " ms, reconnection period " << kReconnectPeriod << " ms\n"
            << std::flush;

  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);

  bool failed = false;
  std::vector<Sample> samples;
  double warmUp = 0;  // seconds; memory is compared from its end on
  {
    GadgetSession s({.simulatorArgs = {"--contract-period", kContractPeriod, "--reconnect-period",
                                       kReconnectPeriod},
                     .gadgetEnv = {kHttpTimeout}});
    const int port = s.sim().port();
    std::unique_ptr<mw::test::Simulator> replacement;  // after a "refused" fault
    const auto alive = [&] { return !s.gadget().exited(); };
    if (!mw::test::eventually([&] { return quotesShown(s); }, 30s)) {
      std::cout << "FAIL no quotes after start\n" << s.file("gadget-0.out");
      return 1;
    }

    std::mt19937_64 random(seed);
    std::uniform_int_distribution<std::size_t> pick(0, kFaults.size() - 1);
    std::uniform_int_distribution<int> onFor(300, 4000);
    std::uniform_int_distribution<int> offFor(500, 5000);
    const auto start = Clock::now();
    const auto elapsed = [&] {
      return std::chrono::duration<double>(Clock::now() - start).count();
    };
    auto nextSample = start;
    // Sleeps until the time given, sampling on the way; false when the gadget ended.
    const auto wait = [&](Clock::time_point until) {
      while (Clock::now() < until) {
        if (!alive() || stopRequested) return false;
        if (Clock::now() >= nextSample) {
          if (const auto m = sample(s.gadget().pid(), elapsed(), s.dir() / "face.txt")) {
            samples.push_back(*m);
            std::printf("sample t=%6.1fs rss=%ld KiB pss=%ld KiB fds=%ld heap=%ld KiB\n",
                        m->seconds, m->rssKiB, m->pssKiB, m->descriptors, m->heapKiB);
            std::fflush(stdout);
          }
          nextSample += 5s;
        }
        std::this_thread::sleep_for(50ms);
      }
      return alive();
    };

    const auto runFault = [&](const std::string& fault, std::chrono::milliseconds on,
                              std::chrono::milliseconds off) {
      std::printf("t=%6.1fs feed=%s for %lld ms, then %lld ms clear\n", elapsed(), fault.c_str(),
                  static_cast<long long>(on.count()), static_cast<long long>(off.count()));
      std::fflush(stdout);
      bool running = true;
      if (fault == "refused") {
        if (replacement) {
          replacement->process().signalAndWait(SIGTERM);
        } else {
          s.sim().process().signalAndWait(SIGTERM);
        }
        running = wait(Clock::now() + on);
        replacement = std::make_unique<mw::test::Simulator>(
            std::vector<std::string>{"--port", std::to_string(port), "--contract-period",
                                     kContractPeriod, "--reconnect-period", kReconnectPeriod});
      } else {
        s.control("fault?doc=feed&kind=" + fault);
        running = wait(Clock::now() + on);
        s.control("clear");
      }
      return running && wait(Clock::now() + off);
    };

    // Warm-up: every kind once, then random bytes a few more times, so that
    // the caches that new texts fill (glyphs of characters the labels have
    // not shown before) are full before memory is compared.
    bool running = true;
    for (const std::string& fault : kFaults) {
      running = running && runFault(fault, 1000ms, 700ms);
    }
    for (int i = 0; i < 8; ++i) running = running && runFault("garbage", 800ms, 400ms);
    warmUp = elapsed();
    std::printf("t=%6.1fs warm-up done\n", warmUp);

    const auto randomFrom = Clock::now();
    while (running && Clock::now() - randomFrom < runFor) {
      const std::string& fault = kFaults[pick(random)];
      const auto on = std::chrono::milliseconds(onFor(random));
      const auto off = std::chrono::milliseconds(offFor(random));
      running = runFault(fault, on, off);
    }

    if (stopRequested) std::printf("t=%6.1fs stopped early on request\n", elapsed());
    if (!alive()) {
      int status = 0;
      s.gadget().exited(&status);
      std::cout << "FAIL the gadget ended during the run, wait status " << status << "\n"
                << s.file("gadget-0.out");
      failed = true;
    } else {
      s.control("clear");
      // Back within a reconnection period or a refresh, with room to spare.
      if (!mw::test::eventually([&] { return quotesShown(s); }, 5s)) {
        std::cout << "FAIL no quotes within 5 s after the last fault was cleared\n";
        failed = true;
      }
      if (const auto m = sample(s.gadget().pid(), elapsed(), s.dir() / "face.txt")) {
        samples.push_back(*m);
      }
      const std::optional<int> status = s.gadget().signalAndWait(SIGTERM, 60s);
      if (!status) {
        std::cout << "FAIL the gadget did not end within 60 s of SIGTERM\n";
        failed = true;
      } else if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        std::cout << "FAIL the gadget ended with wait status " << *status << "\n";
        failed = true;
      }
    }

    const std::string out = s.file("gadget-0.out");
    failed = sanitizerReport("the gadget's output", out) || failed;
    const std::optional<std::size_t> lines = checkLogs(s.dir());
    if (!lines) failed = true;
    std::cout << "log: " << lines.value_or(0) << " lines, all of the log's format\n";
    if (!keep.empty()) {
      std::filesystem::create_directories(keep);
      for (const auto& e : std::filesystem::directory_iterator(s.dir())) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("AppLog_") || name.ends_with(".out")) {
          std::filesystem::copy_file(e.path(), keep / name,
                                     std::filesystem::copy_options::overwrite_existing);
        }
      }
    }
  }

  // Growth: the first sample after the warm-up against the last one.
  const auto first = std::find_if(samples.begin(), samples.end(),
                                  [&](const Sample& m) { return m.seconds >= warmUp; });
  if (first == samples.end() || first == samples.end() - 1) {
    std::cout << "FAIL too few samples after the warm-up\n";
    failed = true;
  } else {
    const Sample& last = samples.back();
    // Allocator and font caches settle in steps; a leak keeps climbing.
    const auto flat = [](long from, long to) { return to - from <= std::max(2048L, from / 20); };
    std::printf(
        "memory: first after warm-up t=%.0fs rss=%ld KiB pss=%ld KiB fds=%ld heap=%ld KiB; "
        "last t=%.0fs rss=%ld KiB pss=%ld KiB fds=%ld heap=%ld KiB\n",
        first->seconds, first->rssKiB, first->pssKiB, first->descriptors, first->heapKiB,
        last.seconds, last.rssKiB, last.pssKiB, last.descriptors, last.heapKiB);
    // The live heap has no caches of the allocator in it: a tighter margin.
    const auto heapFlat = [](long from, long to) { return to - from <= std::max(512L, from / 20); };
    const bool sanitized = first->heapKiB >= 0 && last.heapKiB >= 0;
    if (sanitized ? !heapFlat(first->heapKiB, last.heapKiB)
                  : !flat(first->rssKiB, last.rssKiB) || !flat(first->pssKiB, last.pssKiB)) {
      std::cout << "FAIL "
                << (sanitized ? "the live heap grew by more than 5 % (at least 512 KiB)\n"
                              : "memory grew by more than 5 % (at least 2 MiB)\n");
      failed = true;
    }
    // One transfer connection and the face file may be open at either moment.
    if (last.descriptors > first->descriptors + 2) {
      std::cout << "FAIL open descriptors grew\n";
      failed = true;
    }
  }
  std::cout << (failed ? "soak: FAILED\n" : "soak: passed\n");
  return failed ? 1 : 0;
}
