/*
 * Defines the faults the simulator can be told to show, as one table of their written forms,
 * arguments, documents and help texts. parseFault finds the row that a text such as "delay=250"
 * matches, checks that the document may have that fault, and reads the argument into a Fault; any
 * refusal is an empty result without a reason. faultKindNames and faultKindHelp walk the same
 * table, so a new row shows up in the help by itself. A new sort of argument also needs its own
 * case in parseFault.
 */
#include "faults.h"

#include <array>
#include <charconv>

#include "documents.h"
#include "raw_answers.h"

namespace sim {
namespace {

// The documents a kind applies to.
enum class Docs { any, feedOnly, configOnly };

// What follows the kind's prefix ("delay=", "missing:").
enum class Argument { none, milliseconds, element, lengthText, kibibytes, rawName, redirect };

// One row of the table. The views point at string literals, so they stay valid for the whole run.
// The table's size is written out and has to match its rows: a larger one would add blank rows,
// whose empty name matches an empty text.
struct KindInfo {
  std::string_view name;  // as written; an argument's part after "=" or ":" names it
  FaultKind kind;
  Argument argument;
  Docs docs;
  std::string_view what;
};

// The parser and the help text both read this table, so that every fault the
// server takes is described and no description outlives its fault.
constexpr std::array<KindInfo, 34> kKinds{{
    {"none", FaultKind::none, Argument::none, Docs::any, "the normal answer (clears the fault)"},
    {"html", FaultKind::html, Argument::none, Docs::any,
     "200 with an error page opening \"<html>\""},
    {"html-attr", FaultKind::htmlAttr, Argument::none, Docs::any,
     "200 with an error page whose <html> tag has attributes"},
    {"empty", FaultKind::empty, Argument::none, Docs::any, "200 with an empty body"},
    {"status500", FaultKind::status500, Argument::none, Docs::any, "500 with a plain-text body"},
    {"status503", FaultKind::status503, Argument::none, Docs::any, "503 with a plain-text body"},
    {"status503-html", FaultKind::status503Html, Argument::none, Docs::any,
     "503 with an HTML error page"},
    {"status503-reason", FaultKind::status503Reason, Argument::none, Docs::any,
     "503 whose reason phrase holds NEL, CSI, the line and paragraph separators and"
     " bidirectional overrides and isolates, as UTF-8 and as single bytes (plain HTTP only)"},
    {"delay=MS", FaultKind::delay, Argument::milliseconds, Docs::any,
     "the normal answer, MS milliseconds late"},
    {"drop", FaultKind::drop, Argument::none, Docs::any, "the connection closed without an answer"},
    {"reset", FaultKind::reset, Argument::none, Docs::any,
     "headers and half the body, then the connection closed"},
    {"stall", FaultKind::stall, Argument::none, Docs::any,
     "held without a byte until the fault changes, then closed"},
    {"hold-body", FaultKind::holdBody, Argument::none, Docs::any,
     "headers and half the body, then held until the fault changes, then closed"},
    {"late503=MS", FaultKind::late503, Argument::milliseconds, Docs::any,
     "503 with a plain-text body, MS milliseconds late"},
    {"gzip", FaultKind::gzip, Argument::none, Docs::any,
     "200 with the body gzip-compressed and Content-Encoding: gzip, asked for or not"},
    {"content-length=TEXT", FaultKind::contentLength, Argument::lengthText, Docs::any,
     "200 whose Content-Length header is TEXT (a sign and digits) over the normal body,"
     " then the connection closed"},
    {"big-headers=KIB", FaultKind::bigHeaders, Argument::kibibytes, Docs::any,
     "the normal answer after KIB KiB of extra header lines"},
    {"redirect-protocol-relative", FaultKind::redirectProtocolRelative, Argument::none, Docs::any,
     "302 to //127.0.0.1:PORT/quellam/version.txt, without a scheme"},
    {"redirect=STATUS:LOCATION", FaultKind::redirect, Argument::redirect, Docs::any,
     "once, STATUS (300-399) with LOCATION as the Location header, byte for byte (it may be"
     " empty); then the normal answer"},
    {"raw=NAME", FaultKind::raw, Argument::rawName, Docs::any,
     "the normal body in an answer the library would not write, then the connection closed;"
     " NAME is one of those listed below"},
    {"long-header=KIB", FaultKind::longHeader, Argument::kibibytes, Docs::any,
     "the normal answer after one header line of KIB KiB"},
    {"redirect-loop", FaultKind::redirectLoop, Argument::none, Docs::any,
     "302 back to the same address, for ever"},
    {"garbage", FaultKind::garbage, Argument::none, Docs::any,
     "200 with 4096 random bytes, NUL among them"},
    {"oversized", FaultKind::oversized, Argument::none, Docs::any, "200 with a 9 MiB body"},
    {"huge", FaultKind::huge, Argument::none, Docs::any,
     "200 with an 8 MB body of one line, under the client's 8 MiB limit"},
    {"no-sections", FaultKind::noSections, Argument::none, Docs::feedOnly,
     "the contract rows only, no \"#\""},
    {"one-section", FaultKind::oneSection, Argument::none, Docs::feedOnly,
     "rows \"#\" footer, no time"},
    {"empty-rows", FaultKind::emptyRows, Argument::none, Docs::feedOnly, "the rows section empty"},
    {"huge-field", FaultKind::hugeField, Argument::none, Docs::feedOnly,
     "the first contract's name padded to a body just under 8 MiB"},
    {"many-rows", FaultKind::manyRows, Argument::none, Docs::feedOnly,
     "so many empty rows after the first that rows x CONTRACTREFRESHTIME overflows 32 bits"
     " (for periods from 256 ms; the body stays under 8 MiB)"},
    {"missing:ELEMENT", FaultKind::missingElement, Argument::element, Docs::configOnly,
     "the named element left out"},
    {"malformed:ELEMENT", FaultKind::malformedElement, Argument::element, Docs::configOnly,
     "the named element's text is not a value"},
    {"many-elements", FaultKind::manyElements, Argument::none, Docs::configOnly,
     "millions of empty elements the gadget does not read before the real ones"
     " (the body stays under 8 MiB)"},
    {"not-well-formed", FaultKind::notWellFormed, Argument::none, Docs::configOnly,
     "the root's end tag wrong, all else whole"},
}};

// "delay=" of "delay=MS": what a written fault starts with.
std::string_view prefix(const KindInfo& k) {
  // Cuts after the first sign and keeps it, so "redirect=STATUS:LOCATION" gives "redirect=". A row
  // with an argument must have "=" or ":" in its name: without one, npos + 1 is 0, and the empty
  // prefix would match every text.
  return k.argument == Argument::none ? k.name : k.name.substr(0, k.name.find_first_of("=:") + 1);
}

// The message and version documents have no value of their own in Docs, so they take only the
// kinds marked any.
bool appliesTo(Docs docs, Doc doc) {
  return docs == Docs::any || (docs == Docs::feedOnly && doc == Doc::feed) ||
         (docs == Docs::configOnly && doc == Doc::config);
}

// Accepts plain digits that fit an unsigned: "250" passes, while "-1", "1.5", "250ms" and an empty
// text do not. parseFault also reads sizes and status codes with it and then uses only the count.
std::optional<std::chrono::milliseconds> milliseconds(std::string_view digits) {
  unsigned ms = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return std::chrono::milliseconds{ms};
}

}  // namespace

// The match is exact, letter case included. The help text in command_line.cpp lists these four
// names separately.
std::optional<Doc> parseDoc(std::string_view text) {
  if (text == "config") return Doc::config;
  if (text == "feed") return Doc::feed;
  if (text == "message") return Doc::message;
  if (text == "version") return Doc::version;
  return std::nullopt;
}

// The first row that matches decides, and a bad argument does not send the search on to later
// rows. This works because no prefix that takes an argument is the start of another row's name; a
// new row has to keep that.
std::optional<Fault> parseFault(std::string_view text, Doc doc) {
  for (const KindInfo& k : kKinds) {
    const std::string_view start = prefix(k);
    // A kind without an argument must match in full, or "status503" would also catch
    // "status503-html". The others need only their prefix here, and the rest is checked below.
    if (k.argument == Argument::none ? text != start : !text.starts_with(start)) continue;
    if (!appliesTo(k.docs, doc)) return std::nullopt;
    const std::string_view argument = text.substr(start.size());
    Fault fault;
    fault.kind = k.kind;
    switch (k.argument) {
      case Argument::none:
        return fault;
      case Argument::milliseconds: {
        const std::optional<std::chrono::milliseconds> delay = milliseconds(argument);
        if (!delay) return std::nullopt;
        fault.delay = *delay;
        return fault;
      }
      case Argument::element:
        // An unknown name is refused here because configDocument would match it with no element
        // and send the whole document, as if there were no fault.
        if (!isConfigElement(argument)) return std::nullopt;
        fault.element = std::string(argument);
        return fault;
      case Argument::lengthText: {
        // Only the characters and the length are checked, and the text is never converted. A
        // length too large for any integer type, such as 30 nines, or a negative one can thus be
        // sent as written.
        const bool digits = !argument.empty() && argument.size() <= 40 &&
                            argument.find_first_not_of("+-0123456789") == std::string_view::npos;
        if (!digits) return std::nullopt;
        fault.text = std::string(argument);
        return fault;
      }
      case Argument::kibibytes: {
        const std::optional<std::chrono::milliseconds> amount = milliseconds(argument);
        // The count is in KiB here, so the upper limit is 64 MiB.
        if (!amount || amount->count() > 65536) return std::nullopt;
        // Zero is refused for the single long line only: "big-headers=0" is accepted,
        // "long-header=0" is not.
        if (k.kind == FaultKind::longHeader && amount->count() == 0) return std::nullopt;
        fault.kibibytes = static_cast<std::size_t>(amount->count());
        return fault;
      }
      case Argument::rawName:
        // Built with an empty body just to learn whether the name is known. The result is dropped
        // and the name kept in the fault.
        if (!rawAnswer(argument, "")) return std::nullopt;
        fault.text = std::string(argument);
        return fault;
      case Argument::redirect: {
        // The first colon ends the status, so the location may hold more of them: "302:/a:b" is
        // status 302 with "/a:b", and "302:" has an empty location.
        const std::size_t colon = argument.find(':');
        const std::optional<std::chrono::milliseconds> status =
            milliseconds(argument.substr(0, colon));
        // The test for a missing colon must come before the location is cut out: npos + 1 is 0,
        // which would make the whole argument the location.
        if (colon == std::string_view::npos || !status || status->count() < 300 ||
            status->count() > 399) {
          return std::nullopt;
        }
        const std::string_view location = argument.substr(colon + 1);
        // A line end would end the header, and what follows would be a header of its own.
        if (location.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
        fault.status = static_cast<int>(status->count());
        fault.text = std::string(location);
        return fault;
      }
    }
  }
  // Reached when no row matches, as for "delay" or "missing" written without their sign.
  return std::nullopt;
}

// Gives the names as the help shows them, placeholders included, so an entry such as "delay=MS" is
// not itself a fault that parseFault accepts.
std::vector<std::string_view> faultKindNames() {
  std::vector<std::string_view> names;
  for (const KindInfo& k : kKinds) names.push_back(k.name);
  return names;
}

std::string faultKindHelp() {
  constexpr std::size_t kNameWidth = 20;
  std::string out;
  for (const KindInfo& k : kKinds) {
    out += "    ";
    out += k.name;
    // Pads to a column: "none" gets 16 spaces. A name of 20 characters or more gets a single
    // space, and the comparison also keeps the unsigned subtraction from wrapping round.
    out.append(kNameWidth > k.name.size() ? kNameWidth - k.name.size() : 1, ' ');
    out += k.what;
    if (k.docs == Docs::feedOnly) out += " (feed only)";
    if (k.docs == Docs::configOnly) out += " (config only)";
    out += '\n';
  }
  out += "  raw answers (raw=NAME):\n";
  // The table has one row for all raw answers, so their names are listed here from the module that
  // defines them.
  for (const auto& [name, what] : rawAnswerNames()) {
    out += "    ";
    out += name;
    out.append(kNameWidth > name.size() ? kNameWidth - name.size() : 1, ' ');
    out += what;
    out += '\n';
  }
  return out;
}

}  // namespace sim
