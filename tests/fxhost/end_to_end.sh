#!/usr/bin/env bash
# fxhost with FFmpeg as a real client: FFmpeg makes interlaced 4:2:2 clips, fxhost
# renders them through the real plug-ins, FFmpeg reads the results. Then a table
# of awkward cases: outputs that are devices, FIFOs, links or inputs, existing
# outputs, signals, long transitions in bounded memory, sheets, bad input and
# conversion hints. After every case no input has changed and no temporary file
# is left.
#
# usage: end_to_end.sh FXHOST WORKDIR. With FXHOST_QEMU=1 and FXHOST_ENGINE=plugin
# (the plug-ins emulated) the cases marked heavy are skipped; with FXHOST_QEMU=1
# alone fxhost's own plug-ins take the native engine, and the heavy cases run.
set -euo pipefail
fx=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
build=$(dirname "$(dirname "$fx")")
work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

make_clip() {  # source, frames, filters, output
  ffmpeg -v error -f lavfi -i "$1=size=352x288:rate=25" -frames:v "$2" -vf "$3" \
    -pix_fmt yuv422p -f yuv4mpegpipe -y "$4"
}
probe() {  # file → "width,height,field_order,frames"
  ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=width,height,field_order,nb_read_frames -of csv=p=0 "$1"
}
peak_kb() {  # the peak memory /usr/bin/time wrote to its file
  sed -n 's/^peak //p' "$1"
}
png_size() {  # "WIDTHxHEIGHT" from a PNG's header
  od -An -tu1 -j16 -N8 "$1" |
    awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 "x" $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}

make_clip testsrc2 20 setfield=tff a.y4m
make_clip smptebars 20 setfield=tff b.y4m
make_clip testsrc2 20 setfield=bff a_bff.y4m
ffmpeg -v error -i a.y4m -vf setfield=bff -pix_fmt yuv420p -f yuv4mpegpipe -y b420.y4m
ffmpeg -v error -f lavfi -i testsrc2=size=352x288:rate=50 -frames:v 6 -pix_fmt yuv420p \
  -f yuv4mpegpipe -y p50.y4m
ffmpeg -v error -i a.y4m -vf setfield=tff -r 50 -f yuv4mpegpipe -y i50.y4m
cp b.y4m clip  # an input without an extension, for sheets
# A header line with a DOS line end.
{ head -1 a.y4m | sed 's/$/\r/'; tail -c +"$(($(head -1 a.y4m | wc -c) + 1))" a.y4m; } >cr.y4m
# Frames of odd shapes for contact sheets.
odd_clip() {  # width, height, output
  { printf 'YUV4MPEG2 W%d H%d F25:1 It A1:1 C422\nFRAME\n' "$1" "$2"
    head -c $(($1 * $2 * 2)) /dev/zero; } >"$3"
}
odd_clip 2 6026 tall.y4m
odd_clip 2 400 narrow.y4m
# Clips with another header line: retimed, or with a header of the given text.
header_bytes() { echo $(($(head -1 "$1" | wc -c) + 1)); }
retime() {  # clip, rate, output
  { head -1 "$1" | sed "s/ F25:1 / F$2 /"; tail -c +"$(header_bytes "$1")" "$1"; } >"$3"
}
reheader() {  # clip, header, output
  { printf '%s\n' "$2"; tail -c +"$(header_bytes "$1")" "$1"; } >"$3"
}
retime a.y4m 1:3 slow.y4m
retime a.y4m 1:1000000000 a_rare.y4m
retime b.y4m 1:1000000000 b_rare.y4m
reheader a.y4m "YUV4MPEG2 W352 H288 F25:1 It C420jpeg C422" twice.y4m
long_header="YUV4MPEG2 W352 H288 F25:1 It C422 X"
reheader a.y4m "$long_header$(head -c $((4096 - ${#long_header})) /dev/zero | tr '\0' x)" long_header.y4m
head -1 a.y4m >header_only.y4m
head -c $(($(header_bytes a.y4m) - 1 + 6 + 352 * 288 * 2)) a.y4m >one.y4m
# The third frame line says progressive.
frame_bytes=$((6 + 352 * 288 * 2))
{ head -c $(($(header_bytes a.y4m) - 1 + 2 * frame_bytes)) a.y4m; printf 'FRAME Ip\n'
  tail -c +$(($(header_bytes a.y4m) + 2 * frame_bytes + 6)) a.y4m; } >frame_ip.y4m
