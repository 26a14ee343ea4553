# Shipping the tool: the version header, the manual page, the install rules,
# the packages (CPack) and the tests that check them.
#
#   cmake --install build                    the program, filepeek(1) and the
#                                            papers under the prefix (below)
#   cmake --build build --target package     build/packages/: filepeek_VERSION_amd64.deb,
#                                            filepeek-VERSION-1.x86_64.rpm (where
#                                            rpmbuild is installed) and
#                                            filepeek-VERSION-Linux.tar.gz, or from
#                                            a Windows build filepeek-VERSION-win32.zip
#                                            (and filepeek-VERSION-x86.msi); beside
#                                            them the build record,
#                                            filepeek-VERSION-SYSTEM.buildinfo, and
#                                            SHA256SUMS, the checksums of all
#
# Every package holds exactly what `cmake --install` installs, byte for byte:
# the packages are made from an install, and the package tests compare each
# one, unpacked, with an install tree. On Linux that is what Debian asks of a
# package, so that the .deb passes lintian and the .rpm rpmlint, and the
# .tar.gz carries the same:
#   bin/filepeek                         stripped, with no run path
#   share/man/man1/filepeek.1.gz         compressed with gzip -9n
#   share/doc/filepeek/README.md
#   share/doc/filepeek/copyright         the license, in Debian's DEP-5 format
#   share/doc/filepeek/changelog.gz      CHANGELOG.md as a Debian changelog
# On Windows, one folder: filepeek.exe (stripped), README.md and LICENSE.
#
# The stand-in engine (standin/) has no install rule and is in no package: it
# is a test double and must never take the place of the engine's own
# interface library.

include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/PackageDocuments.cmake)

# --- The version: --version prints what project() set ----------------------

configure_file(${PROJECT_SOURCE_DIR}/cli/version.h.in
  ${CMAKE_BINARY_DIR}/generated/cli/version.h @ONLY)
target_include_directories(filepeek_cli PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)

# --- The maintainer the packages name ----------------------------------------

# Debian wants "Name <address>". The default names the authors at an address
# under .invalid, a name that no mail can ever reach (RFC 2606): this source
# tree has no mailbox of its own. Whoever publishes the packages names
# themselves: -DFILEPEEK_PACKAGE_CONTACT="Jane Doe <jane@example.org>".
set(_filepeek_default_contact "The filepeek authors <authors@filepeek.invalid>")
set(FILEPEEK_PACKAGE_CONTACT "${_filepeek_default_contact}" CACHE STRING
  "Maintainer named in the packages and their changelog, as \"Name <address>\"")
# A build folder configured before the default had an address holds the old
# default, which nobody chose: it takes the new one.
if(FILEPEEK_PACKAGE_CONTACT STREQUAL "The filepeek authors")
  set_property(CACHE FILEPEEK_PACKAGE_CONTACT PROPERTY VALUE "${_filepeek_default_contact}")
endif()
if(NOT FILEPEEK_PACKAGE_CONTACT MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "FILEPEEK_PACKAGE_CONTACT is \"${FILEPEEK_PACKAGE_CONTACT}\": "
    "the packages need \"Name <address>\": set it, as in "
    "-DFILEPEEK_PACKAGE_CONTACT=\"Jane Doe <jane@example.org>\", or leave it "
    "to its default with -UFILEPEEK_PACKAGE_CONTACT")
endif()

# --- The summary, the publisher and the Windows version resource ------------

# What one line says of the tool: the packages' summary, and with a capital
# the .rpm's summary and the description Windows shows for filepeek.exe.
set(_filepeek_summary "report one fact about a Btrieve data file as a line and an exit status")
string(SUBSTRING "${_filepeek_summary}" 0 1 _first)
string(SUBSTRING "${_filepeek_summary}" 1 -1 _rest)
string(TOUPPER "${_first}" _first)
set(_filepeek_summary_capitalised "${_first}${_rest}")
# The publisher is the packages' maintainer, by name: the MSI's too.
string(REGEX REPLACE " <[^<>]*>$" "" FILEPEEK_PUBLISHER "${FILEPEEK_PACKAGE_CONTACT}")

