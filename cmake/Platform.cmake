# Chooses the binding folders. The logic never tests the platform itself:
# it only sees the interfaces in src/platform.
if(WIN32)
  set(MW_OS_BINDING win)
else()
  set(MW_OS_BINDING posix)
endif()
set(MW_HTTP_BINDING curl)
set(MW_XML_BINDING pugixml)
set(MW_FS_BINDING stdfs)
set(MW_GUI_BINDING qt)