# B in full range, and B of 16:15 pixels.
ffmpeg -v error -i b.y4m -vf scale=out_range=full -color_range pc -f yuv4mpegpipe -y b_full.y4m
ffmpeg -v error -i b.y4m -vf setsar=16/15 -f yuv4mpegpipe -y b_sar.y4m
# reset.py CLIP FRAMES COMMAND...: runs COMMAND with standard input a socket that
# carries CLIP's header and first FRAMES frames and is then reset.
cat >reset.py <<'PYTHON'
import re, socket, subprocess, sys
clip, frames, command = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
data = open(clip, 'rb').read()
header = data.index(b'\n') + 1
w, h = (int(re.search(rb' %s(\d+)' % k, data[:header]).group(1)) for k in (b'W', b'H'))
ours, theirs = socket.socketpair()
theirs.sendall(b'?')  # never read: closing with it unread resets the connection
child = subprocess.Popen(command, stdin=theirs)
theirs.close()
try:
    ours.sendall(data[:header + frames * (6 + w * h * 2)])
except OSError:
    pass
ours.close()
sys.exit(child.wait())
PYTHON
# The plug-ins, one of them cut short and one cut inside its ELF header.
mkdir cut_plugins
cp "$build"/plugins/*.so cut_plugins/
head -c 5000 "$build/plugins/fx2_fly.so" >cut_plugins/fx2_fly.so
head -c 30 "$build/plugins/fx2_polar.so" >cut_plugins/fx2_polar.so
failopen=$build/testplugins/fx2_failopen.so

W='--duration 8f --set direction=reverse -q'  # a short wipe of a.y4m into b.y4m
"$fx" render fly a.y4m b.y4m -o wipe.y4m $W
[ "$(probe wipe.y4m)" = "352,288,tt,32" ] || fail "wipe: $(probe wipe.y4m)"
echo "ok: wipe: 20 + 20 - 8 frames, size and field order kept"
head -1 wipe.y4m | grep -q " XCOLORRANGE=LIMITED" || fail "header tags not passed on"
echo "ok: header tags passed on"
ffmpeg -v error -i a_bff.y4m -f yuv4mpegpipe - |
  "$fx" render film - -o - --set wear=60 --set tone=sepia -q >film.y4m
[ "$(probe film.y4m)" = "352,288,bb,20" ] || fail "film through pipes: $(probe film.y4m)"
echo "ok: film through pipes"

protected=(a.y4m b.y4m a_bff.y4m b420.y4m p50.y4m i50.y4m clip cr.y4m wipe.y4m b_full.y4m b_sar.y4m)
md5sum "${protected[@]}" >protected.md5

devices=1
mknod null c 1 3 2>/dev/null && mknod full c 1 7 || devices=0
mkfifo fifo
mkdir sub
ln -s sub/real.y4m linked.y4m
ln -s a.y4m alias.y4m
ln -s /dev/stdout stdout_link  # /dev/stdout itself, without touching the system's
ln b.y4m hard.y4m
cp a.y4m exists.y4m

# Starts Film reading a FIFO that stalls after 20 frames, sends the signal once the
# temporary output exists, and returns fxhost's exit status.
interrupt() {
  rm -f slow.fifo
  mkfifo slow.fifo
  env --default-signal=INT,HUP,TERM,PIPE "$fx" render film slow.fifo -o signalled.y4m -q &
  local pid=$! status=0
  exec 3>slow.fifo
  cat a.y4m >&3
  # The output open: an unnamed file in the folder (or a temporary beside its name).
  local open='/#[0-9]+ \(deleted\)$|\.part'
  for _ in $(seq 200); do
    ls -l "/proc/$pid/fd" 2>/dev/null | grep -qE "$open" && break
    sleep 0.1
  done
  ls -l "/proc/$pid/fd" 2>/dev/null | grep -qE "$open" || echo "no output file opened" >&2
  kill -s "$1" "$pid"
  wait "$pid" || status=$?
  exec 3>&-
  return $status
}

# Runs a hint's FFmpeg command from the message in row.err.
run_hint() {
  local command
  command=$(sed -n 's/.*convert it with: \(ffmpeg .*\.y4m\).*/\1/p' row.err | head -1)
  [ -n "$command" ] || { echo "no hint in: $(cat row.err)" >&2; return 1; }
  eval "$command -v error -y"
}

