/*
 * Opens a file as a stream that appends whole lines and reads back the file's end. openTextFile
 * checks what it has opened before it empties or returns it, and the stream owns the handle from
 * then until Close or its destruction. Reads and writes carry their own offsets, so neither relies
 * on the file pointer.
 */
#include "platform/win32/system/win_text_file.h"

#include "platform/win32/support/windows_api.h"

#include "platform/failure.h"

namespace mw {

namespace {

class WinTextFile final : public TextStream {
 public:
  explicit WinTextFile(HANDLE file) : file_(file) {}
  ~WinTextFile() override { Close(); }

  void WriteLine(const std::string& text) override {
    // Text and line end are joined first so that they go out in a single write.
    const std::string data = text + "\r\n";
    // Offset all ones: the write goes to the file's end as one append.
    OVERLAPPED atEnd{};
    atEnd.Offset = 0xFFFFFFFF;
    atEnd.OffsetHigh = 0xFFFFFFFF;
    DWORD written = 0;
    const BOOL ok =
        WriteFile(handle(), data.data(), static_cast<DWORD>(data.size()), &written, &atEnd);
    if (ok && written == data.size()) return;
    if (written > 0) {
      // A full disk took part of the line: cut it off again, so that the
      // file holds only whole lines.
      LARGE_INTEGER size{};
      if (GetFileSizeEx(file_, &size)) {
        LARGE_INTEGER before{};
        // With 20 bytes of a line written and the file now 120 long, the cut is made at 100.
        // Failure is raised even when the cut succeeds, as the line is not in the file.
        before.QuadPart = size.QuadPart - written;
        if (before.QuadPart >= 0 && SetFilePointerEx(file_, before, nullptr, FILE_BEGIN)) {
          SetEndOfFile(file_);
        }
      }
    }
    throw Failure("Device I/O error");
  }

  std::uint64_t Size() override {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle(), &size)) throw Failure("Device I/O error");
    return static_cast<std::uint64_t>(size.QuadPart);
  }

  // Counts bytes, not characters or lines, so the text may start in the middle of either. A file
  // shorter than count is given whole.
  std::string Tail(std::size_t count) override {
    const std::uint64_t size = Size();
    const std::uint64_t length = count < size ? count : size;
    std::string text(static_cast<std::size_t>(length), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
      // For a size of 1000 and a count of 300 reading starts at 700; after 200 bytes it goes on at
      // 900.
      const std::uint64_t from = size - length + done;
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(from & 0xFFFFFFFFu);
      at.OffsetHigh = static_cast<DWORD>(from >> 32);
      DWORD got = 0;
      // A read that brings nothing counts as a failure, otherwise the loop would never end.
      if (!ReadFile(file_, text.data() + done, static_cast<DWORD>(text.size() - done), &got, &at) ||
          got == 0) {
        throw Failure("Device I/O error");
      }
      done += got;
    }
    return text;
  }

  void Close() override {
    // Makes a second Close harmless, such as the destructor's after an explicit one.
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle() const {
    if (file_ == INVALID_HANDLE_VALUE) throw Failure("Bad file mode");
    return file_;
  }

  HANDLE file_;
};

}  // namespace

std::unique_ptr<TextStream> openTextFile(const std::wstring& path, bool create, bool truncate,
                                         const std::string& shownPath) {
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of what it
  // points at (and creates nothing behind a dangling one); it is refused below.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  create ? OPEN_ALWAYS : OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw Failure("Permission denied: \"" + shownPath + "\"");
  // The stream takes the handle before the checks, so each throw below closes the file.
  auto stream = std::make_unique<WinTextFile>(file);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    throw Failure("Permission denied: \"" + shownPath + "\"");
  }
  // Emptied only now, not by the creation mode above, so that a link or folder refused by the
  // check is left unchanged.
  if (truncate) {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
      throw Failure("Permission denied: \"" + shownPath + "\"");
    }
  }
  return stream;
}

}  // namespace mw
