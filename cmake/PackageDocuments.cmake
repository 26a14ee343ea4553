# The documents the Linux packages carry, made from the project's own files
# so that each fact is written once (cmake/Packaging.cmake installs Debian's
# two in share/doc/filepeek/, and hands the rpm changelog to CPack):
#
#   filepeek_debian_copyright(LICENSE-TEXT OUT)
#       the machine-readable copyright file (Debian's DEP-5 format) that
#       LICENSE's notice and permission text make;
#   filepeek_debian_changelog(MARKDOWN PACKAGE CONTACT OUT ERROR)
#       a Debian changelog with one entry for each "## VERSION — YYYY-MM-DD"
#       section of CHANGELOG.md, newest first as there; ERROR is empty, or
#       says what in the Markdown cannot be read;
#   filepeek_rpm_changelog(MARKDOWN RELEASE CONTACT OUT ERROR)
#       the same sections as the entries of an rpm's %changelog, each
#       headed "* Www Mmm DD YYYY CONTACT - VERSION-RELEASE".
#
# All work on whole texts, never on CMake lists: a list would split a line
# at its ";" and keep lines together inside "[...]".

# "YYYY-MM-DD" as Debian changelogs write a date (RFC 2822, at midnight UTC),
# its weekday included: "Sat, 12 Dec 2026 00:00:00 +0000". With HOUR (0 to
# 23), that hour of the day instead of midnight.
function(filepeek_rfc2822_date date out)
  set(_hour 00)
  if(ARGC GREATER 2)
    set(_hour ${ARGV2})
    if(_hour LESS 10)
      set(_hour 0${_hour})
    endif()
  endif()
  if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "not a YYYY-MM-DD date: ${date}")
  endif()
  set(_day ${CMAKE_MATCH_3})
  # "1MM - 100" reads 08 and 09 as decimal numbers.
  math(EXPR _year "${CMAKE_MATCH_1}")
  math(EXPR _month "1${CMAKE_MATCH_2} - 100")
  math(EXPR _mday "1${_day} - 100")
  # Sakamoto's rule: 0 is Sunday.
  set(_month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR _index "${_month} - 1")
  list(GET _month_offsets ${_index} _offset)
  if(_month LESS 3)
    math(EXPR _year "${_year} - 1")
  endif()
  math(EXPR _weekday
    "(${_year} + ${_year} / 4 - ${_year} / 100 + ${_year} / 400 + ${_offset} + ${_mday}) % 7")
  set(_weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET _weekdays ${_weekday} _weekday_name)
  list(GET _months ${_index} _month_name)
  set(${out} "${_weekday_name}, ${_day} ${_month_name} ${CMAKE_MATCH_1} ${_hour}:00:00 +0000" PARENT_SCOPE)
endfunction()

