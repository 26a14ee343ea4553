# The record of what shaped a release's bytes, beside its packages:
# filepeek-VERSION-SYSTEM.buildinfo (SYSTEM as in the .tar.gz's and the
# .zip's names: Linux, win32, win64), named in SHA256SUMS and so covered by
# its signature. Modelled on Debian's .buildinfo, in the same deb822 form:
#
#   Format: 1.0
#   Source: filepeek
#   Version: <the project's version>
#   System: win32
#   Commit: <the commit built, from git>
#   Source-Changes: <only when the work tree differed from the commit>
#   Source-Date-Epoch: <SOURCE_DATE_EPOCH, the packages' one time>
#   Build-Settings:
#    -DFILEPEEK_PACKAGE_CONTACT=Jane Doe <jane@example.org>
#    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake
#    ...
#   Installed-Build-Depends:
#    binutils-mingw-w64-i686 (= 2.40-2+10.4),
#    ...
#
# Build-Settings holds every cache setting that changes a published byte,
# one cmake argument a line, as tools/check-release hands them to a rebuild:
# the maintainer first (the .deb's and .rpm's maintainer, their changelogs,
# and the Windows program's CompanyName and the .msi's publisher), then the
# toolchain file (relative to the source folder where it lies inside it),
# the build type and the flags, the engine's library and entries, the
# hardening. No signing setting: the unsigned release is what a rebuild
# makes, and the signatures are checked against it. Installed-Build-Depends
# names the Debian packages of the tools that wrote the bytes (compilers and
# their runtimes, the C library, binutils, cmake, gzip, dpkg, rpm, wixl,
# msitools, faketime), as dpkg knows them when the packages are made; a
# rebuild on other versions may differ, and that is the first thing a check
# says.
#
# The record is itself reproducible: no path of the build folder, no clock,
# no host; the same commit, settings and Debian packages give the same bytes.
#
# Included by cmake/Packaging.cmake, which gives it the settings and tools as
# CPACK_FILEPEEK_BUILDINFO_*; CPack runs it after each generator's packages,
# before cmake/Checksums.cmake, which lists it.

