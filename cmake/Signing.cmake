# Signed releases, where the publisher brings keys: the project has no
# certificate or key of its own, as it has no mailbox (FILEPEEK_PACKAGE_CONTACT).
# Included by cmake/Packaging.cmake after the install rules of the program
# and before CPack; the steps themselves are in cmake/Sign.cmake.
#
#   FILEPEEK_SIGN_CERTIFICATE     Authenticode code-signing certificate: a PEM
#                                 file, with FILEPEEK_SIGN_KEY, or a PKCS#12
#                                 file (.p12, .pfx) that holds its key too, or
#                                 an RFC 7512 pkcs11: URI naming it in the
#                                 token that holds the key
#   FILEPEEK_SIGN_KEY             that certificate's private key: a PEM file,
#                                 or a pkcs11: URI naming it in a token (a
#                                 hardware module, which never lets it out)
#   FILEPEEK_SIGN_PKCS11_MODULE   the absolute path of the token's PKCS#11
#                                 module, through which a key named by a
#                                 pkcs11: URI signs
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
# keep it in the build folder. The Authenticode key's password, or the PIN
# of the token that holds it, is read from
# the environment variable FILEPEEK_SIGN_PASSWORD when the files are signed
# (cmake/Sign.cmake says how it reaches osslsigncode unseen); the OpenPGP
# key's passphrase is the publisher's gpg-agent's business.

# The certificate and the key are each a file or a pkcs11: URI, so they are
# strings, not FILEPATHs: CMake would read a URI given with -D as a list of
# relative paths, split at its ';', and make each absolute. The module is a
# string too, so that CMake leaves its path as given (a FILEPATH it splits
# at ';' too, and turns its backslashes into slashes). Older build folders
# have them as FILEPATHs: made strings too.
set(FILEPEEK_SIGN_CERTIFICATE "" CACHE STRING
  "Authenticode certificate: a PEM file (with FILEPEEK_SIGN_KEY), a PKCS#12 file holding its key, or a pkcs11: URI in the key's token; empty: nothing signed")
set(FILEPEEK_SIGN_KEY "" CACHE STRING
  "Private key of FILEPEEK_SIGN_CERTIFICATE: a PEM file, or a pkcs11: URI (with FILEPEEK_SIGN_PKCS11_MODULE); empty with a PKCS#12 file")
set(FILEPEEK_SIGN_PKCS11_MODULE "" CACHE STRING
  "Absolute path of the PKCS#11 module of the token that holds FILEPEEK_SIGN_KEY; empty: no token")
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

# filepeek_signing_file(SETTING): the file the setting names exists. (A
# pkcs11: URI is not looked for here.)
function(filepeek_signing_file setting)
  if(NOT EXISTS "${${setting}}" OR IS_DIRECTORY "${${setting}}")
    message(FATAL_ERROR "${setting} names ${${setting}}, which does not exist or is "
      "not a file, nor is it a pkcs11: URI")
  endif()
endfunction()

# --- Authenticode: the Windows program and the MSI ---------------------------

include(${CMAKE_CURRENT_LIST_DIR}/Sign.cmake)
# Written where a Windows build signs (below), and gone where it does not.
set(_settings ${CMAKE_BINARY_DIR}/signing-authenticode.cmake)
file(REMOVE ${_settings})

# A file given by a relative path is taken from the folder cmake runs in, as
# CMake does for a FILEPATH given with -D, and written back to the cache
# absolute: a later configuration may run from another folder (the build
# itself runs cmake again in the build folder), and the signing does. That
# folder is the process's own, as pwd -P finds it: $ENV{PWD} is the shell's
# record of it, which a program that changes folder without updating it
# (make -C, an IDE, Python's cwd=) leaves stale.
set(_from "")
foreach(_setting FILEPEEK_SIGN_CERTIFICATE FILEPEEK_SIGN_KEY FILEPEEK_SIGN_PKCS11_MODULE)
  set_property(CACHE ${_setting} PROPERTY TYPE STRING)
  if(NOT "${${_setting}}" STREQUAL "" AND NOT "${${_setting}}" MATCHES "^pkcs11:"
      AND NOT IS_ABSOLUTE "${${_setting}}")
    if(_from STREQUAL "")
      execute_process(COMMAND pwd -P OUTPUT_VARIABLE _from ERROR_QUIET
        RESULT_VARIABLE _status OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT _status EQUAL 0 OR NOT IS_ABSOLUTE "${_from}")
        message(FATAL_ERROR "${_setting} is \"${${_setting}}\", a relative path, and the "
          "folder cmake runs in cannot be found to take it from: give its absolute path")
      endif()
    endif()
    # Joined, not tidied: the value stays as given after the folder.
    set(_absolute "${${_setting}}")
    cmake_path(ABSOLUTE_PATH _absolute BASE_DIRECTORY "${_from}")
    set_property(CACHE ${_setting} PROPERTY VALUE "${_absolute}")
    set(${_setting} "${_absolute}")
  endif()
