# The archives' members sorted by name (cmake/ArchiveOrder.cmake), for small
# archives made here with their members in chosen orders: two archives of
# the same members in two orders come out the same bytes, listing their
# members sorted, each member with the name, mode, owner, time, size and
# contents it had. The packages themselves are checked by check_tgz.sh and
# check_zip.sh.
#   cmake -D MODULE=cmake/ArchiveOrder.cmake -D SCRATCH=<folder>
#         -D GZIP=<gzip> -D DD=<dd> -D TAR=<GNU tar> -P archive_order_test.cmake
include(${MODULE})

include(${CMAKE_CURRENT_LIST_DIR}/expect.cmake)

file(REMOVE_RECURSE ${SCRATCH})
set(_stage ${SCRATCH}/stage)
set(_top top)
# Names longer than a tar header's 100 bytes, which the tar formats carry
# in a header of their own before the member's (a pax extended header,
# GNU's long name) or, where a '/' allows it, split between the header's
# name and its prefix (ustar, and pax where it can). A file's own name of
# more than 100 bytes cannot be split: ustar cannot hold it.
set(_long "a-folder-whose-name-alone-is-longer-than-the-hundred-bytes-that-a-tar-header-holds-for-a-name")
set(_long_file "a-file-whose-name-alone-is-longer-than-the-hundred-bytes-that-a-tar-header-holds-for-a-name.txt")
file(MAKE_DIRECTORY ${_stage}/${_top}/bin ${_stage}/${_top}/share/doc ${_stage}/${_top}/empty
  ${_stage}/${_top}/${_long})
file(WRITE ${_stage}/${_top}/bin/tool "#!/bin/sh\necho tool\n")
file(WRITE ${_stage}/${_top}/README.md "# Read me\n")
file(WRITE ${_stage}/${_top}/LICENSE "License text\n")
file(WRITE ${_stage}/${_top}/share/doc/changes "Changes\n")
file(WRITE ${_stage}/${_top}/share/doc-notes "Notes beside the folder doc\n")
file(WRITE ${_stage}/${_top}/${_long}/file "In a long-named folder\n")
file(WRITE ${_stage}/${_top}/${_long_file} "Long-named\n")
file(CHMOD ${_stage}/${_top}/bin/tool PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD ${_stage}/${_top}/LICENSE PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
set(ENV{SOURCE_DATE_EPOCH} 1234567890)
set(ENV{TZ} UTC)
execute_process(COMMAND touch -h -d @1234567890 ${_stage}/${_top}
  ${_stage}/${_top}/bin ${_stage}/${_top}/share ${_stage}/${_top}/share/doc
  ${_stage}/${_top}/empty ${_stage}/${_top}/${_long} ${_stage}/${_top}/bin/tool
  ${_stage}/${_top}/README.md ${_stage}/${_top}/LICENSE ${_stage}/${_top}/share/doc/changes
  ${_stage}/${_top}/share/doc-notes ${_stage}/${_top}/${_long}/file
  ${_stage}/${_top}/${_long_file}
  COMMAND_ERROR_IS_FATAL ANY)

# Every member, folders with a '/' at the end; sorted byte by byte.
set(_members
  ${_top}/LICENSE ${_top}/README.md ${_top}/bin/ ${_top}/bin/tool ${_top}/empty/
  ${_top}/share/ ${_top}/share/doc-notes ${_top}/share/doc/ ${_top}/share/doc/changes
  ${_top}/${_long}/ ${_top}/${_long}/file ${_top}/${_long_file})
list(SORT _members COMPARE STRING)
# Two orders that are not sorted: the same members backwards, and folders
# after what they hold.
set(_backwards ${_members})
list(REVERSE _backwards)
set(_folders_last)
foreach(_member IN LISTS _members)
  if(NOT _member MATCHES "/$")
    list(APPEND _folders_last ${_member})
  endif()
endforeach()
foreach(_member IN LISTS _backwards)
  if(_member MATCHES "/$")
    list(APPEND _folders_last ${_member})
  endif()
endforeach()

# list_archive(ARCHIVE OUT-NAMES OUT-DETAILS): the members' names in the
# archive's order, and, sorted, each member's mode, owner, size, time and
# name as GNU tar shows a tar's (cmake -E tar tvf a .zip's).
function(list_archive archive out_names out_details)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${archive}
    OUTPUT_VARIABLE _names RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    case_failed("cannot list ${archive}")
  endif()
  if(archive MATCHES "\\.zip$")
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar tvf ${archive}
      OUTPUT_VARIABLE _details)
  else()
    execute_process(COMMAND ${TAR} -tvzf ${archive} --numeric-owner --full-time
      OUTPUT_VARIABLE _details)
  endif()
  string(REGEX REPLACE "\n$" "" _details "${_details}")
  string(REPLACE "\n" ";" _details "${_details}")
  list(SORT _details COMPARE STRING)
  string(REPLACE ";" "\n" _details "${_details}")
  set(${out_names} "${_names}" PARENT_SCOPE)
  set(${out_details} "${_details}" PARENT_SCOPE)
  set(_failures ${_failures} PARENT_SCOPE)
