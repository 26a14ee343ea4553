# Stands in for a test whose tool is not installed. It says what goes
# unchecked, which the test's SKIP_REGULAR_EXPRESSION reads as a skip; with
# the environment variable CI set it fails instead, since CI installs every
# tool the tests need.
# Run by CTest: cmake -DTOOL=<name> -DSKIPPED=<what> -DHOW=<how to get it>
#                     -P tool_missing.cmake
if(DEFINED ENV{CI} AND NOT "$ENV{CI}" STREQUAL "")
  message(FATAL_ERROR "${TOOL} was not found when the build was configured, and CI is "
    "set: CI must run this test. To install it: ${HOW}; then configure the build again.")
endif()
message("${TOOL} not found: ${SKIPPED}. To get it: ${HOW}, then configure the build again.")