endforeach()

if(FILEPEEK_SIGN_KEY AND NOT FILEPEEK_SIGN_CERTIFICATE)
  message(FATAL_ERROR "FILEPEEK_SIGN_KEY is set, FILEPEEK_SIGN_CERTIFICATE is not: "
    "set the certificate that goes with the key")
endif()
if(FILEPEEK_SIGN_TIMESTAMP_URL AND NOT FILEPEEK_SIGN_CERTIFICATE)
  message(FATAL_ERROR "FILEPEEK_SIGN_TIMESTAMP_URL is set, FILEPEEK_SIGN_CERTIFICATE is "
    "not: a time stamp counter-signs an Authenticode signature, and there is none")
endif()
if(FILEPEEK_SIGN_PKCS11_MODULE AND NOT FILEPEEK_SIGN_KEY MATCHES "^pkcs11:")
  message(FATAL_ERROR "FILEPEEK_SIGN_PKCS11_MODULE is set, FILEPEEK_SIGN_KEY is not a "
    "pkcs11: URI: name the key in the token (p11tool --list-all, or pkcs11-tool "
    "--list-objects, shows its URI), or leave the module empty")
endif()
if("${FILEPEEK_SIGN_KEY}" MATCHES "^pkcs11:" OR "${FILEPEEK_SIGN_CERTIFICATE}" MATCHES "^pkcs11:")
  if(NOT FILEPEEK_SIGN_KEY MATCHES "^pkcs11:")
    message(FATAL_ERROR "FILEPEEK_SIGN_CERTIFICATE is a pkcs11: URI, FILEPEEK_SIGN_KEY "
      "is not: a certificate in a token goes with its key in the same token; set "
      "FILEPEEK_SIGN_KEY to the key's pkcs11: URI")
  endif()
  if(NOT FILEPEEK_SIGN_PKCS11_MODULE)
    message(FATAL_ERROR "FILEPEEK_SIGN_KEY is a pkcs11: URI, and FILEPEEK_SIGN_PKCS11_MODULE "
      "is not set: name the token's PKCS#11 module by its absolute path (for instance "
      "/usr/lib/x86_64-linux-gnu/opensc-pkcs11.so, from apt-get install opensc-pkcs11, "
      "or /usr/lib/softhsm/libsofthsm2.so, from apt-get install softhsm2)")
  endif()
  if(NOT EXISTS "${FILEPEEK_SIGN_PKCS11_MODULE}" OR IS_DIRECTORY "${FILEPEEK_SIGN_PKCS11_MODULE}")
    # The modules that Debian packages bring, by their file names.
    get_filename_component(_name "${FILEPEEK_SIGN_PKCS11_MODULE}" NAME)
    set(_package "")
    if(_name STREQUAL "libsofthsm2.so")
      set(_package softhsm2)
    elseif(_name MATCHES "^(onepin-)?opensc-pkcs11\\.so$|^pkcs11-spy\\.so$")
      set(_package opensc-pkcs11)
    elseif(_name STREQUAL "libykcs11.so")
      set(_package ykcs11)
    endif()
    if(_package)
      set(_package ". To install it: apt-get install ${_package}")
    else()
      set(_package ": the token maker's module, or the cloud vendor's PKCS#11 library")
    endif()
    message(FATAL_ERROR "FILEPEEK_SIGN_PKCS11_MODULE names ${FILEPEEK_SIGN_PKCS11_MODULE}, "
      "which does not exist or is not a file${_package}")
  endif()
  # RFC 7512 writes these percent-encoded; a URI that holds one as it is was
  # copied wrong, or is a Windows path (the module's, or a file's).
  foreach(_setting FILEPEEK_SIGN_KEY FILEPEEK_SIGN_CERTIFICATE)
    if("${${_setting}}" MATCHES "^pkcs11:.*[ \t\n\"\\]")
      message(FATAL_ERROR "${_setting} is \"${${_setting}}\": a pkcs11: URI holds no "
        "space, quote or backslash (RFC 7512 writes them %20, %22 and %5C)")
    endif()
  endforeach()
