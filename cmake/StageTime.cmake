# CPack runs this file once it has installed a package's files into its
# staging folder, before it packs them (CPACK_PRE_BUILD_SCRIPTS,
# cmake/Packaging.cmake): every file and folder there takes the packages'
# one time, SOURCE_DATE_EPOCH, which cmake/SourceDate.cmake has put in
# cpack's environment. An installed file keeps the time of the file it was
# installed from: a source file's checkout, the program's build. CPack's own
# archives (the .deb, the .tar.gz, the .zip) give their members
# SOURCE_DATE_EPOCH anyway, but rpmbuild only brings later times down to it,
# and the MSI's cabinet (cmake/Msi.cmake) takes the files' own times.
# touch (coreutils) sets them: where it is missing, CPack's own archives
# still carry the one time.

if(CPACK_TEMPORARY_DIRECTORY AND CPACK_FILEPEEK_TOUCH AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  file(GLOB_RECURSE _filepeek_staged LIST_DIRECTORIES true ${CPACK_TEMPORARY_DIRECTORY}/*)
  execute_process(
    COMMAND ${CPACK_FILEPEEK_TOUCH} -h -d @$ENV{SOURCE_DATE_EPOCH}
      ${CPACK_TEMPORARY_DIRECTORY} ${_filepeek_staged}
    COMMAND_ERROR_IS_FATAL ANY)
endif()
