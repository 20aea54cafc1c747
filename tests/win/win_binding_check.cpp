// Checks the Windows bindings against the real system: the registry (a
// scratch key of its own, and the Internet settings as `reg add` left them
// when MW_EXPECT_PROXY_SERVER says so), the clock, the user name, the
// program's paths, the shell, and the logic's proxy choice over the registry.
// Prints one line per failed check and "N passed, N failed" at the end; the
// exit code is 0 only when every check passed.
#include "platform/win32/support/windows_api.h"
#include <objbase.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/internet_access.h"
#include "platform/failure.h"
#include "platform/http_transfer.h"
#include "platform/win32/support/text.h"
#include "platform/win32/system/registry_internet_settings.h"
#include "platform/win32/system/win_file_system.h"
#include "platform/win32/system/win_services.h"
#include "platform/win32/system/win_shell.h"
#include "support/shell_open.h"

namespace fs = std::filesystem;

namespace {

// The check functions run one after another from main and meet only in these two counters, which
// check alone changes and main reads for its last line and exit code. A failed check does not stop
// the run. A function returns early where its remaining checks would mean nothing, and an
// exception that escapes one skips the functions after it.
int passed = 0;
int failed = 0;

void check(bool ok, const std::string& what) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    std::printf("FAILED: %s\n", what.c_str());
  }
}

// Quotes keep an empty value ("") apart from an absent one and make outer spaces visible, as in "
// 2 ".
std::string shown(const std::optional<std::string>& v) { return v ? "\"" + *v + "\"" : "absent"; }

void checkValue(const std::optional<std::string>& actual,
                const std::optional<std::string>& expected, const std::string& what) {
  check(actual == expected, what + ": " + shown(actual) + ", expected " + shown(expected));
}

