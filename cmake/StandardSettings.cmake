# One interface target carries the warnings and sanitizer switches; every target links it.
add_library(nolt_settings INTERFACE)
target_compile_options(nolt_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Werror)
# GCC 12 at -O3 reports -Wrestrict inside libstdc++'s own string copies (GCC bug 105329), in
# code that only builds and appends strings; later releases no longer do.
target_compile_options(nolt_settings INTERFACE
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
target_compile_definitions(nolt_settings INTERFACE $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)
target_include_directories(nolt_settings INTERFACE ${PROJECT_SOURCE_DIR}/src)
if(NOLT_SANITIZE)
  target_compile_options(nolt_settings INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(nolt_settings INTERFACE -fsanitize=address,undefined)
endif()
find_package(Threads REQUIRED)
target_link_libraries(nolt_settings INTERFACE Threads::Threads)
if(NOLT_FUZZ)
  # Every library gets coverage feedback; the fuzz targets add the libFuzzer main.
  target_compile_options(nolt_settings INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-omit-frame-pointer -Wno-unused-command-line-argument)
  target_link_options(nolt_settings INTERFACE -fsanitize=address,undefined)
endif()
# The tested builds carry line tables and function names only (-g1): stack traces and sanitizer
# reports keep their lines, and each compile takes about a quarter less time than with -g.
foreach(language C CXX)
  string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${language}_FLAGS_RELWITHDEBINFO
    "${CMAKE_${language}_FLAGS_RELWITHDEBINFO}")
endforeach()
# The release build is what users download: compiled as the tested RelWithDebInfo builds are (so
# users get the code the tests ran, and the compiler cache serves both), then linked without
# debug information or symbol table.
set(CMAKE_C_FLAGS_RELEASE "${CMAKE_C_FLAGS_RELWITHDEBINFO}")
set(CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
target_link_options(nolt_settings INTERFACE $<$<CONFIG:Release>:-s>)
