#include "platform/win32/single_instance/win32_single_instance.h"

#include <sddl.h>

#include <utility>
#include <vector>

#include "platform/failure.h"
#include "platform/win32/support/text.h"

namespace mw::win32 {

namespace {

// The longest title kept in the name, in UTF-16 units: object names end at
// MAX_PATH, and the rest of the name needs room too.
constexpr std::size_t kTitleUnits = 128;

// The user's security identifier as text ("S-1-5-21-..."): unlike the name,
// it is never shared with another account. The name stands in should the
// token not tell.
std::wstring userIdentity() {
  std::wstring identity;
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
      wchar_t* text = nullptr;
      const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
      if (ConvertSidToStringSidW(user->User.Sid, &text)) {
        identity = text;
        LocalFree(text);
      }
    }
    CloseHandle(token);
  }
  if (identity.empty()) {
    wchar_t name[257] = {};
    DWORD length = static_cast<DWORD>(std::size(name));
    if (GetUserNameW(name, &length)) identity = name;
  }
  return identity;
}

}  // namespace

Win32SingleInstance::Win32SingleInstance(std::string appTitle, std::wstring windowClass,
                                         std::function<void()> onActivate)
    : title_(std::move(appTitle)),
      windowClass_(std::move(windowClass)),
      onActivate_(std::move(onActivate)) {}

Win32SingleInstance::~Win32SingleInstance() {
  if (mutex_) CloseHandle(mutex_);
}

std::wstring Win32SingleInstance::mutexName(const std::string& title) {
  std::wstring name = boundedUtf16(toUtf16(title), kTitleUnits) + L'-' + userIdentity();
  // A backslash would name a namespace.
  for (wchar_t& c : name) {
    if (c == L'\\') c = L'_';
  }
  return L"Local\\mw-" + name;
}

bool Win32SingleInstance::previousInstanceRunning() {
  if (mutex_) return false;  // this object holds the instance
  const std::wstring name = mutexName(title_);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  const DWORD error = GetLastError();
  if (mutex && error != ERROR_ALREADY_EXISTS) {
    mutex_ = mutex;
    return false;
  }
  if (mutex) CloseHandle(mutex);
  // Already there, or there and closed to this process: another holds it.
  // Any other error answers the same, as a lock that cannot be taken does
  // elsewhere.
  return true;
}

void Win32SingleInstance::activate(const std::string& title) {
  const std::wstring wideTitle = toUtf16(title);
  const HWND window =
      FindWindowW(windowClass_.empty() ? nullptr : windowClass_.c_str(), wideTitle.c_str());
  if (!window) {
    throw Failure("No running instance titled " + title + " answers: no window of that title");
  }
  // The user started this process, which may give the foreground on: the
  // running one may then come to the front.
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != 0) AllowSetForegroundWindow(process);
  if (!PostMessageW(window, activationMessage(), 0, 0)) {
    throw Failure("No running instance titled " + title +
                  " answers: " + describeError(GetLastError()));
  }
}

UINT Win32SingleInstance::activationMessage() {
  static const UINT message = RegisterWindowMessageW(L"mw.ZeloraMarketWatch.Activate");
  return message;
}

bool Win32SingleInstance::handleMessage(UINT message) const {
  if (message == 0 || message != activationMessage()) return false;
  if (onActivate_) onActivate_();
  return true;
}

}  // namespace mw::win32
