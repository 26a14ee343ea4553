# Signed releases, where the publisher brings keys: the project has no
# certificate or key of its own, as it has no mailbox (FILEPEEK_PACKAGE_CONTACT).
# Included by cmake/Packaging.cmake after the install rules of the program
# and before CPack; the steps themselves are in cmake/Sign.cmake.
#
#   FILEPEEK_SIGN_CERTIFICATE     Authenticode code-signing certificate: a PEM
#                                 file, with FILEPEEK_SIGN_KEY, or a PKCS#12
#                                 file (.p12, .pfx) that holds its key too
#   FILEPEEK_SIGN_KEY             that PEM certificate's private key
#   FILEPEEK_SIGN_TIMESTAMP_URL   an RFC 3161 time-stamp server, which
#                                 counter-signs each Authenticode signature, so
#                                 that it stays valid after the certificate
#                                 expires
#   FILEPEEK_SIGN_TIMESTAMP_TIMEOUT the seconds that each signing with a time
#                                 stamp is given (60): a server that does not
#                                 answer by then stops the packaging, naming
#                                 it, with the unsigned file removed
#   FILEPEEK_SIGN_OPENPGP_KEY     an OpenPGP key (user id or fingerprint) in the
#                                 publisher's own keyring (GNUPGHOME, or
#                                 ~/.gnupg)
#
# All empty by default, and then nothing here does anything: no tool is
# looked for, no install or package step is added, the packages are those
# of an unsigned build, byte for byte. With the certificate, a Windows build's
# install signs filepeek.exe after stripping it (so the .zip and the .msi
# hold the signed program), and the 32-bit build signs its .msi
# (cmake/Msi.cmake); with the OpenPGP key, a Linux build signs its .rpm
# (rpmsign), and every build signs its checksum list: SHA256SUMS.asc
# (cmake/SignChecksums.cmake). The .deb, the .tar.gz and the .zip carry no
# signature of their own: the checksum list vouches for them.
#
# A password or passphrase is never a build setting: CMakeCache.txt would
# keep it in the build folder. The Authenticode key's password is read from
# the environment variable FILEPEEK_SIGN_PASSWORD when the files are signed
# (cmake/Sign.cmake says how it reaches osslsigncode unseen); the OpenPGP
# key's passphrase is the publisher's gpg-agent's business.

set(FILEPEEK_SIGN_CERTIFICATE "" CACHE FILEPATH
  "Authenticode certificate: a PEM file (with FILEPEEK_SIGN_KEY) or a PKCS#12 file holding its key; empty: nothing signed")
set(FILEPEEK_SIGN_KEY "" CACHE FILEPATH
  "Private key (PEM) of the PEM certificate FILEPEEK_SIGN_CERTIFICATE; empty with a PKCS#12 file")
set(FILEPEEK_SIGN_TIMESTAMP_URL "" CACHE STRING
  "RFC 3161 time-stamp server that counter-signs the Authenticode signatures; empty: none")
set(FILEPEEK_SIGN_TIMESTAMP_TIMEOUT 60 CACHE STRING
  "Seconds that each Authenticode signing with a time stamp is given, the server's answer included")
set(FILEPEEK_SIGN_OPENPGP_KEY "" CACHE STRING
  "OpenPGP key (user id or fingerprint) in the publisher's keyring that signs the .rpm and SHA256SUMS; empty: none")

# A password given with -D would stay in CMakeCache.txt: it is taken out
# again, and the configuration stops.
if(DEFINED CACHE{FILEPEEK_SIGN_PASSWORD})
  unset(FILEPEEK_SIGN_PASSWORD CACHE)
  message(FATAL_ERROR "FILEPEEK_SIGN_PASSWORD was given as a build setting, which "
    "CMakeCache.txt would keep in the build folder: it has been taken out of the cache. "
    "Set it in the environment of the build instead (export FILEPEEK_SIGN_PASSWORD, then "
    "cmake --build ... --target package), and mind the shell's history.")
endif()