rows=0
# row NAME STATUS SAYS COMMAND [CHECK]: runs COMMAND in bash (standard input from
# /dev/null unless it says otherwise) and wants exit STATUS, standard error
# matching the extended regular expression SAYS, and CHECK to succeed afterwards.
row() {
  local name=$1 want=$2 says=$3 command=$4 check=${5:-true} got=0
  (eval "$command") </dev/null >row.out 2>row.err || got=$?
  if [ "$got" != "$want" ]; then
    fail "$name: exit status $got, wanted $want; it said: $(cat row.err)"
  fi
  if [ -n "$says" ] && ! grep -Eq -- "$says" row.err; then
    fail "$name: the message does not say '$says': $(cat row.err)"
  fi
  if grep -Eq '^fxhost: *$' row.err; then
    fail "$name: an empty message"
  fi
  (eval "$check") || fail "$name: after it, '$check' fails; it said: $(cat row.err)"
  md5sum --quiet -c protected.md5 >/dev/null 2>&1 || fail "$name: an input changed"
  [ -z "$(find . -name '*.part*')" ] || fail "$name: left $(find . -name '*.part*')"
  rows=$((rows + 1))
  echo "ok: $name"
}
emulated=0
[ "${FXHOST_QEMU:-}" = 1 ] && [ "${FXHOST_ENGINE:-}" = plugin ] && emulated=1
heavy() {  # a row skipped in the emulated run
  if [ $emulated = 1 ]; then echo "skip (emulated run): $1"; else row "$@"; fi
}
device() {  # a row that needs device nodes made with mknod (as root)
  if [ "$devices" = 1 ]; then row "$@"; else echo "skip (no mknod): $1"; fi
}

# Outputs that are not regular files are written as they are, never replaced.
device "a character device is written, not replaced" 0 '' \
  '"$fx" render fly a.y4m b.y4m -o null $W' '[ -c null ]'
device "a full device fails with the reason" 1 '^fxhost: full: write failed: No space left' \
  '"$fx" render fly a.y4m b.y4m -o full $W' '[ -c full ]'
device "a sheet to a full standard output fails" 1 'standard output: write failed: No space' \
  '"$fx" sheet fly -o - >full' '[ -c full ]'
row "/dev/stdout reaches the pipe, and the link stays" 0 '' \
  '"$fx" render fly a.y4m b.y4m -o stdout_link $W | cat >piped.y4m' \
  '[ -L stdout_link ] && cmp piped.y4m wipe.y4m'
row "/dev/stdout redirected to a file writes the file" 0 '' \
  '"$fx" render fly a.y4m b.y4m -o stdout_link $W >redirected.y4m' 'cmp redirected.y4m wipe.y4m'
row "a FIFO is written, and stays a FIFO" 0 '' \
  '{ timeout 30 cat fifo >from_fifo.y4m & }; "$fx" render fly a.y4m b.y4m -o fifo $W; wait' \
  '[ -p fifo ] && cmp from_fifo.y4m wipe.y4m'
row "the header write fails with the reason" 1 '^fxhost: standard output: write failed: Bad file' \
  '"$fx" render film - -o - -q <a.y4m >&-'
row "a symbolic link is kept and its target written" 0 '' \
  '"$fx" render fly a.y4m b.y4m -o linked.y4m $W' '[ -L linked.y4m ] && cmp sub/real.y4m wipe.y4m'
row "a symbolic link's existing target needs -y" 1 'linked.y4m already exists; give -y' \
  '"$fx" render film a.y4m -o linked.y4m -q' 'cmp sub/real.y4m wipe.y4m'

# An output that is also an input is refused before anything is written.
row "output is input A" 1 'a.y4m: the output is also an input' \
  '"$fx" render fly a.y4m b.y4m -o a.y4m -y $W'
row "output is an input through a link" 1 'alias.y4m: the output is also an input \(a.y4m\)' \
  '"$fx" render fly a.y4m b.y4m -o alias.y4m -y $W' '[ -L alias.y4m ]'
row "output is an input through a hard link" 1 'the output is also an input \(hard.y4m\)' \
  '"$fx" render fly a.y4m hard.y4m -o b.y4m -y $W'
row "output is standard input" 1 'also an input \(standard input\)' \
  '"$fx" render film - -o a.y4m -y -q <a.y4m'
row "standard output appends to an input" 1 'standard output: the output is also an input' \
  '"$fx" render film a.y4m -o - -y -q >>a.y4m'
row "a sheet over its input clip" 1 'clip: the output is also an input' \
  '"$fx" sheet fly clip -o clip -y'

# Existing outputs: -y overwrites, -n never does, a terminal is asked.
row "an existing output without -y" 1 'exists.y4m already exists; give -y to overwrite it' \
  '"$fx" render fly a.y4m b.y4m -o exists.y4m $W' 'cmp exists.y4m a.y4m'
row "an existing output with -n" 1 'exists.y4m already exists; not overwritten \(-n\)' \
  '"$fx" render fly a.y4m b.y4m -o exists.y4m -n $W' 'cmp exists.y4m a.y4m'
