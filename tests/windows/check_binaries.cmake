cmake_minimum_required(VERSION 3.20...3.25)
# Inspects a MinGW-w64 build of filepeek with the cross objdump:
#   - w3btrv7.dll exports exactly BTRCALL at ordinal 1 and _BTRVEX@28; the
#     build without BTRVEX exports BTRCALL at ordinal 1 alone, the build
#     without the standard entry _BTRVEX@28 alone, at ordinal 2 (nothing at
#     the ordinal 1 the tool asks for);
#   - on x86 both entries are __stdcall with 28 bytes of arguments;
#   - filepeek.exe imports no DLL but Windows' own (so it runs from any
#     folder, beside a batch file), and the stand-in imports only the C
#     runtime and kernel32;
#   - with HARDENED ON (the build's FILEPEEK_HARDEN, cmake/Hardening.cmake),
#     filepeek.exe asks Windows for ASLR (DYNAMIC_BASE, and HIGH_ENTROPY_VA
#     for the 64-bit program) and DEP (NX_COMPAT) in its PE header, and keeps
#     the base relocations without which Windows cannot move it.
#   cmake -D ARCH=i686|x86_64 -D OBJDUMP=<objdump> -D BUILD_DIR=<build>
#         [-D HARDENED=ON|OFF] -P check_binaries.cmake
foreach(_input ARCH OBJDUMP BUILD_DIR)
  if(NOT ${_input})
    message(FATAL_ERROR "check_binaries.cmake: set ${_input}")
  endif()
endforeach()

if(ARCH STREQUAL "i686")
  set(_format pei-i386)
elseif(ARCH STREQUAL "x86_64")
  set(_format pei-x86-64)
else()
  message(FATAL_ERROR "check_binaries.cmake: unknown ARCH ${ARCH}")
endif()

# DLLs every Windows has. Names compare without case, as Windows compares them.
set(_system_dlls kernel32.dll msvcrt.dll ucrtbase.dll user32.dll advapi32.dll shell32.dll)
set(_system_dll_pattern "^api-ms-win-crt-[a-z0-9-]+\\.dll$")  # the Universal CRT
# The stand-in needs the C runtime and kernel32 only.
set(_standin_dlls kernel32.dll msvcrt.dll)

set(_failures "")
macro(fail text)
  string(APPEND _failures "  ${text}\n")
endmacro()

# Reads FILE's objdump -p into _dump, checking the file's format.
function(read_dump file)
  execute_process(COMMAND ${OBJDUMP} -p ${file}
    OUTPUT_VARIABLE _text ERROR_VARIABLE _error RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${file} failed: ${_error}")
  endif()
  if(NOT _text MATCHES "file format ${_format}\n")
    message(FATAL_ERROR "${file} is not ${_format}:\n${_text}")
  endif()
  set(_dump "${_text}" PARENT_SCOPE)
endfunction()

# The DLLs FILE imports, lower case, into the variable OUT.
function(imports_of file out)
  read_dump(${file})
  string(REGEX MATCHALL "DLL Name: [^\n]+" _lines "${_dump}")
  set(_names)
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "^DLL Name: " "" _name "${_line}")
    string(TOLOWER "${_name}" _name)
    list(APPEND _names ${_name})
  endforeach()
  set(${out} ${_names} PARENT_SCOPE)
endfunction()

# FILE's named exports as "ordinal name" items, sorted, into OUT. objdump
# numbers the [Ordinal/Name Pointer] table from the ordinal base.
function(exports_of file out)
  read_dump(${file})
  set(_exports)
  if(_dump MATCHES "Ordinal Base[ \t]+([0-9]+)")
    set(_base ${CMAKE_MATCH_1})
    string(FIND "${_dump}" "[Ordinal/Name Pointer] Table" _start)
    string(SUBSTRING "${_dump}" ${_start} -1 _table)
    string(FIND "${_table}" "\n\n" _end)
    string(SUBSTRING "${_table}" 0 ${_end} _table)
    string(REGEX MATCHALL "\n\t\\[ *[0-9]+\\] [^\n]+" _lines "${_table}")
    foreach(_line IN LISTS _lines)
      string(REGEX MATCH "\\[ *([0-9]+)\\] ([^\n]+)" _ "${_line}")
      math(EXPR _ordinal "${CMAKE_MATCH_1} + ${_base}")
      list(APPEND _exports "${_ordinal} ${CMAKE_MATCH_2}")
    endforeach()
  endif()
  list(SORT _exports)
  set(${out} "${_exports}" PARENT_SCOPE)
endfunction()

