# The checksum list of the packages, SHA256SUMS, written beside them: one
# line "<SHA-256 in hexadecimal>  <file name>" for each package, sorted by
# name, as `sha256sum -c` reads it. Whoever downloads a package checks it
# with `sha256sum -c --ignore-missing SHA256SUMS` (README.md, Check a download).
#
# CPack runs this file after the packages of each of its generators, as the
# last of CPACK_POST_BUILD_SCRIPTS (cmake/Packaging.cmake): after the .deb,
# the .tar.gz and the .rpm in a Linux build, after the .zip and the .msi
# (cmake/Msi.cmake, which runs before this file and adds the .msi to
# CPACK_PACKAGE_FILES) in the 32-bit Windows build. The list names the
# packages this run of cpack has made so far, so it names them all once the
# last generator is done, and never a package left in the folder by an
# earlier run (of another version, say). CPack runs all its generators in
# one CMake instance, each in a scope of its own: a global property carries
# the names from one generator's run to the next.
#
# Beside the packages it names the build record, filepeek-VERSION-SYSTEM.buildinfo
# (cmake/BuildInfo.cmake), so that the list's signature covers it too.
#
# Run as a script, it lists every package in a folder (every .deb, .rpm,
# .tar.gz, .zip, .msi and .buildinfo there), for instance after copying packages
# together:
#   cmake -D FOLDER=<folder> -P cmake/Checksums.cmake

# filepeek_write_checksums(FOLDER FILE...): FOLDER/SHA256SUMS lists the
# FILEs by name. CPack names each package where its generator made it, in a
# folder of its own under _CPack_Packages/, and copies it into the package
# folder only after the scripts have run: the same bytes.
function(filepeek_write_checksums folder)
  set(_names)
  foreach(_file IN LISTS ARGN)
    if(NOT EXISTS ${_file} OR IS_DIRECTORY ${_file})
      message(FATAL_ERROR "Checksums.cmake: no package ${_file}")
    endif()
    get_filename_component(_name ${_file} NAME)
    list(FIND _names ${_name} _seen)
    if(NOT _seen EQUAL -1)
      message(FATAL_ERROR "Checksums.cmake: two packages named ${_name}")
    endif()
    list(APPEND _names ${_name})
    set(_path_${_name} ${_file})
  endforeach()
  # Sorted byte for byte, never by the locale: the same list on every machine.
  list(SORT _names COMPARE STRING)
  set(_lines "")
  foreach(_name IN LISTS _names)
    file(SHA256 ${_path_${_name}} _hash)
    string(APPEND _lines "${_hash}  ${_name}\n")
  endforeach()
  file(WRITE ${folder}/SHA256SUMS "${_lines}")
endfunction()

if(CPACK_GENERATOR AND DEFINED CPACK_PACKAGE_FILES)
  # The earlier generators' packages are in the package folder by now.
  get_property(_filepeek_made GLOBAL PROPERTY FILEPEEK_PACKAGES_MADE)
  # The build record (cmake/BuildInfo.cmake, run before this file), which
  # each generator writes anew, the same bytes.
  set(_filepeek_record
    ${CPACK_PACKAGE_DIRECTORY}/filepeek-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME}.buildinfo)
  if(NOT EXISTS ${_filepeek_record})
    set(_filepeek_record "")
  endif()
  filepeek_write_checksums(${CPACK_PACKAGE_DIRECTORY} ${_filepeek_made} ${CPACK_PACKAGE_FILES}
    ${_filepeek_record})
  foreach(_file IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(_name ${_file} NAME)
    list(APPEND _filepeek_made ${CPACK_PACKAGE_DIRECTORY}/${_name})
  endforeach()
  set_property(GLOBAL PROPERTY FILEPEEK_PACKAGES_MADE "${_filepeek_made}")
  message(STATUS "- checksums: ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS generated.")
elseif(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT FOLDER OR NOT IS_DIRECTORY "${FOLDER}")
    message(FATAL_ERROR "Checksums.cmake: set FOLDER to the folder of the packages")
  endif()
  file(REAL_PATH "${FOLDER}" _folder)
  file(GLOB _packages LIST_DIRECTORIES false
    ${_folder}/*.deb ${_folder}/*.rpm ${_folder}/*.tar.gz ${_folder}/*.zip ${_folder}/*.msi
    ${_folder}/*.buildinfo)
  if(NOT _packages)
    message(FATAL_ERROR "Checksums.cmake: no package in ${_folder}")
  endif()
  filepeek_write_checksums(${_folder} ${_packages})
endif()
