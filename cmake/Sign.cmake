# The signing steps, with the publisher's keys that cmake/Signing.cmake
# takes from the build settings: Authenticode on a Windows program or MSI,
# rpmsign on an .rpm, a detached OpenPGP signature beside a file. The
# install of a Windows build signs its program, cmake/Msi.cmake the .msi,
# cmake/SignRpm.cmake the .rpm and cmake/SignChecksums.cmake the checksum
# list, each including this file.
#
# No secret passes through here as text that lands anywhere. A password for
# the Authenticode key (a PKCS#12 file's, or an encrypted PEM key's), or the
# PIN of the token that holds it, is read from the environment variable
# FILEPEEK_SIGN_PASSWORD when the file is signed, and handed to osslsigncode
# on its standard input by the shell's builtin printf: never in a command
# line, which any user of the machine can read (ps), never in a file, a
# cache or a log. A key in a token never leaves it: osslsigncode hands the
# token what is to be signed, through its PKCS#11 module, and gets the
# signature back. gpg and rpmsign ask the
# publisher's gpg-agent, which holds the OpenPGP key's passphrase or asks for
# it itself (pinentry).

# The install script and CPack include this file with no policy set, and so
# with CMake's oldest behaviours (a quoted "certificate" in if() read as the
# variable of that name): its functions are defined under the project's own.
cmake_policy(VERSION 3.20...3.25)

# filepeek_sign_bracket(VARIABLE VALUE): VALUE as a bracket argument, which
# CMake reads back exactly as it is, in one piece: no ${...} in it is
# expanded, no ';' or '[' splits it, no backslash escapes. Every signing
# setting travels in one, from the configuration to the install and to
# CPack (filepeek_sign_settings) and into osslsigncode's arguments: a
# pkcs11: URI may hold '$', '[' and ']' (RFC 7512) and is cut into its parts
# by ';', and a file's name may hold any of them.
function(filepeek_sign_bracket variable value)
  string(LENGTH "${value}" _length)
  # As many '=' as it takes for the closing bracket to stand first where
  # it closes the value.
  set(_equals "")
  string(FIND "${value}]]" "]]" _at)
  while(NOT _at EQUAL _length)
    string(APPEND _equals "=")
    string(FIND "${value}]${_equals}]" "]${_equals}]" _at)
  endwhile()
  # CMake drops a newline right after the opening bracket: this one, so
  # that a value's own first character is kept, even a newline.
  set(${variable} "[${_equals}[\n${value}]${_equals}]" PARENT_SCOPE)
endfunction()

# filepeek_sign_settings(FILE NAME...): FILE, a CMake script that sets each
# variable NAME to its value here, each as a bracket argument. The install
# script and CPack read the Authenticode settings from it rather than from
# their own text, which CMake would evaluate again (a '$' in a URI expanded
# at install time), and which CPack writes into CPackConfig.cmake unescaped.
function(filepeek_sign_settings file)
  set(_script "# The Authenticode signing settings (cmake/Signing.cmake, cmake/Sign.cmake).\n")
  math(EXPR _last "${ARGC} - 1")
  foreach(_index RANGE 1 ${_last})
    set(_name "${ARGV${_index}}")
    filepeek_sign_bracket(_value "${${_name}}")
    string(APPEND _script "set(${_name} ${_value})\n")
  endforeach()
  file(WRITE "${file}" "${_script}")
endfunction()

# _filepeek_sign_arguments(CODE ARGUMENT...): each ARGUMENT appended to the
# code in the variable CODE as a bracket argument.
function(_filepeek_sign_arguments _filepeek_code)
  set(_code "${${_filepeek_code}}")
  math(EXPR _last "${ARGC} - 1")
  foreach(_index RANGE 1 ${_last})
    filepeek_sign_bracket(_argument "${ARGV${_index}}")
    string(APPEND _code " ${_argument}")
  endforeach()
  set(${_filepeek_code} "${_code}" PARENT_SCOPE)
endfunction()

