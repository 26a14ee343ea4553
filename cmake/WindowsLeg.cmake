# The Windows leg of the tests, for native POSIX builds with tests on.
#
# The tool and the stand-in engine are cross-compiled with MinGW-w64 for
# 32-bit and 64-bit Windows, each as an ExternalProject: a sub-build of this
# same source tree with its toolchain file, under this build tree
# (windows-i686/, windows-x86_64/). Then CTest
#   - inspects both builds with the cross objdump: the stand-in's exports
#     (BTRCALL at ordinal 1, _BTRVEX@28 by name) and that filepeek.exe needs
#     no DLL but Windows' own (windows-<arch>-binaries);
#   - runs the 64-bit build under Wine (this kernel runs no 32-bit programs):
#     the native end-to-end tests against filepeek.exe (windows-x86_64-e2e),
#     and a batch file through cmd.exe that shows the whole ERRORLEVEL
#     (windows-x86_64-errorlevels). Wine's prefix lives in this build tree;
#     windows-x86_64-wine-start makes it and starts Wine's server before
#     them, windows-x86_64-wine-stop stops the server after them.
# Without the cross compilers (or, for the runs, without wine64, its server
# or setarch) the leg is skipped, and the test windows-leg says so: SKIPPED,
# or failed when the environment variable CI is set, since CI must run the
# whole leg.

option(FILEPEEK_WINDOWS_LEG
  "Cross-build the Windows program and test it (objdump, Wine) when the tools are present" ON)
if(NOT FILEPEEK_WINDOWS_LEG)
  return()
endif()

set(_windows_packages g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64)
list(JOIN _windows_packages " " _windows_packages)
set(_windows_install
  "apt-get install -y --no-install-recommends ${_windows_packages}")

set(_windows_missing)
foreach(_arch i686 x86_64)
  foreach(_tool gcc g++ objdump)
    string(TOUPPER "FILEPEEK_${_arch}_${_tool}" _var)
    string(REPLACE "+" "X" _var "${_var}")
    find_program(${_var} ${_arch}-w64-mingw32-${_tool})
    mark_as_advanced(${_var})
    if(NOT ${_var})
      list(APPEND _windows_missing ${_arch}-w64-mingw32-${_tool})
    endif()
  endforeach()
endforeach()
# Debian installs the 64-bit loader outside PATH, behind its "wine" script;
# the server beside it is the one it talks to.
find_program(FILEPEEK_WINE64 wine64 PATHS /usr/lib/wine /usr/lib64/wine /usr/libexec/wine)
if(FILEPEEK_WINE64)
  get_filename_component(_wine_folder ${FILEPEEK_WINE64} DIRECTORY)
  find_program(FILEPEEK_WINESERVER NAMES wineserver64 wineserver HINTS ${_wine_folder})
endif()
find_program(FILEPEEK_SETARCH setarch)  # util-linux
mark_as_advanced(FILEPEEK_WINE64 FILEPEEK_WINESERVER FILEPEEK_SETARCH)

