// The Windows gadget as the end-to-end tests run it: the configuration
// address comes from MW_E2E_CONFIG_URL, and the program writes what its face
// shows to MW_E2E_FACE_FILE ten times a second (the same lines as the Linux
// test build), so that the tests read the face instead of guessing from
// pixels. MW_E2E_HTTP_TIMEOUT_MS shortens the transfer's time-out.
#include "platform/win32/support/windows_api.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "main/win32/gadget_main.h"
#include "platform/face.h"
#include "platform/win32/support/text.h"
#include "platform/win32/window/gadget_window.h"

namespace {

std::wstring environment(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

std::wstring faceFile;
mw::win32::GadgetWindow* watched = nullptr;

void writeFace() {
  if (!watched || faceFile.empty()) return;
  std::string text = "window\t" + std::string(watched->isVisible() ? "1" : "0") + "\n";
  text += "platform\twin32\n";
  for (int i = 0; i < mw::kControlCount; ++i) {
    const auto c = static_cast<mw::Control>(i);
    const auto state = watched->state(c);
    std::string content = state.picture.empty() ? state.text : state.picture;
    for (char& ch : content) {
      if (ch == '\n') ch = ' ';
    }
    text += std::string(mw::controlName(c)) + "\t" + (state.visible ? "1" : "0") + "\t" +
            (state.enabled ? "1" : "0") + "\t" + content + "\n";
  }
  // Written aside and moved over the old one, so a reader never sees half.
  const std::wstring aside = faceFile + L".new";
  {
    std::ofstream out(aside.c_str(), std::ios::binary | std::ios::trunc);
    out << text;
  }
  MoveFileExW(aside.c_str(), faceFile.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  faceFile = environment(L"MW_E2E_FACE_FILE");
  mw::win32::TestTransferSettings transfer;
  const std::string timeout = mw::win32::toUtf8(environment(L"MW_E2E_HTTP_TIMEOUT_MS"));
  long ms = 0;
  const auto [end, error] = std::from_chars(timeout.data(), timeout.data() + timeout.size(), ms);
  if (!timeout.empty() && error == std::errc{} && end == timeout.data() + timeout.size() &&
      ms > 0) {
    transfer.timeout = std::chrono::milliseconds{ms};
  }
  return mw::win32::runGadget(
      mw::win32::toUtf8(environment(L"MW_E2E_CONFIG_URL")),
      [](mw::win32::GadgetWindow& window) {
        watched = &window;
        SetTimer(window.hwnd(), 0xFACE, 100, [](HWND, UINT, UINT_PTR, DWORD) { writeFace(); });
      },
      transfer);
}