# filepeek_sign_authenticode(FILE SETTINGS [ALSO-REMOVED...])
# Signs FILE in place (a PE program or an MSI) with SHA-256, under the name
# filepeek, which Windows shows in the prompts for elevation and downloads,
# as the script SETTINGS (filepeek_sign_settings) says:
#   FILEPEEK_OSSLSIGNCODE, FILEPEEK_SH, FILEPEEK_TIMEOUT  the tools;
#   FILEPEEK_SIGN_CERTIFICATE, FILEPEEK_SIGN_KEY, FILEPEEK_SIGN_PKCS11_MODULE
#     KEY empty: CERTIFICATE is a PKCS#12 file holding the key as well.
#     MODULE set: KEY is a pkcs11: URI in the token that MODULE (a PKCS#11
#     module's path) reaches, and CERTIFICATE a PEM file or a pkcs11: URI
#     in the same token;
#   FILEPEEK_SIGN_TIMESTAMP_URL, FILEPEEK_SIGN_TIMESTAMP_TIMEOUT
#     The URL empty: no counter-signature from a time-stamp server. Set,
#     osslsigncode is given TIMEOUT seconds by FILEPEEK_TIMEOUT (coreutils'
#     timeout): it waits for a server that accepts the connection and never
#     answers as long as the connection stays open, so it is stopped then,
#     and the build stops, naming the server. (execute_process's own
#     TIMEOUT would stop the shell below and leave osslsigncode waiting.)
# Each reaches osslsigncode as one argument, exactly as given.
# A FILE that cannot be signed is removed, so that no unsigned file is left
# where the signed one belongs: in the install tree, or beside the packages;
# so are the ALSO-REMOVED files, which the caller names as made for the same
# release.
function(filepeek_sign_authenticode file settings)
  include("${settings}")
  set(certificate "${FILEPEEK_SIGN_CERTIFICATE}")
  set(key "${FILEPEEK_SIGN_KEY}")
  set(module "${FILEPEEK_SIGN_PKCS11_MODULE}")
  set(timestamp "${FILEPEEK_SIGN_TIMESTAMP_URL}")
  set(seconds "${FILEPEEK_SIGN_TIMESTAMP_TIMEOUT}")
  set(_signed ${file}.signed)
  # The password (or PIN) reaches osslsigncode on its standard input, which
  # printf, a builtin of the shell, fills from the environment: the script's
  # text holds the variable's name alone, and CMake does not expand it.
  set(_command "")
  _filepeek_sign_arguments(_command "${FILEPEEK_SH}" -c
    [[printf '%s' "${FILEPEEK_SIGN_PASSWORD-}" | exec "$0" "$@"]])
  if(NOT timestamp STREQUAL "")
    # 124: the time was up; 137: killed 5 seconds later, not having ended.
    _filepeek_sign_arguments(_command "${FILEPEEK_TIMEOUT}" --kill-after=5 "${seconds}")
  endif()
  _filepeek_sign_arguments(_command "${FILEPEEK_OSSLSIGNCODE}" sign -h sha256 -n filepeek)
  if(NOT module STREQUAL "")
    _filepeek_sign_arguments(_command -pkcs11module "${module}")
    if(certificate MATCHES "^pkcs11:")
      _filepeek_sign_arguments(_command -pkcs11cert "${certificate}")
    else()
      _filepeek_sign_arguments(_command -certs "${certificate}")
    endif()
    _filepeek_sign_arguments(_command -key "${key}")
  elseif(NOT key STREQUAL "")
    _filepeek_sign_arguments(_command -certs "${certificate}" -key "${key}")
  else()
    _filepeek_sign_arguments(_command -pkcs12 "${certificate}")
  endif()
  if(NOT timestamp STREQUAL "")
    _filepeek_sign_arguments(_command -ts "${timestamp}")
  endif()
  if(DEFINED ENV{FILEPEEK_SIGN_PASSWORD})
    # /dev/stdin, not "-", which osslsigncode understands only from 2.9 on:
    # Debian 12's 2.5 reads it as a file's name, and fails.
    _filepeek_sign_arguments(_command -readpass /dev/stdin)
  endif()
  _filepeek_sign_arguments(_command -in "${file}" -out "${_signed}")
  file(REMOVE ${_signed})
  cmake_language(EVAL CODE "execute_process(COMMAND ${_command}
    OUTPUT_VARIABLE _said ERROR_VARIABLE _said RESULT_VARIABLE _status)")
  if(NOT _status EQUAL 0 OR NOT EXISTS ${_signed})
    file(REMOVE ${_signed} ${file} ${ARGN})
    if(timestamp AND (_status EQUAL 124 OR _status EQUAL 137))
      message(FATAL_ERROR "The time-stamp server ${timestamp} (FILEPEEK_SIGN_TIMESTAMP_URL) "
        "did not answer within ${seconds} seconds (FILEPEEK_SIGN_TIMESTAMP_TIMEOUT): "
        "${file} is not signed, and has been removed. Try again, or name another "
        "server.\n${_said}")
    elseif(timestamp AND _said MATCHES "[Tt]imestamping failed")
      message(FATAL_ERROR "The time-stamp server ${timestamp} (FILEPEEK_SIGN_TIMESTAMP_URL) "
        "gave no time stamp: ${file} is not signed, and has been removed. osslsigncode "
        "said:\n${_said}")
    endif()
    if(NOT module STREQUAL "")
      # Each case stops at the first failure: no second login is tried, for
      # a token locks its key after a few wrong PINs (a YubiKey's PIV after
      # three), and the .msi is not signed after a failed program.
      string(CONCAT _token "the key ${key} (FILEPEEK_SIGN_KEY) in the token of the module "
        "${module} (FILEPEEK_SIGN_PKCS11_MODULE)")
      if(_said MATCHES "PIN incorrect")
        message(FATAL_ERROR "The token's PIN is wrong: FILEPEEK_SIGN_PASSWORD did not log "
          "in to ${_token}. ${file} is not signed, and has been removed. No second try was "
          "made: a token locks after a few wrong PINs. Set FILEPEEK_SIGN_PASSWORD to the "
          "token's PIN, and make the packages again.\n${_said}")
      elseif(_said MATCHES "PIN locked")
        message(FATAL_ERROR "The token's PIN is locked, after too many wrong PINs: ${_token} "
          "cannot sign until its PIN is unlocked with the token's own tools. ${file} is "
          "not signed, and has been removed.\n${_said}")
      elseif(_said MATCHES "No PIN code was entered")
        message(FATAL_ERROR "The token asks for its PIN, and FILEPEEK_SIGN_PASSWORD is not "
          "set in the environment of the build: ${_token} cannot sign. ${file} is not "
          "signed, and has been removed.\n${_said}")
      elseif(_said MATCHES "(certificate|private key) was not found at|No matching initialized token was found for (certificate|private key)")
        # The URI that failed, as the publisher gave it: a certificate in
        # the token is looked for before the key, and stops the signing.
        if(CMAKE_MATCH_1 STREQUAL "certificate" OR CMAKE_MATCH_2 STREQUAL "certificate")
          set(_missing "${certificate} (FILEPEEK_SIGN_CERTIFICATE)")
        else()
          set(_missing "${key} (FILEPEEK_SIGN_KEY)")
        endif()
        message(FATAL_ERROR "The module ${module} (FILEPEEK_SIGN_PKCS11_MODULE) finds nothing "
          "at ${_missing}: is the token there, and does the URI name its object "
          "(p11tool --list-all, or pkcs11-tool --list-objects, shows them)? ${file} is "
          "not signed, and has been removed.\n${_said}")
      endif()
      message(FATAL_ERROR "osslsigncode cannot sign ${file} with ${_token} (status "
        "${_status}); it has been removed:\n${_said}")
    endif()
    message(FATAL_ERROR "osslsigncode cannot sign ${file} (status ${_status}), which has "
      "been removed:\n${_said}"
      "Is FILEPEEK_SIGN_PASSWORD set to the key's password in the environment "
      "of the build?")
  endif()
  # Written over the file, not moved onto it: the file keeps its mode (the
  # program's 755), which osslsigncode's new file would not have.
  execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${_signed} OUTPUT_FILE ${file}
    RESULT_VARIABLE _status)
  file(REMOVE ${_signed})
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "cannot write the signed ${file}")
  endif()
  message(STATUS "- signed (Authenticode): ${file}")
