# CPack runs this file after it has made the .tar.gz or the .zip, before the
# checksum list (CPACK_POST_BUILD_SCRIPTS, cmake/Packaging.cmake): their
# members take an order that depends on their names alone, sorted byte by
# byte, as the .deb's and the .rpm's are. CPack adds them in the order in
# which the file system hands out each staging folder's entries: on ext4 the
# order of a hash whose seed each file system picks when it is made, so that
# two machines that stage the same files would make two archives. Nothing
# else changes: each member keeps the bytes CPack gave it (name, mode,
# owner, time, contents).
#
#   .tar.gz  gzip -dc unpacks the tar that CPack wrote; its members, each a
#            header and its data in 512-byte blocks (with the extended
#            header before it, where it has one), are copied with dd
#            (coreutils) in sorted order, followed by the end blocks, and
#            the tar is packed again with gzip -9n, which stores neither
#            name nor time.
#   .zip     made again with `cmake -E tar --format=zip` from the folder
#            CPack staged it from, the members it listed named one by one
#            in sorted order: the same writer with the same files, time
#            (SOURCE_DATE_EPOCH) and time zone as CPack's, so the same
#            member bytes. `cmake -E tar` adds a folder's entries in the
#            file system's order as well, so a folder that holds anything
#            cannot be named: the check stops the package then.
#
# Run as a script, it does the same to an archive that CPack did not make:
#   cmake -D ARCHIVE=<file.tar.gz> -D GZIP=<gzip> -D DD=<dd> -P ArchiveOrder.cmake
#   cmake -D ARCHIVE=<file.zip> -D STAGE=<folder the names start from>
#         -P ArchiveOrder.cmake

# _filepeek_hex_text(HEX OUT): the text of bytes given in hexadecimal, up to
# the first NUL.
function(_filepeek_hex_text hex out)
  string(REGEX MATCH "^([0-9a-f][0-9a-f])*" hex "${hex}")
  string(LENGTH "${hex}" _length)
  set(_text "")
  set(_at 0)
  while(_at LESS _length)
    string(SUBSTRING "${hex}" ${_at} 2 _byte)
    if(_byte STREQUAL "00")
      break()
    endif()
    math(EXPR _code "0x${_byte}")
    string(ASCII ${_code} _char)
    string(APPEND _text "${_char}")
    math(EXPR _at "${_at} + 2")
  endwhile()
  set(${out} "${_text}" PARENT_SCOPE)
endfunction()

# _filepeek_octal(TEXT OUT WHAT): an octal number of a tar header field.
function(_filepeek_octal text out what)
  string(STRIP "${text}" text)
  if(NOT text MATCHES "^[0-7]+$")
    message(FATAL_ERROR "ArchiveOrder.cmake: ${what} is not an octal number: \"${text}\"")
  endif()
  set(_value 0)
  string(LENGTH "${text}" _length)
  math(EXPR _last "${_length} - 1")
  foreach(_i RANGE ${_last})
    string(SUBSTRING "${text}" ${_i} 1 _digit)
    math(EXPR _value "${_value} * 8 + ${_digit}")
  endforeach()
  set(${out} ${_value} PARENT_SCOPE)
endfunction()

# _filepeek_sorted_names(NAMES-VARIABLE WHAT): the names, sorted byte by
# byte; a name twice, or one that a CMake list cannot hold, stops the run.
function(_filepeek_sorted_names names_variable what)
  set(_names ${${names_variable}})
  list(LENGTH _names _count)
  set(_unique ${_names})
  list(REMOVE_DUPLICATES _unique)
  list(LENGTH _unique _unique_count)
  if(NOT _count EQUAL _unique_count)
    message(FATAL_ERROR "ArchiveOrder.cmake: ${what} holds a member name twice")
  endif()
  list(SORT _names COMPARE STRING)
  set(${names_variable} ${_names} PARENT_SCOPE)
endfunction()