row "-y and -n together" 2 'give -y or -n, not both' \
  '"$fx" render fly a.y4m b.y4m -o exists.y4m -y -n $W' 'cmp exists.y4m a.y4m'
row "a terminal answers no" 1 '' \
  'printf "n\n" | script -qec "$fx render fly a.y4m b.y4m -o exists.y4m $W" /dev/null >tty.txt' \
  'grep -q "exists.y4m already exists. Overwrite? \[y/N\]" tty.txt && cmp exists.y4m a.y4m'
row "a terminal answers yes" 0 '' \
  'printf "y\n" | script -qec "$fx render fly a.y4m b.y4m -o exists.y4m $W" /dev/null >tty.txt' \
  'cmp exists.y4m wipe.y4m'
row "an existing output with -y" 0 '' \
  'cp a.y4m exists.y4m && "$fx" render fly a.y4m b.y4m -o exists.y4m -y $W' 'cmp exists.y4m wipe.y4m'
row "--help tells -y and -n" 0 '' \
  '"$fx" --help >help.txt' 'grep -q "^  -y, " help.txt && grep -q "^  -n, " help.txt'

# The command line: options anywhere, --name=value, help per command, usage
# errors (exit 2) refused before anything is read or written.
row "options before the command, as --name=value" 0 '' \
  '"$fx" --duration=8f -q --set=direction=reverse render fly a.y4m b.y4m --output=cli.y4m' \
  'cmp cli.y4m wipe.y4m'
row "a clock time is the same length in frames" 0 '' \
  '"$fx" render fly a.y4m b.y4m -o clock.y4m --duration 00:00.32 --set direction=reverse -q' \
  'cmp clock.y4m wipe.y4m'
row "every command has its help" 0 '' \
  'for c in list info render sheet demo; do
     "$fx" $c --help | grep "^usage: fxhost $c" >/dev/null || exit 1
     "$fx" help $c | grep "^usage: fxhost $c" >/dev/null || exit 1
   done' '! "$fx" render --help | grep -q -- "--count"'
row "the help tells the exit status" 0 '' '"$fx" --help' 'grep -q "1 failed" row.out && grep -q "usage error" row.out'
row "list gives each parameter's values" 0 '' '"$fx" list' \
  'grep -Eq "direction=forward +forward, reverse$" row.out && grep -Eq "^ +wear=30 +0 to 100$" row.out'
row "an out-of-range value is refused in the module's words" 1 \
  "^fxhost: wear is a whole number from 0 to 100, not '200'$" \
  '"$fx" render film a.y4m -o u.y4m --set wear=200' '[ ! -e u.y4m ]'
row "an item is named in any case, as the module takes it" 0 '' \
  '"$fx" render fly a.y4m b.y4m -o upper.y4m --duration 8f -q --set direction=REVERSE &&
   "$fx" render fly a.y4m b.y4m -o lower.y4m --duration 8f -q --set direction=reverse' \
  'cmp upper.y4m lower.y4m'
row "no command" 2 '^usage: fxhost COMMAND' '"$fx"'
row "an unknown command" 2 "unknown command 'rendr' \(did you mean render\?\)" '"$fx" rendr'
row "an unknown option" 2 'unknown option --durration \(did you mean --duration\?\)' \
  '"$fx" render fly a.y4m b.y4m -o u.y4m --durration 8f' '[ ! -e u.y4m ]'
row "an option the command does not take" 2 'render does not take --count' \
  '"$fx" render fly a.y4m b.y4m -o u.y4m --count 3' '[ ! -e u.y4m ]'
row "an output given twice" 2 "-o given twice \('u.y4m' and 'v.y4m'\)" \
  '"$fx" render fly a.y4m b.y4m -o u.y4m -o v.y4m $W' '[ ! -e u.y4m ] && [ ! -e v.y4m ]'
row "a word after list" 2 "list takes no plug-in or clip; 'fly' is one word too many" '"$fx" list fly'
row "a word too many after info" 2 "'b.y4m' is one word too many" '"$fx" info fly b.y4m'
row "a malformed time" 2 "--offset takes a time: .*not '1:75'" \
  '"$fx" render fly a.y4m b.y4m -o u.y4m --offset 1:75' '[ ! -e u.y4m ]'
row "an option without its value" 2 '^fxhost: -o needs a value' '"$fx" render fly a.y4m b.y4m -o'
row "a switch given a value" 2 '^fxhost: --quiet takes no value' \
  '"$fx" render fly a.y4m b.y4m -o u.y4m --quiet=yes' '[ ! -e u.y4m ]'
