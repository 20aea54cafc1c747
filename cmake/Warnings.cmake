# Every target links mw_warnings so that warnings are really on everywhere.
add_library(mw_warnings INTERFACE)
target_compile_options(mw_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wconversion -Wsign-conversion
  -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
if(MW_WARNINGS_AS_ERRORS)
  target_compile_options(mw_warnings INTERFACE -Werror)
endif()
if(MW_SANITIZE)
  target_compile_options(mw_warnings INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(mw_warnings INTERFACE -fsanitize=address,undefined)
endif()
