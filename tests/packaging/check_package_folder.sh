#!/bin/sh
# A packaging run leaves in its package folder this run's files alone,
# whatever an earlier run left there and however the run ends
# (cmake/PackageFolder.cmake, cmake/PackageFiles.cmake, cmake/SignRpm.cmake,
# cmake/SignChecksums.cmake). Each case runs cpack on a build the suite has
# made already, into a scratch package folder seeded with another version's
# packages, its build record, SHA256SUMS and SHA256SUMS.asc, and a file of
# the publisher's own that is no package (notes.txt, which the run must
# leave: the folder is emptied by the packages' names alone). Then the
# folder must hold exactly the files the case names, beside CPack's own
# working folder:
#   unsigned   the unsigned build's: its .deb, .rpm (where rpmbuild is),
#              .tar.gz, record and SHA256SUMS, and no SHA256SUMS.asc;
#   signed     the signed Linux build's (signing-linux's): the same and
#              SHA256SUMS.asc, a good signature of the new SHA256SUMS;
#   rpm-signature-fails
#              the signed build's, with an rpmsign that signs by a key that
#              is not in the keyring: cpack fails saying that rpmsign
#              cannot sign, and nothing of the run or of the earlier one is
#              left, neither the .rpm nor the .deb, the .tar.gz, the record
#              or the checksum lists made before it.
# Usage: check_package_folder.sh SCRATCH CPACK UNSIGNED-BUILD SIGNED-BUILD
#          KEYS CASE...
# UNSIGNED-BUILD and SIGNED-BUILD are build folders (their CPackConfig.cmake
# is read; cpack brings them up to date); SIGNED-BUILD and KEYS are read by
# the signed cases alone. Nothing is written outside SCRATCH but those
# builds, which cpack brings up to date, and the throwaway keyring's agent
# state.
set -u
. "$(dirname "$0")/common.sh"
scratch=$1
cpack=$2
unsigned_build=$3
signed_build=$4
keys=$5
shift 5

rm -rf "$scratch"
mkdir -p "$scratch" || fail "cannot make $scratch"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$unsigned_build/CPackConfig.cmake")
[ -n "$version" ] || fail "no CPACK_PACKAGE_VERSION in $unsigned_build/CPackConfig.cmake"
# rpmbuild's database, and nothing else, goes to a home of the test's own.
export HOME="$scratch/home"
mkdir -p "$HOME"

# seed FOLDER: what an earlier run of another version left, and the
# publisher's own file.
seed() {
  mkdir -p "$1" || fail "cannot make $1"
  for name in filepeek_1.2.9_amd64.deb filepeek-1.2.9-1.x86_64.rpm filepeek-1.2.9-Linux.tar.gz \
      filepeek-1.2.9-win32.zip filepeek-1.2.9-x86.msi filepeek-1.2.9-Linux.buildinfo; do
    printf 'an earlier run of 1.2.9 made %s\n' "$name" >"$1/$name"
  done
  (cd "$1" && sha256sum filepeek* >SHA256SUMS) || fail "cannot list $1"
  printf -- '-----BEGIN PGP SIGNATURE-----\nan earlier run signed its list\n-----END PGP SIGNATURE-----\n' \
    >"$1/SHA256SUMS.asc"
  printf 'the publisher keeps notes here\n' >"$1/notes.txt"
}

# Each case: its name, the build packaged, the rpmsign the .rpm is signed
# with (the build's own, or the real one told a key the keyring lacks),
# whether cpack passes (0) or fails, and the files the folder must then
# hold beside notes.txt, by kind.
ran=0
while IFS='|' read -r case build rpmsign status expected; do
  [ -n "$case" ] || continue
  for wanted in "$@"; do
    [ "$wanted" = "$case" ] || continue
    if [ "$build" = signed ]; then
      for tool in gpg:gnupg gpgconf:gnupg rpmbuild:rpm rpmsign:rpm; do
        command -v "${tool%%:*}" >/dev/null || skip_without "${tool%%:*}" \
          "make the signed packages" "the signed runs' package folder is not checked" \
          "apt-get install ${tool#*:}"
      done
      [ -s "$keys/openpgp-fingerprint" ] || fail "no throwaway keys in $keys: signing-keys makes them"
      [ -f "$signed_build/CPackConfig.cmake" ] ||
        fail "no signed build in $signed_build: signing-linux makes it"
      export GNUPGHOME="$keys/gnupg"
      sh "$(dirname "$0")/../signing/keys.sh" unlock "$keys" || exit 1
      config=$signed_build/CPackConfig.cmake
    else
      config=$unsigned_build/CPackConfig.cmake
    fi
    folder=$scratch/$case/packages
    seed "$folder"
    if [ "$rpmsign" = wrong-key ]; then
      # The real rpmsign, told to sign by a key the keyring lacks: its
      # --define comes last, and outweighs the build's.
      cat >"$scratch/$case/rpmsign" <<EOF