if(WIN32)
  # The version of project(), the publisher, LICENSE's holder line and the
  # summary in the VERSIONINFO that Explorer, inventory tools and Windows
  # Installer read (cli/filepeek.rc.in). A '"' in a resource string is
  # written twice.
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE _holder REGEX "^Copyright " LIMIT_COUNT 1)
  if(NOT _holder)
    message(FATAL_ERROR "LICENSE has no line beginning with \"Copyright \"")
  endif()
  string(REPLACE "\"" "\"\"" FILEPEEK_RC_PUBLISHER "${FILEPEEK_PUBLISHER}")
  string(REPLACE "\"" "\"\"" FILEPEEK_RC_COPYRIGHT "${_holder}")
  string(REPLACE "\"" "\"\"" FILEPEEK_RC_DESCRIPTION "${_filepeek_summary_capitalised}")
  configure_file(${PROJECT_SOURCE_DIR}/cli/filepeek.rc.in
    ${CMAKE_BINARY_DIR}/generated/cli/filepeek.rc @ONLY)
  target_sources(filepeek PRIVATE ${CMAKE_BINARY_DIR}/generated/cli/filepeek.rc)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
endif()

# --- Install ----------------------------------------------------------------

if(WIN32)
  # A Windows program ships as one folder: filepeek.exe beside its papers.
  set(_filepeek_bindir .)
  set(_filepeek_docdir .)
else()
  set(_filepeek_bindir ${CMAKE_INSTALL_BINDIR})
  set(_filepeek_docdir ${CMAKE_INSTALL_DOCDIR})
endif()

# The folders that an install makes are drwxr-xr-x whatever the umask of
# whoever installs, so that the packages, made from an install, hold the
# same modes on every machine. The files' modes are set anyway: 755 for the
# program, 644 for the rest.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The installed program keeps no run path: it finds the engine's library by
# the loader's usual search only, never a stand-in beside a build. The build's
# "$ORIGIN" is set by hand (CMakeLists.txt), so it is removed by hand too.
# It is stripped, as Debian's packages are (dh_strip's options: no symbols,
# no .comment, no .note): users have no use for the symbols, and the build
# folder keeps the unstripped program. Every install strips it, not only the
# packages' (CPACK_STRIP_FILES), so that an install and each package hold the
# same program. A Windows program's header carries the time it was written,
# which strip sets anew: SOURCE_DATE_EPOCH=0 writes 0 instead, so that every
# install gives the same bytes.
install(TARGETS filepeek RUNTIME DESTINATION ${_filepeek_bindir})
set(_installed_program
  "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_filepeek_bindir}/$<TARGET_FILE_NAME:filepeek>")
if(NOT WIN32)
  install(CODE "file(RPATH_REMOVE FILE \"${_installed_program}\")")
endif()
if(CMAKE_STRIP)
  if(WIN32)
    set(_strip_options "")
  else()
    set(_strip_options "--remove-section=.comment --remove-section=.note")
  endif()
  install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\" -E env SOURCE_DATE_EPOCH=0
    \"${CMAKE_STRIP}\" ${_strip_options} \"${_installed_program}\"
  RESULT_VARIABLE _filepeek_strip_status)
