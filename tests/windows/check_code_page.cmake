cmake_minimum_required(VERSION 3.25)
# Runs code_page_check.exe under Wine (tests/windows/code_page_check.cpp):
#   cmake -D WINE=<Wine loader> -D CHECK=<code_page_check.exe>
#         -D MODE=conversions|runs|first [-D BUILD_DIR=<filepeek.exe's folder>]
#         -D SCRATCH=<folder> -P check_code_page.cmake
# with WINEPREFIX set and Wine's session started. For the runs, filepeek.exe
# and the stand-in engine are copied into SCRATCH, where the check writes
# its fixtures and starts the program by a name relative to it.
foreach(_input WINE CHECK MODE SCRATCH)
  if(NOT ${_input})
    message(FATAL_ERROR "check_code_page.cmake: set ${_input}")
  endif()
endforeach()

set(_arguments ${MODE})
if(NOT MODE STREQUAL "conversions")
  file(COPY ${BUILD_DIR}/filepeek.exe ${BUILD_DIR}/w3btrv7.dll DESTINATION ${SCRATCH})
  list(APPEND _arguments filepeek.exe)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/wine_run.cmake)
wine_run(${SCRATCH} ${SCRATCH} _result _output _errors ${CHECK} ${_arguments})
message("${_output}${_errors}")
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${CHECK} ${_arguments} ended with ${_result}")
endif()
