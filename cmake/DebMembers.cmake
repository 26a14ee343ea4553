# CPack runs this file after it has made the .deb, before the checksum list
# (CPACK_POST_BUILD_SCRIPTS, cmake/Packaging.cmake). A .deb is an ar archive
# of three members, debian-binary, control.tar.gz and data.tar.gz, and
# CPack writes into each member's header the mode that the file it packed
# had on disk, a file it made itself with the umask of whoever builds:
# rw-rw-r-- under umask 002, rw-r--r-- under 022. Each member's mode becomes
# 100644 (rw-r--r--), as dpkg-deb writes it, so that the .deb is the same
# bytes under any umask. Nothing else changes: dpkg reads no member's mode.
#
# An ar member's header is 60 bytes of text: name (16), time (12), owner
# (6), group (6), mode (8, octal), size (10, decimal) and "`\n"; the member's
# bytes follow, padded to an even length. dd (coreutils) writes the mode in
# place.

function(filepeek_deb_member_modes deb dd)
  file(SIZE ${deb} _size)
  file(READ ${deb} _magic LIMIT 8)
  if(NOT _magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "DebMembers.cmake: ${deb} is not an ar archive")
  endif()
  set(_mode_file ${deb}.mode)
  file(WRITE ${_mode_file} "100644  ")
  set(_at 8)
  while(_at LESS _size)
    file(READ ${deb} _header OFFSET ${_at} LIMIT 60)
    string(LENGTH "${_header}" _length)
    if(NOT _length EQUAL 60 OR NOT _header MATCHES "`\n$")
      message(FATAL_ERROR "DebMembers.cmake: no ar member header at byte ${_at} of ${deb}")
    endif()
    string(SUBSTRING "${_header}" 48 10 _member_size)
    string(STRIP "${_member_size}" _member_size)
    math(EXPR _mode_at "${_at} + 40")
    execute_process(
      COMMAND ${dd} if=${_mode_file} of=${deb} bs=1 seek=${_mode_at} count=8 conv=notrunc
        status=none
      COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR _at "${_at} + 60 + ${_member_size} + ${_member_size} % 2")
  endwhile()
  file(REMOVE ${_mode_file})
endfunction()

if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_FILEPEEK_DD)
  foreach(_filepeek_deb IN LISTS CPACK_PACKAGE_FILES)
    if(_filepeek_deb MATCHES "\\.deb$")
      filepeek_deb_member_modes(${_filepeek_deb} ${CPACK_FILEPEEK_DD})
    endif()
  endforeach()
endif()