if(NOT _filepeek_strip_status EQUAL 0)
  message(FATAL_ERROR \"${CMAKE_STRIP} cannot strip ${_installed_program}\")
endif()")
endif()

if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${_filepeek_docdir})
else()
  # The manual page, its footer carrying the version, and Debian's two papers
  # (cmake/PackageDocuments.cmake): the copyright file, which holds LICENSE's
  # text, so that LICENSE itself is not installed, and the changelog made
  # from CHANGELOG.md. gzip -9n compresses best and stores neither name nor
  # time, so that the same sources give the same bytes.
  find_program(FILEPEEK_GZIP gzip REQUIRED)
  mark_as_advanced(FILEPEEK_GZIP)
  set(FILEPEEK_MANUAL_PAGE ${CMAKE_CURRENT_BINARY_DIR}/doc/filepeek.1)
  configure_file(${PROJECT_SOURCE_DIR}/doc/filepeek.1.in ${FILEPEEK_MANUAL_PAGE} @ONLY)

  # Each document written as it is, and only when it changed, so that the
  # packages are not remade for nothing. Not through file(CONFIGURE), which
  # would expand a ${...} or @...@ that a change line quotes.
  function(_filepeek_write_document path content)
    file(WRITE ${path}.new "${content}")
    configure_file(${path}.new ${path} COPYONLY)
    file(REMOVE ${path}.new)
  endfunction()
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE _license)
  filepeek_debian_copyright("${_license}" _copyright)
  _filepeek_write_document(${CMAKE_CURRENT_BINARY_DIR}/doc/copyright "${_copyright}")

  file(READ ${PROJECT_SOURCE_DIR}/CHANGELOG.md _changes)
  filepeek_debian_changelog("${_changes}" filepeek "${FILEPEEK_PACKAGE_CONTACT}" _changelog _error)
  if(_error)
    message(FATAL_ERROR "CHANGELOG.md: ${_error}")
  endif()
  _filepeek_write_document(${CMAKE_CURRENT_BINARY_DIR}/doc/changelog "${_changelog}")
  # The same sections as the .rpm's %changelog (CPACK_RPM_CHANGELOG_FILE).
  filepeek_rpm_changelog("${_changes}" 1 "${FILEPEEK_PACKAGE_CONTACT}" _changelog _error)
  if(_error)
    message(FATAL_ERROR "CHANGELOG.md: ${_error}")
  endif()
  _filepeek_write_document(${CMAKE_CURRENT_BINARY_DIR}/doc/rpm-changelog "${_changelog}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md)

  foreach(_paper filepeek.1 changelog)
    execute_process(
      COMMAND ${FILEPEEK_GZIP} -9n -c ${CMAKE_CURRENT_BINARY_DIR}/doc/${_paper}
      OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/doc/${_paper}.gz
      RESULT_VARIABLE _status)
    if(NOT _status EQUAL 0)
      message(FATAL_ERROR "${FILEPEEK_GZIP} -9n cannot compress doc/${_paper}")
    endif()
  endforeach()

  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/filepeek.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md
    ${CMAKE_CURRENT_BINARY_DIR}/doc/copyright ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz
    DESTINATION ${_filepeek_docdir})
endif()

# --- Packages ---------------------------------------------------------------

set(CPACK_PACKAGE_NAME filepeek)
set(CPACK_PACKAGE_VENDOR "The filepeek authors")
set(CPACK_PACKAGE_CONTACT "${FILEPEEK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${_filepeek_summary}")
# Its lines as the .deb shows them, each within 80 columns (Debian's limit).
set(CPACK_PACKAGE_DESCRIPTION "\
filepeek asks the Btrieve engine, through its client interface library
(libw3btrv7.so), for a data file's statistics and reports one of them - the
page size, the record count, a file flag, an attribute of one key segment -
as one line on standard output and as the exit status, so that scripts can
branch on it. The engine itself is not part of this package.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES OFF)  # every install strips the program (above): no second strip

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # CPack would call every MinGW build win32.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
    # The 32-bit program, the one Windows sites run, is also packaged for
    # Windows Installer: filepeek-VERSION-x86.msi, made by cmake/Msi.cmake
    # with wixl and msibuild (Debian's wixl and msitools) from the files
    # CPack installs for it, those of the .zip.
    find_program(FILEPEEK_WIXL wixl)
    find_program(FILEPEEK_MSIBUILD msibuild)
    mark_as_advanced(FILEPEEK_WIXL FILEPEEK_MSIBUILD)
    if(FILEPEEK_WIXL AND FILEPEEK_MSIBUILD)
      set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/Msi.cmake)
      set(CPACK_FILEPEEK_WIXL ${FILEPEEK_WIXL})
      set(CPACK_FILEPEEK_MSIBUILD ${FILEPEEK_MSIBUILD})
      set(CPACK_FILEPEEK_PUBLISHER "${FILEPEEK_PUBLISHER}")
      # The MSI's times are the packages' one time only under faketime.
      find_program(FILEPEEK_FAKETIME faketime)
      mark_as_advanced(FILEPEEK_FAKETIME)
      if(FILEPEEK_FAKETIME)
        set(CPACK_FILEPEEK_FAKETIME ${FILEPEEK_FAKETIME})
      else()
        set(CPACK_FILEPEEK_FAKETIME "")
        message(NOTICE "The MSI will carry the clock's time, so that no two builds of it "
          "are the same bytes: faketime not found. To make it reproducible: "
          "apt-get install faketime")
      endif()
    else()
      message(NOTICE "No MSI: wixl or msibuild not found. To make it: apt-get install wixl msitools")
    endif()
  endif()
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB TGZ)
  # The .rpm where rpmbuild is installed (Debian: apt-get install rpm); the
  # test packages-rpm says when it is not made.
  find_program(FILEPEEK_RPMBUILD rpmbuild)
  mark_as_advanced(FILEPEEK_RPMBUILD)
  if(FILEPEEK_RPMBUILD)
    list(APPEND CPACK_GENERATOR RPM)
  endif()
