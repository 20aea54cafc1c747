#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/stdfs/text_file.h"

namespace mw {

namespace {

class PosixTextFile final : public TextStream {
 public:
  explicit PosixTextFile(int fd) : fd_(fd) {}
  ~PosixTextFile() override { Close(); }

  void WriteLine(const std::string& text) override {
    const std::string data = text + "\r\n";
    ssize_t written = -1;
    do {
      written = ::write(descriptor(), data.data(), data.size());
    } while (written < 0 && errno == EINTR);
    if (written == static_cast<ssize_t>(data.size())) return;
    if (written > 0) {
      // A full disk or a size limit took part of the line: O_APPEND put it
      // at the end, so cutting it off again leaves only whole lines.
      const off_t end = ::lseek(fd_, 0, SEEK_CUR);
      if (end >= written) static_cast<void>(::ftruncate(fd_, end - written));
    }
    throw Failure("Device I/O error");
  }

  std::uint64_t Size() override {
    struct stat st {};
    if (::fstat(descriptor(), &st) != 0) throw Failure("Device I/O error");
    return static_cast<std::uint64_t>(st.st_size);
  }

  std::string Tail(std::size_t count) override {
    const std::uint64_t size = Size();
    const std::uint64_t length = count < size ? count : size;
    std::string text(static_cast<std::size_t>(length), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t got = ::pread(fd_, text.data() + done, text.size() - done,
                                  static_cast<off_t>(size - length + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) throw Failure("Device I/O error");
      done += static_cast<std::size_t>(got);
    }
    return text;
  }

  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int descriptor() const {
    if (fd_ < 0) throw Failure("Bad file mode");
    return fd_;
  }

  int fd_;
};

}  // namespace

std::unique_ptr<TextStream> openTextFile(const std::filesystem::path& path, bool create,
                                         bool truncate, const std::string& shownPath) {
  // O_NOFOLLOW: a log file planted as a link to another file, or to a file
  // not there yet, must neither append to nor create what it points at.
  const int flags = O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK |
                    (create ? O_CREAT : 0) | (truncate ? O_TRUNC : 0);
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw Failure("Permission denied: \"" + shownPath + "\"");
  auto file = std::make_unique<PosixTextFile>(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    throw Failure("Permission denied: \"" + shownPath + "\"");
  }
  return file;
}

}  // namespace mw
