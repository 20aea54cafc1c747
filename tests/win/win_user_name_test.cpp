// The Windows user name as the logic receives it: UTF-8, with its size in
// the system's own characters (UTF-16 units), so that a name of 24
// characters fits the logic's buffer of 25 whatever its letters.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/user_name.h"
#include "platform/win32/support/text.h"
#include "platform/win32/system/win_services.h"

namespace mw {
namespace {

TEST(WinUserNameTest, CountsTheNameInUtf16UnitsAndGivesItInUtf8) {
  const struct {
    std::wstring name;
    bool fits;  // in 25 characters with its zero
  } cases[] = {
      {std::wstring(24, L'u'), true},
      {std::wstring(25, L'u'), false},
      {std::wstring(24, L'\u00e9'), true},  // 48 bytes of UTF-8
      {std::wstring(24, L'\u0905'), true},  // 72 bytes of UTF-8
      {std::wstring(25, L'\u00e9'), false},
      {[] {
         std::wstring pairs;
         for (int i = 0; i < 12; ++i) pairs += L"\U0001D49C";  // 24 units, 48 bytes
         return pairs;
       }(),
       true},
  };
  for (const auto& c : cases) {
    std::array<char, 25 * kUserNameBytesPerCharacter> buffer{};
    buffer.fill('x');
    std::uint32_t size = 25;
    EXPECT_EQ(WinUserName::copyUserName(c.name, buffer.data(), size), c.fits) << c.name.size();
    if (c.fits) {
      EXPECT_EQ(std::string(buffer.data()), win32::toUtf8(c.name));
      EXPECT_EQ(size, c.name.size() + 1) << "units, with the zero";
    } else {
      EXPECT_EQ(buffer[0], 'x') << "a name that does not fit leaves the buffer alone";
      EXPECT_EQ(size, 25U);
    }
  }
}

}  // namespace
}  // namespace mw