else()
  set(CPACK_GENERATOR TGZ)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # filepeek_VERSION_amd64.deb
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

# The .rpm, from the same install tree, installed under /usr as the .deb is:
# filepeek-VERSION-1.x86_64.rpm, as Red Hat's and SUSE's systems name a
# package. rpmbuild itself works out what the program needs (the C library
# alone).
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE MIT)  # SPDX, as Red Hat and SUSE name licenses
set(CPACK_RPM_PACKAGE_GROUP "Applications/Databases")
set(CPACK_PACKAGE_RELOCATABLE OFF)  # rpm -i --prefix: the .rpm has one place
# The .deb's synopsis and description; an rpm's summary begins with a
# capital letter.
set(CPACK_RPM_PACKAGE_SUMMARY "${_filepeek_summary_capitalised}")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_CURRENT_BINARY_DIR}/doc/rpm-changelog)
# These folders belong to the system (its filesystem package), not to us.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1)
# README and the changelog are documentation, the copyright file the
# license, where Debian's place puts them (the manual page is documentation
# by its place alone).
set(CPACK_RPM_USER_FILELIST
  "%doc /usr/${CMAKE_INSTALL_DOCDIR}/README.md"
  "%doc /usr/${CMAKE_INSTALL_DOCDIR}/changelog.gz"
  "%license /usr/${CMAKE_INSTALL_DOCDIR}/copyright")
# The install tree is already what the package must hold: rpmbuild's own
# touches after it (stripping, compressing the manual page again, the
# .build-id links to the program) are left out, so that the .rpm holds the
# same bytes as the other packages. The packager is the .deb's maintainer.
# Its times are SOURCE_DATE_EPOCH, which CPack's environment holds
# (cmake/SourceDate.cmake): the build time in the header, and every file's
# time clamped to it; the date of the newest changelog entry must not take
# its place. The build host, which the header names, is no machine's name.
set(CPACK_RPM_SPEC_MORE_DEFINE "%global __os_install_post %{nil}
%global _build_id_links none
%global packager ${FILEPEEK_PACKAGE_CONTACT}
%global source_date_epoch_from_changelog 0
%global use_source_date_epoch_as_buildtime 1
%global clamp_mtime_to_source_date_epoch 1
%global _buildhost reproducible")

# One time for every time stamp in the packages (cmake/SourceDate.cmake):
# SOURCE_DATE_EPOCH, else the commit's time, else the newest release's date
# in CHANGELOG.md, worked out when cpack runs and put in its environment.
# Read before each generator, before its install: cmake/PackageFolder.cmake
# first empties the package folder of an earlier run's packages, then
# includes SourceDate.cmake.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageFolder.cmake)
set(CPACK_FILEPEEK_SOURCE_DIR ${PROJECT_SOURCE_DIR})
# The staged files take it before they are packed (cmake/StageTime.cmake).
find_program(FILEPEEK_TOUCH touch)
mark_as_advanced(FILEPEEK_TOUCH)
if(FILEPEEK_TOUCH)
  set(CPACK_FILEPEEK_TOUCH ${FILEPEEK_TOUCH})
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/StageTime.cmake)

# The .deb's members take one mode whatever the umask (cmake/DebMembers.cmake,
# with dd); the .tar.gz's are copied in sorted order with dd as well
# (cmake/ArchiveOrder.cmake, below).
if(CPACK_GENERATOR MATCHES "DEB|TGZ")
  find_program(FILEPEEK_DD dd)
  mark_as_advanced(FILEPEEK_DD)
  if(NOT FILEPEEK_DD)
    message(FATAL_ERROR "dd not found: the .deb and the .tar.gz need it. "
      "To install it: apt-get install coreutils")
  endif()
  set(CPACK_FILEPEEK_DD ${FILEPEEK_DD})
