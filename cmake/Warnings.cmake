# Every target links mw_warnings so that warnings are really on everywhere.
# -Wnull-dereference is left out: with GCC 12 at -O2 it fires on code inlined
# from libstdc++ and Qt headers (istreambuf_iterator, QWidget::testAttribute).
add_library(mw_warnings INTERFACE)
target_compile_options(mw_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wconversion -Wsign-conversion
  -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
if(MW_WARNINGS_AS_ERRORS)
  target_compile_options(mw_warnings INTERFACE -Werror)
endif()
if(MW_SANITIZE)
  target_compile_options(mw_warnings INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(mw_warnings INTERFACE -fsanitize=address,undefined)
  # With the sanitizers on, optimised GCC 12 builds raise -Wmaybe-uninitialized
  # inside libstdc++'s std::regex: false positives of what the optimiser can prove.
  target_compile_options(mw_warnings INTERFACE -Wno-maybe-uninitialized)
endif()
