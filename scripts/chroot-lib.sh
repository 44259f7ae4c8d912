# Shared by the scripts that work in a fresh chroot of this machine's Debian release, made by
# mmdebstrap from this machine's own archive inside a user namespace. Sourced; sets suite, arch
# and archive_lists (this machine's apt source lists, mmdebstrap's mirror arguments).
. /etc/os-release
suite=$VERSION_CODENAME
arch=$(dpkg --print-architecture)
archive_lists=""
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -s "$list" ] && archive_lists="$archive_lists $list"
done

# with_subordinate_ids FOLDER COMMAND...: runs COMMAND where the user has subordinate ids for the
# namespace. Root in a container often has none; it is then lent a range for this command, in a
# mount namespace of its own (the file for it in FOLDER), so that the machine's /etc/subuid and
# /etc/subgid stay as they are.
with_subordinate_ids() {
    folder=$1
    shift
    if unshare --map-auto --map-root-user true 2>/dev/null; then
        "$@"
        return
    fi
    [ "$(id -u)" -eq 0 ] || { echo "$(id -un) needs subordinate ids in /etc/subuid and /etc/subgid"; return 1; }
    printf 'root:100000:65536\n' >"$folder/subid"
    unshare --mount --propagation private \
        sh -c 'mount --bind "$0" /etc/subuid && mount --bind "$0" /etc/subgid && exec "$@"' "$folder/subid" "$@"
}
