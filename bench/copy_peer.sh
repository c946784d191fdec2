#!/usr/bin/env bash
# The peers' side of the copy benchmarks: the data sets, and what `cp -n` and `rsync -a`, each
# followed by `sync`, take with them, as medians with ranges to set beside Tarn's own benches
# (which time the same peers interleaved with Tarn: prefer them).
#
#   bash bench/copy_peer.sh sets   DIR                  make the data sets in DIR/sets (kept)
#   bash bench/copy_peer.sh disk   DIR [RUNS [SET...]]  cp -n + sync and rsync -a + sync of each
#                                                       set (big, medium, small, or those named)
#                                                       into DIR/target
#   bash bench/copy_peer.sh sticks DIR [RUNS]           12 MiB onto one slow stick, onto three
#                                                       in turn, and onto three at once (4 MB/s)
#   bash bench/copy_peer.sh exfat  DIR [RUNS]           the exfat set onto a fresh exFAT stick
#                                                       (exfat-fuse on a loop device), into mp3/,
#                                                       each file and the folder fsynced (a plain
#                                                       sync sends nothing to a FUSE server)
#
# DIR must be on a real disk (ext4 here), not a tmpfs: the sets, the target and the copies
# share that one file system. RUNS defaults to 5. Every run starts from an empty target with
# everything already on the disk (sync, untimed); sources are read from a warm cache (the
# first run is not counted). The sets:
#   big      one file of 1 GiB                      DIR/sets/big/film.avi
#   medium   5,000 files of 200 KiB                 DIR/sets/medium/song00000.mp3 ...
#   small    50,000 files of 4 KiB                  DIR/sets/small/song00000.mp3 ...
#   many     50,000 files of 1 KiB                  DIR/sets/many/song00000.mp3 ...
#   most     200,000 files of 1 KiB                 DIR/sets/most/song000000.mp3 ...
#   stick    3 files of 4 MiB (12 MiB)              DIR/sets/stick/song0.mp3 ...
#   exfat    5,000 files of 16 KiB                  DIR/sets/exfat/song0000.mp3 ...
# Slow sticks are our FUSE pass-through (build/tests/slowstick, or $SLOWSTICK): each mount's
# writes capped at 4,000,000 bytes/s; cp writes into mp3/ at the stick's root, as Tarn does, and
# each file and the folder are fsynced after.
# Output: one line per measurement, tab-separated after the label:
#   peer <tab> what <tab> median_s <tab> min_s <tab> max_s <tab> runs
# The sets (2.2 GB) stay in DIR/sets for the next run: remove DIR when done. Emptying the
# target between runs is untimed, but removing 50,000 files can take minutes on a busy disk.
set -euo pipefail

usage() { sed -n '2,15p' "$0" >&2; exit 2; }
[ $# -ge 2 ] || usage
mode=$1
work=$(realpath -m "$2")
runs=${3:-5}
shift $(($# < 3 ? $# : 3))
here=$(cd "$(dirname "$0")/.." && pwd)
slowstick=${SLOWSTICK:-$here/build/tests/slowstick}
rate=4000000

mkdir -p "$work"
fstype=$(stat -f -c %T "$work")
case $fstype in
  tmpfs|ramfs) echo "$work is on a $fstype: choose a folder on a real disk (e.g. /var/tmp)" >&2; exit 1 ;;
  ext2/ext3) ;;  # what stat calls ext4
  *) echo "note: $work is on $fstype, not ext4" >&2 ;;
esac

# Fills a folder with COUNT files of SIZE bytes of random data, once (a marker says it is done).
make_set() {
  local name=$1 count=$2 size=$3 prefix=$4 digits=$5 suffix=$6
  local dir=$work/sets/$name
  [ -f "$work/sets/.done-$name" ] && return
  rm -rf "$dir" && mkdir -p "$dir"
  echo "making $name: $count x $size bytes in $dir" >&2
  if [ "$count" -eq 1 ]; then
    head -c "$size" /dev/urandom > "$dir/$prefix$suffix"
  else
    head -c $((count * size)) /dev/urandom |
      split -b "$size" -a "$digits" -d --additional-suffix="$suffix" - "$dir/$prefix"
  fi
  sync
  touch "$work/sets/.done-$name"
}

make_sets() {
  for name in "$@"; do
    case $name in
      big) make_set big 1 $((1 << 30)) film 1 .avi ;;
      medium) make_set medium 5000 $((200 << 10)) song 5 .mp3 ;;
      small) make_set small 50000 $((4 << 10)) song 5 .mp3 ;;
      many) make_set many 50000 $((1 << 10)) song 5 .mp3 ;;
      most) make_set most 200000 $((1 << 10)) song 6 .mp3 ;;
      stick) make_set stick 3 $((4 << 20)) song 1 .mp3 ;;
      exfat) make_set exfat 5000 $((16 << 10)) song 4 .mp3 ;;
    esac
  done
}

now() { echo "${EPOCHREALTIME/,/.}"; }

# Prints "median min max" of the numbers given.
summary() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f\t%.3f\t%.3f", m, v[1], v[NR] }'
}

report() {
  local what=$1; shift
  printf 'peer\t%s\t%s\t%d\n' "$what" "$(summary "$@")" "$#"
}

