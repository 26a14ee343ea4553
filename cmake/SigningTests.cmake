# The signing tests (tests/signing/), for native POSIX builds with tests on,
# after the package tests and the Windows leg, whose unsigned packages and
# builds they compare with. With throwaway keys that signing-keys makes in
# build/signing-tests/keys and signing-keys-remove removes (keys.sh):
#   signing-settings   the settings at configure time (check_settings.sh);
#   signing-standin    what osslsigncode is given, settings and password,
#                      seen by a recording stand-in (check_standin.sh);
#   signing-token-absent  the message when the token is not there
#                      (check_token_absent.sh);
#   signing-linux      a signed Linux build: the .rpm and SHA256SUMS.asc;
#   signing-linux-folder  that build packaged again into a folder seeded
#                      with another version's files: its own alone are
#                      left, and none where the .rpm's signature fails
#                      (tests/packaging/check_package_folder.sh);
#   signing-i686       a signed 32-bit Windows build: the program, the .zip,
#                      the .msi and SHA256SUMS.asc, by the PEM pair;
#   signing-x86_64     a signed 64-bit Windows build: the program and the
#                      .zip, by the PKCS#12 file and its password;
#   signing-i686-timestamp  as signing-i686, with FILEPEEK_SIGN_TIMESTAMP_URL
#                      naming the tests' own time-stamp server on 127.0.0.1:
#                      the time stamps verify; and servers that do not
#                      answer stop the packaging in bounded time, leaving
#                      nothing in the package folder;
#   signing-i686-token as signing-i686-timestamp's signed build, by a key
#                      in a throwaway SoftHSM2 token, named by pkcs11: URIs,
#                      and with the certificate as a file too; a wrong PIN
#                      stops the packaging after one login, nothing left;
# each checked as check_signed.sh says, each a build of its own in
# build/signing-tests/<kind>/ with the tests left out. Then the signed
# programs run through the Windows leg's Wine runs, as the unsigned ones do
# (windows-<arch>-signed-e2e, -errorlevels, -dll-search).
# Not in a sanitizer or fuzzing build, whose packages are never published.

if(FILEPEEK_SANITIZE OR FILEPEEK_FUZZ)
  return()
endif()

set(_signing_tests ${PROJECT_SOURCE_DIR}/tests/signing)
set(_signing_scratch ${CMAKE_BINARY_DIR}/signing-tests)
set(_signing_keys ${_signing_scratch}/keys)

add_test(NAME signing-keys COMMAND sh ${_signing_tests}/keys.sh make ${_signing_keys})
add_test(NAME signing-keys-remove COMMAND sh ${_signing_tests}/keys.sh remove ${_signing_keys})
set_tests_properties(signing-keys PROPERTIES FIXTURES_SETUP filepeek_signing_keys
  SKIP_RETURN_CODE 77)
set_tests_properties(signing-keys-remove PROPERTIES FIXTURES_CLEANUP filepeek_signing_keys)

if(TARGET windows-i686)
  set(_signing_leg_i686 ${FILEPEEK_WINDOWS_i686_DIR})
  set(_signing_leg_x86_64 ${FILEPEEK_WINDOWS_x86_64_DIR})
else()
  set(_signing_leg_i686 "")  # the Windows leg is off or its cross compilers are missing
  set(_signing_leg_x86_64 "")
endif()

add_test(NAME signing-settings
  COMMAND sh ${_signing_tests}/check_settings.sh ${PROJECT_SOURCE_DIR} ${CMAKE_COMMAND}
    ${_signing_keys} ${_signing_scratch}/settings "${_signing_leg_i686}")
set_tests_properties(signing-settings PROPERTIES
  FIXTURES_REQUIRED filepeek_signing_keys SKIP_RETURN_CODE 77)

# What osslsigncode is handed, by a stand-in that accepts Debian 12's 2.5
# options alone (check_standin.sh): a 32-bit Windows build of its own, with
# no keys.
add_test(NAME signing-standin
  COMMAND sh ${_signing_tests}/check_standin.sh ${PROJECT_SOURCE_DIR} ${CMAKE_COMMAND}
    ${_signing_scratch}/standin "${_signing_leg_i686}")