# What was left out, said at configure time and by a test that fails in CI.
function(filepeek_windows_leg_skipped what)
  string(REPLACE ";" ", " _what "${_windows_missing}")
  set(_reason "Windows leg: ${what} skipped: ${_what} not found. To run it: ${_windows_install}")
  message(NOTICE "${_reason}")
  set(_script ${CMAKE_BINARY_DIR}/windows-leg-skipped.sh)
  file(WRITE ${_script} "#!/bin/sh
echo '${_reason}'
# In CI (CI set) a skipped Windows leg fails the run.
if [ -n \"\${CI:-}\" ]; then
  echo 'CI is set: the Windows leg must run there.'
  exit 1
fi
exit 77
")
  add_test(NAME windows-leg COMMAND sh ${_script})
  set_tests_properties(windows-leg PROPERTIES SKIP_RETURN_CODE 77)
endfunction()

if(_windows_missing)
  filepeek_windows_leg_skipped("cross builds and tests")
  return()
endif()

include(ExternalProject)

if(CMAKE_BUILD_TYPE)
  set(_windows_build_type ${CMAKE_BUILD_TYPE})
else()
  set(_windows_build_type Release)
endif()

# Only what the tests use: the tool and both stand-ins, never the sub-build's
# other targets.
set(_windows_targets filepeek w3btrv7 w3btrv7_no_btrvex)
if(CMAKE_GENERATOR MATCHES "Makefiles")
  # $(MAKE) joins the parent's job server, so -j2 holds for the whole build.
  set(_windows_build_command $(MAKE) ${_windows_targets})
else()
  set(_windows_build_command ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${_windows_targets})
endif()

foreach(_arch i686 x86_64)
  string(TOUPPER ${_arch} _ARCH)
  set(_dir ${CMAKE_BINARY_DIR}/windows-${_arch})
  set(FILEPEEK_WINDOWS_${_arch}_DIR ${_dir})
  ExternalProject_Add(windows-${_arch}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    PREFIX ${CMAKE_BINARY_DIR}/windows-${_arch}-stamps
    BINARY_DIR ${_dir}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/mingw-w64-${_arch}.cmake
      -DCMAKE_BUILD_TYPE=${_windows_build_type}
      -DFILEPEEK_BUILD_TESTS=OFF
      -DFILEPEEK_WERROR=${FILEPEEK_WERROR}
    BUILD_COMMAND ${_windows_build_command}
    # The sub-build decides itself what is out of date.
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS
      ${_dir}/filepeek.exe ${_dir}/w3btrv7.dll ${_dir}/standin-no-btrvex/w3btrv7.dll
    LOG_CONFIGURE ON
    LOG_OUTPUT_ON_FAILURE ON)

  add_test(NAME windows-${_arch}-binaries
    COMMAND ${CMAKE_COMMAND}
      -D ARCH=${_arch}
      -D OBJDUMP=${FILEPEEK_${_ARCH}_OBJDUMP}
      -D BUILD_DIR=${_dir}
      -P ${PROJECT_SOURCE_DIR}/tests/windows/check_binaries.cmake)
endforeach()

set(_windows_missing)
foreach(_tool WINE64 WINESERVER SETARCH)
  if(NOT FILEPEEK_${_tool})
    string(TOLOWER ${_tool} _tool)
    list(APPEND _windows_missing ${_tool})
  endif()
endforeach()
if(_windows_missing)
  filepeek_windows_leg_skipped("runs under Wine")
  return()
endif()

# Every Wine run goes through wine64 with the address space laid out without
# randomisation. Debian's wine64 comes without the preloader that keeps
# Windows' fixed addresses free, so with randomisation about one start in
# several thousand failed before the program ran: "failed to map the shared
# user data" (c0000018, conflicting addresses), exit status 1, nothing
# printed under WINEDEBUG=-all. A fixed layout conflicts on every run or on
# none.
set(_wine ${CMAKE_BINARY_DIR}/wine64-fixed-layout)
file(WRITE ${_wine} "#!/bin/sh
# Generated by cmake/WindowsLeg.cmake: wine64 without address space layout
# randomisation.
exec '${FILEPEEK_SETARCH}' '${CMAKE_HOST_SYSTEM_PROCESSOR}' -R '${FILEPEEK_WINE64}' \"$@\"
")
file(CHMOD ${_wine} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Wine under CTest: its own prefix in this build tree, quiet. One session
# serves every run: started (and the prefix made, the first time) before any
# of them, so that no two race to make it, and stopped after the last.
set(_wine_environment
  WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix
  WINEDEBUG=-all)
foreach(_action start stop)
  add_test(NAME windows-x86_64-wine-${_action}
    COMMAND ${CMAKE_COMMAND}
      -D ACTION=${_action}
      -D WINE=${_wine}
      -D WINESERVER=${FILEPEEK_WINESERVER}
      -P ${PROJECT_SOURCE_DIR}/tests/windows/wine_session.cmake)
  set_tests_properties(windows-x86_64-wine-${_action} PROPERTIES
    ENVIRONMENT "${_wine_environment}")
endforeach()
set_tests_properties(windows-x86_64-wine-start PROPERTIES FIXTURES_SETUP filepeek_wine)
set_tests_properties(windows-x86_64-wine-stop PROPERTIES FIXTURES_CLEANUP filepeek_wine)

# The native end-to-end tests, every case, run against the 64-bit build under
# Wine, with a scratch folder of their own so that they never meet the native
# runs' files. One CTest test: gtest_discover_tests cannot hand its tests an
# ENVIRONMENT of several variables.
set(_scratch ${CMAKE_BINARY_DIR}/windows-x86_64-scratch)
file(MAKE_DIRECTORY ${_scratch})
add_test(NAME windows-x86_64-e2e COMMAND $<TARGET_FILE:e2e_tests>)
set_tests_properties(windows-x86_64-e2e PROPERTIES
  ENVIRONMENT "${_wine_environment};FILEPEEK_LAUNCHER=${_wine};FILEPEEK_PROGRAM=${FILEPEEK_WINDOWS_x86_64_DIR}/filepeek.exe;FILEPEEK_NO_BTRVEX_DIR=${FILEPEEK_WINDOWS_x86_64_DIR}/standin-no-btrvex;TEST_TMPDIR=${_scratch}"
  FIXTURES_REQUIRED filepeek_wine)

add_test(NAME windows-x86_64-errorlevels
  COMMAND ${CMAKE_COMMAND}
    -D WINE=${_wine}
    -D PROGRAM=${FILEPEEK_WINDOWS_x86_64_DIR}/filepeek.exe
    -D BATCH=${PROJECT_SOURCE_DIR}/tests/windows/errorlevels.bat
    -D SCRATCH=${_scratch}
    -P ${PROJECT_SOURCE_DIR}/tests/windows/check_errorlevels.cmake
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/fixtures)
set_tests_properties(windows-x86_64-errorlevels PROPERTIES
  ENVIRONMENT "${_wine_environment}"
  FIXTURES_REQUIRED filepeek_wine)
