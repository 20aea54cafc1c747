// What both transfer bindings hold a response's status line and header
// lines to (platform/response_head.h).
#include "platform/response_head.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mw {
namespace {

// Pins down how status lines, header lines and whole response heads are judged, and the exact
// words of each failure. The free function statusCodeOf is checked on single lines, while
// ResponseHeadCheck is driven through head with complete text and through line with one line at a
// time, and both ways must agree. A check object carries state between lines, such as whether a
// status line is due and which Content-Length was seen, so the tests start a new one for each
// response. An empty result string means that the input was taken.
TEST(ResponseHeadTest, ReadsTheStatusCodeOfAWellFormedStatusLineOnly) {
  struct Case {
    std::string line;
    std::optional<int> status;
  };
  // The code must be exactly three digits from 100 to 599: 099 and 600 fall just outside, 20 and
  // 2000 have the wrong length. Exactly one blank comes before it, while the reason phrase, and
  // even the blank in front of it, may be absent.
  const std::vector<Case> cases = {
      {"HTTP/1.1 200 OK", 200},
      {"HTTP/1.1 200", 200},
      {"HTTP/1.1 200 ", 200},
      {"HTTP/1.0 503 Service Unavailable", 503},
      {"HTTP/2 302 ", 302},
      {"HTTP/1.1 100 Continue", 100},
      {"HTTP/1.1 599 Last", 599},
      {"HTTP/1.1 abc", std::nullopt},
      {"HTTP/1.1 099 Early", std::nullopt},
      {"HTTP/1.1 600 Late", std::nullopt},
      {"HTTP/1.1 20", std::nullopt},
      {"HTTP/1.1 2000 OK", std::nullopt},
      {"HTTP/1.1  200 OK", std::nullopt},
      {"HTTP/x 200 OK", std::nullopt},
      {"ICY 200 OK", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(statusCodeOf(c.line), c.status) << "\"" << c.line << "\"";
  }
  // The length 16 is passed because a string built from the bare literal would stop at the NUL and
  // leave a well-formed line of 14 characters.
  EXPECT_FALSE(statusCodeOf(std::string("HTTP/1.1 200 O\0K", 16)));
}

TEST(ResponseHeadTest, TakesWhatServersSendAndNamesWhatIsMalformed) {
  const std::string url = "http://h/x";
  const std::string prefix = "The response from " + url + " ";
  struct Case {
    std::string name;
    std::string head;
    std::string failure;  // after the prefix; "" when the head is taken
  };
  const std::vector<Case> cases = {
      {"a plain head", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nX-A: b\r\n\r\n", ""},
      {"100 Continue first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nX: y\r\n\r\n", ""},
      {"no reason phrase", "HTTP/1.1 200\r\nX: y\r\n\r\n", ""},
      {"an empty value", "HTTP/1.1 302 Found\r\nLocation:\r\n\r\n", ""},
      {"a folded line", "HTTP/1.1 200 OK\r\nX-A: b\r\n  c\r\n\r\n", ""},
      {"equal lengths", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\ncontent-length:  4 \r\n\r\n", ""},
      {"lengths in two answers",
       "HTTP/1.1 100 Go\r\nContent-Length: 1\r\n\r\nHTTP/1.1 200 OK\r\n"
       "Content-Length: 4\r\n\r\n",
       ""},
      {"trailers after the head", "HTTP/1.1 200 OK\r\nX: y\r\n\r\nX-Sum: 1\r\n\r\n", ""},
      {"a status that is no number", "HTTP/1.1 abc\r\n\r\n", "has an invalid status line"},
      {"a status below 100", "HTTP/1.1 099 Early\r\n\r\n", "has an invalid status line"},
      {"a second answer without status", "HTTP/1.1 100 Continue\r\n\r\nX: y\r\n\r\n",
       "has an invalid status line"},
      {"no colon", "HTTP/1.1 200 OK\r\nX-Broken header line\r\n\r\n",
       "has a malformed header line"},
      {"an empty name", "HTTP/1.1 200 OK\r\n: value\r\n\r\n", "has a malformed header line"},
      {"a blank before the colon", "HTTP/1.1 200 OK\r\nX-A : b\r\n\r\n",
       "has a malformed header line"},
      {"a NUL", std::string("HTTP/1.1 200 OK\r\nX-Odd: a\0b\r\n\r\n", 31),
       "has a malformed header line"},
      {"lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nContent-Length: 9\r\n\r\n",
       "has conflicting Content-Length headers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh object per case keeps the Content-Length of one response from conflicting with that
    // of the next.
    ResponseHeadCheck check(url);
    EXPECT_EQ(check.head(c.head), c.failure.empty() ? "" : prefix + c.failure);
  }
}

TEST(ResponseHeadTest, ReadLineByLineAsByTheWholeHead) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nContent-Length: 5\r\n\r\n";
  ResponseHeadCheck lines("u");
  std::vector<std::string> said;
  for (const std::string line : {"HTTP/1.1 200 OK", "Content-Length: 4", "Content-Length: 5"}) {
    said.push_back(lines.line(line));
  }
  EXPECT_EQ(said, (std::vector<std::string>{
                      "", "", "The response from u has conflicting Content-Length headers"}));
  // The conflict shows at the third line fed, the second length, and reading the whole head must
  // end in that same message.
  EXPECT_EQ(ResponseHeadCheck("u").head(head), said.back());
}

TEST(ResponseHeadTest, KnowsWhenAStatusLineIsDue) {
  ResponseHeadCheck check("u");
  std::vector<bool> due;
  for (const std::string line : {"HTTP/1.1 100 Continue", "", "HTTP/1.1 200 OK", "X: y", ""}) {
    due.push_back(check.expectsStatusLine());
    EXPECT_EQ(check.line(line), "") << line;
  }
  due.push_back(check.expectsStatusLine());
  // The blank line that ends the 100 answer makes a status line due again, hence the true in third
  // place. The one that ends the 200 head does not, since what follows it may be trailers.
  EXPECT_EQ(due, (std::vector<bool>{true, false, true, false, false, false}));
}

TEST(ResponseHeadTest, NamesWhatALibraryRefusedItselfInTheSameWords) {
  // The flag picks the wording: true for a refused status line, false for a refused header line.
  EXPECT_EQ(ResponseHeadCheck::refused("u", true), ResponseHeadCheck("u").head("HTTP/1.1 abc"));
  EXPECT_EQ(ResponseHeadCheck::refused("u", false),
            ResponseHeadCheck("u").head("HTTP/1.1 200 OK\r\nno colon\r\n"));
}

TEST(ResponseHeadTest, NamesTheHeaderLimit) {
  EXPECT_EQ(ResponseHeadCheck::headersTooLarge("http://h/x"),
            "The headers of the response from http://h/x are larger than 64 KiB");
}

}  // namespace
}  // namespace mw
