#!/bin/sh
# Makes a private authority and a certificate it signed for the given names of the session
# servers (host names or IP addresses), for the TLS of a cluster of one's own:
#   scripts/share-certificates.sh FOLDER NAME...
# leaves ca.pem (for RAVELPIX_SHARE_CA, on the servers and on every client), server.pem and
# server.key (RAVELPIX_SHARE_CERT, RAVELPIX_SHARE_KEY) in FOLDER; the keys are 0600.
set -eu
[ $# -ge 2 ] || { echo "usage: share-certificates.sh FOLDER NAME..." >&2; exit 2; }
folder=$1
shift
names=""
for name in "$@"; do
    case $name in
    *[!0-9.]*) names="$names${names:+,}DNS:$name" ;;
    *) names="$names${names:+,}IP:$name" ;;
    esac
done
umask 077
mkdir -p "$folder"
cd "$folder"
openssl req -x509 -newkey rsa:2048 -nodes -days 825 -subj /CN=ravelpix-session-authority -keyout ca.key -out ca.pem 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=$1" -keyout server.key -out server.csr 2>/dev/null
printf 'subjectAltName=%s\nextendedKeyUsage=serverAuth,clientAuth\n' "$names" >server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 825 -extfile server.ext -out server.pem 2>/dev/null
rm -f server.csr server.ext ca.srl
chmod 644 ca.pem server.pem
