# The Windows leg of the tests, for native POSIX builds with tests on.
#
# The tool and the stand-in engine are cross-compiled with MinGW-w64 for
# 32-bit and 64-bit Windows, each as an ExternalProject: a sub-build of this
# same source tree with its toolchain file, under this build tree
# (windows-i686/, windows-x86_64/). Then CTest
#   - inspects both builds with the cross objdump: the stand-in's exports
#     (BTRCALL at ordinal 1, _BTRVEX@28 by name), that filepeek.exe needs
#     no DLL but Windows' own, and its ASLR and DEP (windows-<arch>-binaries);
#   - reads filepeek.exe's version resource back and compares it with the
#     project's version, publisher and license holder
#     (windows-<arch>-version-resource);
#   - runs both builds under Wine, each with a prefix and a server of its own
#     in this build tree (windows-<arch>-wine-start makes the prefix and
#     starts the server before the runs, windows-<arch>-wine-stop stops it
#     after them): the native end-to-end tests against filepeek.exe
#     (windows-<arch>-e2e), and a batch file through cmd.exe that shows the
#     whole ERRORLEVEL (windows-<arch>-errorlevels), and where the program
#     looks for w3btrv7.dll: beside itself, then on PATH, never in the current
#     folder (windows-<arch>-dll-search). The 64-bit build runs
#     under wine64; the 32-bit one, which users ship, under wine32;
#   - runs README's batch example, taken from README, through cmd.exe on
#     each path it must tell apart (windows-x86_64-readme-batch).
# Without the cross compilers (or, for the runs, without wine64, its server,
# setarch or bash) the leg is skipped, and the test windows-leg says so:
# SKIPPED, or failed when the environment variable CI is set, since CI must
# run the whole leg. On a kernel that runs no 32-bit programs the i686 runs
# are made in a small virtual machine whose kernel does (windows-i686-vm,
# below). Without wine32, or without both such a kernel and the virtual
# machine, the i686 runs alone are skipped (and the x86_64 runs still run),
# or failed with CI set. The binaries are inspected in any case.

option(FILEPEEK_WINDOWS_LEG
  "Cross-build the Windows program and test it (objdump, Wine) when the tools are present" ON)
if(NOT FILEPEEK_WINDOWS_LEG)
  return()
endif()

# wine32, an i386 package, runs the 32-bit program.
set(_windows_packages g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 wine32)
list(JOIN _windows_packages " " _windows_packages)
set(_windows_install
  "dpkg --add-architecture i386 && apt-get update && apt-get install -y --no-install-recommends ${_windows_packages}")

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
# wine32's loader sits beside wine64's, under the same name as Debian's "wine"
# script on PATH, which falls back to wine64 where wine32 is missing: only
# that folder counts.
if(FILEPEEK_WINE64)
  find_program(FILEPEEK_WINE32 wine PATHS ${_wine_folder} NO_DEFAULT_PATH)
endif()
find_program(FILEPEEK_BASH bash)  # runs tests/windows/wine32_gate.sh
mark_as_advanced(FILEPEEK_WINE64 FILEPEEK_WINESERVER FILEPEEK_SETARCH FILEPEEK_WINE32
  FILEPEEK_BASH)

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

# Only what the tests use: the tool, the stand-ins and the check of texts the
# code page lacks (windows-ARCH-code-page, below), never the sub-build's
# other targets; in the 64-bit build also the programs that compare the
# tool's split of command lines with the C runtime's
# (windows-x86_64-command-lines, below).
set(_windows_i686_targets filepeek w3btrv7 w3btrv7_no_btrvex w3btrv7_no_standard_entry
  code_page_check)
set(_windows_x86_64_targets ${_windows_i686_targets} command_line_check command_line_child)

# Reads a Windows program's version resource on this machine, no Wine needed.
add_executable(read_version_resource ${PROJECT_SOURCE_DIR}/tests/windows/read_version_resource.cpp)
target_compile_options(read_version_resource PRIVATE ${FILEPEEK_WARNINGS})

