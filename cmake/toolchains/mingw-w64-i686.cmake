# The 32-bit Windows build, cross-compiled with Debian's MinGW-w64
# compilers (apt-get install g++-mingw-w64-i686):
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake
# The 32-bit program is the one Windows sites run: it loads the 32-bit
# w3btrv7.dll, whose extended entry carries the __stdcall name _BTRVEX@28.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(FILEPEEK_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
