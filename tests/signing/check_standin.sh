#!/bin/sh
# What the Authenticode signing hands osslsigncode, seen by a recording
# stand-in for it: one 32-bit Windows build, in a scratch folder, packaged
# (the program signed by the install, the .msi by CPack) once for each case
# below. The stand-in
#   - accepts what Debian 12's osslsigncode 2.5 accepts of "sign", and
#     nothing else: an option 2.5 does not know fails, as there, and so does
#     "-readpass -", which 2.5 reads as a file's name (2.9 as standard input);
#   - records every argument, the password file's contents and its standard
#     input, and copies the file, unsigned, to where the signed one belongs.
# So does a stand-in for the shell that runs it, which records its own
# arguments and runs the real shell. Then, for each case:
#   - each setting reaches osslsigncode exactly as given: names and URIs
#     that hold '$', '${...}', ';', '[' and ']', which CMake would expand or
#     split were they ever text it evaluates again (the install script,
#     CPackConfig.cmake) or a list it splits;
#   - the password (or the token's PIN) reaches it on its standard input,
#     whole, quotes, '$', '%' and backslash included, through -readpass
#     /dev/stdin, and is in none of the recorded command lines, the shell's
#     (whose script text CMake could have filled in) or osslsigncode's
#     (-pass would put it there): ps shows those to every user.
# Usage: check_standin.sh SOURCE CMAKE SCRATCH I686-WINDOWS-LEG
# An empty I686-WINDOWS-LEG (the Windows leg off or not buildable here)
# skips the check.
set -u
set -f  # the settings hold '[': no file name is made of them
. "$(dirname "$0")/../packaging/common.sh"
source=$1
cmake=$2
scratch=$3
windows=$4

[ -n "$windows" ] || no_windows_build
# The .msi is the file CPack signs, from its own configuration.
for tool in wixl:wixl msibuild:msitools; do
  command -v "${tool%%:*}" >/dev/null || skip_without "${tool%%:*}" "make the .msi" \
    "the signing of the .msi is not checked" "apt-get install ${tool#*:}"
done
shell=$(command -v sh) || fail "no sh"
rm -rf "$scratch"
mkdir -p "$scratch/records" "$scratch/bin" || fail "cannot make $scratch"
records=$scratch/records
build=$scratch/build
log=$scratch/log

# The stand-ins, with the folder of their records written in.
cat >"$scratch/bin/osslsigncode" <<EOF
#!/bin/sh
# osslsigncode 2.5's "sign", as far as its options go; records, then copies.
records='$records'
EOF
cat >>"$scratch/bin/osslsigncode" <<'EOF'
n=$(ls "$records" | grep -c '^signer-.*\.arguments$')
record=$records/signer-$n
printf '%s\n' "$@" >"$record.arguments"
[ "${1:-}" = sign ] || { echo "stand-in: only sign is known here" >&2; exit 1; }
shift
in= out=
while [ $# -gt 0 ]; do
  option=$1
  case $option in
    # 2.5's sign options (osslsigncode 2.5's sign --help), with a value,
    -ac|-certs|-spc|-h|-i|-in|-jp|-key|-n|-out|-p|-pass|-pkcs11cert|-pkcs11engine|\
    -pkcs11module|-pkcs12|-readpass|-t|-ts|-time)
      [ $# -ge 2 ] || { echo "$option needs a value" >&2; exit 1; }
      value=$2
      shift 2 ;;
    # and without.
    -add-msi-dse|-addUnauthenticatedBlob|-askpass|-comm|-nolegacy|-nest|-noverifypeer|-ph|-verbose)
      value=
      shift ;;
    *) echo "Unknown option: $option" >&2; exit 1 ;;
  esac
  case $option in
    -in) in=$value ;;
    -out) out=$value ;;
    -readpass)
      # As 2.5 does: the value names a file, and "-" names none.
      if [ "$value" = - ] || ! cat -- "$value" >"$record.password"; then
        echo "Failed to read password from file: $value" >&2
        exit 1
      fi ;;
  esac
done
cat >"$record.stdin"
[ -n "$in" ] && [ -n "$out" ] || { echo "-in and -out are needed" >&2; exit 1; }
cp -- "$in" "$out"
EOF
cat >"$scratch/bin/sh" <<EOF
#!$shell
# The shell, recording its arguments first.
records='$records'
n=\$(ls "\$records" | grep -c '^shell-')
printf '%s\n' "\$@" >"\$records/shell-\$n.arguments"
exec '$shell' "\$@"
EOF
chmod +x "$scratch/bin/osslsigncode" "$scratch/bin/sh" || fail "cannot make the stand-ins"

# The settings' files, in a folder whose name holds what CMake would
# expand or split; the certificate's only first line is read before signing.
# shellcheck disable=SC2016  # the '$' sequences are the point, unexpanded
odd=$scratch/'odd${CMAKE_INSTALL_PREFIX}$HOME;[x'
mkdir -p "$odd" || fail "cannot make $odd"
printf '%s\n' '-----BEGIN CERTIFICATE-----' >"$odd/code-signing.pem"
: >"$odd/code-signing.key"
: >"$odd/code-signing.p12"
: >"$odd/module.so"
# The password: every character the shell or printf could make something
# else of, and a random part.
password="p'a\"s\$s \\n %s $(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"