# LICENSE reads "<title>", a blank line, "Copyright (c) <years> <holders>", a
# blank line, then the permission text. DEP-5 writes that text under
# "License:", each line indented by one blank and each empty line as " .".
function(filepeek_debian_copyright license out)
  if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
    message(FATAL_ERROR "LICENSE holds no line \"Copyright (c) ...\" followed by its text")
  endif()
  set(_holders "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" _text)
  string(REPLACE "\n\n" "\n.\n" _text "${_text}")
  string(REPLACE "\n" "\n " _text "${_text}")
  set(${out} "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: filepeek

Files: *
Copyright: ${_holders}
License: Expat
 ${_text}
" PARENT_SCOPE)
endfunction()

# Cuts TEXT at the first SEPARATOR: BEFORE gets what precedes it, AFTER what
# follows its first character (the rest of a separator "\n## " starts the next
# section). Without SEPARATOR, BEFORE gets all and AFTER nothing.
function(_filepeek_cut text separator before after)
  string(FIND "${text}" "${separator}" _at)
  if(_at EQUAL -1)
    set(${before} "${text}" PARENT_SCOPE)
    set(${after} "" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${text}" 0 ${_at} _before)
  math(EXPR _at "${_at} + 1")
  string(SUBSTRING "${text}" ${_at} -1 _after)
  set(${before} "${_before}" PARENT_SCOPE)
  set(${after} "${_after}" PARENT_SCOPE)
endfunction()

# One entry for each section of MARKDOWN, in STYLE "debian" or "rpm"; NAME is
# the package's (debian) or the release's (rpm).
function(_filepeek_changelog markdown style name contact out error)
  set(${error} "" PARENT_SCOPE)
  # Everything before the first "## " heading is the file's preamble.
  string(FIND "\n${markdown}" "\n## " _start)
  if(_start EQUAL -1)
    set(${error} "no \"## VERSION — YYYY-MM-DD\" heading" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${markdown}" ${_start} -1 _rest)
  # Every section's day, newest first. Debian wants each entry later than
  # the one before it (lintian: latest-changelog-entry-without-new-date):
  # of two releases on one day, the later is written an hour later, and so
  # on. The rpm's %changelog writes days only.
  string(REGEX MATCHALL "\n## [^\n]*" _headings "\n${_rest}")
  set(_days)
  foreach(_heading IN LISTS _headings)
    string(REGEX REPLACE "^.* — " "" _day "${_heading}")
    list(APPEND _days "${_day}")
  endforeach()
  set(_index 0)

  set(_result "")
  while(NOT _rest STREQUAL "")
    # One section: its heading line, then its text up to the next heading.
    _filepeek_cut("${_rest}" "\n" _heading _rest)
    if(NOT _heading MATCHES "^## ([0-9][^ ]*) — ([0-9-]+)$")
      set(${error} "a heading that is not \"## VERSION — YYYY-MM-DD\": ${_heading}" PARENT_SCOPE)
      return()
    endif()
    set(_version "${CMAKE_MATCH_1}")
    set(_day "${CMAKE_MATCH_2}")
    if(NOT _day MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
      set(${error} "a date that is not YYYY-MM-DD: ${_heading}" PARENT_SCOPE)
      return()
    endif()
    # The older releases of the same day.
    set(_hour 0)
    list(LENGTH _days _count)
    math(EXPR _older "${_index} + 1")
    while(_older LESS _count)
      list(GET _days ${_older} _older_day)
      if(_older_day STREQUAL _day)
        math(EXPR _hour "${_hour} + 1")
      endif()
      math(EXPR _older "${_older} + 1")
    endwhile()
    math(EXPR _index "${_index} + 1")
    filepeek_rfc2822_date("${_day}" _date ${_hour})
    _filepeek_cut("${_rest}" "\n## " _text _rest)
    string(STRIP "${_text}" _text)
    if(style STREQUAL "debian")
      # Debian's change lines begin with two blanks; empty lines stay empty.
      string(REGEX REPLACE "\n([^\n])" "\n  \\1" _text "${_text}")
      string(APPEND _result "${name} (${_version}) unstable; urgency=medium

  ${_text}

 -- ${contact}  ${_date}

")
    else()
      # rpmbuild expands macros in the text, reads a line that begins with
      # "*" as the next entry's heading and drops every line whose first
      # character but blanks is "#" as a comment: "%" is doubled, such a "*"
      # indented by two blanks, and a Markdown heading keeps its words alone.
      string(REPLACE "%" "%%" _text "\n${_text}")
      string(REGEX REPLACE "\n[ \t]*#+[ \t]*" "\n" _text "${_text}")
      string(REPLACE "\n*" "\n  *" _text "${_text}")
      string(SUBSTRING "${_text}" 1 -1 _text)
      # "Sat, 12 Dec 2026 00:00:00 +0000" as "Sat Dec 12 2026".
      string(REGEX REPLACE "^(...), (..) (...) (....) .*$" "\\1 \\3 \\2 \\4" _date "${_date}")
      string(APPEND _result "* ${_date} ${contact} - ${_version}-${name}
${_text}

")
    endif()
  endwhile()
  string(STRIP "${_result}" _result)
  set(${out} "${_result}\n" PARENT_SCOPE)
endfunction()

function(filepeek_debian_changelog markdown package contact out error)
  _filepeek_changelog("${markdown}" debian "${package}" "${contact}" _text _error)
  set(${out} "${_text}" PARENT_SCOPE)
  set(${error} "${_error}" PARENT_SCOPE)
endfunction()

function(filepeek_rpm_changelog markdown release contact out error)
  _filepeek_changelog("${markdown}" rpm "${release}" "${contact}" _text _error)
  set(${out} "${_text}" PARENT_SCOPE)
  set(${error} "${_error}" PARENT_SCOPE)
endfunction()
