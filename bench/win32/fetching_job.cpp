// The Windows program's job, as plainly as Win32 does it: its artwork (the
// 100 % pictures among the embedded PNGs) decoded once with WIC into DIB
// sections kept for the program's life, and a WinHTTP fetch every 3 s on a
// thread of its own, in one session so that Windows can keep its connection
// (Wine, whose kept connections are unsafe, gets none, as in the gadget).
#include <wincodec.h>
#include <winhttp.h>

#include <chrono>
#include <condition_variable>
#include <cwchar>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "job.h"

namespace {

// Accepts null and leaves null behind, so decoded() can release its whole chain wherever it
// stopped.
template <class T>
void release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// A 32-bit premultiplied DIB section of one PNG resource, or none.
HBITMAP decoded(IWICImagingFactory* wic, HMODULE module, const wchar_t* name) {
  // The resource's bytes belong to the module and stay mapped with it, so nothing found here is
  // freed and the stream can read them in place.
  HRSRC resource = FindResourceW(module, name, MAKEINTRESOURCEW(10));  // RT_RCDATA
  HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  HBITMAP bitmap = nullptr;
  UINT width = 0, height = 0;
  // Each step needs the object made by the one before, and && stops at the first failure. The
  // pointers not reached stay null, and so does bitmap.
  if (SUCCEEDED(wic->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(bytes)),
                                             SizeofResource(module, resource))) &&
      SUCCEEDED(wic->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand,
                                             &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) &&
      SUCCEEDED(wic->CreateFormatConverter(&converter)) &&
      SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                      nullptr, 0, WICBitmapPaletteTypeCustom)) &&
      SUCCEEDED(converter->GetSize(&width, &height))) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    // A negative height makes the DIB top-down, the row order in which CopyPixels writes; a
    // positive one would turn the picture upside down.
    info.bmiHeader.biHeight = -static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* pixels = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    // At 4 bytes a pixel the rows need no padding, so the stride is width * 4: a 16 x 16 picture
    // has a stride of 64 and takes 1024 bytes. If the copy fails, the bitmap is deleted rather
    // than returned half filled.
    if (bitmap && FAILED(converter->CopyPixels(nullptr, width * 4, width * height * 4,
                                               static_cast<BYTE*>(pixels)))) {
      DeleteObject(bitmap);
      bitmap = nullptr;
    }
  }
  // The pixels have been copied into the DIB section by now, so the bitmap outlives the WIC
  // objects.
  release(converter);
  release(frame);
  release(decoder);
  release(stream);
  return bitmap;
}

// Collects the resource names that end in _100 and have something before it: LOGO_100 is kept,
// LOGO_150 and a bare _100 are not. A resource identified by a number has no string behind its
// name pointer, so it must be ruled out before the text is read. Returning TRUE keeps the
// enumeration going.
BOOL CALLBACK eachPicture(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR names) {
  if (!IS_INTRESOURCE(name)) {
    const std::wstring text = name;
    if (text.size() > 4 && text.compare(text.size() - 4, 4, L"_100") == 0) {
      reinterpret_cast<std::vector<std::wstring>*>(names)->push_back(text);
    }
  }
  return TRUE;
}

// Wine's ntdll exports wine_get_version and the one in Windows does not, so finding the export
// tells them apart.
bool underWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

class Fetcher final : public Job {
 public:
  Fetcher(std::wstring url, HWND window) : url_(std::move(url)), window_(window) {
    // Runs on the caller's thread before the worker exists, so pictures_ needs no lock, and
    // startJob returns only after the decoding.
    decodeArt();
    thread_ = std::thread([this] { run(); });
  }
  Fetcher(const Fetcher&) = delete;
  Fetcher& operator=(const Fetcher&) = delete;
  ~Fetcher() override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    // The worker must be gone before the members it uses are destroyed. A fetch in progress is
    // finished first, so this can block for as long as its network calls do.
    thread_.join();
    for (HBITMAP b : pictures_) DeleteObject(b);
  }

 private:
  // Failure here is not fatal: without COM or WIC pictures_ stays empty, a picture that does not
  // decode is skipped, and the fetching starts all the same.
  void decodeArt() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return;
    IWICImagingFactory* wic = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IWICImagingFactory, reinterpret_cast<void**>(&wic)))) {
      std::vector<std::wstring> names;
      const HMODULE module = GetModuleHandleW(nullptr);
      EnumResourceNamesW(module, MAKEINTRESOURCEW(10), &eachPicture,
                         reinterpret_cast<LONG_PTR>(&names));
      for (const std::wstring& name : names) {
        if (HBITMAP b = decoded(wic, module, name.c_str())) pictures_.push_back(b);
      }
      release(wic);
    }
  }

  void run() {
    HINTERNET session = WinHttpOpen(L"minimal gadget", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 with a null pointer asks WinHttpCrackUrl to point into url_ instead of
    // copying. Those parts are not null-terminated, which is why the strings below are built with
    // explicit lengths.
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    const bool cracked =
        WinHttpCrackUrl(url_.c_str(), static_cast<DWORD>(url_.size()), 0, &parts) != FALSE;
    const std::wstring host =
        cracked ? std::wstring(parts.lpszHostName, parts.dwHostNameLength) : std::wstring();
    const std::wstring object = cracked
                                    ? std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                                          std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength)
                                    : std::wstring();
    for (;;) {
      // Without a session or a usable address the thread fetches nothing, but still waits here
      // until it is told to stop.
      if (session && cracked) fetchOnce(session, host, parts.nPort, object);
      std::unique_lock<std::mutex> lock(mutex_);
      if (wake_.wait_for(lock, std::chrono::seconds(3), [this] { return stopping_; })) break;
    }
    if (session) WinHttpCloseHandle(session);
  }

  void fetchOnce(HINTERNET session, const std::wstring& host, INTERNET_PORT port,
                 const std::wstring& object) {
    HINTERNET connect = WinHttpConnect(session, host.c_str(), port, 0);
    HINTERNET request =
        connect ? WinHttpOpenRequest(connect, L"GET", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                     WINHTTP_DEFAULT_ACCEPT_TYPES, 0)
                : nullptr;
    std::size_t bytes = 0;
    if (request) {
      DWORD disabled = WINHTTP_DISABLE_COOKIES | (underWine() ? WINHTTP_DISABLE_KEEP_ALIVE : 0);
      WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled);
      // The four limits are for resolving, connecting, sending and receiving, each on its own, so
      // a slow fetch can take longer than 15 s in total.
      WinHttpSetTimeouts(request, 15000, 15000, 15000, 15000);
      if (WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                             0, 0) &&
          WinHttpReceiveResponse(request, nullptr)) {
        char buffer[8192];
        DWORD read = 0;
        while (WinHttpReadData(request, buffer, sizeof buffer, &read) && read > 0) bytes += read;
        // Posted, not sent: the window's thread may be blocked in the destructor's join, and a
        // SendMessageW to it would then never return.
        PostMessageW(window_, kFetchedMessage, bytes, 0);
      }
      WinHttpCloseHandle(request);
    }
    if (connect) WinHttpCloseHandle(connect);
  }

  const std::wstring url_;
  const HWND window_;
  std::vector<HBITMAP> pictures_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<Job> startJob(const wchar_t* url, HWND window) {
  std::wstring address = url;
  address = address.substr(0, address.find(L' '));
  return std::make_unique<Fetcher>(std::move(address), window);
}
