# The one time that every time stamp in the packages carries, so that two
# builds of one commit give the same bytes on any machine (the
# reproducible-builds convention, https://reproducible-builds.org/):
#
#   - SOURCE_DATE_EPOCH, when it is set in the environment (seconds since
#     1970-01-01 00:00:00 UTC), as a distribution's rebuild sets it;
#   - otherwise the time of the commit being built, from git, when the source
#     folder is the top of a git work tree (never of a tree around it);
#   - otherwise, in a source tree without git history (an unpacked source
#     archive), the date of the newest release in CHANGELOG.md, at midnight
#     UTC: the first "## VERSION — YYYY-MM-DD" heading.
#
#   filepeek_source_date_epoch(SOURCE-FOLDER OUT [WHENCE])
#       sets OUT to that time, and WHENCE, when given, to where it came from.
#
# CPack reads this file before each generator (CPACK_PROJECT_CONFIG_FILE,
# cmake/Packaging.cmake): it works the time out there, from the source
# folder CPACK_FILEPEEK_SOURCE_DIR, at the moment the packages are made, so
# that a commit made after the build was configured counts, and puts it in
# cpack's environment as SOURCE_DATE_EPOCH, where every step that stamps a
# time reads it: CPack's own archives (the .deb, the .tar.gz and the .zip
# give every member that time), rpmbuild (cmake/Packaging.cmake,
# CPACK_RPM_SPEC_MORE_DEFINE) and the MSI (cmake/Msi.cmake). It also sets TZ
# to UTC: a .zip's and a cabinet's file times are a local date and time, so
# they would otherwise follow the time zone of whoever builds.

# "YYYY-MM-DD" as seconds since 1970-01-01 00:00:00 UTC (days from the civil
# date, after Howard Hinnant's algorithm, counting years from March).
function(_filepeek_date_epoch date out)
  if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "SourceDate.cmake: not a YYYY-MM-DD date: ${date}")
  endif()
  # "1MM - 100" reads 08 and 09 as decimal numbers.
  math(EXPR _year "${CMAKE_MATCH_1}")
  math(EXPR _month "1${CMAKE_MATCH_2} - 100")
  math(EXPR _day "1${CMAKE_MATCH_3} - 100")
  if(_month LESS 3)
    math(EXPR _year "${_year} - 1")
    math(EXPR _month "${_month} + 9")
  else()
    math(EXPR _month "${_month} - 3")
  endif()
  math(EXPR _era "${_year} / 400")
  math(EXPR _year_of_era "${_year} - ${_era} * 400")
  math(EXPR _day_of_year "(153 * ${_month} + 2) / 5 + ${_day} - 1")
  math(EXPR _day_of_era
    "${_year_of_era} * 365 + ${_year_of_era} / 4 - ${_year_of_era} / 100 + ${_day_of_year}")
  math(EXPR _days "${_era} * 146097 + ${_day_of_era} - 719468")
  math(EXPR _seconds "${_days} * 86400")
  set(${out} ${_seconds} PARENT_SCOPE)
endfunction()

function(filepeek_source_date_epoch source out)
  set(_whence "")
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
      message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"$ENV{SOURCE_DATE_EPOCH}\": "
        "it must be a number of seconds since 1970-01-01 00:00:00 UTC")
    endif()
    set(_time "$ENV{SOURCE_DATE_EPOCH}")
    set(_whence "SOURCE_DATE_EPOCH")
  endif()

  if(NOT _whence)
    find_program(FILEPEEK_GIT git)
    mark_as_advanced(FILEPEEK_GIT)
  endif()
  if(NOT _whence AND FILEPEEK_GIT)
    # The source folder must be the work tree's top: a source archive
    # unpacked inside some other repository is not that repository's commit.
    execute_process(COMMAND ${FILEPEEK_GIT} -C ${source} rev-parse --show-toplevel
      OUTPUT_VARIABLE _top OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE _status ERROR_QUIET)
    if(_status EQUAL 0 AND NOT _top STREQUAL "")
      file(REAL_PATH "${_top}" _top)
      file(REAL_PATH "${source}" _source)
    endif()
    if(_status EQUAL 0 AND _top STREQUAL _source)
      execute_process(COMMAND ${FILEPEEK_GIT} -C ${source} log -1 --format=%ct
        OUTPUT_VARIABLE _time OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE _status ERROR_QUIET)
      if(_status EQUAL 0 AND _time MATCHES "^[0-9]+$")
        execute_process(COMMAND ${FILEPEEK_GIT} -C ${source} log -1 --format=%h
          OUTPUT_VARIABLE _commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        set(_whence "the time of commit ${_commit}")
      endif()
    endif()
  endif()

  if(NOT _whence)
    file(STRINGS ${source}/CHANGELOG.md _release ENCODING UTF-8
      REGEX "^## [0-9][^ ]* — [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$" LIMIT_COUNT 1)
    if(NOT _release MATCHES "^## ([^ ]+) — (.+)$")
      message(FATAL_ERROR "SourceDate.cmake: no SOURCE_DATE_EPOCH, no git history in "
        "${source}, and no \"## VERSION — YYYY-MM-DD\" heading in its CHANGELOG.md: "
        "no time for the packages")
    endif()
    _filepeek_date_epoch(${CMAKE_MATCH_2} _time)
    set(_whence "the date of release ${CMAKE_MATCH_1} in CHANGELOG.md")
  endif()

  set(${out} ${_time} PARENT_SCOPE)
  if(ARGC GREATER 2)
    set(${ARGV2} "${_whence}" PARENT_SCOPE)
  endif()
endfunction()

if(CPACK_GENERATOR AND CPACK_FILEPEEK_SOURCE_DIR)
  filepeek_source_date_epoch(${CPACK_FILEPEEK_SOURCE_DIR} _filepeek_time _filepeek_whence)
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "${_filepeek_time}")
    set(ENV{SOURCE_DATE_EPOCH} ${_filepeek_time})
    message(STATUS "SOURCE_DATE_EPOCH=${_filepeek_time}: ${_filepeek_whence}")
  endif()
  set(ENV{TZ} UTC)
  # The C library reads TZ once, at the first local time it works out, and
  # again only at localtime(): string(TIMESTAMP) calls that, so the archives
  # that follow see UTC whatever TZ cpack started with.
  string(TIMESTAMP _filepeek_now)
endif()