endfunction()

# unpacked(ARCHIVE FOLDER): the archive unpacked into FOLDER.
function(unpacked archive folder)
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${archive} WORKING_DIRECTORY ${folder}
    RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    case_failed("cannot unpack ${archive}")
    set(_failures ${_failures} PARENT_SCOPE)
  endif()
endfunction()

string(REPLACE ";" "\n" _sorted_names "${_members}")
string(APPEND _sorted_names "\n")

# Each case: the kind of archive, what makes it, and which members it holds
# (all, or the files alone for a .zip as CPack makes it). GNU tar names
# every member itself (--no-recursion), in any order; cmake -E tar adds a
# folder's entries in the file system's order, so only files and empty
# folders are named to it.
foreach(_case
    "tar.gz|gnu-tar-pax|all"
    "tar.gz|gnu-tar-gnu|all"
    "tar.gz|gnu-tar-ustar|ustar"
    "tar.gz|cmake-paxr|flat"
    "zip|cmake-zip|flat")
  string(REPLACE "|" ";" _case "${_case}")
  list(GET _case 0 _kind)
  list(GET _case 1 _maker)
  list(GET _case 2 _which)
  set(_case_members)
  foreach(_member IN LISTS _members)
    if(_which STREQUAL "all"
        OR (_which STREQUAL "ustar" AND NOT _member MATCHES "${_long_file}")
        OR (_which STREQUAL "flat" AND (NOT _member MATCHES "/$" OR _member MATCHES "empty/$")))
      list(APPEND _case_members ${_member})
    endif()
  endforeach()
  string(REPLACE ";" "\n" _expected_names "${_case_members}")
  string(APPEND _expected_names "\n")
  set(_reference "")
  foreach(_order sorted backwards folders_last)
    if(_order STREQUAL "sorted")
      set(_order_members ${_members})
    elseif(_order STREQUAL "backwards")
      set(_order_members ${_backwards})
    else()
      set(_order_members ${_folders_last})
    endif()
    set(_list "")
    foreach(_member IN LISTS _order_members)
      list(FIND _case_members ${_member} _in)
      if(NOT _in EQUAL -1)
        string(REGEX REPLACE "/$" "" _member "${_member}")
        string(APPEND _list "${_member}\n")
      endif()
    endforeach()
    set(_what "${_maker}, ${_order}")
    set(_archive ${SCRATCH}/${_maker}-${_order}.${_kind})
    file(WRITE ${SCRATCH}/${_maker}-${_order}.list "${_list}")
    if(_maker MATCHES "^gnu-tar-(.*)$")
      set(_format ${CMAKE_MATCH_1})
      # Its pax headers' names carry the process's number, and its access
      # and change times: left out, as CPack leaves them out.
      set(_options "")
      if(_format STREQUAL "pax")
        set(_options --pax-option=exthdr.name=%d/PaxHeaders/%f,delete=atime,delete=ctime)
      endif()
      execute_process(COMMAND ${TAR} -czf ${_archive} --format=${_format} --no-recursion
          ${_options}
          -T ${SCRATCH}/${_maker}-${_order}.list
        WORKING_DIRECTORY ${_stage} COMMAND_ERROR_IS_FATAL ANY)
    else()
      string(REGEX REPLACE "^cmake-" "" _format "${_maker}")
      execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${_archive} --format=${_format}
          --files-from=${SCRATCH}/${_maker}-${_order}.list
        WORKING_DIRECTORY ${_stage} COMMAND_ERROR_IS_FATAL ANY)
      if(_kind STREQUAL "tar.gz")
        # cmake -E tar cf writes a plain tar: gzip it as CPack's are.
        file(RENAME ${_archive} ${_archive}.tar)
        execute_process(COMMAND ${GZIP} -c ${_archive}.tar OUTPUT_FILE ${_archive}
          COMMAND_ERROR_IS_FATAL ANY)
      endif()
    endif()
    list_archive(${_archive} _names_before _details_before)
    if(_order STREQUAL "backwards" AND _names_before STREQUAL _expected_names)
      case_failed("${_what}: the archive made to test was sorted already")
    endif()
    unpacked(${_archive} ${SCRATCH}/before)

    if(_kind STREQUAL "zip")
      filepeek_sort_zip(${_archive} ${_stage} ${CMAKE_COMMAND})
    else()
      filepeek_sort_tar_gz(${_archive} ${GZIP} ${DD})
    endif()

    list_archive(${_archive} _names_after _details_after)
    expect_equal("${_what}: the members' order" "${_names_after}" "${_expected_names}")
    expect_equal("${_what}: each member's mode, owner, size, time and name"
      "${_details_after}" "${_details_before}")
    unpacked(${_archive} ${SCRATCH}/after)
    execute_process(COMMAND diff -r ${SCRATCH}/before ${SCRATCH}/after
      RESULT_VARIABLE _status OUTPUT_VARIABLE _diff ERROR_VARIABLE _diff)
    if(NOT _status EQUAL 0)
      case_failed("${_what}: the members' contents changed:\n${_diff}")
    endif()
    # Whatever order it came in, the same bytes.
    file(SHA256 ${_archive} _hash)
    if(_reference STREQUAL "")
      set(_reference ${_hash})
    else()
      expect_equal("${_what}: the same bytes as from the sorted order" "${_hash}" "${_reference}")
    endif()
    # Sorting again changes nothing.
    if(_kind STREQUAL "zip")
      filepeek_sort_zip(${_archive} ${_stage} ${CMAKE_COMMAND})
    else()
      filepeek_sort_tar_gz(${_archive} ${GZIP} ${DD})
    endif()
    file(SHA256 ${_archive} _again)
    expect_equal("${_what}: sorted twice" "${_again}" "${_hash}")
  endforeach()
