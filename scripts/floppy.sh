#!/usr/bin/env bash
# floppy.sh: a 1.44 MB floppy image with ONBNAME.COM, NNCHECK.COM and the
# start-up lines AUTOEXEC.TXT and CONFIG.TXT on it, made with mtools. See
# usage below.
set -euo pipefail

usage() {
    cat <<'EOF'
Usage: scripts/floppy.sh [--boot BOOT.IMG] [--build DIR] [--force] OUT.IMG

Writes OUT.IMG, a 1.44 MB floppy image holding ONBNAME.COM, NNCHECK.COM,
AUTOEXEC.TXT and CONFIG.TXT (the lines to copy into the floppy's
AUTOEXEC.BAT and CONFIG.SYS), taken from the build folder DIR (default: the
checkout's build, or $ONBNAME_BUILD_DIR read from the checkout as the other
scripts do).

  --boot BOOT.IMG  OUT.IMG is a copy of BOOT.IMG, your own 1.44 MB boot
                   floppy image, with the four files added to its root
                   (files of the same names there are replaced in the copy);
                   BOOT.IMG itself never changes
                   without --boot: a blank 1.44 MB FAT12 image
  --build DIR      the build folder that holds the four files
  --force          replace OUT.IMG whatever it holds
  --help           this text

Refuses, and writes nothing, when the files would not fit, BOOT.IMG is not
a 1.44 MB floppy image, or OUT.IMG exists and is no 1.44 MB floppy image
(without --force): a mistyped name does not cost a file. Needs mtools
(mformat, mcopy, minfo, mdir).
EOF
}

die() {
    echo "floppy.sh: $*" >&2
    exit 1
}

root=$(cd "$(dirname "$0")/.." && pwd)
boot=""
force=""
build=${ONBNAME_BUILD_DIR:-build}
[[ $build = /* ]] || build=$root/$build
out=""
while [ $# -gt 0 ]; do
    case $1 in
    --help | -h) usage; exit 0 ;;
    --boot) [ $# -ge 2 ] || { usage >&2; exit 2; }; boot=$2; shift 2 ;;
    --build) [ $# -ge 2 ] || { usage >&2; exit 2; }; build=$2; shift 2 ;;
    --force) force=1; shift ;;
    -*) echo "floppy.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) [ -z "$out" ] || { echo "floppy.sh: one OUT.IMG only" >&2; usage >&2; exit 2; }; out=$1; shift ;;
    esac
done
[ -n "$out" ] || { usage >&2; exit 2; }

for tool in mformat mcopy minfo mdir; do
    command -v "$tool" >/dev/null || die "$tool not found: install mtools (scripts/deps.sh does)"
done
export LC_ALL=C MTOOLS_NO_VFAT=1

FLOPPY_BYTES=1474560  # 80 tracks, 2 heads, 18 sectors of 512 bytes
files=(ONBNAME.COM NNCHECK.COM AUTOEXEC.TXT CONFIG.TXT)
for f in "${files[@]}"; do
    [ -f "$build/$f" ] || die "$build/$f is missing: build the release first (bash scripts/release.sh), or name the build folder with --build DIR"
done

# Why the file is no 1.44 MB floppy image, or nothing when it is one: its
# size, and a FAT boot sector that gives 2880 sectors of 512 bytes.
image_fault() {
    local size info
    size=$(stat -c %s -- "$1")
    if [ "$size" -ne "$FLOPPY_BYTES" ]; then
        echo "it has $size bytes, not $FLOPPY_BYTES"
    elif ! info=$(minfo -i "$1" :: 2>&1); then
        echo "no FAT file system on it"
    elif ! grep -q '^sector size: 512 bytes$' <<<"$info" || ! grep -q '^small size: 2880 sectors$' <<<"$info"; then
        echo "its boot sector does not give 2880 sectors of 512 bytes"
    fi
}

if [ -n "$boot" ]; then
    [ -f "$boot" ] || die "$boot: no such file"
    [ "$(realpath -m -- "$boot")" != "$(realpath -m -- "$out")" ] ||
        die "OUT.IMG is BOOT.IMG: BOOT.IMG itself never changes, name another OUT.IMG"
    fault=$(image_fault "$boot")
    [ -z "$fault" ] || die "$boot is not a 1.44 MB floppy image: $fault"
fi

[ ! -d "$out" ] || die "$out is a folder"
[ -d "$(dirname -- "$out")" ] || die "$(dirname -- "$out"): no such folder for OUT.IMG"
# An OUT.IMG that exists is replaced only when it is a floppy image (an
# older one of these): a mistyped name must not cost another file.
if [ -z "$force" ] && [ -e "$out" ]; then
    [ -f "$out" ] || die "$out exists and is no 1.44 MB floppy image (not a regular file): it is kept; name another OUT.IMG, or give --force to replace it"
    fault=$(image_fault "$out")
    [ -z "$fault" ] || die "$out exists and is no 1.44 MB floppy image ($fault): it is kept; name another OUT.IMG, or give --force to replace it"
fi
temp="$out.tmp$$"
trap 'rm -f -- "$temp"' EXIT
if [ -n "$boot" ]; then
    cat -- "$boot" >"$temp"  # the bytes alone: a read-only BOOT.IMG gives a writable copy
else
    mformat -i "$temp" -C -f 1440 -v ONBNAME :: >/dev/null || die "mformat could not write $temp"
fi

# What the files take, in whole clusters, against what is free; a file of
# the same name that is replaced gives its clusters back.
info=$(minfo -i "$temp" ::)
sector=$(sed -n 's/^sector size: \([0-9]*\) bytes$/\1/p' <<<"$info")
per_cluster=$(sed -n 's/^cluster size: \([0-9]*\) sectors$/\1/p' <<<"$info")
cluster=$((sector * per_cluster))
clusters() { echo $((($1 + cluster - 1) / cluster * cluster)); }
listing=$(mdir -i "$temp" ::/ 2>/dev/null || true)
free=$(sed -n 's/^ *\([0-9 ]*[0-9]\) bytes free$/\1/p' <<<"$listing" | tr -d ' ')
[ -n "$free" ] || die "cannot read the free space of ${boot:-the new image}"
need=0
for f in "${files[@]}"; do
    need=$((need + $(clusters "$(stat -c %s -- "$build/$f")")))
    base=${f%.*} ext=${f#*.}
    old=$(awk -v b="$base" -v e="$ext" '$1 == b && $2 == e && $3 ~ /^[0-9]+$/ { print $3 }' <<<"$listing")
    [ -z "$old" ] || free=$((free + $(clusters "$old")))
done
[ "$need" -le "$free" ] ||
    die "the files need $need bytes and ${boot:-the image} has $free bytes free: they would not fit"

for f in "${files[@]}"; do
    said=$(mcopy -i "$temp" -D o -- "$build/$f" "::/$f" 2>&1) ||
        die "could not add $f to the image (its root folder may be full): $said"
done
mv -f -- "$temp" "$out"
trap - EXIT
echo "$out: ${boot:+a copy of $boot with }${files[*]}"