// The failure's description when f raises mw::Failure, nothing otherwise.
std::optional<std::string> failureOf(const std::function<void()>& f) {
  // The description is handed back as a value, so a caller can test both that f failed and what it
  // said. Another standard exception gets a prefix, so it still counts as a failure but shows its
  // wrong type; one not derived from std::exception passes through.
  try {
    f();
  } catch (const mw::Failure& e) {
    return std::string(e.what());
  } catch (const std::exception& e) {
    return "not an mw::Failure: " + std::string(e.what());
  }
  return std::nullopt;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A key of this run below HKEY_CURRENT_USER, removed with everything in it
// however the checks end.
class ScratchKey {
 public:
  // The process id gives each run its own subkey. The result of the creation is not returned here,
  // so callers must ask open() before they write.
  ScratchKey()
      : path_("Software\\ZeloraMarketWatchCheck\\run-" + std::to_string(GetCurrentProcessId())) {
    RegCreateKeyExW(HKEY_CURRENT_USER, mw::win32::toUtf16(path_).c_str(), 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &key_, nullptr);
  }
  ~ScratchKey() {
    // The handle is closed first, because a deleted key lingers until its last handle is closed.
    // The delete then takes the parent key with everything below it, so no empty parent stays
    // behind.
    if (key_) RegCloseKey(key_);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\ZeloraMarketWatchCheck");
  }
  // A copy would close the same handle a second time and delete the tree while the other object
  // still uses it.
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;

  bool open() const { return key_ != nullptr; }
  const std::string& path() const { return path_; }

  // Type and size are stored as given, with no test that they fit each other. The checks rely on
  // this to write malformed values. The size is in bytes, not characters.
  void set(const wchar_t* name, DWORD type, const void* data, std::size_t size) {
    RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
  }
  // The registry wants bytes with the terminating zero counted: "proxy.test:3128" has 15
  // characters, so (15 + 1) * 2 = 32 bytes.
  void setText(const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
    set(name, type, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  }
  void setNumber(const wchar_t* name, DWORD n) { set(name, REG_DWORD, &n, sizeof n); }
  void remove(const wchar_t* name) { RegDeleteValueW(key_, name); }

 private:
  std::string path_;
  HKEY key_ = nullptr;
};

void checkRegistryValues() {
  ScratchKey scratch;
  check(scratch.open(), "the scratch key can be created");
  if (!scratch.open()) return;

  scratch.setNumber(L"One", 1);
  scratch.setNumber(L"Zero", 0);
  // The top of the unsigned range: read as a signed number it would come back as -1 instead of
  // 4294967295.
  scratch.setNumber(L"Largest", 0xFFFFFFFFu);
  // Needs more than 32 bits; cut to a DWORD it would read as 705032704.
  const std::uint64_t quad = 5000000000ULL;
  scratch.set(L"Quad", REG_QWORD, &quad, sizeof quad);
  scratch.setText(L"Server", L"proxy.test:3128");
  scratch.setText(L"Spaced", L" 2 ");
  scratch.setText(L"Empty", L"");
  scratch.setText(L"Unicode", L"pr\u00f8xy.test:8080");
  // The expected text is the same "%TEMP%\proxy": the variable must come back unexpanded.
  scratch.setText(L"Expand", L"%TEMP%\\proxy", REG_EXPAND_SZ);
  // Stored without the terminating zero, as some programs write texts.
  const std::wstring bare = L"bare:80";
  // Only the 7 characters are stored, 14 bytes, so the reader has to take the length from the size
  // and not look for a zero.
  scratch.set(L"Unterminated", REG_SZ, bare.data(), bare.size() * sizeof(wchar_t));
  const BYTE bytes[] = {1, 2, 3};
  scratch.set(L"Binary", REG_BINARY, bytes, sizeof bytes);
  // Two bytes under a type that needs four: the reader must raise a failure rather than make up a
  // number.
  scratch.set(L"Short", REG_DWORD, bytes, 2);

  mw::RegistryInternetSettings settings(scratch.path());
  const struct {
    const char* name;
    std::optional<std::string> expected;
  } cases[] = {
      {"One", "1"},
      {"Zero", "0"},
      {"Largest", "4294967295"},
      {"Quad", "5000000000"},
      {"Server", "proxy.test:3128"},
      {"Spaced", " 2 "},
      {"Empty", ""},
      {"Unicode", "pr\xc3\xb8xy.test:8080"},
      {"Expand", "%TEMP%\\proxy"},
      {"Unterminated", "bare:80"},
      {"Missing", std::nullopt},
  };
  for (const auto& c : cases) {
    // Stays absent if the read fails, which for "Missing" would look like the right answer. That
    // is why the failure is checked separately from the value.
    std::optional<std::string> value;
    const auto failure = failureOf([&] { value = settings.ReadValue(c.name); });
    check(!failure, std::string(c.name) + " reads without a failure: " + failure.value_or(""));
    checkValue(value, c.expected, c.name);
  }

  for (const char* name : {"Binary", "Short"}) {
    const auto failure = failureOf([&] { (void)settings.ReadValue(name); });
    check(failure && contains(*failure, scratch.path() + "\\" + name),
          std::string(name) + " raises a failure that names the value: " + failure.value_or(""));
  }

  mw::RegistryInternetSettings missingKey(scratch.path() + "\\NoSuchKey");
  // Starts with a text so that the absence found below must come from ReadValue and not from the
  // initial state.
  std::optional<std::string> value = "unchanged";
  const auto failure = failureOf([&] { value = missingKey.ReadValue("ProxyEnable"); });
  check(!failure && !value, "a key that does not exist holds no values");

  // A name the registry refuses (a key name may not exceed 255 characters)
  // is an error of the system, not an absent value.
  mw::RegistryInternetSettings badKey(std::string(300, 'k'));
  const auto refused = failureOf([&] { (void)badKey.ReadValue("ProxyEnable"); });
  check(refused && contains(*refused, "Cannot open the registry key") &&
            contains(*refused, "(error "),
        "a key the registry refuses raises the system's error: " + refused.value_or("none"));
}

// Writes each call down as text, in order, so that one comparison covers both the choice of access
// and its place before the fetch.
class RecordingTransfer final : public mw::HttpTransfer {
 public:
  std::vector<std::string> calls;
  void setAccessType(std::int32_t accessType) override {
    calls.push_back("AccessType " + std::to_string(accessType));
  }
  void setProxy(const std::string& proxy) override { calls.push_back("Proxy " + proxy); }
  void OpenURL(const std::string& url, Completion done) override {
    calls.push_back("OpenURL " + url);
    // Completes before returning, so no fetch is still pending when the next setting is changed.
    done(mw::FetchResult{true, "body", {}});
  }
  void cancel() noexcept override {}
};

// The logic's access preamble over the real registry: a change to the
// settings shows at the very next fetch.
void checkProxyChoice() {
  ScratchKey scratch;
  if (!scratch.open()) return;
  mw::RegistryInternetSettings settings(scratch.path());
  RecordingTransfer transfer;
  // One object serves all three fetches; settings remembered from the first would show up in the
  // later ones.
  mw::InternetAccess access(settings, transfer);

  scratch.setNumber(L"ProxyEnable", 1);
  scratch.setText(L"ProxyServer", L"proxy.test:3128");
  const auto ignore = [](mw::FetchResult) {};
  access.OpenURL("http://one.test/", ignore);
  scratch.setNumber(L"ProxyEnable", 0);
  access.OpenURL("http://two.test/", ignore);
  scratch.remove(L"ProxyEnable");
  access.OpenURL("http://three.test/", ignore);
  // ProxyEnable 1 gives the server and then access type 2. With 0 the type is 1 and no proxy is
  // set, although ProxyServer is still in the key. A removed ProxyEnable acts like 0.
  const std::vector<std::string> expected = {
      "Proxy proxy.test:3128",    "AccessType 2", "OpenURL http://one.test/",  "AccessType 1",
      "OpenURL http://two.test/", "AccessType 1", "OpenURL http://three.test/"};
  check(transfer.calls == expected, "the proxy is chosen from the registry before every fetch");
}

// The Internet settings that scripts/windows-test.sh wrote with `reg add`.
void checkInternetSettingsKey(const std::string& expectedServer) {
  mw::RegistryInternetSettings settings;
  checkValue(settings.ReadValue("ProxyEnable"), std::string("1"), "ProxyEnable from reg add");
  checkValue(settings.ReadValue("ProxyServer"), expectedServer, "ProxyServer from reg add");
}

void checkClock() {
  // The C library's time is read between two readings of the clock, so a change of day during the
  // check can be recognised.
  const mw::LocalDateTime before = mw::WinClock().now();
  const std::time_t t = std::time(nullptr);
  const std::tm* local = std::localtime(&t);
  const mw::LocalDateTime after = mw::WinClock().now();
  const auto seconds = [](int h, int m, int s) { return (h * 60 + m) * 60 + s; };
  const int crt = seconds(local->tm_hour, local->tm_min, local->tm_sec);
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
  const bool sameDay = before.year == local->tm_year + 1900 && before.month == local->tm_mon + 1 &&
                       before.day == local->tm_mday;
  // Around midnight the two clocks may name different days: no comparison then.
  if (!sameDay && after.day != before.day) return;
  check(sameDay, "the clock's date is the C library's local date");
  // The readings are taken one after the other, so a second may tick between them; 2 seconds leave
  // room for that. Both fall on the same day here, so the difference cannot wrap at midnight.
  check(std::abs(seconds(before.hour, before.minute, before.second) - crt) <= 2,
        "the clock's time of day is the C library's local time");
}

void checkUserName() {
  const char* expected = std::getenv("USERNAME");
  char buffer[64 * mw::kUserNameBytesPerCharacter];
  // Goes in as the room in characters, while the buffer is larger because a character may take
  // several bytes in UTF-8. It comes out as the length used: 6 for a name of five plain letters.
  std::uint32_t size = 64;
  const bool ok = mw::WinUserName().GetUserName(buffer, size);
  check(ok, "the user name fits 64 characters");
  if (!ok) return;
  const std::string name(buffer);
  check(!name.empty() && size == name.size() + 1, "the size counts the name and its zero");
  if (expected) check(name == expected, "the name is %USERNAME%: " + name);

  // One character short: false, and neither buffer nor size touched.
  char tight[64 * mw::kUserNameBytesPerCharacter];
  std::fill(std::begin(tight), std::end(tight), 'x');
  // Leaves no room for the terminating zero: a name of five plain letters is offered 5 where it
  // needs 6. The array itself keeps its full size, so a write despite the refusal would show among
  // the x's.
  std::uint32_t tightSize = static_cast<std::uint32_t>(name.size());
  check(!mw::WinUserName().GetUserName(tight, tightSize), "a buffer one short is refused");
  check(tightSize == name.size() &&
            std::all_of(std::begin(tight), std::end(tight), [](char c) { return c == 'x'; }),
        "a refused call leaves the buffer and the size as they were");
}

// Asks the file system whether both paths lead to the same folder, so case, slashes or short names
// do not matter. A path that cannot be resolved gives false instead of an exception.
bool sameFolder(const std::string& utf8, const fs::path& other) {
  std::error_code ec;
  return fs::equivalent(fs::path(mw::win32::toUtf16(utf8)), other, ec) && !ec;
}

std::size_t entriesIn(const fs::path& folder) {
  std::size_t n = 0;
  // Counts the folder's direct entries only. A default-constructed iterator marks the end; a
  // folder that cannot be opened throws.
  for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) ++n;
  return n;
}

void checkProgramInfo() {
  const mw::WinProgramInfo program;
  check(program.executableName() == "win-binding-check",
        "the executable's name without extension: " + program.executableName());
  // scripts/windows-test.sh starts the program in its own folder.
  check(sameFolder(program.executableFolder(), fs::current_path()),
        "the executable's folder: " + program.executableFolder());

  const std::string data = program.userDataFolder();
  const fs::path dataPath(mw::win32::toUtf16(data));
  check(dataPath.filename() == L"zelora-marketwatch", "the data folder's name: " + data);
  if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA")) {
    // Only the parent is looked up on disk, since the data folder itself may not have been created
    // yet.
    check(sameFolder(mw::win32::toUtf8(dataPath.parent_path().wstring()), fs::path(local)),
          "the data folder lies in %LOCALAPPDATA%: " + data);
  }

  const fs::path temp =
      fs::temp_directory_path() / ("mw-check-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(temp);
  // Taken before the write test, so that a probe file left behind would raise the second count.
  const std::size_t before = entriesIn(temp);
  check(program.folderWritable(mw::win32::toUtf8(temp.wstring())),
        "a temporary folder is writable");
  check(entriesIn(temp) == before, "the write test leaves nothing behind");
  check(!program.folderWritable(mw::win32::toUtf8((temp / L"missing").wstring())),
        "a folder that does not exist is not writable");
  check(!program.folderWritable(""), "no folder is not writable");

  // Paths in UTF-8 name the same files in the file system binding.
  const fs::path unicode = temp / L"Z\u00fcrich \u20b9";
  // Made from the wide name directly, so the folder's name does not depend on the conversion being
  // checked.
  CreateDirectoryW(unicode.c_str(), nullptr);
  mw::WinFileSystem files;
  check(files.FolderExists(mw::win32::toUtf8(unicode.wstring())),
        "a UTF-8 path from this binding names the folder for the file system binding");
  check(program.folderWritable(mw::win32::toUtf8(unicode.wstring())),
        "a folder with a non-ASCII name is writable");
  std::error_code ec;
  fs::remove_all(temp, ec);
}

void checkShell() {
  mw::WinShell shell;
  mw::ShellOpen open(shell, "win-binding-check");
  const fs::path missing = fs::temp_directory_path() / L"mw-no-such-file.txt";
  const std::string file = mw::win32::toUtf8(missing.wstring());
  // Called directly first, to learn which code this system gives. The helper below takes the same
  // values in a different order.
  const std::int32_t code = shell.ShellExecute(0, "open", file, "", "", SW_SHOWNORMAL);
  check(code == SE_ERR_FNF || code == SE_ERR_PNF,
        "a missing file is the shell's code 2 or 3: " + std::to_string(code));
  check(!open.ShellOpenDocument(file, SW_SHOWNORMAL, "", "", "open", 0),
        "the shell-open helper reports the missing file");
  // Built from the code just received, so the comparison holds whether the shell answered 2 or 3.
  const mw::ShellFailure expected = mw::ShellOpen::failureFor(code, "win-binding-check");
  check(
      open.lastFailure().number == expected.number &&
          open.lastFailure().description == expected.description,
      "the helper's report is the one for the shell's own code: " + open.lastFailure().description);
}

}  // namespace

int main() {
  // The shell may hand its work to COM extensions, so COM is started on this thread before the
  // checks and ended after the last of them.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  try {
    checkRegistryValues();
    checkProxyChoice();
    if (const char* server = std::getenv("MW_EXPECT_PROXY_SERVER")) {
      checkInternetSettingsKey(server);
    }
    checkClock();
    checkUserName();
    checkProgramInfo();
    checkShell();
  } catch (const std::exception& e) {
    // An escaped exception becomes one failed check, so the totals are still printed and the exit
    // code is 1.
    check(false, std::string("unexpected failure: ") + e.what());
  }
  CoUninitialize();
  std::printf("%d passed, %d failed\n", passed, failed);
  // A run in which nothing passed is a failure too, even with no failed check.
  return failed == 0 && passed > 0 ? 0 : 1;
}
