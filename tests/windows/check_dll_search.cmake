cmake_minimum_required(VERSION 3.20...3.25)
# Where the Windows filepeek.exe finds w3btrv7.dll, run under Wine: beside
# itself first, then on PATH, and never in the current folder, which is often
# a shared data folder that anyone may write to.
#   cmake -D WINE=<Wine loader of the program's width> -D BUILD_DIR=<the build>
#         -D SAMPLE=<a fixture the stand-in reads> -D SCRATCH=<scratch folder>
#         -P check_dll_search.cmake
# with WINEPREFIX set and Wine's session started. BUILD_DIR holds
# filepeek.exe with the stand-in w3btrv7.dll beside it, and
# standin-no-standard-entry/w3btrv7.dll, a library that loads but has no
# standard entry: found, it ends the run with its own message, so each run
# shows which library it loaded.
foreach(_input WINE BUILD_DIR SAMPLE SCRATCH)
  if(NOT ${_input})
    message(FATAL_ERROR "check_dll_search.cmake: set ${_input}")
  endif()
endforeach()

set(_root ${SCRATCH}/dll-search)
file(REMOVE_RECURSE ${_root})
# The program alone in its folder, and a data folder holding the sample and
# the library that must not be loaded from there.
file(MAKE_DIRECTORY ${_root}/alone ${_root}/data)
file(COPY ${BUILD_DIR}/filepeek.exe DESTINATION ${_root}/alone)
file(COPY ${SAMPLE} DESTINATION ${_root}/data)
file(COPY ${BUILD_DIR}/standin-no-standard-entry/w3btrv7.dll DESTINATION ${_root}/data)
get_filename_component(_sample ${SAMPLE} NAME)

include(${CMAKE_CURRENT_LIST_DIR}/wine_run.cmake)

# WINEPATH, Windows paths, goes before the PATH of the prefix.
function(windows_path unix_path result)
  unset(ENV{WINEPATH})
  wine_run(${_root}/data ${_root} _status _path _errors winepath -w ${unix_path})
  string(STRIP "${_path}" _path)
  if(NOT _status EQUAL 0 OR _path STREQUAL "")
    message(FATAL_ERROR "winepath -w ${unix_path} ended with ${_status}: ${_errors}")
  endif()
  set(${result} "${_path}" PARENT_SCOPE)
endfunction()
windows_path(${BUILD_DIR} _real_folder)
windows_path(${BUILD_DIR}/standin-no-standard-entry _planted_folder)

set(_failures "")
# WHAT: the case; PROGRAM: the filepeek.exe to run; WINEPATH: the folder on
# PATH, or none; then the status, the line expected on standard output and
# the text expected on standard error (empty: nothing at all).
function(expect_run what program winepath status output errors)
  if(winepath)
    set(ENV{WINEPATH} "${winepath}")
  else()
    unset(ENV{WINEPATH})
  endif()
  wine_run(${_root}/data ${_root} _status _output _errors ${program} ${_sample} /NS)
  set(_wrong "")
  if(NOT _status STREQUAL status)
    string(APPEND _wrong "  exit status ${_status}, expected ${status}\n")
  endif()
  check_stream("standard output" "${_output}" "${output}" _wrong)
  check_stream("standard error" "${_errors}" "${errors}" _wrong)
  if(_wrong)
    set(_failures "${_failures}${what}:\n${_wrong}  standard output:\n${_output}  standard error:\n${_errors}\n"
      PARENT_SCOPE)
  else()
    message("${what}: as expected (exit status ${_status})")
  endif()
endfunction()

# Under Wine a POSIX parent sees the status's low 8 bits: -20 is 236.
set(_loaded_real "Number of Segments: 7")
set(_planted_message "cannot find the entry #1 in w3btrv7.dll")
expect_run("the engine's library on PATH, another in the current folder"
  ${_root}/alone/filepeek.exe "${_real_folder}" 7 "${_loaded_real}" "")
expect_run("nothing on PATH, a library in the current folder alone"
  ${_root}/alone/filepeek.exe "" 236 "" "filepeek: cannot load the Btrieve interface library w3btrv7.dll: ")
expect_run("a library beside the program, others on PATH and in the current folder"
  ${BUILD_DIR}/filepeek.exe "${_planted_folder}" 7 "${_loaded_real}" "")
# The library on PATH is the one loaded, whatever it holds: there, the one
# without the standard entry is loaded and says so.
expect_run("the library without the standard entry on PATH"
  ${_root}/alone/filepeek.exe "${_planted_folder}" 236 "" "${_planted_message}")

if(_failures)
  message(FATAL_ERROR "w3btrv7.dll was looked for in the wrong places:\n${_failures}")
endif()
