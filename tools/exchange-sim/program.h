#pragma once

#include <string_view>

namespace sim {

// The exchange-sim program: reads the command line, then answers on
// 127.0.0.1 (HTTP, or HTTPS with --tls-cert and --tls-key) until SIGINT or
// SIGTERM; the exit status (2 for a bad command line, 1 when it cannot use
// the certificate, listen or write the port file).
int runProgram(int argc, char** argv, std::string_view version);

}  // namespace sim