endforeach()

# What cannot be sorted stops the run, saying why: a .zip member missing
# from the folder it is made again from, or a folder that holds something
# (cmake -E tar would add its entries in the file system's order); a file
# that is no tar, as long as a tar's block or not.
file(WRITE ${SCRATCH}/short "not a tar\n")
string(REPEAT "not a tar, but a block of one..\n" 16 _block)  # 32 bytes, 16 times
file(WRITE ${SCRATCH}/block "${_block}")
foreach(_text short block)
  execute_process(COMMAND ${GZIP} -c ${SCRATCH}/${_text}
    OUTPUT_FILE ${SCRATCH}/${_text}.tar.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(MAKE_DIRECTORY ${SCRATCH}/zip-stage/${_top}/folder)
file(WRITE ${SCRATCH}/zip-stage/${_top}/gone "gone\n")
file(WRITE ${SCRATCH}/zip-stage/files "${_top}/gone\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${SCRATCH}/missing.zip --format=zip
    --files-from=files WORKING_DIRECTORY ${SCRATCH}/zip-stage COMMAND_ERROR_IS_FATAL ANY)
file(WRITE ${SCRATCH}/zip-stage/files "${_top}/folder\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${SCRATCH}/folder.zip --format=zip
    --files-from=files WORKING_DIRECTORY ${SCRATCH}/zip-stage COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${SCRATCH}/zip-stage/${_top}/gone)
file(WRITE ${SCRATCH}/zip-stage/${_top}/folder/inside "inside\n")
foreach(_case
    "-D ARCHIVE=${SCRATCH}/short.tar.gz -D GZIP=${GZIP} -D DD=${DD}|short.tar.gz holds no tar"
    "-D ARCHIVE=${SCRATCH}/block.tar.gz -D GZIP=${GZIP} -D DD=${DD}|no tar header at byte 0"
    "-D ARCHIVE=${SCRATCH}/missing.zip -D STAGE=${SCRATCH}/zip-stage|holds ${_top}/gone, which is not in"
    "-D ARCHIVE=${SCRATCH}/folder.zip -D STAGE=${SCRATCH}/zip-stage|holds the folder ${_top}/folder/, which is not empty")
  string(REPLACE "|" ";" _case "${_case}")
  list(GET _case 0 _arguments)
  list(GET _case 1 _expected)
  separate_arguments(_arguments)
  execute_process(COMMAND ${CMAKE_COMMAND} ${_arguments} -P ${MODULE}
    RESULT_VARIABLE _status OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
  string(REGEX REPLACE "[ \n]+" " " _flat "${_output}")
  if(_status EQUAL 0 OR NOT _flat MATCHES "${_expected}")
    case_failed("${_arguments}: expected to stop with \"${_expected}\": status ${_status}: ${_output}")
  endif()
endforeach()

expect_end("archives' members sorted by name")
