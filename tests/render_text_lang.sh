#!/usr/bin/env bash
# render_text applies --set before it reads the text: the same text rendered with "lang" 0 and 1
# differs, and each render equals one of a factory sound that carries that language itself.
# Sound 0 ("Verkmästaren") and sound 14 ("Human Machine") share the ROBOT group's values; sound 14
# adds English, FORMANT 2 and its own level trim (VOLYM -0.8 dB against -1.7 dB).
set -u
tool=$1

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

text="the machine is alive"
failed=0

render() {
  local name=$1; shift
  if ! "$tool" --seconds 2 "$@" "$dir/$name.wav" >/dev/null; then
    echo "render_text failed: $*"
    failed=1
  fi
}

render swedish --sound 0 --text "$text" --set lang=0
render english --sound 0 --text "$text" --set lang=1
render english_sound --sound 14 --text "$text"
render english_set --sound 0 --text "$text" --set lang=1 --set formant=2 --set vol=-0.8
render swedish_set --sound 14 --text "$text" --set lang=0 --set formant=0 --set vol=-1.7
render phrase_swedish_set --sound 14 --set lang=0 --set formant=0 --set vol=-1.7
render phrase_swedish --sound 0 --text "HUMAN MACHINE"

expect() {
  local relation=$1 a=$2 b=$3 what=$4
  if cmp -s "$dir/$a.wav" "$dir/$b.wav"; then same=yes; else same=no; fi
  if { [ "$relation" = same ] && [ $same = no ]; } || { [ "$relation" = different ] && [ $same = yes ]; }; then
    echo "FAILED: $what"
    failed=1
  fi
}

expect different swedish english "the text in Swedish and in English sounds different"
expect same english_set english_sound "lang=1 reads the text as a sound that is English itself does"
expect same swedish_set swedish "lang=0 reads the text as a sound that is Swedish itself does"
expect same phrase_swedish_set phrase_swedish "lang=0 reads the sound's own phrase again in Swedish"

exit $failed
