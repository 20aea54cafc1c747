#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mw {

// The program's splitting rule: n delimiters give n + 1 pieces, empty pieces
// included; an empty text gives no pieces at all.
std::vector<std::string> splitText(std::string_view text, std::string_view delimiter);
// The first `most` of those pieces (fewer when there are fewer), each ending at
// its delimiter, as views into the text: only what is kept is taken apart.
std::vector<std::string_view> splitFirst(std::string_view text, std::string_view delimiter,
                                         std::size_t most);

// Removes the space characters (only ' ') at both ends.
std::string trimSpaces(std::string_view text);
// Removes blanks (spaces and tabs) at both ends.
std::string trimBlanks(std::string_view text);

std::string toUpperAscii(std::string_view text);

// The length of the number a text begins with: a sign, digits with at most
// one decimal point, and an exponent when digits follow its "e"; 0 when the
// text does not begin with a number.
std::size_t numberPrefixLength(std::string_view text);

// True when the text holds an HTML page's opening tag: "<html" in any letter
// case followed by ">", "/" or white space. Used to refuse error pages of
// servers and proxies wherever a document is expected.
bool containsHtmlPage(std::string_view text);

// Nearest whole number, a value exactly halfway going to the even neighbour.
// Raises mw::Failure when the result does not fit in 32 bits.
std::int32_t roundHalfEven32(double value);

// major.minor.revision, each in decimal without leading zeros.
std::string versionText(int major, int minor, int revision);

}  // namespace mw