# Times COMMAND... RUNS times after an untimed warm-up, each run after FRESH (untimed).
time_runs() {
  local fresh=$1; shift
  local times=() start
  for ((run = 0; run <= runs; run++)); do
    $fresh
    sync
    start=$(now)
    "$@"
    sync
    ((run == 0)) || times+=("$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.6f", b - a }')")
  done
  printf '%s\n' "${times[@]}"
}

fresh_target() { rm -rf "$work/target" && mkdir -p "$work/target"; }
cp_set() { cp -n -r -- "$work/sets/$1/." "$work/target/"; }
rsync_set() { rsync -a -- "$work/sets/$1/" "$work/target/"; }

disk() {
  local sets=("$@")
  [ ${#sets[@]} -gt 0 ] || sets=(big medium small)
  make_sets "${sets[@]}"
  for set in "${sets[@]}"; do
    mapfile -t times < <(time_runs fresh_target cp_set "$set")
    report "cp -n + sync, $set" "${times[@]}"
    mapfile -t times < <(time_runs fresh_target rsync_set "$set")
    report "rsync -a + sync, $set" "${times[@]}"
  done
  rm -rf "$work/target"
}

sticks_up=()
unmount_sticks() {
  for mnt in "${sticks_up[@]}"; do fusermount3 -u -z "$mnt" 2>/dev/null || true; done
}

mount_stick() {
  local dir=$work/stick$1
  mkdir -p "$dir/backing" "$dir/mnt"
  rm -rf "${dir:?}/backing/"*
  # Without -f it returns once the mount is up, and serves in the background.
  "$slowstick" --rate=$rate "$dir/backing" "$dir/mnt"
  sticks_up+=("$dir/mnt")
}

empty_sticks() { for i in 1 2 3; do rm -rf "$work/stick$i/mnt/mp3"; done; }
cp_to_stick() {
  mkdir -p "$work/stick$1/mnt/mp3" && cp -n -- "$work/sets/stick/"*.mp3 "$work/stick$1/mnt/mp3/" &&
    (cd "$work/stick$1/mnt/mp3" && sync -- *.mp3 .)
}
cp_one() { cp_to_stick 1; }
cp_in_turn() { for i in 1 2 3; do cp_to_stick "$i"; done; }
cp_at_once() {
  local pids=()
  for i in 1 2 3; do cp_to_stick "$i" & pids+=($!); done
  for pid in "${pids[@]}"; do wait "$pid"; done
}

sticks() {
  [ -x "$slowstick" ] || { echo "no $slowstick: build it (cmake --build build --target slowstick)" >&2; exit 1; }
  make_sets stick
  trap unmount_sticks EXIT
  for i in 1 2 3; do mount_stick "$i"; done
  mapfile -t one < <(time_runs empty_sticks cp_one)
  mapfile -t turn < <(time_runs empty_sticks cp_in_turn)
  mapfile -t once < <(time_runs empty_sticks cp_at_once)
  report "12 MiB onto one stick at 4 MB/s" "${one[@]}"
  report "12 MiB onto three sticks, cp to each in turn" "${turn[@]}"
  report "12 MiB onto three sticks, three cp at once" "${once[@]}"
  awk -v one="$(summary "${one[@]}" | cut -f1)" -v turn="$(summary "${turn[@]}" | cut -f1)" 'BEGIN {
    printf "in turn / one stick: %.2fx; a copy filling three sticks at once should take at most %.3f s (1.2x one)\n",
      turn / one, 1.2 * one }'
}

# A fresh exFAT image of 256 MiB mounted through exfat-fuse at DIR/exfat/mnt for each run. The
# runs happen in a subshell: whether it is mounted is asked of the system, not kept in a variable.
exfat_down() {
  if mountpoint -q "$work/exfat/mnt" 2>/dev/null; then
    umount "$work/exfat/mnt" 2>/dev/null || umount -l "$work/exfat/mnt"
  fi
}
fresh_exfat() {
  exfat_down
  mkdir -p "$work/exfat/mnt"
  rm -f "$work/exfat/image" && truncate -s 256M "$work/exfat/image"
  mkfs.exfat "$work/exfat/image" > /dev/null
  local loop
  loop=$(losetup -f --show "$work/exfat/image")
  mount.exfat-fuse "$loop" "$work/exfat/mnt"
  losetup -d "$loop"  # let go once exfat-fuse is done with it
}
# `sync FILE...` fsyncs each file given: what reaches the FUSE server, as Tarn's flushes do.
cp_to_exfat() {
  mkdir -p "$work/exfat/mnt/mp3" && cp -n -r -- "$work/sets/exfat/." "$work/exfat/mnt/mp3/" &&
    (cd "$work/exfat/mnt/mp3" && sync -- * .)
}

exfat() {
  command -v mount.exfat-fuse > /dev/null || { echo "no exfat-fuse" >&2; exit 1; }
  make_sets exfat
  trap exfat_down EXIT
  mapfile -t times < <(time_runs fresh_exfat cp_to_exfat)
  report "cp -n + fsync each, 5,000 files of 16 KiB onto exFAT through exfat-fuse" "${times[@]}"
  exfat_down
  rm -rf "$work/exfat"
}

case $mode in
  sets) make_sets big medium small many most stick exfat; ls -d "$work"/sets/*/ ;;
  disk) disk "$@" ;;
  sticks) sticks ;;
  exfat) exfat ;;
  *) usage ;;
esac
