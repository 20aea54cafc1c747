// The floor for the Windows program's footprint: the least a Win32 program
// needs for the same window (150 x 223, borderless, on top, bottom-right of
// the work area, no taskbar button), eight labels whose texts change every
// second and a tray icon. It mirrors the Qt reference program
// (bench/minimal_gadget). With --report-first-window it writes the moment
// its window is first painted on its standard error. Built as
// minimal-win32-fetching-gadget, it also does the gadget's job
// (fetching_job.cpp): with --fetch URL it decodes the gadget's artwork with
// WIC at start and fetches the address with WinHTTP every 3 s; that is the
// floor for a program that must do that job at all. With --hide its window
// goes once it has been painted, as the gadget's goes to the tray: the labels
// still change, unseen.
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <array>
#include <cstdio>
#include <cwchar>
#include <memory>

#include "job.h"

namespace {

constexpr int kWidth = 150;
constexpr int kHeight = 223;
constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTrayMessage = WM_APP + 1;
constexpr COLORREF kBackground = RGB(0x20, 0x30, 0x40);

struct Gadget {
  bool report = false;
  bool hide = false;
  long ticks = 0;
  std::array<HWND, 8> labels{};
  HBRUSH background = nullptr;
  HICON trayIcon = nullptr;
  NOTIFYICONDATAW tray{};
  UINT taskbarCreated = 0;
};

Gadget gadget;

// The system's performance counter, in milliseconds: on Wine the same
// monotonic clock the bench reads.
double monotonicMs() {
  LARGE_INTEGER now{};
  LARGE_INTEGER frequency{};
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart) * 1e3 / static_cast<double>(frequency.QuadPart);
}

void reportFirstWindow() {
  char line[64];
  const int length = std::snprintf(line, sizeof line, "first-window-ms %.3f\n", monotonicMs());
  DWORD written = 0;
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (length > 0 && err && err != INVALID_HANDLE_VALUE) {
    WriteFile(err, line, static_cast<DWORD>(length), &written, nullptr);
  }
}

void tick() {
  ++gadget.ticks;
  for (std::size_t i = 0; i < gadget.labels.size(); ++i) {
    wchar_t text[32];
    std::swprintf(text, sizeof text / sizeof text[0], L"USDINR %zu %ld", i,
                  gadget.ticks * 7 % 1000);
    SetWindowTextW(gadget.labels[i], text);
  }
}

// A plain 16 x 16 green square.
HICON makeTrayIcon() {
  const int size = 16;
  std::array<DWORD, 16 * 16> pixels{};
  pixels.fill(0xFF208040);  // opaque BGRA of (0x20, 0x80, 0x40)
  HBITMAP colour = CreateBitmap(size, size, 1, 32, pixels.data());
  HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour;
  info.hbmMask = mask;
  HICON icon = colour && mask ? CreateIconIndirect(&info) : nullptr;
  if (colour) DeleteObject(colour);
  if (mask) DeleteObject(mask);
  return icon;
}

void addTrayIcon(HWND window) {
  NOTIFYICONDATAW& tray = gadget.tray;
  tray.cbSize = sizeof tray;
  tray.hWnd = window;
  tray.uID = 1;
  tray.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
  tray.uCallbackMessage = kTrayMessage;
  tray.hIcon = gadget.trayIcon;
  std::wcsncpy(tray.szTip, L"minimal gadget", sizeof tray.szTip / sizeof tray.szTip[0] - 1);
  Shell_NotifyIconW(NIM_ADD, &tray);
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(window, &paint);
      FillRect(dc, &paint.rcPaint, gadget.background);
      EndPaint(window, &paint);
      if (gadget.report) {
        gadget.report = false;
        reportFirstWindow();
      }
      if (gadget.hide) {
        gadget.hide = false;
        ShowWindow(window, SW_HIDE);
      }
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      // Dark text on the window's own colour, as the Qt labels are drawn.
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, RGB(0, 0, 0));
      SetBkColor(dc, kBackground);
      return reinterpret_cast<LRESULT>(gadget.background);
    }
    case WM_TIMER:
      if (wParam == kTickTimer) tick();
      return 0;
    case kFetchedMessage: {
      wchar_t text[32];
      std::swprintf(text, sizeof text / sizeof text[0], L"%zu bytes",
                    static_cast<std::size_t>(wParam));
      SetWindowTextW(gadget.labels.back(), text);
      return 0;
    }
    case WM_DESTROY:
      KillTimer(window, kTickTimer);
      Shell_NotifyIconW(NIM_DELETE, &gadget.tray);
      PostQuitMessage(0);
      return 0;
    default:
      // Explorer started again: the icon goes back into its new tray.
      if (message == gadget.taskbarCreated && gadget.taskbarCreated != 0) {
        addTrayIcon(window);
        return 0;
      }
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  gadget.report = commandLine && std::wcsstr(commandLine, L"--report-first-window") != nullptr;
  gadget.hide = commandLine && std::wcsstr(commandLine, L"--hide") != nullptr;
  gadget.background = CreateSolidBrush(kBackground);
  gadget.taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.lpszClassName = L"MinimalGadget";
  if (!RegisterClassExW(&windowClass)) return 1;

  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  HWND window =
      CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, windowClass.lpszClassName,
                      L"minimal gadget", WS_POPUP | WS_CLIPCHILDREN, area.right - kWidth,
                      area.bottom - kHeight, kWidth, kHeight, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;

  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  for (std::size_t i = 0; i < gadget.labels.size(); ++i) {
    gadget.labels[i] =
        CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 4,
                        4 + static_cast<int>(i) * 26, 142, 22, window, nullptr, instance, nullptr);
    SendMessageW(gadget.labels[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  tick();
  ShowWindow(window, SW_SHOWNOACTIVATE);

  gadget.trayIcon = makeTrayIcon();
  addTrayIcon(window);

  SetTimer(window, kTickTimer, 1000, nullptr);
  std::unique_ptr<Job> job;
  if (const wchar_t* fetch = commandLine ? std::wcsstr(commandLine, L"--fetch ") : nullptr) {
    job = startJob(fetch + std::wcslen(L"--fetch "), window);
    if (!job) return 2;
  }
  MSG message{};
  BOOL got = 0;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  job.reset();
  if (gadget.trayIcon) DestroyIcon(gadget.trayIcon);
  DeleteObject(gadget.background);
  return got == 0 ? static_cast<int>(message.wParam) : 1;
}
