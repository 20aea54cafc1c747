/*
 * Composes complete HTTP answers as strings, from status line to last byte, with the framing or a
 * header line out of the ordinary. A table pairs a name with a description and a function;
 * rawAnswer() looks the name up and lets the function wrap the body it is given, and two further
 * functions build a redirect and an overlong header line. Nothing is sent here: the caller writes
 * the string on the socket and ends the connection.
 */
#include "raw_answers.h"

#include <array>
#include <cstdio>

namespace sim {
namespace {

std::string hex(std::size_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "%zX", n);
  return text;
}

// Extra lands after the Content-Length line and directly before the Connection line; nothing is
// added between them.
std::string head(std::string_view statusLine, std::string_view extra, std::size_t length) {
  return std::string(statusLine) +
         "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(length) + "\r\n" +
         std::string(extra) + "Connection: close\r\n\r\n";
}

std::string chunked(std::string_view chunks) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n"
         "Connection: close\r\n\r\n" +
         std::string(chunks);
}

// The body as two chunks and the last, empty one.
std::string wholeChunks(const std::string& body) {
  // A body of 7 bytes goes out as chunks of 3 and 4. Both are non-empty from two bytes up, which
  // matters because a chunk of size 0 ends the body.
  const std::size_t half = body.size() / 2;
  return hex(half) + "\r\n" + body.substr(0, half) + "\r\n" + hex(body.size() - half) + "\r\n" +
         body.substr(half) + "\r\n0\r\n\r\n";
}

struct Raw {
  std::string_view name;
  std::string_view what;
  std::string (*make)(const std::string& body);
};

// The size must match the number of entries: a spare one would have an empty name and a null
// function. The lambdas capture nothing, which is what lets them be plain function pointers.
constexpr std::array<Raw, 14> kRaw{{
    {"chunked", "the body whole, in two chunks and the last one",
     [](const std::string& body) { return chunked(wholeChunks(body)); }},
    {"chunk-trailer", "the body whole in chunks, then a trailer field after the last one",
     [](const std::string& body) {
       // Two bytes before the end lies between the last chunk's size line and the closing blank
       // line, where trailer fields belong.
       std::string whole = wholeChunks(body);
       return chunked(whole.insert(whole.size() - 2, "X-Checksum: 0\r\n"));
     }},
    {"chunk-cut", "the first chunk whole, then a chunk of 4096 bytes announced and 10 sent",
     [](const std::string& body) {
       // Chunk sizes are hexadecimal: 1000 announces 4096 bytes.
       return chunked(hex(body.size()) + "\r\n" + body + "\r\n1000\r\n" + std::string(10, 'x'));
     }},
    {"chunk-no-end", "every chunk but the last, empty one",
     [](const std::string& body) {
       // The last chunk, a 0 and two line ends, is 5 bytes.
       const std::string whole = wholeChunks(body);
       return chunked(whole.substr(0, whole.size() - 5));
     }},
    {"chunk-size-zz", "a chunk whose size is \"zz\"",
     [](const std::string& body) { return chunked("zz\r\n" + body + "\r\n0\r\n\r\n"); }},
    {"chunk-size-huge", "a chunk whose size is FFFFFFFFFFFFFFFF",
     [](const std::string& body) {
       return chunked("FFFFFFFFFFFFFFFF\r\n" + body + "\r\n0\r\n\r\n");
     }},
    {"status-abc", "the status line \"HTTP/1.1 abc\"",
     [](const std::string& body) { return head("HTTP/1.1 abc", "", body.size()) + body; }},
    {"status-099", "the status line \"HTTP/1.1 099 Early\"",
     [](const std::string& body) { return head("HTTP/1.1 099 Early", "", body.size()) + body; }},
    {"no-reason", "the status line \"HTTP/1.1 200\", without a reason phrase",
     [](const std::string& body) { return head("HTTP/1.1 200", "", body.size()) + body; }},
    {"continue", "\"100 Continue\", then the 200 answer",
     [](const std::string& body) {
       return "HTTP/1.1 100 Continue\r\n\r\n" + head("HTTP/1.1 200 OK", "", body.size()) + body;
     }},
    {"no-colon", "a header line without a colon",
     [](const std::string& body) {
       return head("HTTP/1.1 200 OK", "X-Broken header line\r\n", body.size()) + body;
     }},
    {"nul-in-header", "a header value with a NUL byte in it",
     [](const std::string& body) {
       return head("HTTP/1.1 200 OK", std::string("X-Odd: a\0b\r\n", 11), body.size()) + body;
     }},
    {"two-lengths", "two Content-Length headers, the second 5 more than the body",
     [](const std::string& body) {
       return head("HTTP/1.1 200 OK", "Content-Length: " + std::to_string(body.size() + 5) + "\r\n",
                   body.size()) +
              body;
     }},
    {"two-equal-lengths", "two Content-Length headers of the body's length",
     [](const std::string& body) {
       return head("HTTP/1.1 200 OK", "Content-Length: " + std::to_string(body.size()) + "\r\n",
                   body.size()) +
              body;
     }},
}};

}  // namespace

std::optional<std::string> rawAnswer(std::string_view name, const std::string& body) {
  for (const Raw& r : kRaw) {
    if (r.name == name) return r.make(body);
  }
  return std::nullopt;
}

// The views point into the static table and stay valid.
std::vector<std::pair<std::string_view, std::string_view>> rawAnswerNames() {
  std::vector<std::pair<std::string_view, std::string_view>> names;
  for (const Raw& r : kRaw) names.emplace_back(r.name, r.what);
  return names;
}

std::string rawRedirect(int status, const std::string& location) {
  const std::string body = "Moved\n";
  return head("HTTP/1.1 " + std::to_string(status) + " Redirect", "Location: " + location + "\r\n",
              body.size()) +
         body;
}

std::string rawLongHeader(std::size_t kibibytes, const std::string& body) {
  const std::string_view frame = "X-Long: \r\n";
  const std::size_t size = kibibytes * 1024;
  // The name, blank and line end take 10 bytes, so 1 KiB leaves 1014 for the value. The count must
  // be at least 1, or the unsigned difference would wrap.
  const std::string line = "X-Long: " + std::string(size - frame.size(), 'l') + "\r\n";
  return head("HTTP/1.1 200 OK", line, body.size()) + body;
}

}  // namespace sim
