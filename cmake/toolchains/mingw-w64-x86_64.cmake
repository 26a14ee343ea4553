# The 64-bit Windows build, cross-compiled with Debian's MinGW-w64
# compilers (apt-get install g++-mingw-w64-x86-64):
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
# The Windows leg of the tests runs this build under Wine (wine64), which
# needs no 32-bit support from the host.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(FILEPEEK_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
