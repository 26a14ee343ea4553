# What both MinGW-w64 toolchain files share; each sets FILEPEEK_MINGW_TRIPLET
# and CMAKE_SYSTEM_PROCESSOR, then includes this.
set(CMAKE_SYSTEM_NAME Windows)

# Debian's plain <triplet>-gcc follows the alternatives system (the win32
# thread model unless changed); the program links its runtime statically
# either way, so the choice does not reach it.
set(CMAKE_C_COMPILER ${FILEPEEK_MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${FILEPEEK_MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${FILEPEEK_MINGW_TRIPLET}-windres)

# Headers and libraries from the target's tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${FILEPEEK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
