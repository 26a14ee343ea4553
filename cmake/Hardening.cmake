# Hardening, in two kinds:
#
#   - the guards the shipped program carries (FILEPEEK_HARDEN, on by default,
#     below the sanitizer settings): what a careful distribution builds with;
#   - the builds that look for faults: sanitizers over everything, and
#     libFuzzer targets. Both are off by default; the main build gets none of
#     their flags.
#
#   FILEPEEK_SANITIZE  the tool, the stand-in and every test with
#                      AddressSanitizer and UndefinedBehaviorSanitizer, halting
#                      on the first report; also builds the fuzz targets as
#                      plain programs that replay the checked-in corpora
#                      under CTest.
#   FILEPEEK_FUZZ      the libFuzzer targets in fuzz/ (clang only), with
#                      AddressSanitizer and UndefinedBehaviorSanitizer.
#
# .ci/hardening builds each in its own folder (build-asan, build-fuzz).

option(FILEPEEK_SANITIZE "Build everything with AddressSanitizer and UBSan" OFF)
option(FILEPEEK_FUZZ "Build the libFuzzer targets in fuzz/ (clang)" OFF)

if(FILEPEEK_SANITIZE OR FILEPEEK_FUZZ)
  if(MSVC)
    message(FATAL_ERROR "FILEPEEK_SANITIZE and FILEPEEK_FUZZ need clang or gcc")
  endif()
  if(FILEPEEK_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "FILEPEEK_FUZZ needs clang (libFuzzer): configure with "
                        "CC=clang-14 CXX=clang++-14")
  endif()
  # Every report stops the process, so a run that goes on has hit none; frame
  # pointers give whole stacks in the reports.
  set(FILEPEEK_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  add_compile_options(${FILEPEEK_SANITIZER_FLAGS} -g)
  add_link_options(-fsanitize=address,undefined)
  if(FILEPEEK_FUZZ)
    # Coverage feedback for the fuzzers over everything they reach; the fuzz
    # executables themselves link libFuzzer (fuzz/CMakeLists.txt).
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endif()

# --- The tool's own hardening ------------------------------------------------
#
# The tool reads answers from an engine library that may be wrong or hostile,
# so the programs users run carry every guard that costs nothing at run time,
# as Debian's dpkg-buildflags builds a package with hardening=+all:
#
#   ELF (Linux)  position-independent (-fPIE, -pie); full RELRO with
#                immediate binding (-z relro -z now); -fstack-protector-strong;
#                _FORTIFY_SOURCE=3, or 2 where the compiler and C library do
#                not offer 3, in optimised builds only (it needs the
#                optimiser's object sizes, and glibc warns without -O);
#                -fstack-clash-protection; -fcf-protection on x86 (IBT and
#                shadow stacks, marked in the program's .note.gnu.property);
#                format strings that are not literals are errors.
#   MinGW-w64    the PE header's ASLR (--dynamicbase, with --high-entropy-va
#                for the 64-bit program) and DEP (--nxcompat). Its compiler
#                guards need runtimes of their own (libssp; _FORTIFY_SOURCE
#                only from mingw-w64 11 on), so none is used there.
#   MSVC         its linker sets /DYNAMICBASE, /NXCOMPAT and /HIGHENTROPYVA
#                by default.
#
# filepeek_harden(TARGET) applies them, once for each of the tool's own
# targets (CMakeLists.txt, filepeek_tool_code): never to the stand-in engine,
# the tests, the fuzzers or the benchmark's yardstick. Each flag is probed
# first, so a compiler or linker that lacks one builds without it, and the
# test packages-hardening says what the installed program lacks.
#
# A sanitizer or fuzzing build keeps the guards that cannot meet a
# sanitizer's work (PIE, RELRO, immediate binding, stack clash, CET) and
# drops the stack protector and _FORTIFY_SOURCE: AddressSanitizer checks
# every access itself and reports it with its stack, where the canary or a
# fortified copy would stop the process first with one line, and the
# fortified __memcpy_chk and the like go around its interceptors.

option(FILEPEEK_HARDEN
  "Build the tool with the platform's hardening (PIE, RELRO, stack protector, _FORTIFY_SOURCE, CET; ASLR and DEP on Windows)" ON)

set(FILEPEEK_HARDEN_COMPILE_OPTIONS "")
set(FILEPEEK_HARDEN_LINK_OPTIONS "")
set(FILEPEEK_HARDEN_PIE OFF)

if(FILEPEEK_HARDEN AND NOT MSVC)
  include(CheckCXXCompilerFlag)
  include(CheckCXXSourceCompiles)
  include(CheckLinkerFlag)

  if(MINGW)
    list(APPEND FILEPEEK_HARDEN_LINK_OPTIONS LINKER:--dynamicbase LINKER:--nxcompat)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      list(APPEND FILEPEEK_HARDEN_LINK_OPTIONS LINKER:--high-entropy-va)
    endif()
  elseif(NOT WIN32 AND NOT APPLE)
    include(CheckPIESupported)
    check_pie_supported(OUTPUT_VARIABLE _pie_says LANGUAGES CXX)
    if(CMAKE_CXX_LINK_PIE_SUPPORTED)
      set(FILEPEEK_HARDEN_PIE ON)
    else()
      message(WARNING "filepeek: the linker makes no position-independent program: ${_pie_says}")
    endif()

    check_linker_flag(CXX "LINKER:-z,relro,-z,now" FILEPEEK_HAVE_Z_NOW)
    if(FILEPEEK_HAVE_Z_NOW)
      list(APPEND FILEPEEK_HARDEN_LINK_OPTIONS "LINKER:-z,relro,-z,now")
    endif()

    list(APPEND FILEPEEK_HARDEN_COMPILE_OPTIONS -Wformat -Werror=format-security)
    set(_probes FILEPEEK_HAVE_STACK_CLASH -fstack-clash-protection
                FILEPEEK_HAVE_CF_PROTECTION -fcf-protection)
    if(NOT FILEPEEK_SANITIZE AND NOT FILEPEEK_FUZZ)
      list(PREPEND _probes FILEPEEK_HAVE_STACK_PROTECTOR -fstack-protector-strong)
    endif()
    while(_probes)
      list(POP_FRONT _probes _result _flag)
      check_cxx_compiler_flag(${_flag} ${_result})
      if(${_result})
        list(APPEND FILEPEEK_HARDEN_COMPILE_OPTIONS ${_flag})
      endif()
    endwhile()

    if(FILEPEEK_HAVE_CF_PROTECTION)
      # The linker marks a program IBT and SHSTK only when every object in
      # it is marked, the C library's start-up files too. Whether this
      # platform's are decides what the test packages-hardening can ask of
      # the installed program (tests/packaging/check_hardening.sh).
      set(CMAKE_REQUIRED_FLAGS -fcf-protection)
      set(CMAKE_REQUIRED_LINK_OPTIONS LINKER:-z,cet-report=error -static-libstdc++ -static-libgcc)
      check_cxx_source_compiles("int main() { return 0; }" FILEPEEK_PLATFORM_MARKS_CET)
      unset(CMAKE_REQUIRED_FLAGS)
      unset(CMAKE_REQUIRED_LINK_OPTIONS)
    endif()

    if(NOT FILEPEEK_SANITIZE AND NOT FILEPEEK_FUZZ)
      # Level 3 needs __builtin_dynamic_object_size (gcc 12, clang 9) and
      # glibc 2.34; glibc quietly falls back to 2 without them, and says
      # which level holds in __USE_FORTIFY_LEVEL. A compiler that defines
      # _FORTIFY_SOURCE itself (Ubuntu's) would warn of a redefinition: -U.
      set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3")
      set(CMAKE_REQUIRED_QUIET ON)
      check_cxx_source_compiles("#include <cstring>
#if !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < 3
#error _FORTIFY_SOURCE=3 is not in effect
#endif
int main() { return 0; }" FILEPEEK_HAVE_FORTIFY_3)
      unset(CMAKE_REQUIRED_FLAGS)
      unset(CMAKE_REQUIRED_QUIET)
      if(FILEPEEK_HAVE_FORTIFY_3)
        set(_fortify 3)
      else()
        set(_fortify 2)
      endif()
      set(_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
      list(APPEND FILEPEEK_HARDEN_COMPILE_OPTIONS
        "$<${_optimised}:-U_FORTIFY_SOURCE>" "$<${_optimised}:-D_FORTIFY_SOURCE=${_fortify}>")
      set(_fortify_said " -D_FORTIFY_SOURCE=${_fortify} (optimised builds)")
    endif()
  endif()
endif()

if(FILEPEEK_HARDEN)
  set(_said "${FILEPEEK_HARDEN_COMPILE_OPTIONS}")
  list(FILTER _said EXCLUDE REGEX "^\\$<")
  if(FILEPEEK_HARDEN_PIE)
    list(PREPEND _said -fPIE -pie)
  endif()
  list(APPEND _said ${FILEPEEK_HARDEN_LINK_OPTIONS})
  string(REPLACE ";" " " _said "${_said}${_fortify_said}")
  message(STATUS "filepeek hardening (FILEPEEK_HARDEN): ${_said}")
endif()

# The guards above on one of the tool's targets; the link options on its
# program alone (a static library has no link step of its own).
function(filepeek_harden target)
  if(NOT FILEPEEK_HARDEN)
    return()
  endif()
  target_compile_options(${target} PRIVATE ${FILEPEEK_HARDEN_COMPILE_OPTIONS})
  get_target_property(_type ${target} TYPE)
  if(FILEPEEK_HARDEN_PIE)
    # The libraries' code goes into the program: compiled for a PIE too
    # (-fPIE, not the -fPIC that the property would give a library).
    if(_type STREQUAL "EXECUTABLE")
      set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    else()
      target_compile_options(${target} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
    endif()
  endif()
  if(_type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE ${FILEPEEK_HARDEN_LINK_OPTIONS})
  endif()
endfunction()
