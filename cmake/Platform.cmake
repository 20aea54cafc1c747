# Chooses the binding folders. The logic never tests the platform itself:
# it only sees the interfaces in src/platform.
#
# MW_OS_BINDING: clock, user name, program paths, the Internet settings (the
# registry on Windows, the proxy environment elsewhere) and the entry point's
# choice of shell (ShellExecuteW on Windows, the desktop's opener through Qt
# elsewhere) and of how the system asks the program to end
# (src/main/system_<binding>.cpp).
if(WIN32)
  set(MW_OS_BINDING win32/system)
else()
  set(MW_OS_BINDING posix)
endif()
#
# The window, the desktop's services, HTTP, XML and the file system: the
# system's own APIs on Windows (Win32, WinHTTP, MSXML, and the file system
# in the OS binding's folder), Qt, libcurl, expat and std::filesystem with
# POSIX elsewhere. Every Windows binding builds on platform/win32/support.
if(WIN32)
  set(MW_FS_BINDING win32/system)
  set(MW_HTTP_BINDING winhttp)
  set(MW_XML_BINDING msxml)
  set(MW_GUI_BINDING win32)
else()
  set(MW_FS_BINDING stdfs)
  set(MW_HTTP_BINDING curl)
  set(MW_XML_BINDING expat)
  set(MW_GUI_BINDING qt)
endif()
#
# Work off the window's thread (platform/threads) is the same standard C++
# for both programs; each entry point gives it the post to its window's thread.