row "a near plug-in name is suggested" 1 '^fxhost: cube: no such plug-in \(did you mean pcube\?\)' \
  '"$fx" info cube'
row "one summary line where standard error is no terminal" 0 \
  '^fxhost: 32 frames in [0-9.]+ s, [0-9]+ fps, [0-9.]+x real time; engine (native|plugin \(i386( through qemu-i386)?\))$' \
  '"$fx" render fly a.y4m b.y4m -o summary.y4m --duration 8f' '[ "$(wc -l <row.err)" = 1 ]'
row "a live line on a terminal" 0 '' \
  'script -qec "$fx render fly a.y4m b.y4m -o live.y4m --duration 8f" /dev/null >tty.txt' \
  'grep -q "$(printf "\r")frame .*/32 (.*%) .* fps .*x .* left" tty.txt && grep -q "32 frames in" tty.txt'
row "a clip named like an option, after --" 0 '' \
  'cp a.y4m ./-a.y4m && "$fx" render fly -o dash.y4m $W -- -a.y4m b.y4m' 'cmp dash.y4m wipe.y4m'

# Signals remove the temporary output and exit with 128 + the signal.
row "SIGINT" 130 '' 'interrupt INT' '[ ! -e signalled.y4m ]'
row "SIGTERM" 143 '' 'interrupt TERM' '[ ! -e signalled.y4m ]'
row "SIGHUP" 129 '' 'interrupt HUP' '[ ! -e signalled.y4m ]'
row "SIGPIPE" 141 '' 'interrupt PIPE' '[ ! -e signalled.y4m ]'
row "a closed pipe ends the render quietly" 141 '' \
  '"$fx" render film a.y4m -o - -q | head -c 1000 >/dev/null; exit ${PIPESTATUS[0]}' '[ ! -s row.err ]'

# Long transitions in memory that does not grow with them: files are read in
# lockstep, a piped A keeps a bounded window (the rest in a temporary file).
if [ $emulated = 0 ]; then
  make_clip testsrc2 400 setfield=tff long_a.y4m
  make_clip smptebars 400 setfield=tff long_b.y4m
fi
heavy "a 15 s transition from files" 0 '' \
  '/usr/bin/time -f "peak %M" -o rss.txt "$fx" render fly long_a.y4m long_b.y4m -o long.y4m \
     --duration 15 -q' \
  '[ "$(probe long.y4m)" = "352,288,tt,425" ] && [ "$(peak_kb rss.txt)" -lt 57344 ]'
heavy "a 15 s transition from a pipe, the same frames" 0 '' \
  'cat long_a.y4m | /usr/bin/time -f "peak %M" -o rss.txt "$fx" render fly - long_b.y4m -o - \
     --duration 15 -q | cmp - long.y4m' \
  '[ "$(peak_kb rss.txt)" -lt 57344 ] && rm long.y4m long_a.y4m'
heavy "a piped A too short for the transition" 1 '^fxhost: standard input has 20 frames, too few' \
  'cat a.y4m | "$fx" render fly - long_b.y4m -o short.y4m --duration 2 -q' '[ ! -e short.y4m ]'
heavy "frames too large for memory" 1 '^fxhost: out of memory$' \
  'header="YUV4MPEG2 W32766 H32766 F25:1 It C422\n"
   printf "${header}FRAME\n" | "$fx" render fly - <(printf "$header") -o huge_out.y4m --duration 1f -q' \
  '[ ! -e huge_out.y4m ] && rm long_b.y4m'
row "an offset beyond 64 bits" 1 "bad offset '9223372036854775807f'.*at most 1073741823 frames" \
  '"$fx" render fly a.y4m b.y4m -o o.y4m --offset 9223372036854775807f' '[ ! -e o.y4m ]'

# Film over a part of the clip.
frame_at() {  # file, frame → the byte where the frame's line starts (352x288 frames)
  echo $(($(head -1 "$1" | wc -c) + $2 * (6 + 352 * 288 * 2)))
}
same_frames() {  # file, other, first, count: the same bytes in those frames of both
  cmp -s -i "$(frame_at "$1" "$3"):$(frame_at "$2" "$3")" -n $(($4 * (6 + 352 * 288 * 2))) "$1" "$2"
}
row "Film from frame 5 for 5 frames: the others pass bit for bit" 0 '' \
  '"$fx" render film a.y4m -o span.y4m --offset 5f --duration 5f --set wear=60 -q' \
  '[ "$(probe span.y4m)" = "352,288,tt,20" ] && same_frames span.y4m a.y4m 0 5 &&
   same_frames span.y4m a.y4m 10 10 && for i in 5 6 7 8 9; do ! same_frames span.y4m a.y4m $i 1 || exit 1; done'