endif()
if(CPACK_GENERATOR MATCHES "DEB")
  list(APPEND CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebMembers.cmake)
endif()

# Signatures, where the publisher gives keys (cmake/Signing.cmake): none by
# default. The .rpm's comes before the checksum list, which names its signed
# bytes.
include(${CMAKE_CURRENT_LIST_DIR}/Signing.cmake)

# The .tar.gz's and the .zip's members in an order that depends on their
# names alone, not on the order of the staging folder's entries
# (cmake/ArchiveOrder.cmake): before the checksum list, which names their
# bytes. The .tar.gz is unpacked and packed again with gzip (found above).
if(CPACK_GENERATOR MATCHES "TGZ|ZIP")
  set(CPACK_FILEPEEK_GZIP "${FILEPEEK_GZIP}")
  set(CPACK_FILEPEEK_CMAKE ${CMAKE_COMMAND})
  list(APPEND CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/ArchiveOrder.cmake)
endif()

# The record of what shaped the packages' bytes (cmake/BuildInfo.cmake),
# filepeek-VERSION-SYSTEM.buildinfo, written after each generator's
# packages, before the checksum list, which names it.
include(${CMAKE_CURRENT_LIST_DIR}/BuildInfo.cmake)
filepeek_buildinfo_settings(CPACK_FILEPEEK_BUILDINFO_SETTINGS)
filepeek_buildinfo_tools(CPACK_FILEPEEK_BUILDINFO_TOOLS)
list(APPEND CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/BuildInfo.cmake)

# Last after each generator's packages: the checksum list, SHA256SUMS, beside
# them (cmake/Checksums.cmake), and with an OpenPGP key its signature,
# SHA256SUMS.asc (cmake/SignChecksums.cmake).
list(APPEND CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/Checksums.cmake)
if(FILEPEEK_SIGN_OPENPGP_KEY)
  list(APPEND CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/SignChecksums.cmake)
endif()

include(CPack)

# --- Tests of the manual page, the install tree and the packages ------------

if(NOT FILEPEEK_BUILD_TESTS OR WIN32)
  return()
endif()

set(_filepeek_package_tests ${PROJECT_SOURCE_DIR}/tests/packaging)
# ON for the build types that optimise, as _FORTIFY_SOURCE needs
# (cmake/Hardening.cmake).
set(_filepeek_optimised "$<IF:$<CONFIG:Release,RelWithDebInfo,MinSizeRel>,ON,OFF>")
set(_filepeek_scratch ${CMAKE_BINARY_DIR}/package-tests)

find_program(FILEPEEK_GROFF groff)
find_program(FILEPEEK_MANDOC mandoc)
find_program(FILEPEEK_DPKG_DEB dpkg-deb)
find_program(FILEPEEK_READELF NAMES readelf ${CMAKE_READELF})
find_program(FILEPEEK_HARDENING_CHECK hardening-check)  # Debian's devscripts
# The MSI's: msiinfo and msiextract read it (msitools); the Windows leg's
# upgrade test makes another with wixl and msibuild (cmake/WindowsLeg.cmake).
find_program(FILEPEEK_MSIINFO msiinfo)
find_program(FILEPEEK_MSIEXTRACT msiextract)
find_program(FILEPEEK_WIXL wixl)
find_program(FILEPEEK_MSIBUILD msibuild)
mark_as_advanced(FILEPEEK_GROFF FILEPEEK_MANDOC FILEPEEK_DPKG_DEB FILEPEEK_READELF
  FILEPEEK_HARDENING_CHECK FILEPEEK_MSIINFO FILEPEEK_MSIEXTRACT FILEPEEK_WIXL
  FILEPEEK_MSIBUILD)
# A tool not found reaches the scripts as an empty argument, which they read
# as missing, never as the name "...-NOTFOUND".
foreach(_tool GROFF MANDOC DPKG_DEB READELF HARDENING_CHECK RPMBUILD MSIINFO MSIEXTRACT WIXL
    MSIBUILD)
  if(NOT FILEPEEK_${_tool})
    set(FILEPEEK_${_tool} "")
  endif()
endforeach()

