cmake_minimum_required(VERSION 3.20...3.25)
# Runs README's batch example, taken from README itself (the block after
# <!-- readme-test: batch -->), through Wine's cmd.exe against the Windows
# filepeek.exe and the stand-in engine beside it, once for each path a
# batch file must tell apart, and holds each run to the branch it must take:
# a value above and below the mark, a count of 1 (the status of a usage
# error and of a refused text too), the engine's failures, and the refusal
# of a FILEPEEK_OWNER that the ANSI code page cannot hold (status 1).
#   cmake -D WINE=<Wine loader> -D PROGRAM_DIR=<folder of filepeek.exe and
#         w3btrv7.dll> -D README=<README.md> -D FIXTURES=<tests/readme>
#         -D SCRATCH=<folder of its own> -P check_readme_batch.cmake
# with WINEPREFIX set and Wine's session started.
foreach(_input WINE PROGRAM_DIR README FIXTURES SCRATCH)
  if(NOT ${_input})
    message(FATAL_ERROR "check_readme_batch.cmake: set ${_input}")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/wine_run.cmake)

# The block as README holds it.
file(READ ${README} _readme)
set(_marker "<!-- readme-test: batch -->\n```bat\n")
string(FIND "${_readme}" "${_marker}" _at)
if(_at EQUAL -1)
  message(FATAL_ERROR "${README} holds no ```bat block right after <!-- readme-test: batch -->")
endif()
string(LENGTH "${_marker}" _length)
math(EXPR _at "${_at} + ${_length}")
string(SUBSTRING "${_readme}" ${_at} -1 _block)
string(FIND "${_block}" "\n```\n" _end)
if(_end EQUAL -1)
  message(FATAL_ERROR "README's batch block has no closing ```")
endif()
string(SUBSTRING "${_block}" 0 ${_end} _block)

# The data file the example names becomes one in this test's own folder.
set(_named [[C:\DATA\CUST.DAT]])
string(FIND "${_block}" "${_named}" _found)
if(_found EQUAL -1)
  message(FATAL_ERROR "README's batch block no longer names ${_named}, which this test swaps")
endif()

file(REMOVE_RECURSE ${SCRATCH}/readme-batch)
file(MAKE_DIRECTORY ${SCRATCH}/readme-batch/data ${SCRATCH}/readme-batch/profile)
set(_folder ${SCRATCH}/readme-batch)

wine_run(. ${SCRATCH} _result _paths _errors winepath -w ${_folder} ${PROGRAM_DIR})
string(STRIP "${_paths}" _paths)
string(REPLACE "\n" ";" _paths "${_paths}")
list(LENGTH _paths _count)
if(NOT _result EQUAL 0 OR NOT _count EQUAL 2)
  message(FATAL_ERROR "winepath ended with ${_result} and gave ${_count} paths, not 2: ${_paths}${_errors}")
endif()
list(GET _paths 0 _folder_w)
list(GET _paths 1 _program_w)
set(_data_w "${_folder_w}\\data\\CUST.DAT")

string(REPLACE "${_named}" "${_data_w}" _block "${_block}")
string(REPLACE "\n" "\r\n" _block "${_block}\n")
file(WRITE ${_folder}/example.bat "${_block}")
# What the example calls on its rebuild branch: it says it ran, and for what.
file(WRITE ${_folder}/rebuild.bat "@echo off\r\necho rebuild.bat ran for %~1\r\n")
# The run: the profile in this folder, the Windows program found by name.
file(WRITE ${_folder}/run.bat "@echo off\r
set \"USERPROFILE=${_folder_w}\\profile\"\r
set \"PATH=${_program_w};%PATH%\"\r
call example.bat\r
")

set(_present "All 5 keys present.\n")
set(_rebuild "Keys missing: rebuilding.\nrebuild.bat ran for ${_data_w}\n")
set(_failed "filepeek could not read ${_data_w}: see its message above.\n")
# A case: its name, the fixture copied to CUST.DAT (none: no file), the
# owner file's text, FILEPEEK_OWNER as the environment gives it (none: not
# set), the branch's output, and what standard error must hold (none:
# nothing).
set(_cases
  "value-5|keys-5.dat|Secret|none|${_present}|none"
  "value-4|keys-4.dat|Secret|none|${_rebuild}|none"
  "value-1|keys-1.dat|Secret|none|${_rebuild}|none"
  "missing-file|none|Secret|none|${_failed}|Unable to Open File ${_data_w} - 12!"
  "wrong-owner|keys-5.dat|Wrong|none|${_failed}|Unable to Open File ${_data_w} - 51!"
  "owner-from-environment|keys-4.dat|Wrong|Secret|${_rebuild}|none"
  "owner-refused|keys-5.dat|Secret|Ｓecret|${_failed}|Unable to pass FILEPEEK_OWNER exactly: it holds a character that code page 1252 lacks.")

set(_failures 0)
foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _case "${_case}")
  list(GET _case 0 _name)
  list(GET _case 1 _fixture)
  list(GET _case 2 _owner)
  list(GET _case 3 _environment)
  list(GET _case 4 _expected)
  list(GET _case 5 _expected_errors)

  file(REMOVE ${_folder}/data/CUST.DAT)
  if(NOT _fixture STREQUAL "none")
    file(COPY_FILE ${FIXTURES}/${_fixture} ${_folder}/data/CUST.DAT)
  endif()
  file(WRITE ${_folder}/profile/cust-owner.txt "${_owner}\r\n")
  if(_environment STREQUAL "none")
    unset(ENV{FILEPEEK_OWNER})
  else()
    set(ENV{FILEPEEK_OWNER} "${_environment}")
  endif()

  wine_run(${_folder} ${SCRATCH} _result _output _errors cmd /c run.bat)
  unset(ENV{FILEPEEK_OWNER})
  set(_wrong "")
  if(NOT _output STREQUAL _expected)
    string(APPEND _wrong "  printed:\n${_output}  not:\n${_expected}")
  endif()
  if(_expected_errors STREQUAL "none")
    set(_expected_errors "")
  endif()
  check_stream("standard error" "${_errors}" "${_expected_errors}" _wrong)
  if(_wrong)
    message("${_name}: WRONG BRANCH (cmd ended with ${_result})\n${_wrong}  standard error:\n${_errors}")
    math(EXPR _failures "${_failures} + 1")
  else()
    string(STRIP "${_output}" _shown)
    string(REPLACE "\n" " / " _shown "${_shown}")
    message("${_name}: ${_shown}")
  endif()
endforeach()
if(_failures GREATER 0)
  message(FATAL_ERROR "README's batch example took the wrong branch in ${_failures} of the cases above")
endif()