# filepeek_sort_tar_gz(ARCHIVE GZIP DD)
function(filepeek_sort_tar_gz archive gzip dd)
  set(_tar ${archive}.members.tar)
  set(_sorted ${archive}.sorted.tar)
  file(REMOVE ${_tar} ${_sorted})
  execute_process(COMMAND ${gzip} -dc ${archive} OUTPUT_FILE ${_tar}
    RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "ArchiveOrder.cmake: ${gzip} cannot unpack ${archive}")
  endif()
  file(SIZE ${_tar} _size)
  math(EXPR _odd "${_size} % 512")
  if(_size EQUAL 0 OR NOT _odd EQUAL 0)
    message(FATAL_ERROR "ArchiveOrder.cmake: ${archive} holds no tar")
  endif()

  # Each member: the block it starts at (its extended header's, where it has
  # one) and its number of blocks, by its name.
  set(_names)
  set(_at 0)
  set(_member_start 0)
  set(_long_name "")
  set(_end "")
  while(_at LESS _size)
    file(READ ${_tar} _header OFFSET ${_at} LIMIT 512 HEX)
    if(_header MATCHES "^0*$")
      set(_end ${_at})
      break()
    endif()
    string(LENGTH "${_header}" _length)
    string(SUBSTRING "${_header}" 514 10 _magic)  # "ustar" at byte 257
    if(NOT _length EQUAL 1024 OR NOT _magic STREQUAL "7573746172")
      message(FATAL_ERROR "ArchiveOrder.cmake: no tar header at byte ${_at} of ${archive}")
    endif()
    string(SUBSTRING "${_header}" 312 2 _type)
    string(SUBSTRING "${_header}" 248 24 _size_field)
    _filepeek_hex_text("${_size_field}" _size_text)
    _filepeek_octal("${_size_text}" _data_size "the size at byte ${_at} of ${archive}")
    math(EXPR _data_at "${_at} + 512")
    math(EXPR _next "${_data_at} + (${_data_size} + 511) / 512 * 512")
    if(_type STREQUAL "78" OR _type STREQUAL "4c" OR _type STREQUAL "4b")
      # A pax extended header ('x'), or GNU's long name ('L') or long link
      # target ('K'): it belongs to the member that follows, and may carry
      # its name.
      if(_data_size GREATER 0)
        file(READ ${_tar} _data OFFSET ${_data_at} LIMIT ${_data_size})
        if(_type STREQUAL "78" AND "\n${_data}" MATCHES "\n[0-9]+ path=([^\n]*)\n")
          set(_long_name "${CMAKE_MATCH_1}")
        elseif(_type STREQUAL "4c")
          set(_long_name "${_data}")
        endif()
      endif()
      set(_at ${_next})
      continue()
    elseif(_type STREQUAL "67")
      message(FATAL_ERROR "ArchiveOrder.cmake: ${archive} has a global header, "
        "which holds for the members after it: they cannot be put in another order")
    endif()
    if(NOT _long_name STREQUAL "")
      set(_name "${_long_name}")
    else()
      string(SUBSTRING "${_header}" 0 200 _name_field)
      string(SUBSTRING "${_header}" 690 310 _prefix_field)
      _filepeek_hex_text("${_name_field}" _name)
      _filepeek_hex_text("${_prefix_field}" _prefix)
      if(NOT _prefix STREQUAL "")
        set(_name "${_prefix}/${_name}")
      endif()
    endif()
    if(_name STREQUAL "" OR _name MATCHES "[;\\\\]")
      message(FATAL_ERROR "ArchiveOrder.cmake: a member of ${archive} at byte ${_at} "
        "has a name this file cannot sort: \"${_name}\"")
    endif()
    list(APPEND _names "${_name}")
    string(MD5 _key "${_name}")
    math(EXPR _start_${_key} "${_member_start} / 512")
    math(EXPR _blocks_${_key} "(${_next} - ${_member_start}) / 512")
    set(_at ${_next})
    set(_member_start ${_next})
    set(_long_name "")
  endwhile()
  if(_end STREQUAL "" OR NOT _member_start EQUAL _end)
    message(FATAL_ERROR "ArchiveOrder.cmake: ${archive} ends without a tar's end blocks")
  endif()

  _filepeek_sorted_names(_names ${archive})
  set(_block 0)
  foreach(_name IN LISTS _names)
    string(MD5 _key "${_name}")
    execute_process(
      COMMAND ${dd} if=${_tar} of=${_sorted} bs=512 skip=${_start_${_key}}
        count=${_blocks_${_key}} seek=${_block} conv=notrunc status=none
      RESULT_VARIABLE _status)
    if(NOT _status EQUAL 0)
      message(FATAL_ERROR "ArchiveOrder.cmake: ${dd} cannot copy ${_name} of ${archive}")
    endif()
    math(EXPR _block "${_block} + ${_blocks_${_key}}")
  endforeach()
  # The end: two blocks of zeros, and more up to the tar's record size.
  math(EXPR _end_block "${_end} / 512")
  execute_process(
    COMMAND ${dd} if=${_tar} of=${_sorted} bs=512 skip=${_end_block} seek=${_block}
      conv=notrunc status=none
    RESULT_VARIABLE _status)
  file(SIZE ${_sorted} _sorted_size)
  if(NOT _status EQUAL 0 OR NOT _sorted_size EQUAL _size)
    message(FATAL_ERROR "ArchiveOrder.cmake: ${dd} cannot write the sorted tar of ${archive}")
  endif()
  execute_process(COMMAND ${gzip} -9n -c ${_sorted} OUTPUT_FILE ${archive}
    RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "ArchiveOrder.cmake: ${gzip} cannot pack ${archive}")
  endif()
  file(REMOVE ${_tar} ${_sorted})