#!/bin/sh
exec "$(command -v rpmsign)" "\$@" --define "_gpg_name no-such-key@filepeek.invalid"
EOF
      chmod +x "$scratch/$case/rpmsign"
      printf 'include("%s")\nset(CPACK_FILEPEEK_RPMSIGN "%s")\n' "$config" "$scratch/$case/rpmsign" \
        >"$scratch/$case/CPackConfig.cmake"
      config=$scratch/$case/CPackConfig.cmake
    fi
    said=0
    "$cpack" --config "$config" -B "$folder" >"$scratch/$case/log" 2>&1 || said=$?
    if [ "$status" = 0 ] && [ "$said" != 0 ]; then
      cat "$scratch/$case/log"
      fail "$case: cpack failed"
    elif [ "$status" = fails ]; then
      [ "$said" != 0 ] || { cat "$scratch/$case/log"; fail "$case: cpack did not fail"; }
      grep -q "rpmsign cannot sign" "$scratch/$case/log" ||
        { cat "$scratch/$case/log"; fail "$case: cpack does not say that rpmsign cannot sign"; }
    fi
    # The files the case expects, by their names in this run.
    names="notes.txt"
    for kind in $expected; do
      case $kind in
        deb) names="$names filepeek_${version}_amd64.deb" ;;
        rpm) [ -z "$(command -v rpmbuild)" ] || names="$names filepeek-$version-1.x86_64.rpm" ;;
        tgz) names="$names filepeek-$version-Linux.tar.gz" ;;
        record) names="$names filepeek-$version-Linux.buildinfo" ;;
        sums) names="$names SHA256SUMS" ;;
        asc) names="$names SHA256SUMS.asc" ;;
        *) fail "unknown kind $kind" ;;
      esac
    done
    expected_files=$(printf '%s\n' "$names" | tr ' ' '\n' | LC_ALL=C sort)
    found=$(cd "$folder" && find . -mindepth 1 -maxdepth 1 ! -name _CPack_Packages |
      sed 's|^\./||' | LC_ALL=C sort)
    if [ "$found" != "$expected_files" ]; then
      printf '%s\n' "$expected_files" >"$scratch/$case/expected"
      printf '%s\n' "$found" >"$scratch/$case/found"
      left=$(LC_ALL=C comm -13 "$scratch/$case/expected" "$scratch/$case/found" | tr '\n' ' ')
      lacking=$(LC_ALL=C comm -23 "$scratch/$case/expected" "$scratch/$case/found" | tr '\n' ' ')
      fail "$case: the package folder holds what is not this run's: ${left:-nothing}; it lacks: ${lacking:-nothing}"
    fi
    [ "$(cat "$folder/notes.txt")" = "the publisher keeps notes here" ] ||
      fail "$case: notes.txt, no package, was written over"
    # The list names exactly this run's packages, each with its checksum.
    [ ! -f "$folder/SHA256SUMS" ] || expect_checksums "$folder"
    if [ -f "$folder/SHA256SUMS.asc" ]; then
      gpg --batch --verify "$folder/SHA256SUMS.asc" "$folder/SHA256SUMS" 2>"$scratch/$case/said" ||
        { cat "$scratch/$case/said"; fail "$case: SHA256SUMS.asc is not a good signature of the new SHA256SUMS"; }
    fi
    echo "$case: the package folder holds exactly $names"
    ran=$((ran + 1))
  done
done <<'CASES'
unsigned|unsigned|as-built|0|deb rpm tgz record sums
signed|signed|as-built|0|deb rpm tgz record sums asc
rpm-signature-fails|signed|wrong-key|fails|
CASES
[ "$ran" = $# ] || fail "$# cases asked for, $ran known: $*"
