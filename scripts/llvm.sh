# Sourced by deps.sh and sanitize.sh: the clang of the sanitizer trees is the one the Debian
# release ships as its clang (14 on Debian 12, 19 on Debian 13).
llvm_version()
{
    local version
    version=$(apt-cache depends clang 2> /dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n 1)
    [ -n "$version" ] && echo "$version"
}
