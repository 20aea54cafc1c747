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

// The application's hidden window: the same class in every version of the
// program, so that a later start finds a running one.
constexpr wchar_t kWindowClass[] = L"ZeloraMarketWatchApplication";

// The user's security identifier as text ("S-1-5-21-..."): unlike the name,
// it is never shared with another account. The name stands in should the
// token not tell.
std::wstring userIdentity() {
  std::wstring identity;
  HANDLE opened = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) {
    const OwnedKernelObject token(opened);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size > 0 && GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
      wchar_t* text = nullptr;
      const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
      if (ConvertSidToStringSidW(user->User.Sid, &text)) {
        identity = text;
        LocalFree(text);
      }
    }
  }
  if (identity.empty()) {
    wchar_t name[257] = {};
    DWORD length = static_cast<DWORD>(std::size(name));
    if (GetUserNameW(name, &length)) identity = name;
  }
  return identity;
}

}  // namespace

Win32SingleInstance::Win32SingleInstance(std::string appTitle, std::function<void()> onActivate)
    : WindowBase("single instance"),
      title_(std::move(appTitle)),
      onActivate_(std::move(onActivate)) {}

const wchar_t* Win32SingleInstance::windowClassName() { return kWindowClass; }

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
  OwnedKernelObject mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
  const DWORD error = GetLastError();
  if (mutex && error != ERROR_ALREADY_EXISTS) {
    // Held: the window that later instances look for comes with it.
    createHidden({kWindowClass}, HiddenKind::TopLevel, toUtf16(title_).c_str());
    mutex_ = std::move(mutex);
    return false;
  }
  // Already there, or there and closed to this process: another holds it.
  // Any other error answers the same, as a lock that cannot be taken does
  // elsewhere.
  return true;
}

void Win32SingleInstance::activate(const std::string& title) {
  const std::wstring wideTitle = toUtf16(title);
  const HWND window = FindWindowW(kWindowClass, wideTitle.c_str());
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

LRESULT Win32SingleInstance::onMessage(UINT message, WPARAM w, LPARAM l) {
  if (message == 0 || message != activationMessage()) return systemDefault(message, w, l);
  // A copy runs: the handler may end this object.
  const std::function<void()> handler = onActivate_;
  if (handler) handler();
  return 0;
}

}  // namespace mw::win32
