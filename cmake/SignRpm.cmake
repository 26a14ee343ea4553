# The .rpm signed by the publisher's OpenPGP key (FILEPEEK_SIGN_OPENPGP_KEY,
# cmake/Signing.cmake), so that rpm -K, dnf and zypper check it against the
# keys an administrator trusts. A .deb is not signed on its own (Debian signs
# the repository that serves it): the signed checksum list covers it.
#
# CPack runs this file after the packages of each of its generators, before
# cmake/Checksums.cmake, so that the checksum list names the signed bytes:
# it signs the .rpm where CPack made it, before CPack copies it into the
# package folder.
# When it cannot sign, the run's packages go, those already in the package
# folder and this generator's: none is to be published from a failed run.
include(${CMAKE_CURRENT_LIST_DIR}/Sign.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PackageFiles.cmake)

if(CPACK_GENERATOR STREQUAL "RPM" AND DEFINED CPACK_PACKAGE_FILES AND CPACK_FILEPEEK_OPENPGP_KEY)
  filepeek_package_files(${CPACK_PACKAGE_DIRECTORY} _made)
  foreach(_package IN LISTS CPACK_PACKAGE_FILES)
    if(_package MATCHES "\\.rpm$")
      filepeek_sign_rpm(${_package} ${CPACK_FILEPEEK_RPMSIGN} ${CPACK_FILEPEEK_GPG}
        "${CPACK_FILEPEEK_OPENPGP_KEY}" ${CPACK_PACKAGE_FILES} ${_made})
    endif()
  endforeach()
endif()
