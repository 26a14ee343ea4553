cmake_minimum_required(VERSION 3.25)
# Runs command_line_check.exe under Wine: the concealment of owner texts held
# to the C runtime's split of command lines (tests/windows/command_line_check.cpp).
#   cmake -D WINE=<Wine loader> -D PROGRAM=<command_line_check.exe>
#         -D SCRATCH=<folder for its output> [-D SEED=<number> -D COUNT=<lines>]
#         -P check_command_lines.cmake
# with WINEPREFIX set and Wine's session started.
foreach(_input WINE PROGRAM SCRATCH)
  if(NOT ${_input})
    message(FATAL_ERROR "check_command_lines.cmake: set ${_input}")
  endif()
endforeach()

# Without SEED and COUNT, the table's lines; with them, lines made up.
set(_arguments)
if(DEFINED SEED)
  set(_arguments ${SEED} ${COUNT})
endif()
include(${CMAKE_CURRENT_LIST_DIR}/wine_run.cmake)
wine_run(${SCRATCH} ${SCRATCH} _result _output _errors ${PROGRAM} ${_arguments})
message("${_output}${_errors}")
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ${_arguments} ended with ${_result}")
endif()
