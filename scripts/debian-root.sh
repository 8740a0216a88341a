# Fresh minimal Debian roots, made from the Debian archive that this machine's apt sources name.
# Sourced by scripts/fresh-machine-test.sh and .ci/run, which make their roots only this way:
#   debian_base_tarball RELEASE      prints the path of a minbase root's tarball (piuparts' base),
#                                    made with debootstrap when the cache lacks it
#   debian_root RELEASE DIR [PKG...] unpacks that root into DIR, points its apt at the same mirrors
#                                    (suites of RELEASE) and installs PKG...
#   root_mount DIR / root_unmount DIR  the kernel's file systems inside DIR, and their removal
#   in_root DIR COMMAND...           runs COMMAND in DIR with an empty environment (no locale)
#   apt_in_root DIR COMMAND...       the same holding the lock of the downloaded packages, which
#                                    the roots of a release share
#   in_root_offline DIR COMMAND...   the same in a network of its own with only the loopback, so
#                                    that the root's X servers and sockets are its own
#   root_remove DIR                  unmounts and deletes DIR, after ending what still runs in it
# Needs root. The cache (TUUTOMAT_CACHE, default /var/cache/tuutomat) keeps the tarballs and the
# downloaded packages; anything missing from it is made again.

tuutomat_cache=${TUUTOMAT_CACHE:-/var/cache/tuutomat}

# "URI SUITE COMPONENTS" for each Debian source of this machine, its release's suites renamed
# to RELEASE's (bookworm-security becomes trixie-security)
debian_sources() # RELEASE
{
    local release=$1 here
    here=$(. /etc/os-release && echo "$VERSION_CODENAME")
    apt-get indextargets --no-release-info --format '$(SITE) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' |
        awk -v here="$here" -v release="$release" '
            $2 == here || index($2, here "-") == 1 {
                suite = release substr($2, length(here) + 1)
                key = $1 " " suite
                if (!(key in components)) order[++count] = key
                if (index(" " components[key] " ", " " $3 " ") == 0) components[key] = components[key] " " $3
            }
            END { for (i = 1; i <= count; i++) print order[i] components[order[i]] }'
}

debian_mirror() # RELEASE: the URI of RELEASE's main suite
{
    debian_sources "$1" | awk -v release="$1" '$2 == release { print $1; exit }'
}

debian_base_tarball() # RELEASE
{
    local release=$1 tarball=$tuutomat_cache/base-$1.tar.gz mirror build
    if [ ! -s "$tarball" ]; then
        mirror=$(debian_mirror "$release")
        [ -n "$mirror" ] || { echo "no Debian archive in this machine's apt sources" >&2; return 1; }
        mkdir -p "$tuutomat_cache"
        build=$(mktemp -d "$tuutomat_cache/debootstrap.XXXXXX")
        echo "--- a minimal Debian $release root from $mirror" >&2
        if ! debootstrap --variant=minbase "$release" "$build/root" "$mirror" > "$build/log" 2>&1; then
            tail -n 20 "$build/log" >&2
            rm -rf --one-file-system "$build"
            return 1
        fi
        tar -C "$build/root" -czf "$build/base.tar.gz" . && mv "$build/base.tar.gz" "$tarball"
        rm -rf --one-file-system "$build"
    fi
    echo "$tarball"
}

debian_root() # RELEASE DIR [PACKAGE...]
{
    local release=$1 dir=$2 tarball
    tarball=$(debian_base_tarball "$release") || return 1
    mkdir -p "$dir"
    tar -C "$dir" -xzf "$tarball"
    rm -f "$dir/etc/apt/sources.list"
    debian_sources "$release" | while read -r uri suite components; do
        printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: %s\n\n' "$uri" "$suite" "$components"
    done > "$dir/etc/apt/sources.list.d/debian.sources"
    cp /etc/resolv.conf "$dir/etc/resolv.conf"
    # Services that packages start on installing would outlive the root's mounts
    printf '#!/bin/sh\nexit 101\n' > "$dir/usr/sbin/policy-rc.d"
    chmod +x "$dir/usr/sbin/policy-rc.d"
    mkdir -p "$tuutomat_cache/packages-$release"
    root_mount "$dir"
    mount --bind "$tuutomat_cache/packages-$release" "$dir/var/cache/apt/archives"
    in_root "$dir" apt-get update -q > /dev/null || return 1
    [ $# -le 2 ] || apt_in_root "$dir" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -q -y --no-install-recommends "${@:3}" > /dev/null
}

root_mount() # DIR: /proc, a /dev of its own (the usual devices and links, ptys, shared memory)
{
    local dir=$1 device
    mount -t proc proc "$dir/proc"
    mount -t tmpfs -o mode=755,nosuid dev "$dir/dev"
    for device in null zero full random urandom tty; do
        touch "$dir/dev/$device"
        mount --bind "/dev/$device" "$dir/dev/$device"
    done
    mkdir "$dir/dev/pts" "$dir/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$dir/dev/pts"
    ln -s pts/ptmx "$dir/dev/ptmx"
    ln -s /proc/self/fd "$dir/dev/fd"
    ln -s /proc/self/fd/0 "$dir/dev/stdin"
    ln -s /proc/self/fd/1 "$dir/dev/stdout"
    ln -s /proc/self/fd/2 "$dir/dev/stderr"
    mount -t tmpfs -o mode=1777,nosuid,nodev shm "$dir/dev/shm"
}

mounts_under() # DIR: the mount points inside DIR, innermost first
{
    awk -v dir="$(realpath "$1")/" 'index($5 "/", dir) == 1 { print $5 }' /proc/self/mountinfo | sort -r
}

root_unmount() # DIR
{
    local mount
    for mount in $(mounts_under "$1"); do umount "$mount" || umount -l "$mount"; done
    [ -z "$(mounts_under "$1")" ]
}

root_environment=(env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=dumb)

in_root() # DIR COMMAND...
{
    local dir=$1; shift
    chroot "$dir" "${root_environment[@]}" "$@"
}

apt_in_root() # DIR COMMAND...
{
    local dir=$1; shift
    (flock 9 && in_root "$dir" "$@") 9> "$dir/var/cache/apt/archives/.shared-lock"
}

# The X servers of the machine and of other roots answer on abstract sockets, which a chroot
# shares: a display number free in the root may be taken outside it.
in_root_offline() # DIR COMMAND...
{
    local dir=$1; shift
    unshare --net sh -c 'ip link set lo up && exec chroot "$@"' sh "$dir" "${root_environment[@]}" "$@"
}

root_remove() # DIR
{
    local dir pid
    dir=$(realpath "$1")
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
        [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$dir" ] && kill -KILL "$pid" 2>/dev/null
    done
    # Deleting through a mount that is left would delete what it shows, so nothing is deleted then
    root_unmount "$dir" || { echo "mounts left in $dir; not deleted" >&2; return 1; }
    rm -rf --one-file-system "$dir"
}