endfunction()

# filepeek_sign_openpgp(FILE GPG KEY [ALSO-REMOVED...]): FILE.asc, FILE's
# detached, ASCII-armoured OpenPGP signature by KEY (a user id or fingerprint
# in the publisher's keyring: GNUPGHOME's, or ~/.gnupg). When gpg cannot
# sign, the ALSO-REMOVED files go too: the run's packages, which are not to
# be published without it.
function(filepeek_sign_openpgp file gpg key)
  file(REMOVE ${file}.asc)
  execute_process(
    COMMAND ${gpg} --batch --yes --local-user ${key} --armor --detach-sign
      --output ${file}.asc ${file}
    OUTPUT_VARIABLE _said ERROR_VARIABLE _said RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    file(REMOVE ${file}.asc ${ARGN})
    message(FATAL_ERROR "gpg cannot sign ${file} with the key ${key} (status ${_status}):\n${_said}")
  endif()
  message(STATUS "- signed (OpenPGP): ${file}.asc")
endfunction()

# filepeek_sign_rpm(FILE RPMSIGN GPG KEY [ALSO-REMOVED...]): the .rpm signed
# in place by KEY. rpmsign's settings come as --define, which outweighs the
# publisher's own ~/.rpmmacros; nothing is written there. When rpmsign
# cannot sign, FILE and the ALSO-REMOVED files are removed.
function(filepeek_sign_rpm file rpmsign gpg key)
  execute_process(
    COMMAND ${rpmsign} --addsign --define "_gpg_name ${key}" --define "__gpg ${gpg}"
      --define "_gpg_sign_cmd_extra_args --batch" ${file}
    OUTPUT_VARIABLE _said ERROR_VARIABLE _said RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    file(REMOVE ${file} ${ARGN})
    message(FATAL_ERROR "rpmsign cannot sign ${file} with the key ${key} (status ${_status}):\n${_said}")
  endif()
  message(STATUS "- signed (OpenPGP): ${file}")
endfunction()
