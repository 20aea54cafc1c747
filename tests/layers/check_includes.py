#!/usr/bin/env python3
"""Checks the include rule of the layers.

The logic (src/app, src/ticker, src/config, src/support) includes only the
C++ standard library, the platform interfaces (src/platform/*.h) and its own
headers. The interfaces include only the standard library and each other.
A binding (src/platform/<binding>/...) includes no header of the logic and no
header of another binding; each folder of platform/qt and of platform/win32
is a binding of its own. The one exception is the Windows support folder
(platform/win32/support): every Windows binding may include it, and no other
binding. The compiler cannot tell a system-wide header such as <curl/curl.h>
from a standard one, so this check does.

  check_includes.py SRC_DIR     checks a source tree, lists every breach
  check_includes.py --self-test checks the checker on trees made for it
"""
import pathlib
import re
import sys
import tempfile

LOGIC = ("app", "ticker", "config", "support")

# What every Windows binding shares: the Win32 API's one header, text, owned
# handles, the barrier, the window base and the artwork.
WINDOWS_SUPPORT = "platform/win32/support/"
# The bindings over the Windows system's own APIs.
WINDOWS_BINDINGS = ("platform/win32/", "platform/winhttp/", "platform/msxml/")

STANDARD = set("""
algorithm any array atomic barrier bit bitset charconv chrono codecvt compare
complex concepts condition_variable coroutine deque exception execution
expected filesystem format forward_list fstream functional future
initializer_list iomanip ios iosfwd iostream istream iterator latch limits
list locale map memory memory_resource mutex new numbers numeric optional
ostream queue random ranges ratio regex scoped_allocator semaphore set
shared_mutex source_location span sstream stack stdexcept stop_token
streambuf string string_view syncstream system_error thread tuple
type_traits typeindex typeinfo unordered_map unordered_set utility valarray
variant vector version
cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp
csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
cwctype
""".split())

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)


def includes(path):
    text = path.read_text(encoding="utf-8", errors="replace")
    for match in INCLUDE.finditer(text):
        line = text.count("\n", 0, match.start()) + 1
        yield line, match.group(1) == "<", match.group(2)


def is_interface(name, src):
    return re.fullmatch(r"platform/[a-z0-9_]+\.h", name) is not None and (src / name).is_file()


def is_logic_header(name, src):
    return name.split("/")[0] in LOGIC and ".." not in name and (src / name).is_file()


def binding_of(path, src):
    """The binding folder a file belongs to: platform/qt/window, platform/curl, ..."""
    parts = path.relative_to(src).parts
    if parts[1] in ("qt", "win32") and len(parts) > 3:
        return "/".join(parts[:3])
    return "/".join(parts[:2])


def may_include(binding, name):
    """Whether a file of the binding may include the binding header `name`."""
    if name.startswith(binding + "/"):
        return True
    windows = (binding + "/").startswith(WINDOWS_BINDINGS)
    return windows and name.startswith(WINDOWS_SUPPORT)


def breaches(src):
    src = pathlib.Path(src)
    found = []
    sources = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp") and p.is_file())
    for path in sources:
        rel = path.relative_to(src)
        top = rel.parts[0]
        in_logic = top in LOGIC
        is_iface = top == "platform" and len(rel.parts) == 2
        in_binding = top == "platform" and len(rel.parts) > 2
        for line, angled, name in includes(path):
            where = f"{rel}:{line}: "
            if in_logic or is_iface:
                if angled:
                    if name not in STANDARD:
                        found.append(where + f"<{name}> is not a standard library header")
                elif is_interface(name, src):
                    pass
                elif in_logic and is_logic_header(name, src):
                    pass
                else:
                    layer = "the logic" if in_logic else "an interface"
                    found.append(where + f'"{name}" is neither an interface nor a header of {layer}')
            elif in_binding and not angled:
                if name.split("/")[0] in LOGIC:
                    found.append(where + f'"{name}" is a header of the logic')
                elif name.startswith("platform/") and not is_interface(name, src):
                    if not may_include(binding_of(path, src), name):
                        found.append(where + f'"{name}" belongs to another binding')
    return found


def self_test():
    cases = {
        # path: (text, breach expected)
        "ticker/good.cpp": ('#include <vector>\n#include "platform/clock.h"\n'
                            '#include "support/text.h"\n', False),
        "ticker/curl.cpp": ("#include <curl/curl.h>\n", True),
        "ticker/qt.h": ("#include <QString>\n", True),
        "config/expat.cpp": ("#include <expat.h>\n", True),
        "app/binding.cpp": ('#include "platform/curl/curl_transfer.h"\n', True),
        "support/relative.cpp": ('#include "../platform/clock.h"\n', True),
        "support/main.cpp": ('#include "main/gadget_main.h"\n', True),
        "platform/clock.h": ("#include <string>\n", False),
        "platform/face.h": ('#include "support/text.h"\n', True),
        "platform/curl/curl_transfer.cpp": ('#include <curl/curl.h>\n#include "platform/clock.h"\n'
                                            '#include "platform/curl/curl_transfer.h"\n', False),
        "platform/curl/uses_logic.cpp": ('#include "support/text.h"\n', True),
        "platform/qt/window/w.cpp": ('#include "platform/qt/window/w.h"\n', False),
        "platform/qt/window/other.cpp": ('#include "platform/qt/desktop/d.h"\n', True),
        "platform/win32/window/w.cpp": ('#include "platform/win32/support/s.h"\n'
                                        '#include "platform/win32/window/w.h"\n', False),
        "platform/win32/window/other.cpp": ('#include "platform/win32/desktop/d.h"\n', True),
        "platform/winhttp/t.cpp": ('#include "platform/win32/support/s.h"\n', False),
        "platform/winhttp/system.cpp": ('#include "platform/win32/system/y.h"\n', True),
        "platform/curl/windows.cpp": ('#include "platform/win32/support/s.h"\n', True),
        "platform/qt/window/windows.cpp": ('#include "platform/win32/support/s.h"\n', True),
        "platform/win32/support/uses_binding.cpp": ('#include "platform/win32/window/w.h"\n', True),
    }
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        for name in ("support/text.h", "platform/curl/curl_transfer.h", "main/gadget_main.h",
                     "platform/qt/window/w.h", "platform/qt/desktop/d.h",
                     "platform/win32/support/s.h", "platform/win32/window/w.h",
                     "platform/win32/desktop/d.h", "platform/win32/system/y.h"):
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text("#pragma once\n")
        for name, (text, _) in cases.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        reported = {b.split(":")[0] for b in breaches(root)}
    wrong = [name for name, (_, bad) in cases.items() if (name in reported) != bad]
    for name in wrong:
        print(f"self-test: {name} {'missed' if cases[name][1] else 'reported wrongly'}")
    return 1 if wrong else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = breaches(argv[1])
    for breach in found:
        print(breach)
    if found:
        print(f"{len(found)} include(s) cross a layer")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
