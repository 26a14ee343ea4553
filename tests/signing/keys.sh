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
#     token/                  where softhsm2, certtool, p11tool and
#                             pkcs11-tool are installed: a SoftHSM2 token of
#                             its own (token/softhsm2.conf, for
#                             SOFTHSM2_CONF, and its store), with the PIN in
#     token/pin               (random, made here; the security officer's,
#                             also random, is thrown away once the token is
#                             made), holding a code-signing key generated
#                             inside it, sensitive and never extractable,
#                             and its certificate, issued by the CA from a
#                             request that key signed, also in
#     token/code-signing.pem  and named, as the key is, by the URIs in
#     token/key-uri, token/certificate-uri; the module's path in
#     token/module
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
# Needs openssl and gpg, checked by the caller; without what the token
# needs, it is not made (the test that uses it says so), and the rest is.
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
  issue_request "$@"
}
# issue_request NAME SUBJECT EXTENDED-KEY-USAGE WHAT: NAME.pem, issued by the
# CA for the request NAME.csr (whose subject it keeps).
issue_request() {
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n' \
    "$3" >"$1.ext"
  openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial \
      -out "$1.pem" -days 2 -extfile "$1.ext" \
      >openssl.log 2>&1 || { cat openssl.log; fail "openssl cannot issue the $4 certificate"; }
}
issue code-signing "filepeek throwaway test publisher" codeSigning code-signing
issue timestamping "filepeek throwaway test time-stamp authority" critical,timeStamping \
  time-stamping

# The token, as a publisher's hardware module holds a key: the key is made
# inside it and never leaves it; the CA issues its certificate from a
# request the token signed. The PINs reach p11tool and certtool through
# GNUTLS_SO_PIN and GNUTLS_PIN, never on a command line.
softhsm=
for module in /usr/lib/softhsm/libsofthsm2.so /usr/lib/*/softhsm/libsofthsm2.so; do
  [ -f "$module" ] && softhsm=$module && break
done
missing=
[ -n "$softhsm" ] || missing="libsofthsm2.so (softhsm2)"
for tool in p11tool:gnutls-bin certtool:gnutls-bin pkcs11-tool:opensc; do
  command -v "${tool%%:*}" >/dev/null || missing="$missing ${tool%%:*} (${tool#*:})"
done
if [ -n "$missing" ]; then
  echo "no token made, for want of:$missing"
else
  mkdir -m 700 token token/store || fail "cannot make $keys/token"
  printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' \
    "$keys/token/store" >token/softhsm2.conf
  printf '%s\n' "$softhsm" >token/module
  openssl rand -hex 12 >token/pin || fail "openssl rand failed"
  label="filepeek test token"
  object=filepeek-code-signing
  (
    export SOFTHSM2_CONF="$keys/token/softhsm2.conf"
    GNUTLS_SO_PIN=$(openssl rand -hex 12) || exit 1
    GNUTLS_PIN=$(cat token/pin)
    export GNUTLS_SO_PIN GNUTLS_PIN
    p11tool --provider "$softhsm" --initialize \
        "pkcs11:model=SoftHSM%20v2;manufacturer=SoftHSM%20project" --label "$label" \
        </dev/null >token.log 2>&1 || { cat token.log; fail "p11tool cannot make the token"; }
    uri="pkcs11:token=filepeek%20test%20token"
    p11tool --provider "$softhsm" --initialize-pin "$uri" </dev/null >token.log 2>&1 ||
      { cat token.log; fail "p11tool cannot set the token's PIN"; }
    p11tool --provider "$softhsm" --login --generate-privkey rsa --bits 2048 --label "$object" \
        "$uri" </dev/null >token.log 2>&1 ||
      { cat token.log; fail "p11tool cannot make the key in the token"; }
    printf '%s;object=%s;type=private\n' "$uri" "$object" >token/key-uri
    printf '%s;object=%s;type=cert\n' "$uri" "$object" >token/certificate-uri
    printf 'cn = "filepeek throwaway test token publisher"\n' >token-request.cfg
    certtool --provider "$softhsm" --generate-request --load-privkey "$(cat token/key-uri)" \
        --template token-request.cfg --outfile token-code-signing.csr \
        </dev/null >token.log 2>&1 ||
      { cat token.log; fail "certtool cannot make a request signed by the token's key"; }
    issue_request token-code-signing "filepeek throwaway test token publisher" codeSigning \
      "token's code-signing"
    # Beside the key, under its label; p11tool gives it the key's id (made
    # from the public key) by itself.
    p11tool --provider "$softhsm" --login --write --load-certificate token-code-signing.pem \
        --label "$object" "$uri" </dev/null >token.log 2>&1 ||
      { cat token.log; fail "p11tool cannot store the certificate in the token"; }
  ) || exit 1
  mv token-code-signing.pem token/code-signing.pem
  rm -f token.log token-request.cfg token-code-signing.csr token-code-signing.ext
fi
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
