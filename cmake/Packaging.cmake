# Shipping the tool: the version header, the manual page, the install rules,
# the packages (CPack) and the tests that check them.
#
#   cmake --install build                    the program, filepeek(1), README.md
#                                            and LICENSE under the prefix
#   cmake --build build --target package     build/packages/: filepeek_1.0.0_amd64.deb
#                                            and filepeek-1.0.0-Linux.tar.gz, or from
#                                            a Windows build filepeek-1.0.0-win32.zip
#
# The stand-in engine (standin/) has no install rule and is in no package: it
# is a test double and must never take the place of the engine's own
# interface library.

include(GNUInstallDirs)

# --- The version: --version prints what project() set ----------------------

configure_file(${PROJECT_SOURCE_DIR}/cli/version.h.in
  ${CMAKE_BINARY_DIR}/generated/cli/version.h @ONLY)
target_include_directories(filepeek_cli PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)

# --- Install ----------------------------------------------------------------

if(WIN32)
  # A Windows program ships as one folder: filepeek.exe beside its papers.
  set(_filepeek_bindir .)
  set(_filepeek_docdir .)
else()
  set(_filepeek_bindir ${CMAKE_INSTALL_BINDIR})
  set(_filepeek_docdir ${CMAKE_INSTALL_DOCDIR})
endif()

# The installed program keeps no run path: it finds the engine's library by
# the loader's usual search only, never a stand-in beside a build. The build's
# "$ORIGIN" is set by hand (CMakeLists.txt), so it is removed by hand too.
install(TARGETS filepeek RUNTIME DESTINATION ${_filepeek_bindir})
if(NOT WIN32)
  install(CODE "file(RPATH_REMOVE FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_filepeek_bindir}/filepeek\")")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${_filepeek_docdir})

