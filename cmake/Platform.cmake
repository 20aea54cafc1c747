# Chooses the binding folders. The logic never tests the platform itself:
# it only sees the interfaces in src/platform.
#
# MW_OS_BINDING: clock, user name, program paths and the Internet settings
# (the registry on Windows, the proxy environment elsewhere).
# MW_SHELL_BINDING: who opens documents and addresses: ShellExecuteW on
# Windows (WinShell in the win folder), the desktop's opener through Qt
# elsewhere (QtShell in qt/desktop).
if(WIN32)
  set(MW_OS_BINDING win)
  set(MW_SHELL_BINDING win)
else()
  set(MW_OS_BINDING posix)
  set(MW_SHELL_BINDING qt)
endif()
set(MW_HTTP_BINDING curl)
set(MW_XML_BINDING pugixml)
set(MW_FS_BINDING stdfs)
set(MW_GUI_BINDING qt)
