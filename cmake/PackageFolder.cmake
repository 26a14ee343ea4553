# The package folder holds one run's packages, never an earlier run's.
#
# CPack reads this file before each generator, before it installs the files
# to package (CPACK_PROJECT_CONFIG_FILE, cmake/Packaging.cmake). Before the
# first generator of a run, it removes what an earlier run left in the
# package folder: its packages, its build record and its checksum lists.
# So a run that fails, at a wrong PIN or a time-stamp server that does not
# answer, while the program is signed in the install or the .msi after it,
# leaves no package and no checksum list there (the steps that fail remove
# what they made: cmake/Sign.cmake, cmake/Msi.cmake; a signature of the
# .rpm or of the checksum list that fails, later in the run, removes the
# run's packages: cmake/SignRpm.cmake, cmake/SignChecksums.cmake), whatever
# was there
# before: nobody can publish yesterday's files as today's. CPack's own
# working folder, _CPack_Packages, is CPack's business and stays.
#
# CPack runs all its generators in one CMake instance: a global property
# says that this run has begun. Then the packages' one time
# (cmake/SourceDate.cmake).

include(${CMAKE_CURRENT_LIST_DIR}/PackageFiles.cmake)

get_property(_filepeek_run_begun GLOBAL PROPERTY FILEPEEK_PACKAGE_RUN_BEGUN)
if(CPACK_GENERATOR AND CPACK_PACKAGE_DIRECTORY AND NOT _filepeek_run_begun)
  set_property(GLOBAL PROPERTY FILEPEEK_PACKAGE_RUN_BEGUN ON)
  filepeek_package_files(${CPACK_PACKAGE_DIRECTORY} _filepeek_earlier)
  if(_filepeek_earlier)
    file(REMOVE ${_filepeek_earlier})
    list(LENGTH _filepeek_earlier _filepeek_count)
    message(STATUS "- removed the earlier run's ${_filepeek_count} files from ${CPACK_PACKAGE_DIRECTORY}")
  endif()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/SourceDate.cmake)
