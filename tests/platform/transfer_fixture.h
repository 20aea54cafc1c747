#pragma once

// The test of a transfer binding against the exchange simulator, shared by
// the libcurl binding's test on Linux and the WinHTTP binding's under Wine or
// on Windows. The test's thread plays the window's: the transfer posts its
// completions into a task queue, and each fetch runs that queue until its own
// completion has come. A binding's test derives from TransferFixture<its
// transfer factory>, says where the simulator is (url), and runs the shared
// behaviours from its own TEST_Fs.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "harness/task_queue.h"
#include "platform/http_transfer.h"
#include "platform/transfer_cases.h"

namespace mw::test {

template <class Factory>
class TransferFixture : public ::testing::Test {
 protected:
  // The simulator's address for a path ("/quellam/version.txt").
  virtual std::string url(const std::string& path) const = 0;

  // How the fetch ended, once its completion has run on this thread. A fetch
  // without a completion in time is cancelled, so that its completion cannot
  // run later into a test that has moved on, and reads as a failure.
  FetchResult fetched(HttpTransfer& t, const std::string& address) {
    std::optional<FetchResult> result;
    t.OpenURL(address, [&](FetchResult r) { result = std::move(r); });
    if (!loop.runUntil([&] { return result.has_value(); }, std::chrono::seconds(20))) {
      t.cancel();
      return FetchResult{false, "", "(no completion)"};
    }
    return *result;
  }
  FetchResult fetched(const std::string& address) { return fetched(*transfer, address); }
  std::unique_ptr<HttpTransfer> another(
      std::chrono::milliseconds timeout = HttpTransfer::kDocumentTimeout) {
    return factory.createTransfer(timeout);
  }
  // The failure's description, or "(no failure)".
  std::string failureOf(const std::string& address) {
    const FetchResult r = fetched(address);
    return r.ok ? "(no failure)" : r.failure;
  }
  // The answer of the simulator's control address, through a transfer of its own.
  std::string control(const std::string& query) {
    const std::unique_ptr<HttpTransfer> c = another();
    const FetchResult r = fetched(*c, url("/control/" + query));
    EXPECT_TRUE(r.ok) << query << ": " << r.failure;
    return r.body;
  }
  // Waits until the simulator has received a request for the path.
  bool requested(const std::string& path) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (control("requests").find(path) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // The behaviours that every transfer binding shares (transfer_cases.h);
  // `closed` is an address of a loopback port that nothing listens on.
  // Under Wine, the cases that Wine's WinHTTP decides otherwise are left out
  // and named.
  void expectTheSharedCases(const std::string& closed, bool underWine = false) {
    for (const TransferCase& c : transferCases()) {
      SCOPED_TRACE(c.name);
      if (underWine && !c.wineDiffers.empty()) {
        std::cout << "[  SKIPPED ] " << c.name << ": " << c.wineDiffers << "\n";
        continue;
      }
      control("clear");
      control("reset-log");
      if (!c.setup.empty()) control(c.setup);
      const std::unique_ptr<HttpTransfer> t =
          another(c.timeout.count() > 0 ? c.timeout : HttpTransfer::kDocumentTimeout);
      const std::string address = test::address(c, url(""), closed);
      EXPECT_EQ(mismatch(c, fetched(*t, address), address), "");
      if (!c.requested.empty()) {
        EXPECT_EQ(requestMismatch(c, control("requests")), "");
      }
    }
  }

  // A fetch that is cancelled, overtaken by its owner's next one, or whose
  // owner (the transfer) is gone never completes, whether it still waits on
  // the server or its completion already waits in the window's queue; the
  // owner goes straight on with its next fetch.
  void expectADroppedFetchNeverCompletes() {
    enum class Drop { cancelled, overtaken, ownerGone };
    struct Case {
      std::string name;
      bool stalled;  // the server holds the first fetch; else its completion is queued
      Drop drop;
    };
    const std::vector<Case> cases = {
        {"cancelled while the server stalls", true, Drop::cancelled},
        {"overtaken while the server stalls", true, Drop::overtaken},
        {"its owner gone while the server stalls", true, Drop::ownerGone},
        {"cancelled with its completion queued", false, Drop::cancelled},
        {"overtaken with its completion queued", false, Drop::overtaken},
        {"its owner gone with its completion queued", false, Drop::ownerGone},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      control(c.stalled ? "fault?doc=version&kind=stall" : "clear");
      control("reset-log");
      std::unique_ptr<HttpTransfer> owner = another();
      int firstRuns = 0;
      owner->OpenURL(url("/quellam/version.txt"), [&](FetchResult) { ++firstRuns; });
      if (c.stalled) {
        ASSERT_TRUE(requested("/quellam/version.txt"));
      } else {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (loop.pending() == 0 && std::chrono::steady_clock::now() < end) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(loop.pending(), 1u);
      }
      if (c.drop != Drop::overtaken) {
        if (c.drop == Drop::cancelled) {
          owner->cancel();
        } else {
          owner.reset();
        }
        // Before any next fetch could overtake it: ending the stall closes its
        // connection, so a fetch still followed would complete now, and a
        // completion already queued runs with the queue.
        control("clear");
        loop.runUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_EQ(firstRuns, 0);
        if (!owner) owner = another();
      }

      // The stall goes on for 30 s; the next fetch does not wait for it.
      const auto start = std::chrono::steady_clock::now();
      const FetchResult next = fetched(*owner, url("/quellam/mwconfig.xml"));
      ASSERT_TRUE(next.ok) << next.failure;
      EXPECT_NE(next.body.find("<MWURL>"), std::string::npos);
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
      // Ending the stall closes its connection: a first fetch still followed
      // would now complete, and its completion would be queued before the one
      // of this fetch.
      control("clear");
      const FetchResult after = fetched(*owner, url("/quellam/version.txt"));
      ASSERT_TRUE(after.ok) << after.failure;
      EXPECT_EQ(firstRuns, 0);
    }
  }

  // Owners share the factory, never a fetch: one owner's fetches go on while
  // another's waits on a stalled server, and dropping one touches no other.
  void expectOwnersToFetchSideBySide() {
    control("fault?doc=version&kind=stall");
    control("reset-log");
    const std::unique_ptr<HttpTransfer> stalled = another();
    const std::unique_ptr<HttpTransfer> dropped = another();
    std::optional<FetchResult> stalledResult;
    int droppedRuns = 0;
    stalled->OpenURL(url("/quellam/version.txt"), [&](FetchResult r) { stalledResult = r; });
    ASSERT_TRUE(requested("/quellam/version.txt"));
    control("reset-log");
    dropped->OpenURL(url("/quellam/version.txt"), [&](FetchResult) { ++droppedRuns; });
    ASSERT_TRUE(requested("/quellam/version.txt"));

    // A third owner is served at once; then the second cancels its own fetch.
    const FetchResult config = fetched(url("/quellam/mwconfig.xml"));
    ASSERT_TRUE(config.ok) << config.failure;
    EXPECT_FALSE(stalledResult.has_value());
    dropped->cancel();

    // Ending the stall closes both connections: the first owner learns how
    // its fetch ended, the second, having cancelled, does not.
    control("clear");
    EXPECT_TRUE(loop.runUntil([&] { return stalledResult.has_value(); }));
    loop.runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(droppedRuns, 0);
  }

  // Ending the program must not wait for a server that does not answer.
  void expectDestroyedDuringAStalledFetchToEndAtOnce() {
    control("fault?doc=version&kind=stall");
    control("reset-log");
    int runs = 0;
    std::unique_ptr<HttpTransfer> doomed = another(std::chrono::seconds(20));
    doomed->OpenURL(url("/quellam/version.txt"), [&](FetchResult) { ++runs; });
    ASSERT_TRUE(requested("/quellam/version.txt"));

    const auto start = std::chrono::steady_clock::now();
    doomed.reset();
    // Well before the 20 s time-out or the end of the stall.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // A transfer posts nothing once it is gone, so whatever it posted is
    // queued by now; running the queue up to the next fetch's completion
    // runs it too.
    control("clear");
    ASSERT_TRUE(fetched(url("/quellam/message.txt")).ok);
    EXPECT_EQ(runs, 0);
  }

  // Before the factory: it outlives whatever posts into it.
  TaskQueue loop;
  Factory factory{loop.post()};
  const std::unique_ptr<HttpTransfer> transfer = another();
};

}  // namespace mw::test