# filepeek_buildinfo_settings(OUT): the settings' lines, worked out when the
# build is configured.
function(filepeek_buildinfo_settings out)
  set(_lines "-DFILEPEEK_PACKAGE_CONTACT=${FILEPEEK_PACKAGE_CONTACT}")
  if(CMAKE_TOOLCHAIN_FILE)
    file(REAL_PATH "${CMAKE_TOOLCHAIN_FILE}" _toolchain BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
    file(RELATIVE_PATH _relative ${PROJECT_SOURCE_DIR} ${_toolchain})
    if(NOT _relative MATCHES "^\\.\\./")
      set(_toolchain ${_relative})
    endif()
    list(APPEND _lines "-DCMAKE_TOOLCHAIN_FILE=${_toolchain}")
  else()
    # A native build's compilers are the user's choice; a toolchain file
    # names its own.
    list(APPEND _lines "-DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}"
      "-DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}")
  endif()
  string(TOUPPER "${CMAKE_BUILD_TYPE}" _type)
  list(APPEND _lines "-DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}")
  foreach(_setting CMAKE_C_FLAGS CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS)
    list(APPEND _lines "-D${_setting}=${${_setting}}")
    if(_type)
      list(APPEND _lines "-D${_setting}_${_type}=${${_setting}_${_type}}")
    endif()
  endforeach()
  foreach(_setting FILEPEEK_ENGINE_LIBRARY FILEPEEK_STANDARD_ENTRY FILEPEEK_EXTENDED_ENTRY
      FILEPEEK_HARDEN FILEPEEK_SANITIZE FILEPEEK_FUZZ)
    list(APPEND _lines "-D${_setting}=${${_setting}}")
  endforeach()
  # One line each, whatever ';' a value holds.
  string(REPLACE ";" "\n" _text "${_lines}")
  set(${out} "${_text}" PARENT_SCOPE)
endfunction()

# filepeek_buildinfo_tools(OUT): the files whose Debian packages made the
# bytes: the compilers, the runtime and C library they link in (the shared
# C library too, whose symbols' versions the program is linked against:
# libc.so.6, in libc6 where libc.so is libc6-dev's), binutils, and the
# packaging tools found.
function(filepeek_buildinfo_tools out)
  # The linker the compiler runs, where it names one: clang runs the
  # system's ld (binutils), not the ld.lld that CMake finds beside it as
  # CMAKE_LINKER; MinGW's g++ names its own. gcc answers a bare "ld", found
  # on PATH as CMake found CMAKE_LINKER.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-prog-name=ld OUTPUT_VARIABLE _linker
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT (IS_ABSOLUTE "${_linker}" AND EXISTS "${_linker}"))
    set(_linker ${CMAKE_LINKER})
  endif()
  set(_files ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER} ${_linker} ${CMAKE_STRIP}
    ${CMAKE_AR} ${CMAKE_RC_COMPILER} ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND})
  foreach(_ask -print-prog-name=cc1plus -print-libgcc-file-name -print-file-name=libstdc++.a
      -print-file-name=crt1.o -print-file-name=libmsvcrt.a -print-file-name=libc.so
      -print-file-name=libc.so.6)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${_ask} OUTPUT_VARIABLE _file
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(IS_ABSOLUTE "${_file}" AND EXISTS "${_file}")
      list(APPEND _files ${_file})
    endif()
  endforeach()
  # The tools this build's packages are made with, as cmake/Packaging.cmake
  # hands them to CPack: never one a test alone finds (a Linux build with
  # tests finds wixl, which no Linux package uses), so that a build with
  # tests and one without record the same.
  set(_tools ${CPACK_FILEPEEK_TOUCH} ${CPACK_FILEPEEK_DD} ${CPACK_FILEPEEK_GZIP}
    ${CPACK_FILEPEEK_WIXL} ${CPACK_FILEPEEK_MSIBUILD} ${CPACK_FILEPEEK_FAKETIME})
  if("DEB" IN_LIST CPACK_GENERATOR)
    find_program(FILEPEEK_DPKG dpkg)
    mark_as_advanced(FILEPEEK_DPKG)
    list(APPEND _tools ${FILEPEEK_DPKG} ${FILEPEEK_DPKG_SHLIBDEPS})
  endif()
  if("RPM" IN_LIST CPACK_GENERATOR)
    list(APPEND _tools ${FILEPEEK_RPMBUILD})
  endif()
  foreach(_tool IN LISTS _tools)
    if(EXISTS "${_tool}")
      list(APPEND _files ${_tool})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _files)
  set(${out} "${_files}" PARENT_SCOPE)
endfunction()

# filepeek_debian_packages(OUT FILE...): "package (= version)" for each
# Debian package that holds one of the FILEs, sorted; empty without dpkg.
# dpkg knows a file by the path its package installed it at: /usr/bin/x
# or /bin/x on a merged /usr, and a link's target's package is the one
# that matters (g++ -> g++-12). It names a package that can be installed
# for more than one architecture with its architecture (libc6-dev:amd64):
# its version is asked for by that name, since another architecture's may
# be installed beside it (libc6:i386, for Wine), and the record names it
# as Debian's .buildinfo does, with its architecture only where that is
# not the machine's own.
function(filepeek_debian_packages out)
  set(_packages "")
  find_program(_dpkg_query dpkg-query)
  find_program(_dpkg dpkg)
  if(NOT _dpkg_query OR NOT _dpkg)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${_dpkg} --print-architecture OUTPUT_VARIABLE _native
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  foreach(_file IN LISTS ARGN)
    file(REAL_PATH "${_file}" _real)
    set(_paths ${_real})
    if(_real MATCHES "^/usr(/.*)$")
      list(APPEND _paths ${CMAKE_MATCH_1})
    else()
      list(APPEND _paths /usr${_real})
    endif()
    foreach(_path IN LISTS _paths)
      execute_process(COMMAND ${_dpkg_query} -S ${_path} OUTPUT_VARIABLE _said
        RESULT_VARIABLE _status ERROR_QUIET)
      # "package[:arch][, other]: path"; a diversion's line comes first.
      string(REGEX MATCH "(^|\n)([a-z0-9][a-z0-9+.-]+)(:[a-z0-9]+)?(, [^\n]*)?: /" _line "${_said}")
      if(_status EQUAL 0 AND CMAKE_MATCH_2)
        # "name what-dpkg-answered": sorted by the name the record gives
        # (the blank sorts before any letter of a name).
        set(_name ${CMAKE_MATCH_2})
        if(CMAKE_MATCH_3 AND NOT CMAKE_MATCH_3 STREQUAL ":${_native}")
          set(_name ${CMAKE_MATCH_2}${CMAKE_MATCH_3})
        endif()
        list(APPEND _packages "${_name} ${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
        break()
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _packages)
  list(SORT _packages COMPARE STRING)
  set(_lines "")
  foreach(_package IN LISTS _packages)
    string(REPLACE " " ";" _package "${_package}")
    list(GET _package 0 _name)
    list(GET _package 1 _answer)
    execute_process(COMMAND ${_dpkg_query} -W -f "\${Version}" ${_answer}
      OUTPUT_VARIABLE _version ERROR_QUIET)
    list(APPEND _lines "${_name} (= ${_version})")
  endforeach()
  set(${out} "${_lines}" PARENT_SCOPE)