# groff (Debian's groff-base) renders the page with every warning on; mandoc,
# where installed, lints it as well.
add_test(NAME manual-page
  COMMAND sh ${_filepeek_package_tests}/check_manual_page.sh
    "${FILEPEEK_MANUAL_PAGE}" "${PROJECT_VERSION}" "$<TARGET_FILE:filepeek>"
    "${PROJECT_SOURCE_DIR}/README.md" "${FILEPEEK_GROFF}" "${FILEPEEK_MANDOC}")

# README's package names and --version output follow the build's version.
add_test(NAME readme-version
  COMMAND sh ${_filepeek_package_tests}/check_readme_version.sh
    "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_VERSION}")
# The version is named nowhere but where the build takes it from
# (project(), CHANGELOG.md's headings) and README's checked copies.
add_test(NAME version-sources
  COMMAND sh ${_filepeek_package_tests}/check_version_sources.sh
    "${PROJECT_SOURCE_DIR}" "${PROJECT_VERSION}")
set_tests_properties(version-sources PROPERTIES LABELS quick ENVIRONMENT LANG=C.UTF-8)

# Debian's copyright file and changelog and the rpm's changelog, made from
# small texts.
add_test(NAME packages-documents
  COMMAND ${CMAKE_COMMAND} -D MODULE=${CMAKE_CURRENT_LIST_DIR}/PackageDocuments.cmake
    -P ${_filepeek_package_tests}/package_documents_test.cmake)

# The packages' one time worked out for small source folders: with
# SOURCE_DATE_EPOCH, in a git work tree, from a changelog.
add_test(NAME packages-source-date
  COMMAND ${CMAKE_COMMAND} -D MODULE=${CMAKE_CURRENT_LIST_DIR}/SourceDate.cmake
    -D SCRATCH=${_filepeek_scratch}/source-date
    -P ${_filepeek_package_tests}/source_date_test.cmake)

# The archives' members sorted by name (cmake/ArchiveOrder.cmake), for small
# archives made with GNU tar and cmake -E tar, their members in chosen
# orders.
find_program(FILEPEEK_TAR tar)
mark_as_advanced(FILEPEEK_TAR)
if(FILEPEEK_TAR AND FILEPEEK_DD)
  add_test(NAME packages-archive-order
    COMMAND ${CMAKE_COMMAND} -D MODULE=${CMAKE_CURRENT_LIST_DIR}/ArchiveOrder.cmake
      -D SCRATCH=${_filepeek_scratch}/archive-order -D GZIP=${FILEPEEK_GZIP}
      -D DD=${FILEPEEK_DD} -D TAR=${FILEPEEK_TAR}
      -P ${_filepeek_package_tests}/archive_order_test.cmake)
endif()

# What `cmake --install` puts under a prefix: the reference the packages are
# compared with.
add_test(NAME packages-install
  COMMAND sh ${_filepeek_package_tests}/check_install.sh
    "${CMAKE_COMMAND}" "${CMAKE_BINARY_DIR}" "${_filepeek_scratch}/install"
    "${PROJECT_SOURCE_DIR}" "${FILEPEEK_READELF}" "${FILEPEEK_GZIP}"
    "${PROJECT_VERSION}" "${FILEPEEK_PACKAGE_CONTACT}")
set_tests_properties(packages-install PROPERTIES FIXTURES_SETUP filepeek_install)

# The installed program's guards (cmake/Hardening.cmake), read from it. Not in
# a sanitizer build, which leaves some out and whose program is never
# published.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT FILEPEEK_SANITIZE AND NOT FILEPEEK_FUZZ)
  if(FILEPEEK_PLATFORM_MARKS_CET)
    set(_marks ON)
  else()
    set(_marks OFF)
  endif()
  add_test(NAME packages-hardening
    COMMAND sh ${_filepeek_package_tests}/check_hardening.sh
      "${_filepeek_scratch}/install/bin/filepeek" "${FILEPEEK_READELF}"
      "${FILEPEEK_HARDENING_CHECK}" "${FILEPEEK_HARDEN}" "${_filepeek_optimised}" "${_marks}"
      $<TARGET_FILE:filepeek_cli> $<TARGET_FILE:filepeek_stat>
      $<TARGET_FILE:filepeek_engine> $<TARGET_FILE:filepeek_binding>)
  set_tests_properties(packages-hardening PROPERTIES
    FIXTURES_REQUIRED filepeek_install SKIP_RETURN_CODE 77)
