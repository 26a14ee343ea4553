# The release checks, for native POSIX builds with tests on, after the
# signing tests, whose throwaway keys (signing-keys) they use:
#   release-guard  tools/release-guard on small fixtures: the record's
#                  settings accepted or refused by name, the rebuild
#                  printed quoted, hostile archive members refused
#                  (tests/release/check_guard.sh);
#   release-check  tools/check-release on a signed Linux release made with a
#                  maintainer set, and on copies of it changed as a
#                  publisher's mistake or a forger would change them
#                  (tests/release/check_release.sh);
#   release-check-win32  tools/check-release on the signed 32-bit Windows
#                  release that signing-i686-timestamp makes (a private
#                  authority, time-stamped), compared with the unsigned
#                  packages it was compared with, and on copies changed as
#                  a mirror or forger would (check_release_windows.sh);
#   release-linker-flags  tools/check-release on a release linked with a
#                  linker flag that is no default: it passes, and the same
#                  record without the flag is named
#                  (tests/release/check_linker_flags.sh);
#   release-guide  doc/RELEASING.md's try-out, its commands taken from the
#                  guide (tests/release/check_releasing.sh).
# Not in a sanitizer or fuzzing build, whose packages are never published.

if(FILEPEEK_SANITIZE OR FILEPEEK_FUZZ OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

set(_release_tests ${PROJECT_SOURCE_DIR}/tests/release)
set(_release_scratch ${CMAKE_BINARY_DIR}/release-tests)

# No build: a few seconds.
add_test(NAME release-guard
  COMMAND sh ${_release_tests}/check_guard.sh ${PROJECT_SOURCE_DIR} ${_release_scratch}/guard)
set_tests_properties(release-guard PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

add_test(NAME release-check
  COMMAND sh ${_release_tests}/check_release.sh ${PROJECT_SOURCE_DIR} ${CMAKE_COMMAND}
    ${CMAKE_BINARY_DIR}/signing-tests/keys ${_release_scratch}/check)
# Bounded: three builds of the Linux packages here, a few minutes. The
# tool's rebuild runs make with two jobs, as RELEASING's commands do: two
# of CTest's processors. This one, release-linker-flags and release-guide
# ask two also where the virtual machine holds one (windows-i686-vm), and so
# wait for it to end: asking one, they ran beside it and slowed its software
# CPU, which, with a second suite on the same cores, reached its time limit.
set_tests_properties(release-check PROPERTIES FIXTURES_REQUIRED filepeek_signing_keys
  SKIP_RETURN_CODE 77 TIMEOUT 1800 PROCESSORS 2)

# A release linked with a linker flag that is no default, rebuilt from its
# record, and named once the flag is taken out of the record
# (tests/release/check_linker_flags.sh). Bounded: two builds of the Linux
# packages and a relink, a few minutes; the tool's rebuild runs make with
# two jobs.
add_test(NAME release-linker-flags
  COMMAND sh ${_release_tests}/check_linker_flags.sh ${PROJECT_SOURCE_DIR} ${CMAKE_COMMAND}
    ${_release_scratch}/linker-flags)
set_tests_properties(release-linker-flags PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1800
  PROCESSORS 2 ENVIRONMENT LANG=C.UTF-8)

# Nothing built: the signed release and the unsigned packages are the
# signing test's; a few seconds a case.
if(TARGET windows-i686)
  add_test(NAME release-check-win32
    COMMAND sh ${_release_tests}/check_release_windows.sh ${PROJECT_SOURCE_DIR}
      ${CMAKE_BINARY_DIR}/signing-tests/keys
      ${CMAKE_BINARY_DIR}/signing-tests/i686-timestamp/published
      ${_filepeek_scratch}/zip/packages ${_release_scratch}/check-win32)
  set_tests_properties(release-check-win32 PROPERTIES
    FIXTURES_REQUIRED "filepeek_signing_keys;filepeek_signed_i686-timestamp"
    SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()

# RELEASING.md's try-out run from the guide itself: its marked command
# blocks (the token walk-through, the signing, the verifying and the
# one-command check), in a throwaway HOME, with a SoftHSM2 token, authority
# and OpenPGP key of its own, the PINs piped in, the stand-in time-stamp
# server for the public one (tests/release/check_releasing.sh); then a
# wrong PIN after the good run leaves nothing in the package folder.
add_test(NAME release-guide
  COMMAND sh ${_release_tests}/check_releasing.sh ${PROJECT_SOURCE_DIR}
    ${CMAKE_BINARY_DIR}/signing-tests/keys ${_release_scratch}/guide)
# Bounded: a signed 32-bit Windows build and its rebuild, a few minutes.
# The guide's builds run make with two jobs.
set_tests_properties(release-guide PROPERTIES FIXTURES_REQUIRED filepeek_signing_keys
  SKIP_RETURN_CODE 77 TIMEOUT 1800 PROCESSORS 2)