set(_program ${BUILD_DIR}/filepeek.exe)
set(_engine ${BUILD_DIR}/w3btrv7.dll)
set(_engine_without_btrvex ${BUILD_DIR}/standin-no-btrvex/w3btrv7.dll)
set(_engine_without_standard_entry ${BUILD_DIR}/standin-no-standard-entry/w3btrv7.dll)

# --- the stand-in's exports ----------------------------------------------------
exports_of(${_engine} _exports)
set(_expected "1 BTRCALL" "2 _BTRVEX@28")
if(NOT _exports STREQUAL _expected)
  fail("${_engine} exports [${_exports}], not [${_expected}]")
endif()
exports_of(${_engine_without_btrvex} _exports)
if(NOT _exports STREQUAL "1 BTRCALL")
  fail("${_engine_without_btrvex} exports [${_exports}], not [1 BTRCALL]")
endif()
exports_of(${_engine_without_standard_entry} _exports)
if(NOT _exports STREQUAL "2 _BTRVEX@28")
  fail("${_engine_without_standard_entry} exports [${_exports}], not [2 _BTRVEX@28]")
endif()

# On x86, __stdcall is what gives a function the @<argument bytes> suffix:
# seven arguments, each widened to 4 bytes, make 28.
if(ARCH STREQUAL "i686")
  execute_process(COMMAND ${OBJDUMP} -t ${_engine}
    OUTPUT_VARIABLE _symbols RESULT_VARIABLE _result)
  foreach(_entry _BTRCALL@28 _BTRVEX@28)
    if(NOT _symbols MATCHES " ${_entry}\n")
      fail("${_engine} has no __stdcall function ${_entry} in its symbol table")
    endif()
  endforeach()
endif()

# --- imports -----------------------------------------------------------------------
imports_of(${_program} _imports)
if(NOT _imports)
  fail("${_program} shows no imports at all: objdump's output was not understood")
endif()
foreach(_dll IN LISTS _imports)
  if(NOT _dll IN_LIST _system_dlls AND NOT _dll MATCHES "${_system_dll_pattern}")
    fail("${_program} imports ${_dll}, which Windows does not provide")
  endif()
endforeach()

foreach(_library ${_engine} ${_engine_without_btrvex} ${_engine_without_standard_entry})
  imports_of(${_library} _imports)
  if(NOT _imports)
    fail("${_library} shows no imports at all: objdump's output was not understood")
  endif()
  foreach(_dll IN LISTS _imports)
    if(NOT _dll IN_LIST _standin_dlls)
      fail("${_library} imports ${_dll}; the stand-in may import only ${_standin_dlls}")
    endif()
  endforeach()
endforeach()

# --- ASLR and DEP ---------------------------------------------------------------
# The PE header's DllCharacteristics bits, as objdump -p prints them in hex.
if(HARDENED)
  read_dump(${_program})
  if(NOT _dump MATCHES "\nDllCharacteristics[ \t]+([0-9a-fA-F]+)\n")
    message(FATAL_ERROR "${_program}: objdump -p shows no DllCharacteristics:\n${_dump}")
  endif()
  set(_characteristics "0x${CMAKE_MATCH_1}")
  set(_wanted DYNAMIC_BASE 0x40 NX_COMPAT 0x100)
  if(ARCH STREQUAL "x86_64")
    list(APPEND _wanted HIGH_ENTROPY_VA 0x20)
  endif()
  while(_wanted)
    list(POP_FRONT _wanted _name _bit)
    math(EXPR _set "${_characteristics} & ${_bit}")
    if(_set EQUAL 0)
      fail("${_program} lacks ${_name} in its DllCharacteristics (${_characteristics})")
    endif()
  endwhile()
  # ASLR moves only a program that keeps its base relocations.
  if(NOT _dump MATCHES "\nEntry 5 [0-9a-fA-F]+ ([0-9a-fA-F]+) Base Relocation Directory"
     OR CMAKE_MATCH_1 MATCHES "^0+$")
    fail("${_program} has no base relocations: Windows cannot load it at another address")
  endif()
  if(_dump MATCHES "\nCharacteristics 0x([0-9a-fA-F]+)\n")
    math(EXPR _stripped "0x${CMAKE_MATCH_1} & 0x1")  # IMAGE_FILE_RELOCS_STRIPPED
    if(NOT _stripped EQUAL 0)
      fail("${_program} is marked as having its relocations stripped")
    endif()
  else()
    fail("${_program}: objdump -p shows no Characteristics")
  endif()
endif()

if(_failures)
  message(FATAL_ERROR "The ${ARCH} Windows build in ${BUILD_DIR}:\n${_failures}")
endif()
if(HARDENED)
  set(_aslr "; ASLR and DEP")
endif()
message("The ${ARCH} Windows build: exports, calling convention and imports as required${_aslr}.")
