#pragma once

// The test of a transfer binding against the exchange simulator, shared by
// the libcurl binding's test on Linux and the WinHTTP binding's under Wine or
// on Windows. The test's thread plays the window's: the transfer posts its
// completions into a task queue, and each fetch runs that queue until its own
// completion has come. A binding's test derives from TransferFixture<its
// transfer>, says where the simulator is (url), and runs the shared
// behaviours from its own TEST_Fs.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "harness/task_queue.h"
#include "platform/http_transfer.h"
#include "platform/transfer_cases.h"

namespace mw::test {

template <class Transfer>
class TransferFixture : public ::testing::Test {
 protected:
  // The simulator's address for a path ("/quellam/version.txt").
  virtual std::string url(const std::string& path) const = 0;

  // How the fetch ended, once its completion has run on this thread. A fetch
  // without a completion in time is cancelled, so that its completion cannot
  // run later into a test that has moved on, and reads as a failure.
  FetchResult fetched(Transfer& t, const std::string& address) {
    std::optional<FetchResult> result;
    t.OpenURL(address, [&](FetchResult r) { result = std::move(r); });
    if (!loop.runUntil([&] { return result.has_value(); }, std::chrono::seconds(20))) {
      t.cancel();
      return FetchResult{false, "", "(no completion)"};
    }
    return *result;
  }
  FetchResult fetched(const std::string& address) { return fetched(transfer, address); }
  // The failure's description, or "(no failure)".
  std::string failureOf(const std::string& address) {
    const FetchResult r = fetched(address);
    return r.ok ? "(no failure)" : r.failure;
  }
  // The answer of the simulator's control address, through a transfer of its own.
  std::string control(const std::string& query) {
    Transfer c(loop.post());
    const FetchResult r = fetched(c, url("/control/" + query));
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
  void expectTheSharedCases(const std::string& closed) {
    for (const TransferCase& c : transferCases()) {
      SCOPED_TRACE(c.name);
      control("clear");
      if (!c.setup.empty()) control(c.setup);
      Transfer t(loop.post());
      if (c.timeout.count() > 0) t.setTimeout(c.timeout);
      const std::string address = test::address(c, url(""), closed);
      EXPECT_EQ(mismatch(c, fetched(t, address), address), "");
    }
  }

  // A fetch that is cancelled, or overtaken by the next one, never completes,
  // whether it still waits on the server or its completion already waits in
  // the window's queue; the transfer goes straight on with the next fetch.
  void expectACancelledOrOvertakenFetchNeverCompletes() {
    struct Case {
      std::string name;
      bool stalled;    // the server holds the first fetch; else its completion is queued
      bool cancelled;  // cancel() first; else the next OpenURL alone overtakes it
    };
    const std::vector<Case> cases = {
        {"cancelled while the server stalls", true, true},
        {"overtaken while the server stalls", true, false},
        {"cancelled with its completion queued", false, true},
        {"overtaken with its completion queued", false, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      control(c.stalled ? "fault?doc=version&kind=stall" : "clear");
      control("reset-log");
      int firstRuns = 0;
      transfer.OpenURL(url("/quellam/version.txt"), [&](FetchResult) { ++firstRuns; });
      if (c.stalled) {
        ASSERT_TRUE(requested("/quellam/version.txt"));
      } else {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (loop.pending() == 0 && std::chrono::steady_clock::now() < end) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(loop.pending(), 1u);
      }
      if (c.cancelled) {
        transfer.cancel();
        // Before any next fetch could overtake it: ending the stall closes its
        // connection, so a fetch still followed would complete now, and a
        // completion already queued runs with the queue.
        control("clear");
        loop.runUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_EQ(firstRuns, 0);
      }

      // The stall goes on for 30 s; the next fetch does not wait for it.
      const auto start = std::chrono::steady_clock::now();
      const FetchResult next = fetched(url("/quellam/mwconfig.xml"));
      ASSERT_TRUE(next.ok) << next.failure;
      EXPECT_NE(next.body.find("<MWURL>"), std::string::npos);
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
      // Ending the stall closes its connection: a first fetch still followed
      // would now complete, and its completion would be queued before the one
      // of this fetch.
      control("clear");
      const FetchResult after = fetched(url("/quellam/version.txt"));
      ASSERT_TRUE(after.ok) << after.failure;
      EXPECT_EQ(firstRuns, 0);
    }
  }

  // Ending the program must not wait for a server that does not answer.
  void expectDestroyedDuringAStalledFetchToEndAtOnce() {
    control("fault?doc=version&kind=stall");
    control("reset-log");
    int runs = 0;
    auto doomed = std::make_unique<Transfer>(loop.post());
    doomed->setTimeout(std::chrono::seconds(20));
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

  // Before the transfer: it outlives whatever posts into it.
  TaskQueue loop;
  Transfer transfer{loop.post()};
};

}  // namespace mw::test
