# The hardening builds: sanitizers over everything, and libFuzzer targets.
# Both are off by default; the main build gets none of these flags.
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