endfunction()

# filepeek_write_buildinfo(FILE VERSION SYSTEM SOURCE EPOCH SETTINGS TOOLS)
function(filepeek_write_buildinfo file version system source epoch settings tools)
  set(_text "Format: 1.0\nSource: filepeek\nVersion: ${version}\nSystem: ${system}\n")
  # The commit of the source folder itself, never of a work tree around it.
  find_program(_git git)
  set(_commit "")
  if(_git)
    execute_process(COMMAND ${_git} -C ${source} rev-parse --show-toplevel
      OUTPUT_VARIABLE _top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _status)
    if(_status EQUAL 0)
      file(REAL_PATH "${_top}" _top)
      file(REAL_PATH "${source}" _source)
    endif()
    if(_status EQUAL 0 AND _top STREQUAL _source)
      execute_process(COMMAND ${_git} -C ${source} rev-parse HEAD
        OUTPUT_VARIABLE _commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      execute_process(COMMAND ${_git} -C ${source} status --porcelain --untracked-files=no
        OUTPUT_VARIABLE _changes ERROR_QUIET)
    endif()
  endif()
  if(_commit)
    string(APPEND _text "Commit: ${_commit}\n")
    if(_changes)
      # Said, not hidden: such a release cannot be rebuilt from its commit.
      string(APPEND _text "Source-Changes: the work tree differed from the commit\n")
    endif()
  endif()
  string(APPEND _text "Source-Date-Epoch: ${epoch}\nBuild-Settings:\n")
  string(REPLACE "\n" "\n " _settings "${settings}")
  string(APPEND _text " ${_settings}\n")
  filepeek_debian_packages(_packages ${tools})
  if(_packages)
    string(REPLACE ";" ",\n " _packages "${_packages}")
    string(APPEND _text "Installed-Build-Depends:\n ${_packages}\n")
  endif()
  file(WRITE ${file} "${_text}")
endfunction()

# CPack's run alone: cmake/Packaging.cmake includes this file for its
# functions.
if(CPACK_GENERATOR AND CPACK_TEMPORARY_DIRECTORY AND CPACK_FILEPEEK_BUILDINFO_SETTINGS)
  set(CPACK_FILEPEEK_BUILDINFO
    ${CPACK_PACKAGE_DIRECTORY}/filepeek-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME}.buildinfo)
  filepeek_write_buildinfo(${CPACK_FILEPEEK_BUILDINFO} ${CPACK_PACKAGE_VERSION}
    ${CPACK_SYSTEM_NAME} ${CPACK_FILEPEEK_SOURCE_DIR} "$ENV{SOURCE_DATE_EPOCH}"
    "${CPACK_FILEPEEK_BUILDINFO_SETTINGS}" "${CPACK_FILEPEEK_BUILDINFO_TOOLS}")
  message(STATUS "- build record: ${CPACK_FILEPEEK_BUILDINFO} generated.")
endif()