set_tests_properties(signing-standin PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
# A token that is not there: the signing step alone, with the real
# osslsigncode (check_token_absent.sh).
add_test(NAME signing-token-absent
  COMMAND sh ${_signing_tests}/check_token_absent.sh ${PROJECT_SOURCE_DIR} ${CMAKE_COMMAND}
    ${_signing_keys} ${_signing_scratch}/token-absent)
set_tests_properties(signing-token-absent PROPERTIES
  FIXTURES_REQUIRED filepeek_signing_keys SKIP_RETURN_CODE 77)

# The build settings that shape the published files, as the unsigned builds
# compared with have them (cmake/WindowsLeg.cmake passes the same).
if(CMAKE_BUILD_TYPE)
  set(_signing_build_type ${CMAKE_BUILD_TYPE})
else()
  set(_signing_build_type Release)
endif()
# check_signed.sh KIND UNSIGNED-PACKAGES LEG-BUILD, and the common rest.
function(filepeek_signing_test kind unsigned leg)
  add_test(NAME signing-${kind}
    COMMAND sh ${_signing_tests}/check_signed.sh ${kind} ${PROJECT_SOURCE_DIR} ${CMAKE_COMMAND}
      ${_signing_keys} ${_signing_scratch}/${kind} "${unsigned}" "${leg}"
      ${_signing_build_type} ${FILEPEEK_HARDEN} "${FILEPEEK_PACKAGE_CONTACT}"
      ${CMAKE_CPACK_COMMAND})
  # Bounded: a build of its own and its checks take a minute or two here.
  set_tests_properties(signing-${kind} PROPERTIES
    FIXTURES_REQUIRED "filepeek_signing_keys;${ARGN}"
    FIXTURES_SETUP filepeek_signed_${kind}
    SKIP_RETURN_CODE 77 TIMEOUT 900)
endfunction()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  filepeek_signing_test(linux ${CPACK_PACKAGE_DIRECTORY} "" filepeek_packages)
  # signing-linux's build packaged again into a scratch folder seeded with
  # another version's files: a signed run leaves its own alone, and a run
  # whose .rpm cannot be signed leaves none
  # (tests/packaging/check_package_folder.sh; packages-folder is the
  # unsigned run). Its cpack brings that build up to date first.
  add_test(NAME signing-linux-folder
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/packaging/check_package_folder.sh
      ${_signing_scratch}/linux-folder ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR}
      ${_signing_scratch}/linux/build ${_signing_keys} signed rpm-signature-fails)
  set_tests_properties(signing-linux-folder PROPERTIES
    FIXTURES_REQUIRED "filepeek_signing_keys;filepeek_signed_linux"
    RESOURCE_LOCK filepeek_cpack SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
filepeek_signing_test(i686 ${_filepeek_scratch}/zip/packages "${_signing_leg_i686}"
  filepeek_windows_packages)
# As i686, with the tests' own time-stamp server (timestamp_server.py), and
# servers that do not answer.
filepeek_signing_test(i686-timestamp ${_filepeek_scratch}/zip/packages "${_signing_leg_i686}"
  filepeek_windows_packages)
# As i686-timestamp's build, by a key that never leaves its token (a
# SoftHSM2 token that signing-keys makes).
filepeek_signing_test(i686-token ${_filepeek_scratch}/zip/packages "${_signing_leg_i686}"
  filepeek_windows_packages)
filepeek_signing_test(x86_64 "" "${_signing_leg_x86_64}")
# Its cpack brings the Windows leg's 64-bit build up to date first.
set_tests_properties(signing-x86_64 PROPERTIES RESOURCE_LOCK filepeek_cpack)

# The signed programs under Wine, as the Windows leg runs the unsigned ones:
# where that leg runs.
if(COMMAND filepeek_wine_runs)
  set(_signed_gate sh ${_signing_tests}/signed_gate.sh)
  filepeek_wine_runs(x86_64 ${FILEPEEK_WINE64} win64 NAME signed
    PROGRAMS ${_signing_scratch}/x86_64/programs FIXTURE filepeek_signed_x86_64
    GATE ${_signed_gate} ${_signing_scratch}/x86_64/programs)
  filepeek_wine_runs(i686 ${_wine32} win32 NAME signed
    PROGRAMS ${_signing_scratch}/i686/programs FIXTURE filepeek_signed_i686
    GATE ${_signed_gate} ${_signing_scratch}/i686/programs ${_wine32_gate})
  # Where the virtual machine makes the i686 runs, it boots once the signed
  # program is there.
  if(TEST windows-i686-vm)
    set_property(TEST windows-i686-vm APPEND PROPERTY DEPENDS signing-i686)
  endif()
endif()
