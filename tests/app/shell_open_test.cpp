/*
 * Checks how a document or address is handed to the shell and how the shell's answer is reported.
 * ShellOpenDocument passes its arguments to the Shell it was given, turns the returned code into
 * true or false, and on failure keeps a number, description and source that lastFailure gives
 * back. The fake shell supplies the codes and records the arguments. The last test covers the
 * separate scheme functions, which call no shell.
 */
#include "support/shell_open.h"

#include <gtest/gtest.h>

#include <climits>

#include "fakes/fake_services.h"

namespace mw::test {
namespace {

// Base for failures without a number of their own; the shell code is added to it. Code 11 gives
// -2147220456 + 11 = -2147220445, which is 0x80040423 read as a signed number.
constexpr std::int32_t kGeneric = -2147220456;
const std::string kOtherError =
    "An error occurred occurred whilst trying to open or print the selected file.";

// Codes 0 to 32 are failures and 33 is the first success, so the loop runs across the border.
// Codes without a case of their own, such as 1 or 4, share one description but keep distinct
// numbers: 4 gives -2147220452.
TEST(ShellOpenTest, EveryShellResultGivesItsReport) {
  struct Expected {
    std::int32_t number;
    std::string description;
  };
  const auto expectedFor = [](std::int32_t code) -> Expected {
    switch (code) {
      case 0:
      case 8:
        return {7, "Out of memory"};
      case 2:
        return {53, "File not found"};
      case 3:
        return {76, "Path not found"};
      case 5:
        return {75, "Path/file access error"};
      case 11:
        return {kGeneric + 11, "The executable file is invalid or corrupt"};
      case 26:
        return {75, "A sharing violation occurred."};
      case 27:
        return {kGeneric + 27, "This file type does not have a valid file association."};
      case 28:
        return {286,
                "The file could not be opened due to time out.  Please try again in a moment."};
      case 29:
        return {285,
                "The file could not be opened because the DDE transaction failed.  Please try "
                "again in a moment."};
      case 30:
        return {285,
                "The file could not be opened because the target application is busy.  Please "
                "try again in a moment."};
      case 31:
        return {kGeneric + 31, "No application is associated with this file type."};
      case 32:
        return {48, "The specified dynamic-link library was not found."};
      default:
        return {kGeneric + code, kOtherError};
    }
  };
  FakeShell shell;
  ShellOpen opener(shell, "Gadget");
  for (std::int32_t code = 0; code <= 33; ++code) {
    SCOPED_TRACE(code);
    shell.result = code;
    const bool opened = opener.ShellOpenDocument("http://x.example/", 10, "", "", "open", 0);
    if (code == 33) {
      EXPECT_TRUE(opened);
      // A success is not expected to leave any particular failure record, so the checks below are
      // skipped.
      continue;
    }
    EXPECT_FALSE(opened);
    const Expected want = expectedFor(code);
    EXPECT_EQ(opener.lastFailure().number, want.number);
    EXPECT_EQ(opener.lastFailure().description, want.description);
    EXPECT_EQ(opener.lastFailure().source, "Gadget.GShell");
  }
  // Spot checks of the arithmetic against the numbers as the system prints them.
  EXPECT_EQ(ShellOpen::failureFor(11, "G").number, static_cast<std::int32_t>(0x80040423u));
  EXPECT_EQ(ShellOpen::failureFor(1, "G").number, -2147220455);

  // Read unsigned, -1 is 4294967295 and INT_MIN is 2147483648, both far above 32. A signed
  // comparison would wrongly take them for failures.
  for (std::int32_t negative : {-1, INT_MIN}) {
    shell.result = negative;  // the highest bit set: above 32 when read unsigned
    EXPECT_TRUE(opener.ShellOpenDocument("http://x.example/", 10, "", "", "open", 0));
  }
}

// With parameters and directory both empty, the show value passed in is replaced by 1, so 10
// becomes 1. If either is given, a name containing ".exe" in any letter case gets 0, and other
// names keep their value, as 3 does for notes.txt.
TEST(ShellOpenTest, ExecutablesOpenHiddenOnlyWhenParametersOrADirectoryAreGiven) {
  struct Case {
    std::string file, parameters, directory;
    std::int32_t showIn, showOut;
  };
  const Case cases[] = {
      {"SETUP.exe", "/quiet", "", 1, 0},
      {"setup.EXE", "", "C:\\Temp", 10, 0},
      {"list.exe.txt", "-x", "", 1, 0},  // ".exe" anywhere in the name counts
      {"notes.txt", "-x", "", 3, 3},
      {"SETUP.exe", "", "", 10, 1},  // the short form always asks for a normal window
      {"http://www.zelora.example/", "", "", 10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + c.parameters + " " + c.directory);
    FakeShell shell;
    ShellOpen opener(shell, "Gadget");
    // The owner 7 is an arbitrary handle; it must reach the shell unchanged, like the file,
    // parameters and directory.
    EXPECT_TRUE(opener.ShellOpenDocument(c.file, c.showIn, c.parameters, c.directory, "open", 7));
    ASSERT_EQ(shell.calls.size(), 1u);
    const FakeShell::Call& call = shell.calls[0];
    EXPECT_EQ(call.owner, 7);
    EXPECT_EQ(call.operation, "open");
    EXPECT_EQ(call.file, c.file);
    EXPECT_EQ(call.parameters, c.parameters);
    EXPECT_EQ(call.directory, c.directory);
    EXPECT_EQ(call.show, c.showOut);
  }
}

// The exception must not leave ShellOpenDocument: the caller gets false and the same record as for
// shell code 0, number 7 with "Out of memory".
TEST(ShellOpenTest, AShellThatCannotBeCalledCountsAsCodeZero) {
  struct BrokenShell : Shell {
    std::int32_t ShellExecute(WindowHandle, const std::string&, const std::string&,
                              const std::string&, const std::string&, std::int32_t) override {
      throw Failure("Bad DLL calling convention");
    }
  } shell;
  ShellOpen opener(shell, "Gadget");
  EXPECT_FALSE(opener.ShellOpenDocument("http://x.example/", 10, "", "", "open", 0));
  EXPECT_EQ(opener.lastFailure().number, 7);
  EXPECT_EQ(opener.lastFailure().description, "Out of memory");
}

TEST(ShellOpenTest, WebAddressesAreThoseWithAnHttpScheme) {
  struct Case {
    std::string address, scheme;
    bool web;
  };
  const Case cases[] = {
      {"http://www.zelora.example/", "http", true},
      {"HTTP://WWW.ZELORA.EXAMPLE/", "http", true},
      {"https://", "https", true},
      {"HtTpS://x.example/a?b=c", "https", true},
      {"file:///etc/passwd", "file", false},
      {"javascript:alert(1)", "javascript", false},
      {"ftp://x.example/", "ftp", false},
      {"http-evil://x", "http-evil", false},
      {"docs/readme.html", "", false},
      {"/usr/bin/xterm", "", false},
      {" http://x.example/", "", false},  // nothing may stand before the scheme
      {"1http://x", "", false},
      {"://x", "", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(addressScheme(c.address), c.scheme) << c.address;
    EXPECT_EQ(isWebAddress(c.address), c.web) << c.address;
  }
}

}  // namespace
}  // namespace mw::test
