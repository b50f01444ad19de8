# The media tests' shared helpers: clips made with FFmpeg and what FFmpeg reads back.
# Sourced by the media test scripts, which set fx (fxhost) and enter their folder
# (media_start does both).
# shellcheck shell=bash
fail() { echo "FAIL: $*" >&2; exit 1; }
# media_start FXHOST WORKDIR: fx, by its full path, and WORKDIR made anew and entered.
media_start() {
  fx=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  rm -rf "$2"
  mkdir -p "$2"
  cd "$2"
}

# make_clip OUT SOURCE SIZE RATE FIELD VIDEO-ARGS AUDIO-ARGS [SECONDS]
make_clip() {
  local out=$1 src=$2 size=$3 rate=$4 field=$5 video=$6 audio=$7 seconds=${8:-2}
  local tone=440
  [ "$src" = smptebars ] && tone=660
  # shellcheck disable=SC2086
  ffmpeg -v error -y -f lavfi -i "$src=size=$size:rate=$rate" \
    -f lavfi -i "sine=frequency=$tone:sample_rate=48000,aeval=val(0)|-val(0):c=stereo" \
    -t "$seconds" -vf "setfield=$field" $video $audio -metadata:s:a:0 language=fra "$out"
}
# The video packets' hashes, one a line.
packet_hashes() { ffmpeg -v error -i "$1" -map 0:v:0 -c copy -f framemd5 - | grep -v '^#' | awk -F, '{ print $6 }'; }
# The decoded pictures' hashes.
picture_hashes() { ffmpeg -v error -i "$1" -map 0:v:0 -f framemd5 - | grep -v '^#' | awk -F, '{ print $6 }'; }
video_facts() {
  ffprobe -v error -select_streams v:0 -show_entries \
    stream=codec_name,codec_tag_string,profile,width,height,pix_fmt,field_order,color_range,color_space,color_transfer,color_primaries,r_frame_rate:stream_tags=timecode \
    -of compact "$1"
  ffprobe -v error -show_entries format_tags=timecode -of compact "$1"
}
audio_facts() {
  ffprobe -v error -select_streams a:0 -show_entries \
    stream=codec_name,sample_rate,channels,sample_fmt,bits_per_raw_sample:stream_tags=language -of compact "$1"
}
frames_of() { ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of default=nw=1:nk=1 "$1" | sed -n 1p; }
# Whether process PID holds its output open yet: an unnamed file in the folder,
# or a temporary beside the output's name.
output_open() { ls -l "/proc/$1/fd" 2>/dev/null | grep -qE '/#[0-9]+ \(deleted\)$|\.part'; }
left_behind() { ls -a | grep -E '\.part' || true; }
# Bad input and awkward outputs: each refused with its message, and no output
# or temporary left behind.
# The exit status is left in refused_status.
expect_error() {  # what, message wanted, command...
  local what=$1 wanted=$2
  shift 2
  rm -f out.avi out.mp4 out.mkv out.mov out.mxf
  refused_status=0
  "$@" >/dev/null 2>err.txt || refused_status=$?
  [ "$refused_status" != 0 ] || fail "$what: succeeded"
  grep -qF -- "$wanted" err.txt || { cat err.txt >&2; fail "$what: no '$wanted'"; }
  [ ! -e out.avi ] && [ ! -e out.mp4 ] && [ ! -e out.mkv ] && [ ! -e out.mov ] && [ ! -e out.mxf ] ||
    fail "$what: output left behind"
  [ -z "$(left_behind)" ] || fail "$what: left behind: $(left_behind)"
  echo "ok: $what"
}