# filepeek_signing_tool(VARIABLE TOOL PACKAGE WHAT): the tool, or a stop
# naming it and the Debian package that brings it.
function(filepeek_signing_tool variable tool package what)
  find_program(${variable} ${tool})
  mark_as_advanced(${variable})
  # A path found before, of a tool removed since, counts as missing too.
  if(NOT ${variable} OR NOT EXISTS "${${variable}}")
    message(FATAL_ERROR "${what} needs ${tool}, which is not installed. To install it: "
      "apt-get install ${package}")
  endif()
endfunction()

# filepeek_signing_file(SETTING): the file the setting names exists.
function(filepeek_signing_file setting)
  if(NOT EXISTS "${${setting}}" OR IS_DIRECTORY "${${setting}}")
    message(FATAL_ERROR "${setting} names ${${setting}}, which does not exist or is "
      "not a file")
  endif()
endfunction()

# --- Authenticode: the Windows program and the MSI ---------------------------

if(FILEPEEK_SIGN_KEY AND NOT FILEPEEK_SIGN_CERTIFICATE)
  message(FATAL_ERROR "FILEPEEK_SIGN_KEY is set, FILEPEEK_SIGN_CERTIFICATE is not: "
    "set the certificate that goes with the key")
endif()
if(FILEPEEK_SIGN_TIMESTAMP_URL AND NOT FILEPEEK_SIGN_CERTIFICATE)
  message(FATAL_ERROR "FILEPEEK_SIGN_TIMESTAMP_URL is set, FILEPEEK_SIGN_CERTIFICATE is "
    "not: a time stamp counter-signs an Authenticode signature, and there is none")
