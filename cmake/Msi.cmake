# filepeek's Windows Installer package, filepeek-VERSION-x86.msi, made from a
# folder holding what the .zip holds (filepeek.exe, README.md, LICENSE).
#
# CPack runs this file in the 32-bit Windows build (cmake/Packaging.cmake)
# once the .zip is made, from the folder it installed the .zip's files into;
# the tests run it as a script to make a package of another version from the
# same files:
#   cmake -D STAGE=<folder> -D VERSION=<x.y.z> -D PUBLISHER=<name>
#         -D OUTPUT=<file.msi> -D WIXL=<wixl> -D MSIBUILD=<msibuild> -P Msi.cmake
#
# wixl (Debian's wixl) builds the package from cmake/filepeek.wxs; msibuild
# (Debian's msitools) then adds what wixl 0.101 has no element for.
#
# Its times are the one time of the packages (cmake/SourceDate.cmake): the
# summary's creation and last-saved times, which wixl and msibuild take from
# the clock, and the file times in its cabinet, which wixl takes from the
# files. Both run under faketime (Debian's faketime), the clock stopped at
# that time, with TZ=UTC, as a cabinet's times are a local date and time;
# the files are given that time first. Without faketime (FAKETIME empty)
# the summary carries the clock's time, and two packages of the same files
# differ.
#   cmake ... [-D FAKETIME=<faketime>] -P Msi.cmake

# The product's UpgradeCode, the same for every version, forever: Windows
# Installer knows an installed filepeek by it, to replace it with a newer
# version. Changing it would leave every installed copy behind, beside the
# new one.
set(FILEPEEK_MSI_UPGRADE_CODE DF04C10E-4B54-4C2C-9725-B061D75FC7C4)

