// One full refresh with the real parts: the feed fetched on loopback from the
// exchange simulator through libcurl, validated and parsed, and the first
// contract and footer panel put on the real Qt face (offscreen platform) and
// painted. Timers are fired by hand: waiting for a tick is not the cost.
//
// Two servers: the simulator program as the demo and the tests run it, and
// the same simulator in this process with Nagle's algorithm off. The server
// library sends an answer's head and body in two writes; on a kept-alive
// connection the body then waits for the client's delayed acknowledgement
// (about 40 ms on Linux), a wait of the test server, not of the gadget.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "config/internet_access.h"
#include "fakes/fake_timer.h"
#include "fakes/log_capture.h"
#include "harness/child_process.h"
#include "platform/curl/curl_transfer.h"
#include "platform/posix/posix_services.h"
#include "platform/qt/window/gadget_widget.h"
#include "simulator.h"
#include "ticker/quote_ticker.h"

namespace {

using namespace mw;
using namespace mw::test;

// The simulator's routes in this process, on a free port, answering with
// TCP_NODELAY (accepted sockets inherit it from the listening one).
class InProcessSimulator {
 public:
  InProcessSimulator() : simulator_(settings()) {
    server_.set_socket_options([](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    });
    simulator_.install(server_);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the in-process simulator cannot listen");
    // The socket already listens: a fetch before the loop runs waits in its queue.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~InProcessSimulator() {
    simulator_.stop();
    server_.stop();
    thread_.join();
  }
  InProcessSimulator(const InProcessSimulator&) = delete;
  InProcessSimulator& operator=(const InProcessSimulator&) = delete;

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  static sim::Settings settings() {
    sim::Settings s;
    s.seed = 7;
    return s;
  }

  sim::Simulator simulator_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

template <class Server>
struct FullRefreshRig : LogCapture {
  Server server;
  EnvironmentInternetSettings internetSettings;
  // Completions come back through Qt's loop, as in the gadget.
  CurlTransferFactory http{[](std::function<void()> task) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
  }};
  const std::unique_ptr<HttpTransfer> transfer = http.createTransfer(HttpTransfer::kFeedTimeout);
  InternetAccess access{internetSettings, *transfer};
  GadgetWidget window;
  FakeTimerFactory timers;
  ConfigSettings config;
  std::string currency = "USD";
  std::optional<QuoteTicker> ticker;

  FullRefreshRig() {
    config.MWURL = server.url("/quellam/marketwatch?app=kovap");
    config.CONTRACTREFRESHTIME = 3000;
    config.logFolder = folder;
    window.show();
    ticker.emplace(window, timers, access, config, currency, report);
    ticker->StartQuoteFeed("Form_Load()");
    settle();
  }
  // Runs the loop until the fetch has completed and its captions are painted.
  void settle() {
    while (ticker->fetching()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
  }
  FakeTimer& refreshTimer() { return *timers.created.at(2); }  // timerRefreshUrl
};

// The simulator program; its output would mix with the results.
struct ProcessSimulator : Simulator {
  ProcessSimulator() : Simulator({}, true) {}
};

template <class Server>
void BM_FullRefresh(benchmark::State& state) {
  FullRefreshRig<Server> rig;
  for (auto _ : state) {
    if (!rig.refreshTimer().fire()) {
      state.SkipWithError("the refresh timer is not running");
      break;
    }
    rig.settle();
  }
  if (rig.ticker->snapshot().contractRows.empty()) state.SkipWithError("no contracts on the face");
  if (!rig.fs.files.empty()) {
    for (const std::string& line : rig.lines()) std::fprintf(stderr, "log: %s\n", line.c_str());
    state.SkipWithError("a refresh wrote to the log");
  }
}
BENCHMARK(BM_FullRefresh<InProcessSimulator>)
    ->Name("BM_FullRefresh/nodelay_server")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRefresh<ProcessSimulator>)
    ->Name("BM_FullRefresh/simulator_program")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The face needs no screen; a proxy of the caller's would change the road.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
