# filepeek_package_files(FOLDER OUT): what a packaging run publishes in the
# package folder FOLDER, as found there now: filepeek's packages of any
# version, their build records, the checksum list and its signature. By
# name alone: the folder is the build's, but nothing else in it is the
# packaging's to remove (cmake/PackageFolder.cmake empties it before a run,
# cmake/SignRpm.cmake and cmake/SignChecksums.cmake after a signature that
# fails).
function(filepeek_package_files folder out)
  file(GLOB _files LIST_DIRECTORIES false
    ${folder}/filepeek_*.deb ${folder}/filepeek-*.rpm ${folder}/filepeek-*.tar.gz
    ${folder}/filepeek-*.zip ${folder}/filepeek-*.msi ${folder}/filepeek-*.buildinfo
    ${folder}/SHA256SUMS ${folder}/SHA256SUMS.asc)
  set(${out} ${_files} PARENT_SCOPE)
endfunction()