foreach(_arch i686 x86_64)
  string(TOUPPER ${_arch} _ARCH)
  set(_dir ${CMAKE_BINARY_DIR}/windows-${_arch})
  set(FILEPEEK_WINDOWS_${_arch}_DIR ${_dir})
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    # $(MAKE) joins the parent's job server, so -j2 holds for the whole build.
    # The sub-build's Makefile is brought up to date first: a stale one knows
    # no target added to the sources since it was written.
    set(_windows_build_command
      $(MAKE) cmake_check_build_system COMMAND $(MAKE) ${_windows_${_arch}_targets})
  else()
    set(_windows_build_command
      ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${_windows_${_arch}_targets})
  endif()
  ExternalProject_Add(windows-${_arch}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    PREFIX ${CMAKE_BINARY_DIR}/windows-${_arch}-stamps
    BINARY_DIR ${_dir}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/mingw-w64-${_arch}.cmake
      -DCMAKE_BUILD_TYPE=${_windows_build_type}
      -DFILEPEEK_BUILD_TESTS=OFF
      -DFILEPEEK_WERROR=${FILEPEEK_WERROR}
      -DFILEPEEK_HARDEN=${FILEPEEK_HARDEN}
      -DFILEPEEK_COMMAND_LINE_CHECK=ON
    BUILD_COMMAND ${_windows_build_command}
    # The sub-build decides itself what is out of date.
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS
      ${_dir}/filepeek.exe ${_dir}/w3btrv7.dll ${_dir}/standin-no-btrvex/w3btrv7.dll
      ${_dir}/standin-no-standard-entry/w3btrv7.dll
    LOG_CONFIGURE ON
    LOG_OUTPUT_ON_FAILURE ON)

  add_test(NAME windows-${_arch}-binaries
    COMMAND ${CMAKE_COMMAND}
      -D ARCH=${_arch}
      -D OBJDUMP=${FILEPEEK_${_ARCH}_OBJDUMP}
      -D BUILD_DIR=${_dir}
      -D HARDENED=${FILEPEEK_HARDEN}
      -P ${PROJECT_SOURCE_DIR}/tests/windows/check_binaries.cmake)

  add_test(NAME windows-${_arch}-version-resource
    COMMAND ${CMAKE_COMMAND}
      -D READER=$<TARGET_FILE:read_version_resource>
      -D PROGRAM=${_dir}/filepeek.exe
      -D VERSION=${PROJECT_VERSION}
      -D PUBLISHER=${FILEPEEK_PUBLISHER}
      -D LICENSE=${PROJECT_SOURCE_DIR}/LICENSE
      -P ${PROJECT_SOURCE_DIR}/tests/windows/check_version_resource.cmake)
endforeach()

set(_windows_missing)
foreach(_tool WINE64 WINESERVER SETARCH BASH)
  if(NOT FILEPEEK_${_tool})
    string(TOLOWER ${_tool} _tool)
    list(APPEND _windows_missing ${_tool})
  endif()
endforeach()
if(_windows_missing)
  filepeek_windows_leg_skipped("runs under Wine")
  return()
endif()

