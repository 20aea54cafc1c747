// exchange-sim: plays the exchange's web server on loopback for demos and tests.

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "simulator.h"

namespace {

constexpr std::string_view kUsage =
    "usage: exchange-sim [options]\n"
    "  --port N                 port on 127.0.0.1 (default 8750, 0 picks a free one)\n"
    "  --port-file PATH         write the bound port there once listening\n"
    "  --seed N                 seed of the price walk (default: the time)\n"
    "  --version TEXT           version the server announces (default: this build's)\n"
    "  --prompt TEXT            text of the new-version prompt\n"
    "  --message TEXT           the server message (default: none)\n"
    "  --default-currency CODE  DEFAULTCURR (default USD)\n"
    "  --contract-period MS     CONTRACTREFRESHTIME, written as given (default 3000)\n"
    "  --reconnect-period MS    CONNCHKTIME, written as given (default 10000)\n"
    "  --fault DOC=KIND         DOC: config, feed, message, version; KIND: html, html-attr,\n"
    "                           empty, status500, status503, status503-html, no-sections,\n"
    "                           one-section, empty-rows, delay=MS, drop, reset, stall,\n"
    "                           redirect-loop, garbage, oversized, none; for config also\n"
    "                           missing:ELEMENT, malformed:ELEMENT, not-well-formed\n"
    "                           (repeatable)\n";

struct Options {
  int port = 8750;
  std::string portFile;
  sim::Settings settings;
};

template <class Number>
std::optional<Number> number(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool addFault(std::string_view docAndKind, sim::Settings& settings) {
  const std::size_t eq = docAndKind.find('=');
  if (eq == std::string_view::npos) return false;
  const std::optional<sim::Doc> doc = sim::parseDoc(docAndKind.substr(0, eq));
  if (!doc) return false;
  const std::optional<sim::Fault> fault = sim::parseFault(docAndKind.substr(eq + 1), *doc);
  if (!fault) return false;
  settings.faults[*doc] = *fault;
  return true;
}

// Reads "--name value" and "--name=value"; an error names the bad argument.
std::optional<Options> parse(int argc, char** argv, std::string& error) {
  Options o;
  o.settings.version = MW_SIM_VERSION;
  o.settings.seed =
      static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    std::optional<std::string> value;
    if (const std::size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    } else if (i + 1 < argc) {
      value = argv[++i];
    }
    if (!value) {
      error = name + " needs a value";
      return std::nullopt;
    }
    bool ok = true;
    if (name == "--port") {
      const auto port = number<int>(*value);
      ok = port && *port >= 0 && *port <= 65535;
      if (ok) o.port = *port;
    } else if (name == "--port-file") {
      o.portFile = *value;
    } else if (name == "--seed") {
      const auto seed = number<std::uint64_t>(*value);
      ok = seed.has_value();
      if (ok) o.settings.seed = *seed;
    } else if (name == "--version") {
      o.settings.version = *value;
    } else if (name == "--prompt") {
      o.settings.prompt = *value;
    } else if (name == "--message") {
      o.settings.message = *value;
    } else if (name == "--default-currency") {
      o.settings.config.defaultCurrency = *value;
    } else if (name == "--contract-period") {
      o.settings.config.contractPeriod = *value;
    } else if (name == "--reconnect-period") {
      o.settings.config.reconnectPeriod = *value;
    } else if (name == "--fault") {
      ok = addFault(*value, o.settings);
    } else {
      error = "unknown option " + name;
      return std::nullopt;
    }
    if (!ok) {
      error = "bad value for " + name + ": " + *value;
      return std::nullopt;
    }
  }
  return o;
}

// Written under a temporary name first so that a reader never sees half a number.
bool writePortFile(const std::string& path, int port) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << port << "\n";
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view{argv[i]} == "--help" || std::string_view{argv[i]} == "-h") {
      std::cout << kUsage;
      return 0;
    }
  }
  std::string error;
  std::optional<Options> options = parse(argc, argv, error);
  if (!options) {
    std::cerr << "exchange-sim: " << error << "\n" << kUsage;
    return 2;
  }

  // SIGINT and SIGTERM are taken by one waiting thread rather than a handler,
  // so that stopping the server runs outside signal context. The mask is set
  // before any thread starts so that every thread inherits it.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A client that goes away mid-answer must not end the server.
  signal(SIGPIPE, SIG_IGN);

  sim::Simulator simulator(std::move(options->settings));
  httplib::Server server;
  // The library's default sets SO_REUSEPORT, which would let a second
  // simulator share the port silently; a busy port must be an error.
  // TCP_NODELAY (inherited by accepted sockets): the library sends an
  // answer's head and body separately, and on a kept-alive connection the
  // body would otherwise wait for the client's delayed acknowledgement.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  });
  // Stalled answers each hold a worker; enough of them that the control
  // address and the other documents are still answered meanwhile.
  server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  simulator.install(server);

  int port = options->port;
  if (port == 0) {
    port = server.bind_to_any_port("127.0.0.1");
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    port = -1;
  }
  if (port < 0) {
    std::cerr << "exchange-sim: cannot listen on 127.0.0.1:" << options->port << "\n";
    return 1;
  }
  // The socket already listens: connections wait in its queue until the loop
  // below takes them. The port file comes last, so that a test that sees it
  // also finds the line on standard output.
  std::cout << "exchange-sim listening on http://127.0.0.1:" << port << std::endl;
  if (!options->portFile.empty() && !writePortFile(options->portFile, port)) {
    std::cerr << "exchange-sim: cannot write " << options->portFile << "\n";
    return 1;
  }

  std::atomic<bool> listening = true;
  std::thread stopper([&] {
    int signalNumber = 0;
    sigwait(&stopSignals, &signalNumber);
    simulator.stop();
    // stop() does nothing before the accept loop has started.
    while (listening && !server.is_running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    server.stop();
  });

  const bool ok = server.listen_after_bind();
  listening = false;
  // Wakes the stopper when the loop ended on its own; otherwise the signal
  // stays pending, blocked, and is dropped at exit.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return ok ? 0 : 1;
}
