// How both transfer bindings resolve a redirect's Location: RFC 3986's own
// examples (section 5.4), the encoding of what may not stand in an address,
// and the rules for following (platform/redirects.h).
#include "platform/address_resolution.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/redirects.h"

namespace mw {
namespace {

// One row of a table that two tests share. In the encoding test the target is the reference's
// encoded text, not a resolved address.
struct Resolution {
  std::string reference;
  std::string target;
};

TEST(AddressResolutionTest, ResolvesTheStandardsExamples) {
  // A relative path replaces what follows the base's last slash, so "../g" merges to /b/c/../g and
  // comes out as /b/g.
  const std::string base = "http://a/b/c/d;p?q";
  // Dot segments are folded in the path alone: "g;x=1/../y" loses a segment, while "g?y/../x" and
  // "g#s/../x" keep theirs. A reference with a scheme of its own, even the base's, stands as it
  // is, hence "http:g".
  const std::vector<Resolution> cases = {
      // Section 5.4.1, normal examples.
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      // Section 5.4.2, abnormal examples, strictly.
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"http:g", "http:g"},
  };
  for (const Resolution& c : cases) {
    // The quotes in the message keep the row with the empty reference visible when it fails.
    EXPECT_EQ(resolvedReference(base, c.reference), c.target) << "\"" << c.reference << "\"";
  }
  // A base with an authority and no path merges under "/".
  EXPECT_EQ(resolvedReference("http://h:81", "x?q"), "http://h:81/x?q");
  // An empty reference merges no path, so no "/" is put in before the query.
  EXPECT_EQ(resolvedReference("http://h:81?a", ""), "http://h:81?a");
}

TEST(AddressResolutionTest, EncodesWhatMayNotStandInAnAddressOnce) {
  // An escape already present stays, so encoding a result again changes nothing: %C3%A9 does not
  // become %25C3%25A9. Blanks and tabs are dropped at the ends but encoded inside. The NUL row
  // gives its length, 7, because the literal would otherwise end at the NUL.
  const std::vector<Resolution> cases = {
      {"/ok/\xC3\xA9", "/ok/%C3%A9"},
      {"/ok/%C3%A9", "/ok/%C3%A9"},
      {"/a\tb c", "/a%09b%20c"},
      {" \t/padded\t ", "/padded"},
      {"/q?a=<b>&c=\"d\"|{e}^`\\", "/q?a=%3Cb%3E&c=%22d%22%7C%7Be%7D%5E%60%5C"},
      {std::string("/nul\0x\x7F", 7), "/nul%00x%7F"},
      {"/plain-path_~.!$&'()*+,;=:@/?#[]", "/plain-path_~.!$&'()*+,;=:@/?#[]"},
      {"", ""},
  };
  for (const Resolution& c : cases) {
    EXPECT_EQ(encodedReference(c.reference), c.target) << "\"" << c.reference << "\"";
  }
}

TEST(AddressResolutionTest, FollowsOnlyTheRedirectsBothBindingsFollow) {
  for (const long status : {300, 301, 302, 303, 307, 308}) {
    EXPECT_TRUE(isFollowedRedirect(status)) << status;
  }
  // 304, 305 and 306 lie between followed codes, so a plain range check from 300 to 308 would fail
  // here.
  for (const long status : {200, 299, 304, 305, 306, 309, 399, 400}) {
    EXPECT_FALSE(isFollowedRedirect(status)) << status;
  }
}

TEST(AddressResolutionTest, GivesTheNextStepOrWhyThereIsNone) {
  struct Step {
    std::string location;
    // Redirects already followed before this one: with 4 the next is still taken, with 5 it is
    // refused.
    int followed;
    std::string target;
    std::string failure;
  };
  // The query and fragment show what an empty Location keeps: ?a=1 stays and #top goes. A fragment
  // in the Location is dropped too, so "/ok#part" gives /ok.
  const std::string from = "http://127.0.0.1:8750/quellam/version.txt?a=1#top";
  const std::vector<Step> cases = {
      {"../pages/ok", 0, "http://127.0.0.1:8750/pages/ok", ""},
      {"?x=1", 0, "http://127.0.0.1:8750/quellam/version.txt?x=1", ""},
      {"", 0, "http://127.0.0.1:8750/quellam/version.txt?a=1", ""},
      {"/ok#part", 0, "http://127.0.0.1:8750/ok", ""},
      {"//example.test/x", 0, "http://example.test/x", ""},
      {"HTTPS://example.test/x", 4, "HTTPS://example.test/x", ""},
      {"/x", 5, "", "Maximum (5) redirects followed"},
      {"http:ok", 0, "http:ok", "The redirect from " + from + " to http:ok names no server"},
      {"http:///x", 0, "http:///x", "The redirect from " + from + " to http:///x names no server"},
      {"ftp://example.test/x", 0, "ftp://example.test/x", "Protocol \"ftp\" not supported"},
      {"file:///etc/passwd", 0, "file:///etc/passwd", "Protocol \"file\" not supported"},
  };
  for (const Step& c : cases) {
    SCOPED_TRACE(c.location);
    const RedirectStep step = nextRedirect(from, c.location, c.followed);
    EXPECT_EQ(step.failure, c.failure);
    // A refused step must still give its resolved target, except where the count has reached the
    // limit; that row leaves the target unchecked.
    if (c.failure.empty() || c.followed < HttpTransfer::kMaxRedirects) {
      EXPECT_EQ(step.target, c.target);
    }
  }
}

// The scheme is matched without regard to case and reported in lower case. A scheme must begin
// with a letter, so "1http" counts as none, just like text without a colon.
TEST(AddressResolutionTest, NamesTheSchemeThatCannotBeFetched) {
  EXPECT_EQ(schemeFailure("http://h/"), "");
  EXPECT_EQ(schemeFailure("HTTPS://h/"), "");
  EXPECT_EQ(schemeFailure("Gopher://h/"), "Protocol \"gopher\" not supported");
  EXPECT_EQ(schemeFailure("no address"), "The address no address names no protocol");
  EXPECT_EQ(schemeFailure("1http://h/"), "The address 1http://h/ names no protocol");
}

}  // namespace
}  // namespace mw