endfunction()

# filepeek_sort_zip(ARCHIVE STAGE CMAKE): STAGE is the folder the members'
# names start from.
function(filepeek_sort_zip archive stage cmake)
  execute_process(COMMAND ${cmake} -E tar tf ${archive}
    OUTPUT_VARIABLE _listing RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "ArchiveOrder.cmake: cannot list ${archive}")
  endif()
  if(_listing MATCHES "[;\\\\]")
    message(FATAL_ERROR "ArchiveOrder.cmake: a member of ${archive} has a name "
      "this file cannot sort: ${_listing}")
  endif()
  string(REGEX REPLACE "\n$" "" _listing "${_listing}")
  string(REPLACE "\n" ";" _names "${_listing}")
  if(NOT _names)
    message(FATAL_ERROR "ArchiveOrder.cmake: ${archive} holds nothing")
  endif()
  _filepeek_sorted_names(_names ${archive})
  set(_list "")
  foreach(_name IN LISTS _names)
    string(REGEX REPLACE "/$" "" _path "${_name}")
    if(NOT EXISTS "${stage}/${_path}" AND NOT IS_SYMLINK "${stage}/${_path}")
      message(FATAL_ERROR "ArchiveOrder.cmake: ${archive} holds ${_name}, "
        "which is not in ${stage}")
    endif()
    if(IS_DIRECTORY "${stage}/${_path}" AND NOT IS_SYMLINK "${stage}/${_path}")
      file(GLOB _inside LIST_DIRECTORIES true "${stage}/${_path}/*" "${stage}/${_path}/.*")
      if(_inside)
        message(FATAL_ERROR "ArchiveOrder.cmake: ${archive} holds the folder ${_name}, "
          "which is not empty: cmake -E tar would add what it holds in the file "
          "system's order")
      endif()
    endif()
    string(APPEND _list "${_path}\n")
  endforeach()
  file(WRITE ${archive}.members "${_list}")
  file(REMOVE ${archive})
  execute_process(
    COMMAND ${cmake} -E tar cf ${archive} --format=zip --files-from=${archive}.members
    WORKING_DIRECTORY ${stage}
    RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "ArchiveOrder.cmake: cannot make ${archive} again from ${stage}")
  endif()
  file(REMOVE ${archive}.members)
endfunction()

if(CPACK_GENERATOR AND DEFINED CPACK_PACKAGE_FILES)
  foreach(_filepeek_archive IN LISTS CPACK_PACKAGE_FILES)
    if(CPACK_GENERATOR STREQUAL "TGZ" AND _filepeek_archive MATCHES "\\.tar\\.gz$")
      if(NOT CPACK_FILEPEEK_GZIP OR NOT CPACK_FILEPEEK_DD)
        message(FATAL_ERROR "ArchiveOrder.cmake: the .tar.gz needs gzip and dd")
      endif()
      filepeek_sort_tar_gz(${_filepeek_archive} ${CPACK_FILEPEEK_GZIP} ${CPACK_FILEPEEK_DD})
    elseif(CPACK_GENERATOR STREQUAL "ZIP" AND _filepeek_archive MATCHES "\\.zip$")
      # The staging folder is the archive's top folder: the names start
      # from the folder above it.
      get_filename_component(_filepeek_stage ${CPACK_TEMPORARY_DIRECTORY} DIRECTORY)
      filepeek_sort_zip(${_filepeek_archive} ${_filepeek_stage} ${CPACK_FILEPEEK_CMAKE})
    else()
      continue()
    endif()
    message(STATUS "- members sorted by name: ${_filepeek_archive}")
  endforeach()
elseif(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT ARCHIVE OR NOT EXISTS "${ARCHIVE}")
    message(FATAL_ERROR "ArchiveOrder.cmake: set ARCHIVE to a .tar.gz or a .zip")
  endif()
  if(ARCHIVE MATCHES "\\.tar\\.gz$" AND GZIP AND DD)
    filepeek_sort_tar_gz(${ARCHIVE} ${GZIP} ${DD})
  elseif(ARCHIVE MATCHES "\\.zip$" AND STAGE)
    filepeek_sort_zip(${ARCHIVE} ${STAGE} ${CMAKE_COMMAND})
  else()
    message(FATAL_ERROR "ArchiveOrder.cmake: a .tar.gz needs GZIP and DD, a .zip STAGE")
  endif()
endif()