# One SQL statement on the package, through MSIBUILD (the command that runs
# msibuild). A function, not a list of statements: the PATH value holds a
# ';', a list's separator.
function(filepeek_msi_query msibuild package query)
  execute_process(COMMAND ${msibuild} ${package} -q "${query}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/SourceDate.cmake)

# filepeek_make_msi(STAGE VERSION PUBLISHER OUTPUT WIXL MSIBUILD FAKETIME)
function(filepeek_make_msi stage version publisher output wixl msibuild faketime)
  foreach(_file filepeek.exe README.md LICENSE)
    if(NOT EXISTS ${stage}/${_file})
      message(FATAL_ERROR "Msi.cmake: no ${_file} in ${stage}")
    endif()
  endforeach()
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "Msi.cmake: the version ${version} is not MAJOR.MINOR.PATCH")
  endif()
  set(_file_version "${version}.0")

  # Each version is a product of its own, its code made from its number: the
  # same version built twice is the same product, which Windows Installer
  # then repairs instead of installing a second copy. Each package is known
  # by a code made from its version and its files' bytes.
  string(UUID _product NAMESPACE ${FILEPEEK_MSI_UPGRADE_CODE}
    NAME "filepeek ${version}" TYPE SHA1 UPPER)
  set(_content "filepeek ${version}")
  foreach(_file filepeek.exe README.md LICENSE)
    file(SHA256 ${stage}/${_file} _hash)
    string(APPEND _content " ${_file} ${_hash}")
  endforeach()
  string(UUID _package NAMESPACE ${FILEPEEK_MSI_UPGRADE_CODE}
    NAME "${_content}" TYPE SHA1 UPPER)

  # The one time, as faketime reads a time, in UTC; the files carry it too.
  # string(TIMESTAMP) gives SOURCE_DATE_EPOCH's time where that is set.
  filepeek_source_date_epoch(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/.. _epoch)
  set(_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${_epoch})
  string(TIMESTAMP _time "%Y-%m-%d %H:%M:%S" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${_saved_epoch}")
  execute_process(COMMAND touch -d @${_epoch} filepeek.exe README.md LICENSE
    WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)
  if(faketime)
    # -f: the time as given, the clock stopped there (without it faketime
    # would start the clock there and let it run).
    set(_at ${CMAKE_COMMAND} -E env TZ=UTC ${faketime} -f "${_time}")
  else()
    set(_at ${CMAKE_COMMAND} -E env TZ=UTC)
  endif()

  file(REMOVE ${output})
  execute_process(
    COMMAND ${_at} ${wixl} --arch x86 --output ${output}
      -D Version=${version}
      -D ProductCode=${_product}
      -D UpgradeCode=${FILEPEEK_MSI_UPGRADE_CODE}
      -D "Publisher=${publisher}"
      -D "DowngradeMessage=A newer version of filepeek is already installed. Uninstall it first to install version ${version}."
      ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/filepeek.wxs
    WORKING_DIRECTORY ${stage}
    COMMAND_ERROR_IS_FATAL ANY)

  # The package code (the summary's revision number) that wixl 0.101 draws
  # at random, made as above; the other fields as wixl wrote them.
  set(_msibuild ${_at} ${msibuild})
  execute_process(COMMAND ${_msibuild} ${output}
      -s "filepeek ${version}" "${publisher}" "Intel;1033" "{${_package}}"
    COMMAND_ERROR_IS_FATAL ANY)

  # The program's folder on the system PATH, so that batch files run filepeek
  # by name: "=" sets the variable at install, "-" takes the entry off again
  # when the component is removed, "*" makes it the system's, not the user's;
  # "[~];" appends to what PATH holds. The actions stand where Windows
  # Installer's standard sequence puts them.
  filepeek_msi_query("${_msibuild}" ${output}
    "CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)")
  filepeek_msi_query("${_msibuild}" ${output}
    "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('PATH', '=-*PATH', '[~];[INSTALLFOLDER]', 'Program')")
  filepeek_msi_query("${_msibuild}" ${output}
    "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)")
  filepeek_msi_query("${_msibuild}" ${output}
    "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)")
  # Installed programs show where filepeek is: ARPINSTALLLOCATION, set to
  # the folder once it is known (wixl has no SetProperty).
  filepeek_msi_query("${_msibuild}" ${output}
    "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('SetInstallLocation', 51, 'ARPINSTALLLOCATION', '[INSTALLFOLDER]')")
  filepeek_msi_query("${_msibuild}" ${output}
    "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('SetInstallLocation', 1001)")
  # The File table learns the program's version, as its version resource
  # gives it, so that the file-version rules see a versioned file.
  filepeek_msi_query("${_msibuild}" ${output}
    "UPDATE `File` SET `Version` = '${_file_version}', `Language` = '1033' WHERE `File` = 'filepeek.exe'")
endfunction()

if(CPACK_GENERATOR STREQUAL "ZIP" AND CPACK_TEMPORARY_DIRECTORY)
  # After the .zip, from the folder CPack installed its files into; beside
  # it in the package folder.
  filepeek_make_msi(${CPACK_TEMPORARY_DIRECTORY} ${CPACK_PACKAGE_VERSION}
    "${CPACK_FILEPEEK_PUBLISHER}"
    ${CPACK_PACKAGE_DIRECTORY}/filepeek-${CPACK_PACKAGE_VERSION}-x86.msi
    ${CPACK_FILEPEEK_WIXL} ${CPACK_FILEPEEK_MSIBUILD} "${CPACK_FILEPEEK_FAKETIME}")
  message(STATUS "- package: ${CPACK_PACKAGE_DIRECTORY}/filepeek-${CPACK_PACKAGE_VERSION}-x86.msi generated.")
  # Signed with Authenticode where the publisher gave a certificate
  # (cmake/Signing.cmake, which writes the settings file), by a key in a file or in a token, once it is
  # complete: msibuild's changes come
  # before, or they would break the signature. The program in it is signed
  # already, by the install CPack made it from. An .msi that cannot be signed
  # is removed, and so is the .zip in CPack's working folder (CPACK_PACKAGE_FILES):
  # CPack runs the next scripts after a script's error all the same, and
  # copies the .zip into the package folder before it stops, so the run
  # would leave it there without its .msi. Without it, CPack stops at the
  # copy, and nothing of the run is left beside the packages.
  if(CPACK_FILEPEEK_SIGN_SETTINGS)
    include(${CMAKE_CURRENT_LIST_DIR}/Sign.cmake)
    filepeek_sign_authenticode(
      ${CPACK_PACKAGE_DIRECTORY}/filepeek-${CPACK_PACKAGE_VERSION}-x86.msi
      "${CPACK_FILEPEEK_SIGN_SETTINGS}" ${CPACK_PACKAGE_FILES})
  endif()
  # A package of this run as much as the .zip: the checksum list
  # (cmake/Checksums.cmake, run next) names it too.
  list(APPEND CPACK_PACKAGE_FILES
    ${CPACK_PACKAGE_DIRECTORY}/filepeek-${CPACK_PACKAGE_VERSION}-x86.msi)
elseif(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  foreach(_input STAGE VERSION PUBLISHER OUTPUT WIXL MSIBUILD)
    if(NOT DEFINED ${_input} OR "${${_input}}" STREQUAL "")
      message(FATAL_ERROR "Msi.cmake: set ${_input}")
    endif()
  endforeach()
  filepeek_make_msi(${STAGE} ${VERSION} "${PUBLISHER}" ${OUTPUT} ${WIXL} ${MSIBUILD}
    "${FAKETIME}")
endif()