endif()
if(FILEPEEK_SIGN_CERTIFICATE)
  if(FILEPEEK_SIGN_CERTIFICATE MATCHES "^pkcs11:")
    set(_pem TRUE)
  else()
    filepeek_signing_file(FILEPEEK_SIGN_CERTIFICATE)
    file(STRINGS "${FILEPEEK_SIGN_CERTIFICATE}" _pem REGEX "^-----BEGIN CERTIFICATE-----"
      LIMIT_COUNT 1)
  endif()
  if(FILEPEEK_SIGN_KEY)
    if(NOT FILEPEEK_SIGN_KEY MATCHES "^pkcs11:")
      filepeek_signing_file(FILEPEEK_SIGN_KEY)
    endif()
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
    # osslsigncode (2.5 and 2.9 alike) reaches a token through OpenSSL's
    # PKCS#11 engine, which it loads by its name from OpenSSL's engines
    # folder: it must be there. (2.5 cannot load it from a path given with
    # -pkcs11engine, so it is only looked for here, never named to it.)
    if(FILEPEEK_SIGN_PKCS11_MODULE)
      # The folder as openssl names it where that is installed, else
      # Debian's OpenSSL 3 folders.
      find_program(FILEPEEK_OPENSSL openssl)
      mark_as_advanced(FILEPEEK_OPENSSL)
      set(_engines "")
      if(FILEPEEK_OPENSSL)
        execute_process(COMMAND ${FILEPEEK_OPENSSL} version -e OUTPUT_VARIABLE _engines
          ERROR_QUIET)
        string(REGEX REPLACE "^ENGINESDIR: \"([^\"]*)\".*" "\\1" _engines "${_engines}")
      endif()
      if(NOT IS_DIRECTORY "${_engines}")
        file(GLOB _engines LIST_DIRECTORIES TRUE /usr/lib/*/engines-3 /usr/lib64/engines-3)
      endif()
      find_file(FILEPEEK_PKCS11_ENGINE pkcs11.so HINTS ENV OPENSSL_ENGINES PATHS ${_engines}
        NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
      mark_as_advanced(FILEPEEK_PKCS11_ENGINE)
      if(NOT FILEPEEK_PKCS11_ENGINE OR NOT EXISTS "${FILEPEEK_PKCS11_ENGINE}")
        message(FATAL_ERROR "Signing with a key in a token (FILEPEEK_SIGN_KEY) needs OpenSSL's "
          "PKCS#11 engine (pkcs11.so, in ${_engines}), through which osslsigncode reaches "
          "the module, and it is not installed. To install it: apt-get install "
          "libengine-pkcs11-openssl")
      endif()
    endif()
    # Bounds the signing's wait for the time-stamp server (cmake/Sign.cmake).
    if(FILEPEEK_SIGN_TIMESTAMP_URL)
      filepeek_signing_tool(FILEPEEK_TIMEOUT timeout coreutils
        "A time stamp (FILEPEEK_SIGN_TIMESTAMP_URL)")
    else()
      set(FILEPEEK_TIMEOUT "")
    endif()
    # The settings for the install and CPack, in a file of their own
    # (cmake/Sign.cmake says why).
    filepeek_sign_settings(${_settings} FILEPEEK_OSSLSIGNCODE FILEPEEK_SH FILEPEEK_TIMEOUT
      FILEPEEK_SIGN_CERTIFICATE FILEPEEK_SIGN_KEY FILEPEEK_SIGN_PKCS11_MODULE
      FILEPEEK_SIGN_TIMESTAMP_URL FILEPEEK_SIGN_TIMESTAMP_TIMEOUT)
    # After the install's strip, which would drop a signature made before it:
    # every install, and so every package, holds the signed program.
    install(CODE "include(\"${CMAKE_CURRENT_LIST_DIR}/Sign.cmake\")
filepeek_sign_authenticode(\"${_installed_program}\" \"${_settings}\")")
    # The MSI (cmake/Msi.cmake).
    set(CPACK_FILEPEEK_SIGN_SETTINGS ${_settings})
    if(FILEPEEK_SIGN_PKCS11_MODULE)
      message(STATUS "Signing: filepeek.exe and the MSI with Authenticode (${FILEPEEK_SIGN_CERTIFICATE}), "
        "by the key ${FILEPEEK_SIGN_KEY} in a token (${FILEPEEK_SIGN_PKCS11_MODULE})")
    else()
      message(STATUS "Signing: filepeek.exe and the MSI with Authenticode (${FILEPEEK_SIGN_CERTIFICATE})")
    endif()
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