# The Wine runs of one build (ARCH i686 or x86_64) through LOADER, the Wine
# loader of the build's width, in a prefix of its own (build/wineprefix-ARCH,
# of WINEARCH's kind):
#   windows-ARCH-wine-start, windows-ARCH-wine-stop: one Wine session for all
#     the runs below, started (and the prefix made, the first time) before any
#     of them, so that no two race to make it, and stopped after the last;
#   windows-ARCH-e2e: every case of the native end-to-end tests, run against
#     this build's filepeek.exe and stand-in, with a scratch folder of their
#     own so that they never meet the native runs' files. One CTest test:
#     gtest_discover_tests cannot hand its tests an ENVIRONMENT of several
#     variables;
#   windows-ARCH-errorlevels: errorlevels.bat through Wine's cmd.exe.
# With GATE (a command and its arguments), each of them runs behind it: the
# gate runs the test's command or ends with 77, which CTest reports as
# skipped. The i686 runs' GATE ends with tests/windows/wine32_gate.sh, which
# is told each test's name (it plays back the test's run in the virtual
# machine, recorded under that name), and they carry the label wine32, by
# which the virtual machine's CTest finds them. With NAME, PROGRAMS and
# FIXTURE, the runs of another program of that width (the e2e, errorlevels
# and dll-search tests, named windows-ARCH-NAME-...) in the same Wine
# session: PROGRAMS is a folder laid out as the build's (filepeek.exe, the
# stand-ins), which the fixture FIXTURE makes (cmake/SigningTests.cmake).
function(filepeek_wine_runs arch loader winearch)
  cmake_parse_arguments(PARSE_ARGV 3 _runs "" "NAME;PROGRAMS;FIXTURE" "GATE")
  set(_build ${FILEPEEK_WINDOWS_${arch}_DIR})
  set(_runs ${arch})
  set(_requires filepeek_wine_${arch})
  if(_runs_NAME)
    set(_build ${_runs_PROGRAMS})
    set(_runs ${arch}-${_runs_NAME})
    list(APPEND _requires ${_runs_FIXTURE})
  endif()
  foreach(_test wine-start wine-stop e2e errorlevels dll-search)
    set(_gate_${_test} ${_runs_GATE})
    if(arch STREQUAL "i686")
      list(APPEND _gate_${_test} windows-${_runs}-${_test})
    endif()
  endforeach()

  # Every Wine run goes through the loader with the address space laid out
  # without randomisation. Debian's Wine comes without the preloader that
  # keeps Windows' fixed addresses free; with randomisation about one start
  # of wine64 in several thousand failed before the program ran: "failed to
  # map the shared user data" (c0000018, conflicting addresses), exit status
  # 1, nothing printed under WINEDEBUG=-all. A fixed layout conflicts on
  # every run or on none. The 32-bit loader has no preloader either; its heap
  # is randomised over less room, but it runs the same way, for the same
  # reason.
  #
  # Every run sets its own locale, C.UTF-8 (built into Debian 12's C library),
  # whatever the caller's: Wine names this side's files in the locale's
  # character set, so under POSIX's (no LANG, as on a minimal machine or in
  # `env -i`) no name outside ASCII can be made; and a prefix takes its
  # code page and language from the locale it is made in, which the code-page
  # tests and the MSI's checks read back (1252, English). LC_ALL outranks
  # whatever LANG or LC_* the caller has.
  set(_wine ${CMAKE_BINARY_DIR}/wine-${arch}-fixed-layout)
  file(WRITE ${_wine} "#!/bin/sh
# Generated by cmake/WindowsLeg.cmake: Wine's ${arch} loader without address
# space layout randomisation, in the C.UTF-8 locale.
LC_ALL=C.UTF-8
export LC_ALL
exec '${FILEPEEK_SETARCH}' '${CMAKE_HOST_SYSTEM_PROCESSOR}' -R '${loader}' \"$@\"
")
  file(CHMOD ${_wine} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

  # Wine under CTest: its own prefix in this build tree, quiet. WINEARCH
  # makes the prefix of that kind, and stops any run that meets a prefix of
  # the other kind.
  set(_environment
    WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-${arch}
    WINEARCH=${winearch}
    WINEDEBUG=-all)
  set(_fixture filepeek_wine_${arch})
  # Each run has a scratch folder of its own: the scripts write Wine's output
  # to wine.out and wine.err there, and CTest may run them side by side.
  foreach(_test e2e errorlevels dll-search)
    set(_scratch_${_test} ${CMAKE_BINARY_DIR}/windows-${_runs}-${_test}-scratch)
    file(MAKE_DIRECTORY ${_scratch_${_test}})
  endforeach()

  # The session: once for each width, not again for another program. Its
  # environment, _wine_<arch>_environment, serves the width's other runs
  # in it (below).
  if(NOT _runs_NAME)
    set(_wine_${arch}_environment "${_environment}" PARENT_SCOPE)
    foreach(_action start stop)
      add_test(NAME windows-${arch}-wine-${_action}
        COMMAND ${_gate_wine-${_action}} ${CMAKE_COMMAND}
          -D ACTION=${_action}
          -D WINE=${_wine}
          -D WINESERVER=${FILEPEEK_WINESERVER}
          -P ${PROJECT_SOURCE_DIR}/tests/windows/wine_session.cmake)
      set_tests_properties(windows-${arch}-wine-${_action} PROPERTIES
        ENVIRONMENT "${_environment}")
    endforeach()
    set_tests_properties(windows-${arch}-wine-start PROPERTIES FIXTURES_SETUP ${_fixture})
    set_tests_properties(windows-${arch}-wine-stop PROPERTIES FIXTURES_CLEANUP ${_fixture})
  endif()

  add_test(NAME windows-${_runs}-e2e COMMAND ${_gate_e2e} $<TARGET_FILE:e2e_tests>)
  set_tests_properties(windows-${_runs}-e2e PROPERTIES
    ENVIRONMENT "${_environment};FILEPEEK_LAUNCHER=${_wine};FILEPEEK_PROGRAM=${_build}/filepeek.exe;FILEPEEK_NO_BTRVEX_DIR=${_build}/standin-no-btrvex;TEST_TMPDIR=${_scratch_e2e}"
    FIXTURES_REQUIRED "${_requires}")

  add_test(NAME windows-${_runs}-errorlevels
    COMMAND ${_gate_errorlevels} ${CMAKE_COMMAND}
      -D WINE=${_wine}
      -D PROGRAM=${_build}/filepeek.exe
      -D BATCH=${PROJECT_SOURCE_DIR}/tests/windows/errorlevels.bat
      -D SCRATCH=${_scratch_errorlevels}
      -P ${PROJECT_SOURCE_DIR}/tests/windows/check_errorlevels.cmake
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/fixtures)
  set_tests_properties(windows-${_runs}-errorlevels PROPERTIES
    ENVIRONMENT "${_environment}"
    FIXTURES_REQUIRED "${_requires}")

  add_test(NAME windows-${_runs}-dll-search
    COMMAND ${_gate_dll-search} ${CMAKE_COMMAND}
      -D WINE=${_wine}
      -D BUILD_DIR=${_build}
      -D SAMPLE=${PROJECT_SOURCE_DIR}/samples/customers.dat
      -D SCRATCH=${_scratch_dll-search}
      -P ${PROJECT_SOURCE_DIR}/tests/windows/check_dll_search.cmake)
  set_tests_properties(windows-${_runs}-dll-search PROPERTIES
    ENVIRONMENT "${_environment}"
    FIXTURES_REQUIRED "${_requires}")

  if(_runs_GATE)
    set_tests_properties(
      windows-${_runs}-e2e windows-${_runs}-errorlevels windows-${_runs}-dll-search
      PROPERTIES SKIP_RETURN_CODE 77)
    if(NOT _runs_NAME)
      set_tests_properties(windows-${arch}-wine-start windows-${arch}-wine-stop
        PROPERTIES SKIP_RETURN_CODE 77)
    endif()
  endif()
  if(arch STREQUAL "i686")
    set(_tests windows-${_runs}-e2e windows-${_runs}-errorlevels windows-${_runs}-dll-search)
    if(NOT _runs_NAME)
      list(APPEND _tests windows-${arch}-wine-start windows-${arch}-wine-stop)
    endif()
    set_tests_properties(${_tests} PROPERTIES LABELS wine32)
    if(_wine32_in_vm)
      set_property(TEST ${_tests} APPEND PROPERTY FIXTURES_REQUIRED filepeek_wine32_vm)
    endif()
  endif()
endfunction()

# The 64-bit build: wine64 in a 64-bit prefix. It needs nothing of wine32.
filepeek_wine_runs(x86_64 ${FILEPEEK_WINE64} win64)

# The tool's own split of the process's command line, with which it reads
# its arguments and conceals owner texts, against the modern C runtime's
# split of it (tests/windows/command_line_check.cpp, which links the tool's
# cli code): windows-x86_64-command-lines starts a program with each line of
# tests/command_lines.h and holds what its main gets to the table and to the
# tool's split; windows-x86_64-command-lines-random does the same with 1000 lines
# made up from a fixed seed, in one start of Wine (most of its time goes to
# the process starts). Only in the 64-bit build: where the
# kernel runs no 32-bit programs, the 32-bit runs go into the virtual
# machine, whose software CPU would take many minutes over the thousands of
# process starts; msvcrt splits a line with the same code in both widths,
# and the concealment is the same source.
foreach(_check "" "-random")
  set(_test windows-x86_64-command-lines${_check})
  # Wine's output goes through files; each test has a folder of its own, so
  # that CTest may run it beside the other Wine runs.
  set(_scratch ${CMAKE_BINARY_DIR}/${_test}-scratch)
  file(MAKE_DIRECTORY ${_scratch})
  set(_arguments)
  if(_check)
    set(_arguments -D SEED=24301 -D COUNT=1000)
  endif()
  add_test(NAME ${_test}
    COMMAND ${CMAKE_COMMAND}
      -D WINE=${CMAKE_BINARY_DIR}/wine-x86_64-fixed-layout
      -D PROGRAM=${FILEPEEK_WINDOWS_x86_64_DIR}/command_line_check.exe
      -D SCRATCH=${_scratch}
      ${_arguments}
      -P ${PROJECT_SOURCE_DIR}/tests/windows/check_command_lines.cmake)
  set_tests_properties(${_test} PROPERTIES
    ENVIRONMENT "${_wine_x86_64_environment}"
    FIXTURES_REQUIRED filepeek_wine_x86_64
    LABELS wine64)
endforeach()

# Texts that the ANSI code page (1252 in Wine's prefixes) lacks
# (tests/windows/code_page_check.cpp): windows-x86_64-code-page-conversions
# converts them alone, in 1252, 932 and UTF-8; windows-x86_64-code-page-runs
# starts filepeek.exe through CreateProcessW with look-alikes in its
# arguments and in FILEPEEK_OWNER (refused, no engine call) and with 1252's
# own letters (opened with their bytes). The 32-bit program's first refusal
# runs once as well, below.
foreach(_mode conversions runs)
  set(_test windows-x86_64-code-page-${_mode})
  set(_scratch ${CMAKE_BINARY_DIR}/${_test}-scratch)
  file(MAKE_DIRECTORY ${_scratch})
  add_test(NAME ${_test}
    COMMAND ${CMAKE_COMMAND}
      -D WINE=${CMAKE_BINARY_DIR}/wine-x86_64-fixed-layout
      -D CHECK=${FILEPEEK_WINDOWS_x86_64_DIR}/code_page_check.exe
      -D MODE=${_mode}
      -D BUILD_DIR=${FILEPEEK_WINDOWS_x86_64_DIR}
      -D SCRATCH=${_scratch}
      -P ${PROJECT_SOURCE_DIR}/tests/windows/check_code_page.cmake)
  set_tests_properties(${_test} PROPERTIES
    ENVIRONMENT "${_wine_x86_64_environment}"
    FIXTURES_REQUIRED filepeek_wine_x86_64
    LABELS wine64)
endforeach()

# README's batch example, taken from README, through Wine's cmd.exe against
# the 64-bit program and the stand-in, on every path it must tell apart
# (tests/windows/check_readme_batch.cmake). The batch language is the same
# for both widths; one width is enough.
set(_scratch ${CMAKE_BINARY_DIR}/windows-x86_64-readme-batch-scratch)
file(MAKE_DIRECTORY ${_scratch})
add_test(NAME windows-x86_64-readme-batch
  COMMAND ${CMAKE_COMMAND}
    -D WINE=${CMAKE_BINARY_DIR}/wine-x86_64-fixed-layout
    -D PROGRAM_DIR=${FILEPEEK_WINDOWS_x86_64_DIR}
    -D README=${PROJECT_SOURCE_DIR}/README.md
    -D FIXTURES=${PROJECT_SOURCE_DIR}/tests/readme
    -D SCRATCH=${_scratch}
    -P ${PROJECT_SOURCE_DIR}/tests/windows/check_readme_batch.cmake)
set_tests_properties(windows-x86_64-readme-batch PROPERTIES
  ENVIRONMENT "${_wine_x86_64_environment}"
  FIXTURES_REQUIRED filepeek_wine_x86_64
  LABELS wine64)

# The 32-bit build, the one users ship: wine32's loader in a 32-bit prefix of
# its own. A 64-bit prefix would run it too (Wine's WoW64: wine64 hands a
# 32-bit program to the same 32-bit loader), but then the x86_64 runs' prefix
# would depend on wine32 as well: wineboot fills its 32-bit half (syswow64)
# only where wine32 runs, and leaves it empty elsewhere. Apart, each width's
# runs stand or fall alone, and the 32-bit program starts straight from the
# 32-bit loader, with no hand-over from wine64.
#
# The i686 runs can happen only where wine32 is installed and the kernel runs
# 32-bit programs (some machines of this kind do not: there the loader fails
# with "Exec format error"). tests/windows/wine32_gate.sh checks both before
# each run, so a build tree follows the machine it runs on. Where the kernel
# runs no 32-bit programs, the runs are made in a small virtual machine whose
# kernel does (tests/windows/vm_run.sh: qemu, Debian's kernel, this machine's
# files): windows-i686-vm boots it once and runs them all there, recording
# each; then each run's gate plays its record back, with the same output and
# status, as its own test's. Where neither can be had, the gate says which is
# missing and how to get it: the runs are skipped, or, with CI set, failed
# (CI installs all they need). The same check here says it at configure
# time, since CTest shows no output of a skipped test.
if(FILEPEEK_WINE32)
  set(_wine32 ${FILEPEEK_WINE32})
else()
  set(_wine32 ${_wine_folder}/wine)  # where wine32 puts it beside wine64
endif()
set(_wine32_gate ${FILEPEEK_BASH} ${PROJECT_SOURCE_DIR}/tests/windows/wine32_gate.sh ${_wine32}
  ${CMAKE_BINARY_DIR}/windows-i686-vm/records)
# The virtual machine's way, tried where the kernel needs none: every gate,
# here and inside the machine, is told so.
option(FILEPEEK_WINE32_VM
  "Make the 32-bit Wine runs in the virtual machine even where this kernel runs 32-bit programs" OFF)
if(FILEPEEK_WINE32_VM)
  set(_wine32_gate env FILEPEEK_WINE32_VM=always ${_wine32_gate})
endif()
execute_process(COMMAND ${_wine32_gate}
  OUTPUT_VARIABLE _gate_says ERROR_VARIABLE _gate_says RESULT_VARIABLE _gate_result)
string(STRIP "${_gate_says}" _gate_says)
if(_gate_says)
  message(NOTICE "${_gate_says}")
endif()
# Where the kernel runs no 32-bit programs: the one boot of the virtual
# machine that makes every run labelled wine32, before any of them plays its
# record back (FIXTURES_REQUIRED filepeek_wine32_vm), and after the packages
# are made (DEPENDS; cmake/SigningTests.cmake adds its signed programs). Its
# time limit guards against a hang, not a slow machine, where other work
# shares the processors and the software CPU runs far slower than alone:
# 50 minutes for the machine, within CI's 90, and 30 for each run inside
# (wine32_gate.sh); CTest's limit lies beyond the machine's.
if(_gate_result EQUAL 0 AND _gate_says MATCHES "virtual machine")
  set(_wine32_in_vm ON)
  add_test(NAME windows-i686-vm COMMAND ${_wine32_gate} --in-vm 3000
    ${CMAKE_CTEST_COMMAND} ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  # CTest runs its tests longest first, each after those it depends on, by
  # their times in its last run (build/Testing/Temporary/CTestCostData.txt)
  # or, in a build folder that has none, by COST: the machine, far the
  # longest, starts as soon as the packages and the signed program are
  # there, and the rest runs beside it. It holds one of CTest's processors,
  # not two, though its guest has two: most of its time goes to qemu's
  # software CPU, and the tests that wait for it (the i686 runs, the MSI's)
  # cannot start before it ends; one processor left free for the others
  # keeps the run's other work going beside it.
  set_tests_properties(windows-i686-vm PROPERTIES
    FIXTURES_SETUP filepeek_wine32_vm DEPENDS packages-zip TIMEOUT 3300
    SKIP_RETURN_CODE 77 COST 100000)
endif()
filepeek_wine_runs(i686 ${_wine32} win32 GATE ${_wine32_gate})
# The 32-bit program refuses a look-alike as well: one start, where the
# virtual machine's software CPU makes each dear.
set(_scratch ${CMAKE_BINARY_DIR}/windows-i686-code-page-scratch)
file(MAKE_DIRECTORY ${_scratch})
add_test(NAME windows-i686-code-page
  COMMAND ${_wine32_gate} windows-i686-code-page ${CMAKE_COMMAND}
    -D WINE=${CMAKE_BINARY_DIR}/wine-i686-fixed-layout
    -D CHECK=${FILEPEEK_WINDOWS_i686_DIR}/code_page_check.exe
    -D MODE=first
    -D BUILD_DIR=${FILEPEEK_WINDOWS_i686_DIR}
    -D SCRATCH=${_scratch}
    -P ${PROJECT_SOURCE_DIR}/tests/windows/check_code_page.cmake)
set_tests_properties(windows-i686-code-page PROPERTIES
  ENVIRONMENT "${_wine_i686_environment}"
  FIXTURES_REQUIRED filepeek_wine_i686
  SKIP_RETURN_CODE 77
  LABELS wine32)
if(_wine32_in_vm)
  set_property(TEST windows-i686-code-page APPEND PROPERTY FIXTURES_REQUIRED filepeek_wine32_vm)
endif()
# CTest's own summary names the reason too: a test of that name, which runs
# the same gate and so is skipped (or, in CI, fails) with them.
if(_wine32_in_vm)
elseif(_gate_says MATCHES "Exec format error")
  set(_gate_reason "this kernel runs no 32-bit programs and no virtual machine can run them")
elseif(_gate_says MATCHES "wine32 is missing")
  set(_gate_reason "wine32 is not installed")
endif()
if(DEFINED _gate_reason)
  add_test(NAME "windows-i686-runs-not-here: ${_gate_reason}" COMMAND ${_wine32_gate})
  set_tests_properties("windows-i686-runs-not-here: ${_gate_reason}" PROPERTIES
    SKIP_RETURN_CODE 77)
endif()

# The MSI that packages-zip makes beside the .zip, installed, run, upgraded
# and uninstalled by Wine's msiexec in a throwaway 64-bit prefix of its own
# (tests/windows/check_msi_install.sh): windows-msi-start makes the prefix
# and installs it, windows-msi-runs runs filepeek by name behind the i686
# gate (the 32-bit program runs only where 32-bit programs do),
# windows-msi-upgrade installs a higher version over it, refuses the older
# one and uninstalls, windows-msi-stop removes the prefix. The prefix gets
# its 32-bit half, without which the 32-bit program does not start in it,
# only where 32-bit programs run: where the kernel runs none, start and
# upgrade go with runs into the virtual machine (--else-here: where neither
# can be had, they run here all the same, and runs alone is skipped). The
# msitools it needs are found with the package checks (cmake/Packaging.cmake).
set(_msi_common
  ${CMAKE_BINARY_DIR}/wine-x86_64-fixed-layout ${FILEPEEK_WINESERVER}
  ${CMAKE_BINARY_DIR}/wineprefix-msi ${CMAKE_BINARY_DIR}/windows-msi-scratch
  ${_filepeek_scratch}/zip/packages ${PROJECT_VERSION} "${FILEPEEK_PUBLISHER}" ${CMAKE_COMMAND})
set(_msi_check ${FILEPEEK_BASH} ${PROJECT_SOURCE_DIR}/tests/windows/check_msi_install.sh)
add_test(NAME windows-msi-start COMMAND ${_wine32_gate} --else-here windows-msi-start
  ${_msi_check} start ${_msi_common})
add_test(NAME windows-msi-runs COMMAND ${_wine32_gate} windows-msi-runs
  ${_msi_check} runs ${_msi_common}
  ${FILEPEEK_WINDOWS_i686_DIR}/w3btrv7.dll ${PROJECT_SOURCE_DIR}/samples/customers.dat)
add_test(NAME windows-msi-upgrade COMMAND ${_wine32_gate} --else-here windows-msi-upgrade
  ${_msi_check} upgrade ${_msi_common}
  ${PROJECT_SOURCE_DIR}/cmake/Msi.cmake
  "${FILEPEEK_WIXL}" "${FILEPEEK_MSIBUILD}" "${FILEPEEK_MSIEXTRACT}")
add_test(NAME windows-msi-stop COMMAND ${_msi_check} stop ${_msi_common})
set_tests_properties(windows-msi-start PROPERTIES
  FIXTURES_SETUP filepeek_msi FIXTURES_REQUIRED filepeek_windows_packages)
set_tests_properties(windows-msi-runs windows-msi-upgrade PROPERTIES
  FIXTURES_REQUIRED filepeek_msi)
set_tests_properties(windows-msi-upgrade PROPERTIES DEPENDS windows-msi-runs)
set_tests_properties(windows-msi-stop PROPERTIES FIXTURES_CLEANUP filepeek_msi)
set_tests_properties(windows-msi-start windows-msi-runs windows-msi-upgrade PROPERTIES
  SKIP_RETURN_CODE 77)
set_tests_properties(windows-msi-start windows-msi-runs windows-msi-upgrade PROPERTIES
  LABELS wine32)
if(_wine32_in_vm)
  set_property(TEST windows-msi-start windows-msi-runs windows-msi-upgrade
    APPEND PROPERTY FIXTURES_REQUIRED filepeek_wine32_vm)
endif()
