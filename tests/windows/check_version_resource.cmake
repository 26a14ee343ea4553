cmake_minimum_required(VERSION 3.20...3.25)
# Reads filepeek.exe's version resource back from the built program and
# compares it, value for value, with the project: the version of
# CMakeLists.txt (in the fixed part, which Windows Installer's file-version
# rules read, and as text), the publisher the packages name, and LICENSE's
# holder line.
#   cmake -D READER=<read_version_resource> -D PROGRAM=<filepeek.exe>
#         -D VERSION=<x.y.z> -D PUBLISHER=<name> -D LICENSE=<LICENSE>
#         -P check_version_resource.cmake
foreach(_input READER PROGRAM VERSION PUBLISHER LICENSE)
  if(NOT ${_input})
    message(FATAL_ERROR "check_version_resource.cmake: set ${_input}")
  endif()
endforeach()

execute_process(COMMAND ${READER} ${PROGRAM}
  OUTPUT_VARIABLE _shown ERROR_VARIABLE _errors RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM}: ${_errors}")
endif()

file(STRINGS ${LICENSE} _holder REGEX "^Copyright " LIMIT_COUNT 1)
# 0x40004: VOS_NT_WINDOWS32; 1: VFT_APP. 0409 04B0: U.S. English, Unicode,
# as the one string table is named.
set(_strings "StringFileInfo 040904B0")
set(_expected "fixed FILEVERSION ${VERSION}.0
fixed PRODUCTVERSION ${VERSION}.0
fixed FILEFLAGS 0
fixed FILEOS 0x40004
fixed FILETYPE 1
${_strings} CompanyName=${PUBLISHER}
${_strings} FileDescription=Report one fact about a Btrieve data file as a line and an exit status
${_strings} FileVersion=${VERSION}
${_strings} InternalName=filepeek
${_strings} LegalCopyright=${_holder}
${_strings} OriginalFilename=filepeek.exe
${_strings} ProductName=filepeek
${_strings} ProductVersion=${VERSION}
VarFileInfo Translation 0409 04B0
")
message("${_shown}")
if(NOT _shown STREQUAL _expected)
  message(FATAL_ERROR "${PROGRAM}'s version resource is not the project's; expected:\n${_expected}")
endif()
