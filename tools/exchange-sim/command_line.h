#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simulator.h"

namespace sim {

struct Options {
  bool help = false;  // --help or -h anywhere: print usage() and nothing else
  int port = 8750;
  std::string portFile;
  // Both or neither: HTTPS with this certificate and key (PEM files).
  std::string tlsCert;
  std::string tlsKey;
  Settings settings;
};

// Reads "--name value" and "--name=value". The version is the one announced
// unless --version names another; the seed is the time unless --seed names
// one. Nothing, and the error naming the bad argument, when an argument is
// unknown, lacks its value or has a bad one, or when --tls-cert and
// --tls-key do not come together.
std::optional<Options> parseCommandLine(const std::vector<std::string_view>& args,
                                        std::string_view version, std::string& error);

// The options, every fault kind, and the control addresses that switch
// faults while the server runs.
std::string usage();

}  // namespace sim