"$cmake" -S "$source" -B "$build" -DFILEPEEK_BUILD_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$source/cmake/toolchains/mingw-w64-i686.cmake" >"$log" 2>&1 &&
  "$cmake" --build "$build" >>"$log" 2>&1 || { cat "$log"; fail "the 32-bit build failed"; }

# Each case: what it is, the module, the certificate, the key, the
# time-stamp server, whether a password is given, and osslsigncode's
# options expected between "sign -h sha256 -n filepeek" and "-in", in which
# MODULE, CERTIFICATE, KEY and URL stand for the settings.
while IFS='|' read -r what module certificate key url given options; do
  [ -n "$what" ] || continue
  module=$(printf '%s' "$module" | sed "s|ODD|$odd|")
  certificate=$(printf '%s' "$certificate" | sed "s|ODD|$odd|")
  key=$(printf '%s' "$key" | sed "s|ODD|$odd|")
  rm -rf "$records" "$build/packages"
  mkdir "$records" || fail "cannot make $records"
  "$cmake" -S "$source" -B "$build" -DFILEPEEK_OSSLSIGNCODE="$scratch/bin/osslsigncode" \
    -DFILEPEEK_SH="$scratch/bin/sh" -DFILEPEEK_SIGN_PKCS11_MODULE="$module" \
    -DFILEPEEK_SIGN_CERTIFICATE="$certificate" -DFILEPEEK_SIGN_KEY="$key" \
    -DFILEPEEK_SIGN_TIMESTAMP_URL="$url" >>"$log" 2>&1 ||
    { cat "$log"; fail "$what: the build cannot be configured"; }
  if [ "$given" = yes ]; then
    FILEPEEK_SIGN_PASSWORD=$password "$cmake" --build "$build" --target package >>"$log" 2>&1 ||
      { cat "$log"; fail "$what: the packages were not made"; }
  else
    (unset FILEPEEK_SIGN_PASSWORD && "$cmake" --build "$build" --target package) >>"$log" 2>&1 ||
      { cat "$log"; fail "$what: the packages were not made"; }
  fi

  # The password in no command line. grep -F reads the file of patterns,
  # so that no command line holds the password here either.
  printf '%s\n' "$password" >"$scratch/password"
  found=$(find "$records" -name '*.arguments' -exec grep -lF -f "$scratch/password" {} +)
  [ -z "$found" ] || fail "$what: the password is in the command line recorded in $found"
  rm -f "$scratch/password"

  # The program's signing, by the install, then the .msi's, by CPack.
  n=0
  for signed in '/filepeek\.exe' '/filepeek-[0-9.]*-x86\.msi'; do
    record=$records/signer-$n
    [ -f "$record.arguments" ] || fail "$what: osslsigncode was called $n times, not twice"
    file=$(sed -n '/^-in$/{n;p;}' "$record.arguments")
    printf '%s\n' "$file" | grep -qx ".*$signed" ||
      { cat "$record.arguments"; fail "$what: signing $n is of $file, not of a file like $signed"; }
    {
      printf '%s\n' sign -h sha256 -n filepeek
      for option in $options; do
        case $option in
          MODULE) printf '%s\n' "$module" ;;
          CERTIFICATE) printf '%s\n' "$certificate" ;;
          KEY) printf '%s\n' "$key" ;;
          URL) printf '%s\n' "$url" ;;
          *) printf '%s\n' "$option" ;;
        esac
      done
      printf '%s\n' -in "$file" -out "$file.signed"
    } >"$scratch/expected"
    if ! cmp -s "$scratch/expected" "$record.arguments"; then
      echo "expected:"; cat "$scratch/expected"
      echo "given:"; cat "$record.arguments"
      fail "$what: osslsigncode was not given each setting as it is, one argument each"
    fi
    if [ "$given" = yes ]; then
      [ "$(cat "$record.password")" = "$password" ] && [ "$(wc -c <"$record.password")" = \
        "$(printf '%s' "$password" | wc -c)" ] ||
        fail "$what: osslsigncode read \"$(cat "$record.password")\" from -readpass, not the password"
    else
      [ ! -e "$record.password" ] || fail "$what: a password was read, and none is given"
      [ ! -s "$record.stdin" ] || fail "$what: osslsigncode's standard input is not empty"
    fi
    n=$((n + 1))
  done
  [ ! -e "$records/signer-2.arguments" ] || fail "$what: osslsigncode was called more than twice"
  [ -f "$records/shell-1.arguments" ] && [ ! -e "$records/shell-2.arguments" ] ||
    fail "$what: the shell did not run once for each signing"
  echo "$what: each setting given whole and as it is, the password on standard input alone"
done <<'CASES'
a key in a token, with a time stamp and a PIN|ODD/module.so|pkcs11:token=stand-in;object=c$ENV{HOME}[d];type=cert|pkcs11:token=stand-in;object=a${CMAKE_INSTALL_PREFIX}b[;type=private|http://timestamp.invalid/${CMAKE_INSTALL_PREFIX};x|yes|-pkcs11module MODULE -pkcs11cert CERTIFICATE -key KEY -ts URL -readpass /dev/stdin
a PEM pair, with a password||ODD/code-signing.pem|ODD/code-signing.key||yes|-certs CERTIFICATE -key KEY -readpass /dev/stdin
a PKCS#12 file, without a password||ODD/code-signing.p12|||no|-pkcs12 CERTIFICATE
CASES
rm -rf "$scratch"