row "Film over a part of a stream, the same frames" 0 '' \
  'cat a.y4m | "$fx" render film - -o - --offset 5f --duration 5f --set wear=60 -q | cmp - span.y4m'
row "Film's defaults: the whole clip, as a span over all of it" 0 '' \
  '"$fx" render film a.y4m -o whole.y4m -q && "$fx" render film a.y4m -o all.y4m --duration 20f -q &&
   "$fx" render film a.y4m -o open.y4m --offset 0 -q' \
  'cmp whole.y4m all.y4m && cmp whole.y4m open.y4m && ! same_frames whole.y4m a.y4m 19 1'
row "Film past the end of a clip is refused" 1 \
  '^fxhost: a.y4m has 20 frames, too few for the effect of 5 frames at frame 18 \(see --duration' \
  '"$fx" render film a.y4m -o late.y4m --offset 18f --duration 5f -q' '[ ! -e late.y4m ]'
row "Film from the end of a clip is refused" 1 'a.y4m has 20 frames, too few for the effect from frame 20' \
  '"$fx" render film a.y4m -o late.y4m --offset 20f -q' '[ ! -e late.y4m ]'
row "Film past the end of a stream fails at its end, the output not kept" 1 \
  '^fxhost: standard input has 20 frames, too few for the effect of 10 frames at frame 15' \
  'cat a.y4m | "$fx" render film - -o late.y4m --offset 15f --duration 10f -q' '[ ! -e late.y4m ]'

# A plug-in that refuses its open message: one message from every command.
row "render: the open message refused" 1 '^fxhost: fx2_failopen failed to open' \
  '"$fx" render "$failopen" a.y4m b.y4m -o refused.y4m --duration 8f -q' '[ ! -e refused.y4m ]'
row "sheet: the open message refused" 1 '^fxhost: fx2_failopen failed to open' \
  '"$fx" sheet "$failopen" -o refused.png' '[ ! -e refused.png ]'
row "demo: the open message refused" 1 'fxhost demo: fx2_failopen failed to open' \
  '"$fx" demo --plugins "$(dirname "$failopen")" -o demo' '[ -f demo/ramp.y4m ]'

# Contact sheets.
row "a sheet of a 2x6026 clip" 0 '' '"$fx" sheet fly tall.y4m -o tall.png' \
  '[ "$(png_size tall.png)" = 34x1938 ]'
row "a sheet of 64 tiles of a 2x400 clip" 0 '' '"$fx" sheet fly narrow.y4m -o narrow.png --count 64' \
  '[ "$(png_size narrow.png)" = 46x15462 ]'
row "a transition's sheet of one clip goes to the test picture" 0 '' \
  '"$fx" sheet fly a.y4m -o one.png && "$fx" sheet fly a.y4m demo/ramp.y4m -o two.png' \
  'cmp one.png two.png'
row "a .jpg sheet is JPEG" 0 '' '"$fx" sheet fly -o sheet.jpg --count 4' \
  '[ "$(head -c 3 sheet.jpg | od -An -tx1 | tr -d " \n")" = ffd8ff ]'
row "a .png sheet is PNG" 0 '' '"$fx" sheet fly a.y4m b.y4m -o sheet.png --count 4' \
  '[ "$(head -c 8 sheet.png | od -An -tx1 | tr -d " \n")" = 89504e470d0a1a0a ]'
row "a sheet of an unknown picture type" 1 'sheet.gif: fxhost writes contact sheets as .png, .jpg' \
  '"$fx" sheet fly -o sheet.gif' '[ ! -e sheet.gif ]'

# Stills: one frame of the output, the frame render writes at that time.
row "a frame of a transition has the clip's size" 0 '' \
  '"$fx" frame fly a.y4m b.y4m --duration 8f --at 15f -o f15.png' '[ "$(png_size f15.png)" = 352x288 ]'
row "seconds, frames and clock time name the same frame" 0 '' \
  '"$fx" frame fly a.y4m b.y4m --duration 8f --at 0.6 -o s.png &&
   "$fx" --at=00:00.6 frame fly a.y4m b.y4m --duration 8f -o c.png' \
  'cmp f15.png s.png && cmp f15.png c.png'
row "a frame of a piped A (read to its end) is the file's" 0 '' \
  'cat a.y4m | "$fx" frame fly - b.y4m --duration 8f --at 15f -o p.png' 'cmp f15.png p.png'
