# wine_run(FOLDER FILES STATUS OUTPUT ERRORS ARGUMENT...), for the Windows
# leg's scripts: runs ${WINE} ARGUMENT... in FOLDER and gives its exit
# status, its standard output and its standard error, Windows' line ends
# read as LF. The output goes through wine.out and wine.err in FILES, not
# through pipes: a pipe stays open as long as anything Wine started from it
# lives.
function(wine_run folder files status output errors)
  execute_process(COMMAND ${WINE} ${ARGN}
    WORKING_DIRECTORY ${folder}
    INPUT_FILE /dev/null OUTPUT_FILE ${files}/wine.out ERROR_FILE ${files}/wine.err
    RESULT_VARIABLE _result)
  file(READ ${files}/wine.out _output)
  file(READ ${files}/wine.err _errors)
  string(REPLACE "\r\n" "\n" _output "${_output}")
  string(REPLACE "\r\n" "\n" _errors "${_errors}")
  set(${status} "${_result}" PARENT_SCOPE)
  set(${output} "${_output}" PARENT_SCOPE)
  set(${errors} "${_errors}" PARENT_SCOPE)
endfunction()

# check_stream(NAME SHOWN EXPECTED WRONG): what a run's stream showed
# against what it should: EXPECTED empty, nothing at all; otherwise a text
# it must hold. What is wrong is appended to the variable WRONG.
function(check_stream name shown expected wrong)
  set(_wrong "${${wrong}}")
  if(expected STREQUAL "")
    if(NOT shown STREQUAL "")
      string(APPEND _wrong "  ${name} not empty\n")
    endif()
  else()
    string(FIND "${shown}" "${expected}" _at)
    if(_at EQUAL -1)
      string(APPEND _wrong "  ${name} lacks \"${expected}\"\n")
    endif()
  endif()
  set(${wrong} "${_wrong}" PARENT_SCOPE)
endfunction()
