#!/usr/bin/env bash
# floppy.sh: a 1.44 MB floppy image with ONBNAME.COM, NNCHECK.COM and the
# start-up excerpt AUTOEXEC.TXT on it, made with mtools. See usage below.
set -euo pipefail

usage() {
    cat <<'EOF'
Usage: scripts/floppy.sh [--boot BOOT.IMG] [--build DIR] OUT.IMG

Writes OUT.IMG, a 1.44 MB floppy image holding ONBNAME.COM, NNCHECK.COM and
AUTOEXEC.TXT (the lines to copy into the floppy's AUTOEXEC.BAT), taken from
the build folder DIR (default: the checkout's build, or $ONBNAME_BUILD_DIR
read from the checkout as the other scripts do).

  --boot BOOT.IMG  OUT.IMG is a copy of BOOT.IMG, your own 1.44 MB boot
                   floppy image, with the three files added to its root
                   (files of the same names there are replaced in the copy);
                   BOOT.IMG itself never changes
                   without --boot: a blank 1.44 MB FAT12 image
  --build DIR      the build folder that holds the three files
  --help           this text

Refuses, and writes nothing, when the files would not fit or BOOT.IMG is not
a 1.44 MB floppy image. Needs mtools (mformat, mcopy, minfo, mdir).
EOF
}

die() {
    echo "floppy.sh: $*" >&2
    exit 1
}

root=$(cd "$(dirname "$0")/.." && pwd)
boot=""
build=${ONBNAME_BUILD_DIR:-build}
[[ $build = /* ]] || build=$root/$build
out=""
while [ $# -gt 0 ]; do
    case $1 in
    --help | -h) usage; exit 0 ;;
    --boot) [ $# -ge 2 ] || { usage >&2; exit 2; }; boot=$2; shift 2 ;;
    --build) [ $# -ge 2 ] || { usage >&2; exit 2; }; build=$2; shift 2 ;;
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
files=(ONBNAME.COM NNCHECK.COM AUTOEXEC.TXT)
for f in "${files[@]}"; do
    [ -f "$build/$f" ] || die "$build/$f is missing: build the DOS programs first (README: Build only the DOS programs), or name the build folder with --build DIR"
done

if [ -n "$boot" ]; then
    [ -f "$boot" ] || die "$boot: no such file"
    [ "$(realpath -m -- "$boot")" != "$(realpath -m -- "$out")" ] ||
        die "OUT.IMG is BOOT.IMG: BOOT.IMG itself never changes, name another OUT.IMG"
    size=$(stat -c %s -- "$boot")
    [ "$size" -eq "$FLOPPY_BYTES" ] ||
        die "$boot is not a 1.44 MB floppy image: it has $size bytes, not $FLOPPY_BYTES"
    info=$(minfo -i "$boot" :: 2>&1) || die "$boot is not a 1.44 MB floppy image: no FAT file system on it"
    grep -q '^sector size: 512 bytes$' <<<"$info" && grep -q '^small size: 2880 sectors$' <<<"$info" ||
        die "$boot is not a 1.44 MB floppy image: its boot sector does not give 2880 sectors of 512 bytes"
fi

[ ! -d "$out" ] || die "$out is a folder"
[ -d "$(dirname -- "$out")" ] || die "$(dirname -- "$out"): no such folder for OUT.IMG"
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
