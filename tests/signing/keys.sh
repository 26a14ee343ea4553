#!/bin/sh
# Throwaway keys for the signing tests, made afresh and removed after them:
# nothing of them is ever published or kept.
#   sh keys.sh make KEYS-FOLDER     makes the folder and in it:
#     ca.pem                  a certificate authority, which the checks trust
#                             alone (its key is thrown away at once)
#     code-signing.pem, code-signing.key
#                             a code-signing certificate issued by it, and
#                             its key: a PEM pair
#     code-signing.p12        the same certificate and key as one PKCS#12
#                             file, encrypted with the password in
#     p12-password            (random, made here)
#     timestamping.pem, timestamping.key
#                             a time-stamping certificate issued by the CA
#                             (extended key usage timeStamping, critical)
#                             and its key, for the tests' own time-stamp
#                             server (timestamp_server.py)
#     gnupg/                  a GNUPGHOME holding an OpenPGP key, protected
#                             by the passphrase in
#     openpgp-passphrase      (random, made here), which its gpg-agent holds
#                             (below)
#     openpgp-fingerprint     its fingerprint
#     openpgp-public.asc      its public key, as a publisher publishes it
#   sh keys.sh unlock KEYS-FOLDER   hands the passphrase to the keyring's
#                                   gpg-agent (gpg-preset-passphrase, from
#                                   standard input), as a publisher unlocks
#                                   the key before a build: the build asks
#                                   the agent, and never sees the passphrase
#   sh keys.sh remove KEYS-FOLDER   stops the folder's gpg-agent and removes it
# Needs openssl and gpg, checked by the caller.
set -u
. "$(dirname "$0")/../packaging/common.sh"
action=$1
keys=$2

# unlock: the agent of $GNUPGHOME holds the key's passphrase.
unlock() {
  preset=$(gpgconf --list-dirs libexecdir)/gpg-preset-passphrase
  [ -x "$preset" ] || fail "no $preset (Debian: gpg-agent)"
  grip=$(gpg --batch --with-colons --with-keygrip --list-secret-keys 2>/dev/null |
    sed -n 's/^grp:*\([0-9A-F]*\):$/\1/p' | head -n 1)
  [ -n "$grip" ] || fail "no secret OpenPGP key in $GNUPGHOME"
  "$preset" --preset "$grip" <"$keys/openpgp-passphrase" ||
    fail "gpg-preset-passphrase cannot hand the passphrase to the agent"
}

if [ "$action" = unlock ]; then
  export GNUPGHOME="$keys/gnupg"
  unlock
  exit 0
fi

if [ "$action" = remove ]; then
  if [ -d "$keys/gnupg" ]; then
    GNUPGHOME=$keys/gnupg gpgconf --kill all 2>/dev/null
    GNUPGHOME=$keys/gnupg gpgconf --remove-socketdir 2>/dev/null
  fi
  rm -rf "$keys"
  exit 0
fi

for tool in openssl:openssl gpg:gnupg gpgconf:gnupg; do
  command -v "${tool%%:*}" >/dev/null || skip_without "${tool%%:*}" "make the throwaway keys" \
    "the signing tests are skipped" "apt-get install ${tool#*:}"
done
rm -rf "$keys"
mkdir -p "$keys" && chmod 700 "$keys" || fail "cannot make $keys"
cd "$keys" || exit 1
export GNUPGHOME="$keys/gnupg"
mkdir -m 700 gnupg || fail "cannot make $GNUPGHOME"

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 \
    -subj "/CN=filepeek throwaway test CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" \
    >openssl.log 2>&1 || { cat openssl.log; fail "openssl cannot make the CA"; }
# issue NAME SUBJECT EXTENDED-KEY-USAGE WHAT: NAME.key and NAME.pem, a
# certificate for that use, issued by the CA.
issue() {
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$2" \
      >openssl.log 2>&1 || { cat openssl.log; fail "openssl cannot make the $4 key"; }
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n' \
    "$3" >"$1.ext"
  openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial \
      -out "$1.pem" -days 2 -extfile "$1.ext" \
      >openssl.log 2>&1 || { cat openssl.log; fail "openssl cannot issue the $4 certificate"; }
}
issue code-signing "filepeek throwaway test publisher" codeSigning code-signing
issue timestamping "filepeek throwaway test time-stamp authority" critical,timeStamping \
  time-stamping
rm -f ca.key ca.srl code-signing.csr code-signing.ext timestamping.csr timestamping.ext
openssl rand -hex 16 >p12-password || fail "openssl rand failed"
openssl pkcs12 -export -in code-signing.pem -inkey code-signing.key -out code-signing.p12 \
    -passout file:p12-password \
    >openssl.log 2>&1 || { cat openssl.log; fail "openssl cannot make the PKCS#12 file"; }

openssl rand -hex 16 >openpgp-passphrase || fail "openssl rand failed"
# The agent of this keyring takes a passphrase handed to it beforehand.
echo allow-preset-passphrase >gnupg/gpg-agent.conf
cat >openpgp-key.params <<PARAMS
Key-Type: RSA
Key-Length: 2048
Key-Usage: sign
Name-Real: filepeek throwaway test publisher
Name-Email: publisher@filepeek.invalid
Expire-Date: 2d
%commit
PARAMS
gpg --batch --pinentry-mode loopback --passphrase-file openpgp-passphrase \
    --gen-key openpgp-key.params >gpg.log 2>&1 ||
  { cat gpg.log; fail "gpg cannot make the OpenPGP key"; }
gpg --batch --with-colons --list-secret-keys 2>/dev/null | sed -n 's/^fpr:*\([0-9A-F]*\):$/\1/p' |
  head -n 1 >openpgp-fingerprint
[ -s openpgp-fingerprint ] || fail "no fingerprint of the new OpenPGP key"
gpg --batch --armor --export "$(cat openpgp-fingerprint)" >openpgp-public.asc ||
  fail "gpg cannot export the public key"
unlock
echo "throwaway keys made in $keys"
