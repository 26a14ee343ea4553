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