endif()
if(FILEPEEK_SIGN_CERTIFICATE)
  filepeek_signing_file(FILEPEEK_SIGN_CERTIFICATE)
  file(STRINGS "${FILEPEEK_SIGN_CERTIFICATE}" _pem REGEX "^-----BEGIN CERTIFICATE-----"
    LIMIT_COUNT 1)
  if(FILEPEEK_SIGN_KEY)
    filepeek_signing_file(FILEPEEK_SIGN_KEY)
    if(NOT _pem)
      message(FATAL_ERROR "FILEPEEK_SIGN_CERTIFICATE (${FILEPEEK_SIGN_CERTIFICATE}) holds "
        "no PEM certificate, yet FILEPEEK_SIGN_KEY is set: a PEM certificate goes with "
        "its key, a PKCS#12 file holds its key itself (then leave FILEPEEK_SIGN_KEY empty)")
    endif()
  elseif(_pem)
    message(FATAL_ERROR "FILEPEEK_SIGN_CERTIFICATE (${FILEPEEK_SIGN_CERTIFICATE}) is a "
      "PEM certificate: set FILEPEEK_SIGN_KEY to its private key")
  endif()
  if(FILEPEEK_SIGN_TIMESTAMP_URL AND NOT FILEPEEK_SIGN_TIMESTAMP_URL MATCHES "^https?://[^ ]+$")
    message(FATAL_ERROR "FILEPEEK_SIGN_TIMESTAMP_URL is \"${FILEPEEK_SIGN_TIMESTAMP_URL}\": "
      "an RFC 3161 time-stamp server's http:// or https:// address was expected")
  endif()
  if(FILEPEEK_SIGN_TIMESTAMP_URL AND NOT FILEPEEK_SIGN_TIMESTAMP_TIMEOUT MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "FILEPEEK_SIGN_TIMESTAMP_TIMEOUT is \"${FILEPEEK_SIGN_TIMESTAMP_TIMEOUT}\": "
      "a whole number of seconds, 1 or more, was expected")
  endif()

  if(WIN32)
    filepeek_signing_tool(FILEPEEK_OSSLSIGNCODE osslsigncode osslsigncode
      "Authenticode signing (FILEPEEK_SIGN_CERTIFICATE)")
    # Hands osslsigncode the password on its standard input (cmake/Sign.cmake).
    filepeek_signing_tool(FILEPEEK_SH sh dash "Authenticode signing (FILEPEEK_SIGN_CERTIFICATE)")
    # Bounds the signing's wait for the time-stamp server (cmake/Sign.cmake).
    if(FILEPEEK_SIGN_TIMESTAMP_URL)
      filepeek_signing_tool(FILEPEEK_TIMEOUT timeout coreutils
        "A time stamp (FILEPEEK_SIGN_TIMESTAMP_URL)")
    else()
      set(FILEPEEK_TIMEOUT "")
    endif()
    # After the install's strip, which would drop a signature made before it:
    # every install, and so every package, holds the signed program.
    install(CODE "include(\"${CMAKE_CURRENT_LIST_DIR}/Sign.cmake\")
filepeek_sign_authenticode(\"${_installed_program}\" \"${FILEPEEK_OSSLSIGNCODE}\"
  \"${FILEPEEK_SH}\" \"${FILEPEEK_SIGN_CERTIFICATE}\" \"${FILEPEEK_SIGN_KEY}\"
  \"${FILEPEEK_SIGN_TIMESTAMP_URL}\" \"${FILEPEEK_SIGN_TIMESTAMP_TIMEOUT}\" \"${FILEPEEK_TIMEOUT}\")")
    # The MSI (cmake/Msi.cmake).
    set(CPACK_FILEPEEK_OSSLSIGNCODE ${FILEPEEK_OSSLSIGNCODE})
    set(CPACK_FILEPEEK_SH ${FILEPEEK_SH})
    set(CPACK_FILEPEEK_SIGN_CERTIFICATE ${FILEPEEK_SIGN_CERTIFICATE})
    set(CPACK_FILEPEEK_SIGN_KEY "${FILEPEEK_SIGN_KEY}")
    set(CPACK_FILEPEEK_SIGN_TIMESTAMP_URL "${FILEPEEK_SIGN_TIMESTAMP_URL}")
    set(CPACK_FILEPEEK_SIGN_TIMESTAMP_TIMEOUT "${FILEPEEK_SIGN_TIMESTAMP_TIMEOUT}")
    set(CPACK_FILEPEEK_TIMEOUT "${FILEPEEK_TIMEOUT}")
    message(STATUS "Signing: filepeek.exe and the MSI with Authenticode (${FILEPEEK_SIGN_CERTIFICATE})")
  else()
    message(STATUS "Signing: FILEPEEK_SIGN_CERTIFICATE signs nothing in this build, "
      "which makes no Windows program")
  endif()
endif()

# --- OpenPGP: the .rpm and the checksum list ---------------------------------

if(FILEPEEK_SIGN_OPENPGP_KEY)
  filepeek_signing_tool(FILEPEEK_GPG gpg gnupg "OpenPGP signing (FILEPEEK_SIGN_OPENPGP_KEY)")
  # The key must be there now, not first when the packages are made. Only
  # its listing is read, never a secret.
  execute_process(COMMAND ${FILEPEEK_GPG} --batch --with-colons --list-secret-keys
      -- "${FILEPEEK_SIGN_OPENPGP_KEY}"
    OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    if(DEFINED ENV{GNUPGHOME})
      set(_keyring "GNUPGHOME, $ENV{GNUPGHOME}")
    else()
      set(_keyring "~/.gnupg")
    endif()
    message(FATAL_ERROR "FILEPEEK_SIGN_OPENPGP_KEY is \"${FILEPEEK_SIGN_OPENPGP_KEY}\", "
      "and the keyring (${_keyring}) holds no secret key of that name: "
      "gpg --list-secret-keys shows those it holds")
  endif()
  set(CPACK_FILEPEEK_GPG ${FILEPEEK_GPG})
  set(CPACK_FILEPEEK_OPENPGP_KEY "${FILEPEEK_SIGN_OPENPGP_KEY}")
  set(_signed "SHA256SUMS")
  if(FILEPEEK_RPMBUILD)
    filepeek_signing_tool(FILEPEEK_RPMSIGN rpmsign rpm "Signing the .rpm (FILEPEEK_SIGN_OPENPGP_KEY)")
    set(CPACK_FILEPEEK_RPMSIGN ${FILEPEEK_RPMSIGN})
    set(_signed "the .rpm and SHA256SUMS")
    # Before the checksum list is written, so that it names the signed bytes.
    list(APPEND CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/SignRpm.cmake)
  endif()
  # The checksum list's signature, SHA256SUMS.asc, is made after the list
  # (cmake/SignChecksums.cmake, which cmake/Packaging.cmake adds after
  # cmake/Checksums.cmake).
  message(STATUS "Signing: ${_signed} with OpenPGP (${FILEPEEK_SIGN_OPENPGP_KEY})")
endif()
