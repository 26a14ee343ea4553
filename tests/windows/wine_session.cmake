cmake_minimum_required(VERSION 3.25)
# Starts or stops Wine for the Windows tests, in the prefix WINEPREFIX names.
#   cmake -D ACTION=start|stop -D WINE=<wine64> -D WINESERVER=<wineserver>
#         -P wine_session.cmake
foreach(_input ACTION WINE WINESERVER)
  if(NOT ${_input})
    message(FATAL_ERROR "wine_session.cmake: set ${_input}")
  endif()
endforeach()
if(NOT DEFINED ENV{WINEPREFIX})
  message(FATAL_ERROR "wine_session.cmake: set WINEPREFIX")
endif()

if(ACTION STREQUAL "start")
  # One server for the whole session, kept 60 s past its last client: a
  # server that shuts down just as the next run connects fails that run
  # ("recvmsg: Connection reset by peer"). Its output goes nowhere, or CTest
  # would wait for it to close. 2: one is already up, from an earlier session
  # in this same prefix, and it serves as well.
  # The server needs the prefix's folder; wineboot fills it in.
  file(MAKE_DIRECTORY $ENV{WINEPREFIX})
  execute_process(COMMAND ${WINESERVER} -p60
    OUTPUT_FILE /dev/null ERROR_FILE /dev/null RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0 AND NOT _result EQUAL 2)
    message(FATAL_ERROR "${WINESERVER} -p60 failed: ${_result}")
  endif()
  # Makes the prefix on the first start (some seconds); later starts find it.
  # Its output goes to a file: the Windows services it starts keep what they
  # inherit open as long as the server lives, and CTest would wait for them.
  set(_log $ENV{WINEPREFIX}-wineboot.log)
  string(TIMESTAMP _begin "%s")
  execute_process(COMMAND ${WINE} wineboot -i
    INPUT_FILE /dev/null OUTPUT_FILE ${_log} ERROR_FILE ${_log} RESULT_VARIABLE _result)
  string(TIMESTAMP _end "%s")
  math(EXPR _seconds "${_end} - ${_begin}")
  if(NOT _result EQUAL 0)
    file(READ ${_log} _output)
    message(FATAL_ERROR "${WINE} wineboot -i failed: ${_result}\n${_output}")
  endif()
  message("Wine prefix $ENV{WINEPREFIX} ready in about ${_seconds} s")
elseif(ACTION STREQUAL "stop")
  # Ends this prefix's server (and any program of the session left behind).
  # 1: no server was running.
  execute_process(COMMAND ${WINESERVER} -k RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0 AND NOT _result EQUAL 1)
    message(FATAL_ERROR "${WINESERVER} -k failed: ${_result}")
  endif()
else()
  message(FATAL_ERROR "wine_session.cmake: ACTION is start or stop, not ${ACTION}")
endif()
