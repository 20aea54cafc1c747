#include "program.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"
#include "simulator.h"

namespace sim {
namespace {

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

int runProgram(int argc, char** argv, std::string_view version) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string error;
  std::optional<Options> parsed = parseCommandLine(args, version, error);
  if (!parsed) {
    std::cerr << "exchange-sim: " << error << "\n" << usage();
    return 2;
  }
  if (parsed->help) {
    std::cout << usage();
    return 0;
  }
  Options& options = *parsed;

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

  Simulator simulator(std::move(options.settings));
  // The exchange's real server speaks HTTPS; with a certificate the simulator
  // does too, so that the client's certificate checks meet a real handshake.
  const bool secure = !options.tlsCert.empty();
  const std::unique_ptr<httplib::Server> served =
      secure ? std::make_unique<httplib::SSLServer>(options.tlsCert.c_str(), options.tlsKey.c_str())
             : std::make_unique<httplib::Server>();
  if (!served->is_valid()) {
    std::cerr << "exchange-sim: cannot serve HTTPS with " << options.tlsCert << " and "
              << options.tlsKey << "\n";
    return 1;
  }
  httplib::Server& server = *served;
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

  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port("127.0.0.1");
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    port = -1;
  }
  if (port < 0) {
    std::cerr << "exchange-sim: cannot listen on 127.0.0.1:" << options.port << "\n";
    return 1;
  }
  // The socket already listens: connections wait in its queue until the loop
  // below takes them. The port file comes last, so that a test that sees it
  // also finds the line on standard output.
  std::cout << "exchange-sim listening on " << (secure ? "https" : "http")
            << "://127.0.0.1:" << port << std::endl;
  if (!options.portFile.empty() && !writePortFile(options.portFile, port)) {
    std::cerr << "exchange-sim: cannot write " << options.portFile << "\n";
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

}  // namespace sim