# The manual page, its footer carrying the version.
if(NOT WIN32)
  set(FILEPEEK_MANUAL_PAGE ${CMAKE_CURRENT_BINARY_DIR}/doc/filepeek.1)
  configure_file(${PROJECT_SOURCE_DIR}/doc/filepeek.1.in ${FILEPEEK_MANUAL_PAGE} @ONLY)
  install(FILES ${FILEPEEK_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# --- Packages ---------------------------------------------------------------

set(FILEPEEK_PACKAGE_CONTACT "The filepeek authors" CACHE STRING
  "Maintainer named in the packages (Debian: \"Name <address>\")")

set(CPACK_PACKAGE_NAME filepeek)
set(CPACK_PACKAGE_VENDOR "The filepeek authors")
set(CPACK_PACKAGE_CONTACT "${FILEPEEK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "report one fact about a Btrieve data file as a line and an exit status")
set(CPACK_PACKAGE_DESCRIPTION
  "filepeek asks the Btrieve engine, through its client interface library \
(libw3btrv7.so), for a data file's statistics and reports one of them - the \
page size, the record count, a file flag, an attribute of one key segment - \
as one line on standard output and as the exit status, so that scripts can \
branch on it. The engine itself is not part of this package.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES OFF)  # the packaged program is the installed one, byte for byte

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # CPack would call every MinGW build win32.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB TGZ)
else()
  set(CPACK_GENERATOR TGZ)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # filepeek_1.0.0_amd64.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FILEPEEK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The program needs the C library alone (the C++ runtime is linked in).
find_program(FILEPEEK_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(FILEPEEK_DPKG_SHLIBDEPS)
if(FILEPEEK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS libc6)
endif()

include(CPack)

# --- Tests of the manual page, the install tree and the packages ------------

if(NOT FILEPEEK_BUILD_TESTS OR WIN32)
  return()
endif()

set(_filepeek_package_tests ${PROJECT_SOURCE_DIR}/tests/packaging)
set(_filepeek_scratch ${CMAKE_BINARY_DIR}/package-tests)

find_program(FILEPEEK_GROFF groff)
find_program(FILEPEEK_MANDOC mandoc)
find_program(FILEPEEK_DPKG_DEB dpkg-deb)
find_program(FILEPEEK_READELF NAMES readelf ${CMAKE_READELF})
mark_as_advanced(FILEPEEK_GROFF FILEPEEK_MANDOC FILEPEEK_DPKG_DEB FILEPEEK_READELF)

# groff (Debian's groff-base) renders the page with every warning on; mandoc,
# where installed, lints it as well.
add_test(NAME manual-page
  COMMAND sh ${_filepeek_package_tests}/check_manual_page.sh
    "${FILEPEEK_MANUAL_PAGE}" "${PROJECT_VERSION}" "$<TARGET_FILE:filepeek>"
    "${PROJECT_SOURCE_DIR}/README.md" "${FILEPEEK_GROFF}" "${FILEPEEK_MANDOC}")

# What `cmake --install` puts under a prefix: the reference the packages are
# compared with.
add_test(NAME packages-install
  COMMAND sh ${_filepeek_package_tests}/check_install.sh
    "${CMAKE_COMMAND}" "${CMAKE_BINARY_DIR}" "${_filepeek_scratch}/install"
    "${PROJECT_SOURCE_DIR}" "${FILEPEEK_READELF}")
set_tests_properties(packages-install PROPERTIES FIXTURES_SETUP filepeek_install)

# Makes the packages, as `cmake --build build --target package` does.
add_test(NAME packages-make
  COMMAND sh ${_filepeek_package_tests}/make_packages.sh
    "${CMAKE_CPACK_COMMAND}" "${CMAKE_BINARY_DIR}/CPackConfig.cmake" "${CPACK_PACKAGE_DIRECTORY}")
# cpack first brings its build up to date; under ctest -j, never while the
# zip's cpack does the same in the Windows leg's sub-build.
set_tests_properties(packages-make PROPERTIES FIXTURES_SETUP filepeek_packages
  RESOURCE_LOCK filepeek_cpack)

set(_filepeek_package_common
  "${_filepeek_scratch}/install" "${PROJECT_VERSION}" "${PROJECT_SOURCE_DIR}"
  "$<TARGET_FILE_DIR:w3btrv7>" "${FILEPEEK_READELF}")
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_test(NAME packages-deb
    COMMAND sh ${_filepeek_package_tests}/check_deb.sh
      "${CPACK_PACKAGE_DIRECTORY}" "${_filepeek_scratch}/deb" ${_filepeek_package_common}
      "${FILEPEEK_DPKG_DEB}")
  set_tests_properties(packages-deb PROPERTIES
    FIXTURES_REQUIRED "filepeek_packages;filepeek_install" SKIP_RETURN_CODE 77)
endif()
add_test(NAME packages-tgz
  COMMAND sh ${_filepeek_package_tests}/check_tgz.sh
    "${CPACK_PACKAGE_DIRECTORY}/filepeek-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}.tar.gz"
    "${_filepeek_scratch}/tgz" ${_filepeek_package_common} "${CMAKE_COMMAND}")
set_tests_properties(packages-tgz PROPERTIES
  FIXTURES_REQUIRED "filepeek_packages;filepeek_install")

# The Windows zip comes from the i686 cross build of the Windows leg
# (cmake/WindowsLeg.cmake, included after this file): whether that build
# exists is known once this directory has been read, so the test is added
# then.
function(filepeek_add_zip_test)
  set(_dir ${CMAKE_BINARY_DIR}/windows-i686)
  if(TARGET windows-i686)
    set(_objdump "${FILEPEEK_I686_OBJDUMP}")
  else()
    set(_dir "")  # the Windows leg is off or its cross compilers are missing
    set(_objdump "")
  endif()
  add_test(NAME packages-zip
    COMMAND sh ${_filepeek_package_tests}/check_zip.sh
      "${CMAKE_CPACK_COMMAND}" "${CMAKE_COMMAND}" "${_dir}" "${_filepeek_scratch}/zip"
      "${PROJECT_VERSION}" "${PROJECT_SOURCE_DIR}" "${_objdump}")
  set_tests_properties(packages-zip PROPERTIES SKIP_RETURN_CODE 77 RESOURCE_LOCK filepeek_cpack)
endfunction()
cmake_language(DEFER CALL filepeek_add_zip_test)
