# SHA256SUMS.asc: the checksum list's detached, ASCII-armoured OpenPGP
# signature, by the publisher's key (FILEPEEK_SIGN_OPENPGP_KEY,
# cmake/Signing.cmake), so that one `gpg --verify SHA256SUMS.asc` vouches for
# every package in the folder, the .deb, the .tar.gz and the .zip too, which
# carry no signature of their own.
#
# CPack runs this file after cmake/Checksums.cmake, after the packages of
# each of its generators: the list grows by each generator's packages, and
# its signature is made again each time, so that it signs the whole list
# once the last generator is done.
#
# When gpg cannot sign, the run's packages and the checksum list go: none
# is to be published from a failed run.
include(${CMAKE_CURRENT_LIST_DIR}/Sign.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PackageFiles.cmake)

if(CPACK_FILEPEEK_OPENPGP_KEY AND EXISTS ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS)
  filepeek_package_files(${CPACK_PACKAGE_DIRECTORY} _made)
  filepeek_sign_openpgp(${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS ${CPACK_FILEPEEK_GPG}
    "${CPACK_FILEPEEK_OPENPGP_KEY}" ${CPACK_PACKAGE_FILES} ${_made})
endif()