# (fxhost stops reading the pipe at the frame, so cat may end on SIGPIPE.)
row "Film's frame from a pipe is the file's" 0 '' \
  '"$fx" frame film a_bff.y4m --at 12f --set wear=60 -o film12.png &&
   { cat a_bff.y4m || true; } | "$fx" frame film - --at 12f --set wear=60 -o film12p.png' \
  'cmp film12.png film12p.png'
row "a frame before the transition is A's whatever the plug-in" 0 '' \
  '"$fx" frame fly a.y4m b.y4m --duration 8f --at 3f -o a3.png &&
   "$fx" frame swirl1 a.y4m b.y4m --duration 8f --at 3f -o a3s.png' 'cmp a3.png a3s.png'
row "a time beyond the output's end" 1 \
  'frame 32, beyond the end of the output, which has 32 frames \(1.28 s\); the last frame is --at 31f' \
  '"$fx" frame fly a.y4m b.y4m --duration 8f --at 32f -o late.png' '[ ! -e late.png ]'
row "a frame without --at" 2 'frame needs the time of the frame: --at TIME' \
  '"$fx" frame fly a.y4m b.y4m -o noat.png' '[ ! -e noat.png ]'
row "a frame over its input clip" 1 'clip: the output is also an input' \
  '"$fx" frame fly clip --duration 8f --at 0 -o clip -y'
row "-n keeps an existing picture" 1 'already exists' \
  '"$fx" frame fly a.y4m b.y4m --duration 8f --at 1f -o f15.png -n' 'cmp f15.png s.png'
row "without clips, a 720x576 frame of the test pictures" 0 '' \
  '"$fx" frame bouncer --at 12f -o t.png' '[ "$(png_size t.png)" = 720x576 ]'
row "a .jpg frame is JPEG" 0 '' '"$fx" frame fly --at 0.5 -o t.jpg' \
  '[ "$(head -c 3 t.jpg | od -An -tx1 | tr -d " \n")" = ffd8ff ]'

# Bad input.
row "a plug-in folder with cut files" 1 'fx2_fly.so: unusable plug-in file: cut short at 5000' \
  '"$fx" list --plugins cut_plugins' \
  '[ "$(grep -c "^fx" row.out)" = $(($(ls cut_plugins/fx*.so | wc -l) - 2)) ] && grep -q "^fx2_swirl2 " row.out && grep -q "fx2_polar.so: unusable" row.err'
row "a header line ending in CR" 1 'control character \(\\r at byte 70\)' \
  '"$fx" render film cr.y4m -o cr_out.y4m' '! grep -q "$(printf "\r")" row.err'
row "an empty pipe" 1 '^fxhost: standard input: empty: no clip header$' \
  '"$fx" render film - -o empty_out.y4m -q' '[ ! -e empty_out.y4m ]'
row "a cut clip names the frame" 1 'cut.y4m: frame 1: cut short' \
  'head -c 300000 a.y4m >cut.y4m; "$fx" render film cut.y4m -o cut_out.y4m -q' '[ ! -e cut_out.y4m ]'
row "a folder given as a clip" 1 '^fxhost: sub: is a folder, not a clip$' \
  '"$fx" render film sub -o folder_out.y4m -q' '[ ! -e folder_out.y4m ]'
row "a clip of a header and no frames" 1 '^fxhost: header_only.y4m has no frames: nothing to render$' \
  '"$fx" render film header_only.y4m -o none.y4m -q' '[ ! -e none.y4m ]'
row "a piped clip of a header and no frames" 1 '^fxhost: standard input has no frames: nothing' \
  'cat header_only.y4m | "$fx" render film - -o none.y4m -q' '[ ! -e none.y4m ]'
row "one frame is '1 frame' in the summary" 0 '^fxhost: 1 frame in ' \
  '"$fx" render film one.y4m -o one_out.y4m'
row "a header field given twice" 1 "given twice: 'C420jpeg' and 'C422'" \
  '"$fx" render film twice.y4m -o twice_out.y4m -q' '[ ! -e twice_out.y4m ]'
row "a frame interlaced otherwise than its clip" 1 \
  "frame_ip.y4m: frame 2: its FRAME line says 'Ip', but the clip is top field first" \
  '"$fx" render film frame_ip.y4m -o ip_out.y4m -q' '[ ! -e ip_out.y4m ]'
row "a header too long to pass on" 1 'long_header.y4m: the header is too long to pass on' \
  '"$fx" render film long_header.y4m -o long_out.y4m -q' '[ ! -e long_out.y4m ]'

