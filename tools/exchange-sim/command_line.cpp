/*
 * Turns the simulator's argument list into Options and builds its help text. parseCommandLine sets
 * the defaults that depend on the run, looks for a help flag, then reads one option and its value
 * at a time, and the first bad argument ends the parse with a message in error. Fault options go
 * through addFault to the parsers of faults.h, which check both the document and the kind. usage()
 * puts the fault list from the same module between the two texts below, so the kinds are not
 * written here a second time.
 */
#include "command_line.h"

#include <charconv>
#include <chrono>
#include <cstdint>

#include "faults.h"

namespace sim {
namespace {

// The last line must stay last, because usage() appends the list of kinds right after it. The
// defaults named here are plain text: a change to one in Options or Settings has to be repeated by
// hand.
constexpr std::string_view kOptions =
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
    "  --fault DOC=KIND         a fault from the start (repeatable; one per DOC)\n"
    "  --tls-cert FILE          serve HTTPS with this certificate (PEM; needs --tls-key);\n"
    "                           the documents' own addresses then say https\n"
    "  --tls-key FILE           the certificate's private key (PEM)\n"
    "  --host NAME              the host the configuration's addresses name\n"
    "                           (default 127.0.0.1)\n"
    "  --help                   this text\n"
    "\n"
    "DOC is one of config, feed, message, version. KIND is one of:\n";

constexpr std::string_view kControl =
    "\n"
    "While it runs, these addresses switch faults and read the request log:\n"
    "  /control/fault?doc=DOC&kind=KIND  DOC's fault from now on, replacing its last\n"
    "                                    one; kind=none clears it. GET, or POST with\n"
    "                                    the query in the address or the body; a \"=\"\n"
    "                                    in KIND may stay unencoded (kind=delay=250)\n"
    "  /control/clear                    clear the faults of every document\n"
    "  /control/set?doc=D&body=TEXT      D: message, version or prompt (TEXT encoded)\n"
    "  /control/requests                 every other request so far, one line each\n"
    "  /control/connections              how many connections those requests came on\n"
    "  /control/reset-log                empty that log\n"
    "A refused switch is answered 400 and changes nothing. A stalled answer ends\n"
    "when its document's fault changes, or after 30 s. SIGINT or SIGTERM stops\n"
    "the server.\n";

// Takes the text only if all of it is one number that fits the type: "80x" stops at the x and is
// refused, and so is "-1" for an unsigned type. Narrower ranges are the caller's to check.
template <class Number>
std::optional<Number> number(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits at the first "=" only, since the kind may hold another: "feed=delay=250" is the document
// feed with the kind "delay=250". Settings change only once both halves are accepted, and a later
// fault for the same document replaces the earlier one.
bool addFault(std::string_view docAndKind, Settings& settings) {
  const std::size_t eq = docAndKind.find('=');
  if (eq == std::string_view::npos) return false;
  const std::optional<Doc> doc = parseDoc(docAndKind.substr(0, eq));
  if (!doc) return false;
  const std::optional<Fault> fault = parseFault(docAndKind.substr(eq + 1), *doc);
  if (!fault) return false;
  settings.faults[*doc] = *fault;
  return true;
}

}  // namespace

std::optional<Options> parseCommandLine(const std::vector<std::string_view>& args,
                                        std::string_view version, std::string& error) {
  Options o;
  o.settings.version = version;
  o.settings.seed =
      static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  // A pass of its own, so that help wins over a bad argument before it, and even where the flag
  // stands in the place of another option's value.
  for (const std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      return o;
    }
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name(args[i]);
    std::optional<std::string> value;
    // Only the first "=" separates, so "--fault=feed=delay=250" keeps "feed=delay=250" whole.
    // "--message=" gives an empty value, which still counts as given.
    if (const std::size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    } else if (i + 1 < args.size()) {
      // The next argument is the value whatever it looks like, and the increment keeps the loop
      // from reading it as a name. "--port --seed" therefore fails as a bad value for --port.
      value = std::string(args[++i]);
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
    } else if (name == "--host") {
      o.settings.host = *value;
      // These characters would change the parts of an address built around the name: "a:1", for
      // one, would bring a port of its own.
      ok = !value->empty() && value->find_first_of("/:@ ") == std::string::npos;
    } else if (name == "--tls-cert") {
      o.tlsCert = *value;
      ok = !value->empty();
    } else if (name == "--tls-key") {
      o.tlsKey = *value;
      ok = !value->empty();
    } else {
      error = "unknown option " + name;
      return std::nullopt;
    }
    if (!ok) {
      error = "bad value for " + name + ": " + *value;
      return std::nullopt;
    }
  }
  // Empty values were refused above, so an empty string here means the option was not given; the
  // two differ when exactly one was.
  if (o.tlsCert.empty() != o.tlsKey.empty()) {
    error = "--tls-cert and --tls-key go together";
    return std::nullopt;
  }
  o.settings.secure = !o.tlsCert.empty();
  return o;
}

std::string usage() {
  std::string out(kOptions);
  out += faultKindHelp();
  out += kControl;
  return out;
}

}  // namespace sim
