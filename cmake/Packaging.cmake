# The Debian package: `cpack -G DEB` in a build folder packs what
# `cmake --install` lays out, under /usr.

# Qt loads its platform plugin and its SVG plugins at run time, where
# dpkg-shlibdeps cannot see them. Depend on the packages that hold them on the
# build machine (which package that is differs between Debian releases),
# unless the gadget links a library of that package anyway.
function(mw_owner_package path out)
  execute_process(COMMAND dpkg-query --search ${path}
                  OUTPUT_VARIABLE owner RESULT_VARIABLE rc ERROR_QUIET)
  if(rc EQUAL 0 AND owner MATCHES "^([^:, ]+)")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Svg)
set(mw_linked_packages)
foreach(library IN ITEMS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Svg)
  get_target_property(location ${library} LOCATION)
  mw_owner_package(${location} owner)
  list(APPEND mw_linked_packages ${owner})
endforeach()
set(mw_plugin_packages)
foreach(plugin IN ITEMS platforms/libqxcb.so imageformats/libqsvg.so iconengines/libqsvgicon.so)
  set(location ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/${plugin})
  mw_owner_package(${location} owner)
  if(NOT owner)
    message(WARNING "No installed package holds ${location}: the package will not depend on it")
  elseif(NOT owner IN_LIST mw_linked_packages AND NOT owner IN_LIST mw_plugin_packages)
    list(APPEND mw_plugin_packages ${owner})
  endif()
endforeach()
list(TRANSFORM mw_plugin_packages APPEND " (>= ${Qt6Gui_VERSION})")
list(JOIN mw_plugin_packages ", " mw_plugin_depends)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelora-marketwatch)
set(CPACK_PACKAGE_VENDOR "Zelora Market Watch developers")
set(CPACK_PACKAGE_CONTACT "Zelora Market Watch developers <marketwatch@zelora.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop gadget with live currency futures quotes")
set(CPACK_PACKAGE_DESCRIPTION "Zelora Market Watch shows live quotes of the Zelora exchange's currency
futures (USD, EUR, GBP and JPY against the Indian rupee) in a small
always-on-top window above the taskbar, with an icon in the notification
area and a menu of the exchange's web pages.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${mw_plugin_depends}")
# The menu's links open in the desktop's browser through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)

include(CPack)