endif()

# Makes the packages, as `cmake --build build --target package` does.
add_test(NAME packages-make
  COMMAND sh ${_filepeek_package_tests}/make_packages.sh
    "${CMAKE_CPACK_COMMAND}" "${CMAKE_BINARY_DIR}/CPackConfig.cmake" "${CPACK_PACKAGE_DIRECTORY}")
# cpack first brings its build up to date; under ctest -j, never while the
# zip's cpack does the same in the Windows leg's sub-build.
set_tests_properties(packages-make PROPERTIES FIXTURES_SETUP filepeek_packages
  RESOURCE_LOCK filepeek_cpack)

# A packaging run into a folder where another version's packages, record and
# signed checksum list lie leaves this run's files alone there
# (tests/packaging/check_package_folder.sh): cpack on this build, into a
# scratch folder of its own; the signed runs are signing-linux-folder's
# (cmake/SigningTests.cmake). cpack brings this build up to date first, as
# packages-make's does: never beside another cpack.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_test(NAME packages-folder
    COMMAND sh ${_filepeek_package_tests}/check_package_folder.sh
      "${_filepeek_scratch}/folder" "${CMAKE_CPACK_COMMAND}" "${CMAKE_BINARY_DIR}" "" ""
      unsigned)
  set_tests_properties(packages-folder PROPERTIES FIXTURES_REQUIRED filepeek_packages
    RESOURCE_LOCK filepeek_cpack)
endif()

