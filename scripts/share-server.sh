#!/bin/sh
# Runs Debian's nats-server in the foreground with the project's configuration for shared
# sessions: JetStream on, its store and the painters' password in the user's state folder,
# clients (RAVELPIX_SHARE_PORT, default 4222) and web pages (RAVELPIX_SHARE_WEBSOCKET_PORT,
# default 4223) on 127.0.0.1 only. The password is made on the first start, 0600, and read from
# there at every start; it reaches the server in its environment, which only its user can read.
# RAVELPIX_SHARE_CONFIG=cluster.conf runs one of three servers beyond one machine (its own
# variables are in that file); RAVELPIX_SHARE_STORE puts the store elsewhere; arguments go to
# nats-server.
set -eu
tree=$(cd "$(dirname "$0")/.." && pwd)
# Debian installs the server in /usr/sbin, which is not on an ordinary user's PATH.
PATH=$PATH:/usr/sbin
command -v nats-server >/dev/null || { echo "share-server: needs Debian's nats-server (apt-get install nats-server)" >&2; exit 1; }
case "${XDG_STATE_HOME:-}" in
/*) state=$XDG_STATE_HOME ;;
*) state=${HOME:?share-server: neither XDG_STATE_HOME nor HOME is set}/.local/state ;;
esac
folder=$state/ravelpix/share-server
umask 077
mkdir -p "$folder"
chmod 700 "$state/ravelpix" "$folder"
password_file=$folder/painter-password
if [ ! -e "$password_file" ]; then
    # 32 letters and digits, which the configuration reads as they are.
    password=$(od -An -N64 -tx1 /dev/urandom | tr -d ' \n' | cut -c1-32)
    printf 'p%s\n' "$password" >"$password_file.$$"
    # Taken whole or not at all: of servers started together, one makes it for all.
    ln "$password_file.$$" "$password_file" 2>/dev/null && echo "share-server: made the painters' password in $password_file" >&2
    rm -f "$password_file.$$"
fi
[ "$(stat -c %a "$password_file")" = 600 ] || chmod 600 "$password_file"
RAVELPIX_PAINTER_PASSWORD="\"$(head -n 1 "$password_file")\""
RAVELPIX_SHARE_STORE="\"${RAVELPIX_SHARE_STORE:-$folder/store}\""
RAVELPIX_SHARE_PORT=${RAVELPIX_SHARE_PORT:-4222}
RAVELPIX_SHARE_WEBSOCKET_PORT=${RAVELPIX_SHARE_WEBSOCKET_PORT:-4223}
export RAVELPIX_PAINTER_PASSWORD RAVELPIX_SHARE_STORE RAVELPIX_SHARE_PORT RAVELPIX_SHARE_WEBSOCKET_PORT
# Files named for the configuration are quoted, so that it reads them as they are.
quoted() { printf '"%s"' "$1"; }
[ -z "${RAVELPIX_SHARE_CERT:-}" ] || export RAVELPIX_SHARE_CERT="$(quoted "$RAVELPIX_SHARE_CERT")"
[ -z "${RAVELPIX_SHARE_KEY:-}" ] || export RAVELPIX_SHARE_KEY="$(quoted "$RAVELPIX_SHARE_KEY")"
[ -z "${RAVELPIX_SHARE_CA:-}" ] || export RAVELPIX_SHARE_CA="$(quoted "$RAVELPIX_SHARE_CA")"
echo "share-server: painters share with ravelpix --share nats://127.0.0.1:$RAVELPIX_SHARE_PORT (the password is read from $password_file)" >&2
exec nats-server -c "$tree/share-server/${RAVELPIX_SHARE_CONFIG:-ravelpix.conf}" "$@"
