cmake_minimum_required(VERSION 3.20...3.25)
# Runs errorlevels.bat through Wine's cmd.exe against the Windows filepeek.exe
# and compares the ERRORLEVEL values it shows, in full, with what a batch file
# must see.
#   cmake -D WINE=<Wine loader of the program's width> -D PROGRAM=<filepeek.exe>
#         -D BATCH=<errorlevels.bat> -D SCRATCH=<folder for its output>
#         -P check_errorlevels.cmake
# from tests/fixtures, with WINEPREFIX set and Wine's session started.
foreach(_input WINE PROGRAM BATCH SCRATCH)
  if(NOT ${_input})
    message(FATAL_ERROR "check_errorlevels.cmake: set ${_input}")
  endif()
endforeach()

# ${WINE} ARGUMENT... in the folder this script runs in (tests/fixtures),
# which must end with status 0.
include(${CMAKE_CURRENT_LIST_DIR}/wine_run.cmake)
function(run_wine output)
  wine_run(. ${SCRATCH} _result _output _errors ${ARGN})
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "${WINE} ${ARGN} ended with ${_result}:\n${_output}${_errors}")
  endif()
  set(${output} "${_output}" PARENT_SCOPE)
endfunction()

# cmd.exe takes Windows paths; Wine's own winepath maps them as its drives do.
run_wine(_paths winepath -w ${BATCH} ${PROGRAM})
string(STRIP "${_paths}" _paths)
string(REPLACE "\n" ";" _paths "${_paths}")
list(LENGTH _paths _count)
if(NOT _count EQUAL 2)
  message(FATAL_ERROR "winepath gave ${_count} paths, not 2: ${_paths}")
endif()
list(GET _paths 0 _batch)
list(GET _paths 1 _program)

run_wine(_shown cmd /c ${_batch} ${_program})

# -12: the engine's status 12 for a missing file, negated. -1: a value not
# available (no Extended Stat answer), and a value beyond what a status
# holds. 4096 and 2147483646: the values themselves, past 8 bits.
set(_expected "missing.dat /PS: -12
extstat-1-fails.dat /EX: -1
extended.dat /PS: 4096
count-below.dat /RC: 2147483646
counts.dat /RC: -1
")
message("${_shown}")
if(NOT _shown STREQUAL _expected)
  message(FATAL_ERROR "cmd.exe showed other ERRORLEVEL values; expected:\n${_expected}")
endif()