# Each package, unpacked, against the install tree (common.sh,
# expect_package), with what is its own alone: the .deb's fields, the
# tarball's top folder.
set(_filepeek_package_common "${_filepeek_scratch}/install" "$<TARGET_FILE_DIR:w3btrv7>"
  "${PROJECT_SOURCE_DIR}/samples/customers.dat" "${PROJECT_VERSION}")
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_test(NAME packages-deb
    COMMAND sh ${_filepeek_package_tests}/check_deb.sh
      "${CPACK_PACKAGE_DIRECTORY}" "${_filepeek_scratch}/deb" ${_filepeek_package_common}
      "${FILEPEEK_PACKAGE_CONTACT}" "${FILEPEEK_DPKG_DEB}")
  set_tests_properties(packages-deb PROPERTIES
    FIXTURES_REQUIRED "filepeek_packages;filepeek_install" SKIP_RETURN_CODE 77)
  # lintian judges the package that is published, never a sanitizer build's.
  if(NOT FILEPEEK_SANITIZE)
    add_test(NAME packages-deb-lintian
      COMMAND sh ${_filepeek_package_tests}/check_lintian.sh
        "${CPACK_PACKAGE_DIRECTORY}" "${PROJECT_VERSION}" "${_filepeek_optimised}")
    set_tests_properties(packages-deb-lintian PROPERTIES
      FIXTURES_REQUIRED filepeek_packages SKIP_RETURN_CODE 77)
  endif()

  # The .rpm: the same description as the .deb's, which the check compares.
  # A sanitizer build's program needs the sanitizers' runtime as well.
  if(FILEPEEK_SANITIZE OR FILEPEEK_FUZZ)
    set(_filepeek_sanitized ON)
  else()
    set(_filepeek_sanitized OFF)
  endif()
  file(WRITE ${_filepeek_scratch}/rpm-description "${CPACK_PACKAGE_DESCRIPTION}\n")
  add_test(NAME packages-rpm
    COMMAND sh ${_filepeek_package_tests}/check_rpm.sh
      "${CPACK_PACKAGE_DIRECTORY}" "${_filepeek_scratch}/rpm" ${_filepeek_package_common}
      "${FILEPEEK_PACKAGE_CONTACT}" "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}"
      "${_filepeek_scratch}/rpm-description" "${PROJECT_SOURCE_DIR}/CHANGELOG.md"
      "${FILEPEEK_RPMBUILD}" "${CMAKE_COMMAND}" "${_filepeek_sanitized}")
  set_tests_properties(packages-rpm PROPERTIES
    FIXTURES_REQUIRED "filepeek_packages;filepeek_install" SKIP_RETURN_CODE 77)
  # rpmlint, as lintian, judges the published package alone.
  if(NOT FILEPEEK_SANITIZE)
    add_test(NAME packages-rpm-lint
      COMMAND sh ${_filepeek_package_tests}/check_rpmlint.sh
        "${CPACK_PACKAGE_DIRECTORY}" "${PROJECT_VERSION}"
        "${_filepeek_package_tests}/rpmlint.toml" "${FILEPEEK_RPMBUILD}")
    set_tests_properties(packages-rpm-lint PROPERTIES
      FIXTURES_REQUIRED filepeek_packages SKIP_RETURN_CODE 77)
  endif()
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
  set_tests_properties(packages-zip PROPERTIES SKIP_RETURN_CODE 77 RESOURCE_LOCK filepeek_cpack
    FIXTURES_SETUP filepeek_windows_packages)

  # The MSI that the same cpack makes beside the .zip (cmake/Msi.cmake), read
  # with msitools.
  if(_dir)
    set(_packages ${_filepeek_scratch}/zip/packages)
  else()
    set(_packages "")
  endif()
  add_test(NAME packages-msi
    COMMAND sh ${_filepeek_package_tests}/check_msi.sh
      "${_packages}" "${_filepeek_scratch}/msi" "${PROJECT_VERSION}" "${FILEPEEK_PUBLISHER}"
      "${FILEPEEK_MSIINFO}" "${FILEPEEK_MSIEXTRACT}" "${CMAKE_COMMAND}" "${FILEPEEK_WIXL}"
      "${FILEPEEK_MSIBUILD}")
  set_tests_properties(packages-msi PROPERTIES SKIP_RETURN_CODE 77
    FIXTURES_REQUIRED filepeek_windows_packages)

  # The build records read as Debian's tools read a .buildinfo, with
  # python3-debian's deb822 (tests/packaging/check_record.py): this build's
  # and the i686 build's, each against its build's settings and the Debian
  # packages of its toolchain. No build: seconds.
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(_records ${CPACK_PACKAGE_DIRECTORY}/filepeek-${PROJECT_VERSION}-Linux.buildinfo
      ${CMAKE_BINARY_DIR})
    set(_fixtures filepeek_packages)
    if(_dir)
      list(APPEND _records ${_packages}/filepeek-${PROJECT_VERSION}-win32.buildinfo ${_dir})
      list(APPEND _fixtures filepeek_windows_packages)
    endif()
    find_program(FILEPEEK_PYTHON3 python3)
    mark_as_advanced(FILEPEEK_PYTHON3)
    if(FILEPEEK_PYTHON3)
      add_test(NAME packages-record
        COMMAND ${FILEPEEK_PYTHON3} -B ${_filepeek_package_tests}/check_record.py
          ${PROJECT_SOURCE_DIR} ${_filepeek_scratch}/record ${_records})
      set_tests_properties(packages-record PROPERTIES SKIP_RETURN_CODE 77
        ENVIRONMENT LANG=C.UTF-8)
    else()
      add_test(NAME packages-record
        COMMAND ${CMAKE_COMMAND} -DTOOL=python3 "-DSKIPPED=the build records are not checked"
          "-DHOW=tools/install-deps test" -P ${PROJECT_SOURCE_DIR}/tests/tool_missing.cmake)
      set_tests_properties(packages-record PROPERTIES SKIP_REGULAR_EXPRESSION "python3 not found: ")
    endif()
    set_tests_properties(packages-record PROPERTIES FIXTURES_REQUIRED "${_fixtures}")
  endif()

  # The packages' one time (cmake/SourceDate.cmake), with SOURCE_DATE_EPOCH
  # and without: every package made afresh, this build's and the i686
  # build's, and the times of all they hold read back.
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    add_test(NAME packages-times
      COMMAND sh ${_filepeek_package_tests}/check_times.sh
        "${CMAKE_CPACK_COMMAND}" "${CMAKE_COMMAND}" "${CMAKE_BINARY_DIR}"
        "${_filepeek_scratch}/times" "${PROJECT_SOURCE_DIR}" "${FILEPEEK_RPMBUILD}" "${_dir}"
        "${FILEPEEK_MSIINFO}")
    set_tests_properties(packages-times PROPERTIES RESOURCE_LOCK filepeek_cpack)
  endif()
endfunction()
cmake_language(DEFER CALL filepeek_add_zip_test)
