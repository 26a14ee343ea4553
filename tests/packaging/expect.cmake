# What the cmake -P tests of the packaging modules share: each case compares
# a value with the one expected, every failure is counted and shown (the
# expected and the actual text in full, since some span many lines), and the
# script ends failed when any case did.
#   include(expect.cmake)
#   expect_equal(WHAT ACTUAL EXPECTED) ...
#   case_failed(TEXT)            a failure the script found itself
#   expect_end(SAID-WHEN-ALL-PASSED)

set(_failures 0)

# Counts in its caller's scope: a function that calls it passes the count on.
function(case_failed text)
  message(SEND_ERROR "${text}")
  math(EXPR _failures "${_failures} + 1")
  set(_failures ${_failures} PARENT_SCOPE)
endfunction()

function(expect_equal what actual expected)
  if(NOT actual STREQUAL expected)
    case_failed("${what}:\n--- expected\n${expected}\n--- actual\n${actual}\n---")
    set(_failures ${_failures} PARENT_SCOPE)
  endif()
endfunction()

macro(expect_end passed)
  if(_failures GREATER 0)
    message(FATAL_ERROR "${_failures} case(s) failed")
  endif()
  message(STATUS "${passed}")
endmacro()
