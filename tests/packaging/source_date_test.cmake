# The packages' one time (cmake/SourceDate.cmake) worked out for small source
# folders made here: SOURCE_DATE_EPOCH first, then the commit's time where the
# folder is the top of a git work tree, then the date of CHANGELOG.md's newest
# release. The packages themselves are checked by check_times.sh.
#   cmake -D MODULE=cmake/SourceDate.cmake -D SCRATCH=<folder> -P source_date_test.cmake
include(${MODULE})

include(${CMAKE_CURRENT_LIST_DIR}/expect.cmake)

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
# Whoever runs the tests may have set it.
set(ENV{SOURCE_DATE_EPOCH} "")

# A source folder without git history: the newest release's date, at
# midnight UTC, as `date -u -d DATE +%s` gives it. Dates either side of a
# month's end, January and February (counted with the year before, from
# March), leap days, century years with and without one, the epoch itself
# and the last day a signed 32-bit time reaches.
foreach(_case
    "2026-12-12|1797033600"
    "1970-01-01|0"
    "1999-12-31|946598400"
    "2000-01-01|946684800"
    "2000-02-29|951782400"
    "2024-02-29|1709164800"
    "2024-03-01|1709251200"
    "2025-01-05|1736035200"
    "2100-03-01|4107542400"
    "2038-01-19|2147472000")
  string(REPLACE "|" ";" _case "${_case}")
  list(GET _case 0 _date)
  list(GET _case 1 _expected)
  file(WRITE ${SCRATCH}/archive/CHANGELOG.md "# Changelog\n\n## 1.0.0 — ${_date}\n\nText.\n")
  filepeek_source_date_epoch(${SCRATCH}/archive _time _whence)
  expect_equal("the release of ${_date}" "${_time}" "${_expected}")
  expect_equal("the release of ${_date}: whence" "${_whence}"
    "the date of release 1.0.0 in CHANGELOG.md")
endforeach()

# The newest release is the first heading, after the preamble; a heading
# that names no release before it does not count.
file(WRITE ${SCRATCH}/archive/CHANGELOG.md "# Changelog

## Notes — read first

## 1.2.0 — 2027-03-01

- Later.

## 1.1.0 — 2026-12-12
")
filepeek_source_date_epoch(${SCRATCH}/archive _time _whence)
expect_equal("two releases" "${_time}" "1803859200")
expect_equal("two releases: whence" "${_whence}" "the date of release 1.2.0 in CHANGELOG.md")

# SOURCE_DATE_EPOCH, when set, before all.
set(ENV{SOURCE_DATE_EPOCH} 1234567890)
filepeek_source_date_epoch(${SCRATCH}/archive _time _whence)
expect_equal("SOURCE_DATE_EPOCH" "${_time}" "1234567890")
expect_equal("SOURCE_DATE_EPOCH: whence" "${_whence}" "SOURCE_DATE_EPOCH")
set(ENV{SOURCE_DATE_EPOCH} "")

# A SOURCE_DATE_EPOCH that is not a number of seconds stops the run.
file(WRITE ${SCRATCH}/call.cmake "include(${MODULE})
filepeek_source_date_epoch(${SCRATCH}/archive _time)
message(\"time: \${_time}\")
")
execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=yesterday
    ${CMAKE_COMMAND} -P ${SCRATCH}/call.cmake
  RESULT_VARIABLE _status OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
if(_status EQUAL 0 OR NOT _output MATCHES "SOURCE_DATE_EPOCH is \"yesterday\"")
  case_failed("SOURCE_DATE_EPOCH=yesterday was taken: status ${_status}: ${_output}")
endif()

# A git work tree: its commit's time (the committer's, not the author's), but
# only at its top: a folder below it, an unpacked source archive say, has its
# own CHANGELOG.md.
find_program(_git git)
if(NOT _git)
  if(DEFINED ENV{CI} AND NOT "$ENV{CI}" STREQUAL "")
    case_failed("git not found, and CI is set: CI must check the commit's time. \
To install it: apt-get install git")
  else()
    message(NOTICE "git not found: the commit's time is not checked. To get it: apt-get install git")
  endif()
else()
  set(_tree ${SCRATCH}/tree)
  file(WRITE ${_tree}/CHANGELOG.md "# Changelog\n\n## 1.0.0 — 2026-12-12\n")
  file(WRITE ${_tree}/sub/CHANGELOG.md "# Changelog\n\n## 0.9.0 — 2025-01-05\n")
  execute_process(COMMAND ${_git} init -q ${_tree} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${_git} -C ${_tree} add . COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env
      "GIT_AUTHOR_DATE=@1600000000 +0000" "GIT_COMMITTER_DATE=@1700000000 +0000"
      ${_git} -C ${_tree} -c user.name=Test -c user.email=test@example.org -c commit.gpgsign=false
      commit -q -m "One commit"
    COMMAND_ERROR_IS_FATAL ANY)
  filepeek_source_date_epoch(${_tree} _time _whence)
  expect_equal("a git work tree" "${_time}" "1700000000")
  if(NOT _whence MATCHES "^the time of commit [0-9a-f]+$")
    case_failed("a git work tree: whence \"${_whence}\"")
  endif()
  filepeek_source_date_epoch(${_tree}/sub _time _whence)
  expect_equal("a folder below a git work tree's top" "${_time}" "1736035200")
  set(ENV{SOURCE_DATE_EPOCH} 1234567890)
  filepeek_source_date_epoch(${_tree} _time)
  expect_equal("SOURCE_DATE_EPOCH in a git work tree" "${_time}" "1234567890")
  set(ENV{SOURCE_DATE_EPOCH} "")
endif()

expect_end("every case passed")
