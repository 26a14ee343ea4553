cmake_minimum_required(VERSION 3.20...3.25)
# Starts or stops Wine for the Windows tests, in the prefix WINEPREFIX names.
#   cmake -D ACTION=start|stop -D WINE=<Wine loader> -D WINESERVER=<wineserver>
#         -P wine_session.cmake
foreach(_input ACTION WINE WINESERVER)
  if(NOT ${_input})
    message(FATAL_ERROR "wine_session.cmake: set ${_input}")
  endif()
endforeach()
if(NOT DEFINED ENV{WINEPREFIX})
  message(FATAL_ERROR "wine_session.cmake: set WINEPREFIX")
endif()

# Wine's output goes to a file, never to a pipe: what Wine starts keeps the
# pipe open as long as it lives, and CTest would wait for it. The time limit
# only stops a step that hangs, generous for the slowest step there is: a
# 32-bit prefix made in the virtual machine of tests/windows/vm_run.sh, on
# a busy machine.
set(_log $ENV{WINEPREFIX}-session.log)
macro(run_quietly what)
  execute_process(COMMAND ${ARGN}
    INPUT_FILE /dev/null OUTPUT_FILE ${_log} ERROR_FILE ${_log}
    TIMEOUT 900 RESULT_VARIABLE _result)
  if(NOT _result MATCHES "^(${what})$")
    file(READ ${_log} _output)
    message(FATAL_ERROR "${ARGN} failed: ${_result}\n${_output}")
  endif()
endmacro()

if(ACTION STREQUAL "start")
  string(TIMESTAMP _begin "%s")
  # The server needs the prefix's folder; wineboot fills it in.
  file(MAKE_DIRECTORY $ENV{WINEPREFIX})
  # A server left by an interrupted session in this prefix goes first
  # (1: there was none).
  run_quietly("0|1" ${WINESERVER} -k)
  # One server for the whole session, kept 60 s past its last client: a
  # server that shuts down just as the next run connects fails that run
  # ("recvmsg: Connection reset by peer").
  run_quietly(0 ${WINESERVER} -p60)
  # Makes the prefix the first time (some seconds); later, finds it.
  run_quietly(0 ${WINE} wineboot -i)
  string(TIMESTAMP _end "%s")
  math(EXPR _seconds "${_end} - ${_begin}")
  message("Wine prefix $ENV{WINEPREFIX} ready in about ${_seconds} s")
elseif(ACTION STREQUAL "stop")
  # Ends this prefix's server (and any program of the session left behind).
  # 1: no server was running.
  run_quietly("0|1" ${WINESERVER} -k)
  # And what the server left in the temporary folder.
  run_quietly(0 sh ${CMAKE_CURRENT_LIST_DIR}/forget_wine_server.sh $ENV{WINEPREFIX})
else()
  message(FATAL_ERROR "wine_session.cmake: ACTION is start or stop, not ${ACTION}")
endif()
