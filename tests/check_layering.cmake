# The rooms' dependencies point one way, cli -> stat -> engine; the stand-in
# engine includes nothing of the tool; and no file includes a .cpp.
# Run by CTest: cmake -DSOURCE_DIR=<repository> -P check_layering.cmake
set(_forbidden
  "engine|cli/|stat/"
  "stat|cli/"
  "standin|cli/|engine/|stat/")
file(GLOB_RECURSE _sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/cli/*.h ${SOURCE_DIR}/cli/*.cpp ${SOURCE_DIR}/engine/*.h ${SOURCE_DIR}/engine/*.cpp
  ${SOURCE_DIR}/engine/*.in ${SOURCE_DIR}/stat/*.h ${SOURCE_DIR}/stat/*.cpp
  ${SOURCE_DIR}/standin/*.h ${SOURCE_DIR}/standin/*.cpp ${SOURCE_DIR}/fuzz/*.cpp
  ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/bench/*.c)
set(_faults)
foreach(_source IN LISTS _sources)
  file(STRINGS ${SOURCE_DIR}/${_source} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(_include IN LISTS _includes)
    if(_include MATCHES "\\.cpp[\">]")
      list(APPEND _faults "${_source}: includes a .cpp: ${_include}")
    endif()
    foreach(_rule IN LISTS _forbidden)
      string(REPLACE "|" ";" _rule "${_rule}")
      list(POP_FRONT _rule _room)
      if(NOT _source MATCHES "^${_room}/")
        continue()
      endif()
      foreach(_above IN LISTS _rule)
        if(_include MATCHES "[\"<]${_above}")
          list(APPEND _faults "${_source}: ${_room}/ includes ${_above}: ${_include}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
list(LENGTH _sources _count)
if(_count LESS 20)
  message(FATAL_ERROR "layering: only ${_count} sources found under ${SOURCE_DIR}")
endif()
if(_faults)
  list(JOIN _faults "\n  " _text)
  message(FATAL_ERROR "layering: includes against the rooms' direction:\n  ${_text}")
endif()
message(STATUS "layering: ${_count} sources, every include points down")
