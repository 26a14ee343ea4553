cmake_minimum_required(VERSION 3.25)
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

# Wine's output goes through files, not pipes: a pipe stays open as long as
# anything Wine started from it lives.
function(run_wine output)
  execute_process(COMMAND ${WINE} ${ARGN}
    INPUT_FILE /dev/null OUTPUT_FILE ${SCRATCH}/wine.out ERROR_FILE ${SCRATCH}/wine.err
    RESULT_VARIABLE _result)
  file(READ ${SCRATCH}/wine.out _output)
  file(READ ${SCRATCH}/wine.err _errors)
  string(REPLACE "\r\n" "\n" _output "${_output}")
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
