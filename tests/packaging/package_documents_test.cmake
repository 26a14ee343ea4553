# The makers of Debian's copyright file and changelog and of the rpm's
# %changelog (cmake/PackageDocuments.cmake) on small texts whose whole output
# is known. The real LICENSE and CHANGELOG.md are checked in the install tree
# (check_install.sh) and in the .rpm (check_rpm.sh).
#   cmake -D MODULE=cmake/PackageDocuments.cmake -P package_documents_test.cmake
include(${MODULE})

include(${CMAKE_CURRENT_LIST_DIR}/expect.cmake)

# Dates, as `date -u -R -d DATE` shows them: either side of a month's end,
# January and February (counted with the year before), leap days, and
# century years with and without a leap day.
foreach(_case
    "2026-12-12|Sat, 12 Dec 2026 00:00:00 +0000"
    "2025-01-05|Sun, 05 Jan 2025 00:00:00 +0000"
    "2024-02-29|Thu, 29 Feb 2024 00:00:00 +0000"
    "2024-03-01|Fri, 01 Mar 2024 00:00:00 +0000"
    "2023-03-01|Wed, 01 Mar 2023 00:00:00 +0000"
    "2000-02-29|Tue, 29 Feb 2000 00:00:00 +0000"
    "2000-01-01|Sat, 01 Jan 2000 00:00:00 +0000"
    "1999-12-31|Fri, 31 Dec 1999 00:00:00 +0000"
    "2100-03-01|Mon, 01 Mar 2100 00:00:00 +0000"
    "2009-08-09|Sun, 09 Aug 2009 00:00:00 +0000")
  string(REPLACE "|" ";" _case "${_case}")
  list(GET _case 0 _date)
  list(GET _case 1 _expected)
  filepeek_rfc2822_date(${_date} _actual)
  expect_equal("the date ${_date}" "${_actual}" "${_expected}")
endforeach()

# Two sections after a preamble, newest first; a third-level heading, a list
# and its continuation lines are text like any other; brackets and a
# semicolon pass through.
filepeek_debian_changelog("# Changelog

All notable changes; see [the tool](README.md).

## 1.1.0 — 2027-03-01

### Fixed

- one thing [at last];
  over two lines.

## 1.0.0 — 2026-12-12

The first release.
" tool "Jane Doe <jane@example.org>" _actual _error)
expect_equal("two sections: the error" "${_error}" "")
expect_equal("two sections" "${_actual}" "tool (1.1.0) unstable; urgency=medium

  ### Fixed

  - one thing [at last];
    over two lines.

 -- Jane Doe <jane@example.org>  Mon, 01 Mar 2027 00:00:00 +0000

tool (1.0.0) unstable; urgency=medium

  The first release.

 -- Jane Doe <jane@example.org>  Sat, 12 Dec 2026 00:00:00 +0000
")

# Two releases on one day: Debian's entry for the later one an hour later
# (lintian wants each entry newer than the one before), the rpm's the day.
filepeek_debian_changelog("## 0.3.0 — 2026-12-14

- c

## 0.2.0 — 2026-12-14

- b

## 0.1.0 — 2026-12-13

- a
" tool "Jane Doe <jane@example.org>" _actual _error)
expect_equal("one day, two releases: the error" "${_error}" "")
string(REGEX MATCHALL " -- [^\n]*" _signatures "${_actual}")
expect_equal("one day, two releases" "${_signatures}"
  " -- Jane Doe <jane@example.org>  Mon, 14 Dec 2026 01:00:00 +0000; -- Jane Doe <jane@example.org>  Mon, 14 Dec 2026 00:00:00 +0000; -- Jane Doe <jane@example.org>  Sun, 13 Dec 2026 00:00:00 +0000")

# Markdown it cannot make a changelog of: said, never half converted.
foreach(_case
    "no heading|# Changelog\n\nNothing yet.\n|no \"## VERSION — YYYY-MM-DD\" heading"
    "no version|## Unreleased\n\n- a change\n|a heading that is not \"## VERSION — YYYY-MM-DD\": ## Unreleased"
    "no date|## 1.0.0\n\nThe first release.\n|a heading that is not \"## VERSION — YYYY-MM-DD\": ## 1.0.0"
    "another date|## 1.0.0 — 12-12-2026\n\nThe first release.\n|a date that is not YYYY-MM-DD: ## 1.0.0 — 12-12-2026"
    "a later bad heading|## 1.0.1 — 2027-01-02\n\nA fix.\n\n## Older\n|a heading that is not \"## VERSION — YYYY-MM-DD\": ## Older")
  string(REPLACE "|" ";" _case "${_case}")
  list(GET _case 0 _what)
  list(GET _case 1 _markdown)
  list(GET _case 2 _expected)
  filepeek_debian_changelog("${_markdown}" tool "Jane Doe <jane@example.org>" _actual _error)
  expect_equal("${_what}: the error" "${_error}" "${_expected}")
endforeach()

# The rpm's %changelog, from the same two sections, and what rpmbuild would
# misread in Markdown: a "%" (a macro), a line beginning with "*" (the next
# entry) and a heading, indented or not (a comment line, dropped). A "*"
# or "#" further in a line is text.
filepeek_rpm_changelog("# Changelog

All notable changes; see [the tool](README.md).

## 1.1.0 — 2027-03-01

### Fixed

- one thing [at last]; 5 % of the runs;
  over two lines, *once*.
* a list item written with a star
  ## an indented heading
  #1 in the C# sense

## 1.0.0 — 2026-12-12

The first release.
" 3 "Jane Doe <jane@example.org>" _actual _error)
expect_equal("the rpm changelog: the error" "${_error}" "")
expect_equal("the rpm changelog" "${_actual}" "* Mon Mar 01 2027 Jane Doe <jane@example.org> - 1.1.0-3
Fixed

- one thing [at last]; 5 %% of the runs;
  over two lines, *once*.
  * a list item written with a star
an indented heading
1 in the C# sense

* Sat Dec 12 2026 Jane Doe <jane@example.org> - 1.0.0-3
The first release.
")
filepeek_rpm_changelog("## Unreleased\n\n- a change\n" 1 "Jane Doe <jane@example.org>" _actual _error)
expect_equal("the rpm changelog without a version: the error" "${_error}"
  "a heading that is not \"## VERSION — YYYY-MM-DD\": ## Unreleased")

# The copyright file: the holders from the Copyright line, the text after it
# indented, its empty lines as " .".
filepeek_debian_copyright("MIT License

Copyright (c) 2026-2027 Jane Doe

First paragraph,
on two lines.

Second paragraph.
" _actual)
expect_equal("the copyright file" "${_actual}" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: filepeek

Files: *
Copyright: 2026-2027 Jane Doe
License: Expat
 First paragraph,
 on two lines.
 .
 Second paragraph.
")

expect_end("Debian's copyright file and changelog and the rpm changelog made as expected")