# A read that fails is no end of the clip: a socket reset after 5 frames.
row "a reset socket as an effect's clip" 1 \
  '^fxhost: standard input: frame 5: read failed: Connection reset by peer$' \
  'python3 reset.py a.y4m 5 "$fx" render film - -o reset.y4m -q' '[ ! -e reset.y4m ]'
row "a reset socket as A places no transition" 1 'frame 5: read failed: Connection reset by peer' \
  'python3 reset.py a.y4m 5 "$fx" render fly - b.y4m -o reset.y4m --duration 3f -q' '[ ! -e reset.y4m ]'
row "a reset socket as B cuts nothing short" 1 'frame 5: read failed: Connection reset by peer' \
  'python3 reset.py b.y4m 5 "$fx" render fly a.y4m - -o reset.y4m --duration 3f -q' '[ ! -e reset.y4m ]'

# A file size limit is a write that fails, for the output and the window's file.
row "an output past the file size limit" 1 '^fxhost: big.y4m: write failed: File too large$' \
  'ulimit -f 500; "$fx" render fly a.y4m b.y4m -o big.y4m $W' '[ ! -e big.y4m ]'
row "the window's file past the file size limit" 1 'temporary file failed: File too large' \
  'header="YUV4MPEG2 W2048 H2048 F25:1 It C422\n"; ulimit -f 1000
   { printf "$header"; for i in 1 2 3 4 5 6; do printf "FRAME\n"; head -c 8388608 /dev/zero; done; } |
     "$fx" render fly - <(printf "$header") -o spill.y4m --duration 5f -q' '[ ! -e spill.y4m ]'
row "a demo that cannot write its files leaves nothing" 1 'bars.y4m: write failed: File too large' \
  'ulimit -f 100; "$fx" demo -o full_demo' '[ ! -e full_demo ]'

# Slow clips: an effect needs no default second, a transition's default is a frame.
row "an effect on a clip of a frame every 3 s" 0 '' '"$fx" render film slow.y4m -o slow_out.y4m -q' \
  '[ "$(probe slow_out.y4m)" = "352,288,tt,20" ]'
row "a transition at a frame every 10^9 s lasts a frame" 0 '' \
  '"$fx" render fly a_rare.y4m b_rare.y4m -o rare.y4m -q' '[ "$(probe rare.y4m)" = "352,288,tt,39" ]'

# Conversion hints: each one, run, gives a clip fxhost takes, with the fields in order.
row "a bottom-field-first B is reordered, not relabelled" 1 "fieldorder=tff" \
  '"$fx" render fly a.y4m a_bff.y4m -o h.y4m $W' \
  '! grep -q setfield row.err && run_hint && "$fx" render fly a.y4m a_bff.y4m.matched.y4m -o h.y4m $W'
row "4:2:0 bottom field first keeps its order" 1 "interl=1" \
  '"$fx" render film b420.y4m -o h420.y4m -q' \
  '! grep -q setfield row.err && run_hint && [ "$(probe b420.y4m.422.y4m)" = "352,288,bb,20" ]'
row "50p becomes 25i" 1 "interlace=scan=tff" '"$fx" render film p50.y4m -o h50.y4m -q' \
  'run_hint && head -1 p50.y4m.422.y4m | grep -q " F25:1 It " &&
   "$fx" render film p50.y4m.422.y4m -o h50.y4m -q'
row "a full-range B is converted to A's range" 1 "colour range full, not limited" \
  '"$fx" render fly a.y4m b_full.y4m -o hf.y4m $W' \
  'run_hint && head -1 b_full.y4m.matched.y4m | grep -q XCOLORRANGE=LIMITED &&
   "$fx" render fly a.y4m b_full.y4m.matched.y4m -o hf.y4m $W'
row "a B of other pixels is fitted into A's frame" 1 "pixel aspect 16:15, not 1:1" \
  '"$fx" render fly a.y4m b_sar.y4m -o hs.y4m $W' \
  'run_hint && head -1 b_sar.y4m.matched.y4m | grep -q " A1:1 " &&
   "$fx" render fly a.y4m b_sar.y4m.matched.y4m -o hs.y4m $W'
row "a progressive clip is refused with a hint" 1 'ffmpeg -i p50.y4m' \
  '"$fx" render film p50.y4m -o refused.y4m -q' '[ -z "$(ls refused.y4m* 2>/dev/null)" ]'
row "interlaced at 50 frames/s is warned about" 0 'warning: i50.y4m: 50 interlaced frames/s' \
  '"$fx" render film i50.y4m -o i50_out.y4m -q'

echo "$rows passed, 0 failed"
