#!/usr/bin/env bash
# The peer's side of bench/convert_mp3_bench, and the songs both convert.
#
#   bash bench/convert_peer.sh songs  WORK [COUNT [SECONDS]]  make COUNT FLAC songs (20) of
#                                                             SECONDS each (240) in WORK/songs
#   bash bench/convert_peer.sh ffmpeg WORK                    every song to a 320 kbps MP3 in
#                                                             WORK/mp3s, two ffmpeg at a time
#
# The ffmpeg run is the conversion a user would make by hand:
#   ffmpeg -i x.flac -codec:a libmp3lame -b:a 320k -id3v2_version 3 x.mp3   (xargs -P2)
# Its MP3s are also what convert_mp3_bench's "copy" mode copies. Time both sides from outside,
# in turn, e.g. with /usr/bin/time or hyperfine.
set -euo pipefail

usage() { sed -n '2,11p' "$0" >&2; exit 2; }
[ $# -ge 2 ] || usage
work=$(realpath -m "$2")
case $1 in
  songs)
    count=${3:-20}
    seconds=${4:-240}
    mkdir -p "$work/songs"
    for i in $(seq -w 1 "$count"); do
      # A chord that moves, with a little noise: LAME works on it as on music.
      ffmpeg -nostdin -y -loglevel error \
        -f lavfi -i "aevalsrc=0.3*sin(2*PI*(220+${i}0)*t)+0.2*sin(2*PI*330*t*(1+0.01*sin(t))):s=44100:d=$seconds" \
        -f lavfi -i "anoisesrc=d=$seconds:c=pink:a=0.05:r=44100" \
        -filter_complex "[0][1]amix=inputs=2,aformat=channel_layouts=stereo" \
        -metadata title="Song $i" -metadata artist=Bench -metadata album=Bench -metadata track="$i" \
        -c:a flac "$work/songs/$i song.flac"
    done
    ;;
  ffmpeg)
    rm -rf "$work/mp3s"
    mkdir -p "$work/mp3s"
    find "$work/songs" -name '*.flac' -print0 |
      xargs -0 -P2 -n1 sh -c 'ffmpeg -nostdin -y -loglevel error -i "$1" -codec:a libmp3lame -b:a 320k \
        -id3v2_version 3 "$0/$(basename "$1" .flac).mp3"' "$work/mp3s"
    ;;
  *) usage ;;
esac
