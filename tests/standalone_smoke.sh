#!/usr/bin/env bash
# Starts the standalone program on a virtual display, under a window manager, in an empty home
# folder and plays it as a musician would: its window must hold the instrument's own 1200 x 780
# editor; a text typed into the text box and a key held on the on-screen keyboard must make it
# speak, which lights the rhythm row; the SV/EN switch must rebuild the panel; after clicks on a
# voice group, a sound, a rhythm picked from its menu and a knob, typing must still reach the text
# box, and arrow keys must not change the rhythm picked; the sound menu's list must close when the
# window is minimised or hidden, and a press on its box dragged onto a row must pick that row; the
# window's close button must end the program cleanly. Pictures of the window are written to the
# folder given as the second argument: standalone-sv.png, standalone-en.png,
# standalone-sound-menu.png (the sound menu open on the sound before the last), standalone-menu.png
# (the rhythm menu open inside the window) and standalone-focus.png.
#
# Audio: the home folder's ALSA configuration makes the default device ALSA's "null" device, so
# the program has an output to play to without a sound card. Around the editor the window adds
# the framework's notice that the input is muted (30 pixels), its own title bar (26 pixels) and a
# one-pixel frame; the window manager (Openbox, which focuses a window on a click, as desktops
# do) adds no frame of its own to a window that draws its own title bar.
set -u
program=$1
pictures=${2:-.}

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' > "$home/.asoundrc"
mkdir -p "$pictures"

# The interface starts in Swedish, as for a Swedish user.
HOME=$home LANG=sv_SE.UTF-8 LC_ALL= LC_MESSAGES= LANGUAGE= bash "$(dirname "$0")/on_virtual_desktop.sh" bash -c '
  program=$1 pictures=$2
  fail() { echo "$1"; kill "$pid" 2>/dev/null; exit 1; }

  "$program" >/dev/null 2>&1 &
  pid=$!

  # The window shown, looked up again once the program has settled: a busy machine can catch the
  # first native window of the program before the framework replaces it.
  findWindow() { xdotool search --onlyvisible --name "^ROSTVERK$" 2>/dev/null | tail -n 1; }
  wid=""
  for _ in $(seq 1 100); do
    wid=$(findWindow)
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep 2
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "standalone program exited early with status $?"
    exit 1
  fi
  wid=$(findWindow)
  [ -n "$wid" ] || fail "no window named ROSTVERK"

  geometry=$(xdotool getwindowgeometry --shell "$wid" 2>/dev/null) || fail "the window ROSTVERK could not be measured"
  eval "$geometry"   # X, Y, WIDTH, HEIGHT
  echo "window ROSTVERK: ${WIDTH}x${HEIGHT}"
  if [ "$WIDTH" -lt 1200 ] || [ "$WIDTH" -gt 1202 ] || [ "$HEIGHT" -lt 780 ] || [ "$HEIGHT" -gt 838 ]; then
    fail "expected a window around the instrument editor of 1200 x 780"
  fi

  # The editor fills the bottom of the window inside the frame.
  frame=$(( (WIDTH - 1200) / 2 ))
  ex=$(( X + frame )) ey=$(( Y + HEIGHT - 780 - frame ))
  at() { xdotool mousemove --sync $(( ex + $1 )) $(( ey + $2 )); }

  # Pixels of one colour in an area (x, y, w, h) of the editor in a picture.
  pixelsOf() {
    convert "$1" -crop "$4x$5+$(( frame + $2 ))+$(( HEIGHT - 780 - frame + $3 ))" +repage \
      -fill black -fuzz 6% +opaque "$6" -fill white -opaque "$6" -format "%[fx:round(mean*w*h)]" info:
  }
  litPixels() { pixelsOf "$1" 290 152 882 36 "#ffd23f"; }        # the lit syllable in the rhythm row
  heldKeyPixels() { pixelsOf "$1" 40 688 1120 84 "#6dff95"; }    # keys held (between the scroll arrows)

  # A fingerprint of an area (x, y, w, h) of the editor as the window shows it now.
  areaNow() {
    import -window "$wid" -crop "$3x$4+$(( frame + $1 ))+$(( HEIGHT - 780 - frame + $2 ))" +repage -depth 8 rgb:- | md5sum
  }
  rhythmRowNow() { areaNow 290 152 882 36; }
  rhythmBoxNow() { areaNow 293 201 118 26; }   # the choice box of the rhythm mode
  # Waits until an area differs from a fingerprint taken before; a slow machine repaints late.
  changedFrom() {
    for _ in $(seq 1 20); do
      [ "$("$1")" != "$2" ] && return 0
      sleep 0.25
    done
    return 1
  }
  # The mouse waits where no control is, so that no hover and no tooltip shows in a picture.
  park() { at 600 60; sleep 0.2; }
  # Menus open inside the window, under their box: no window of their own.
  menuAreaNow() { areaNow 293 228 118 96; }
  noMenuWindow() { [ -z "$(xdotool search --onlyvisible --name "^menu$" 2>/dev/null)" ]; }

  # Selects the whole text, types a new one over it and hands it over with Return: the rhythm
  # row shows the new text, unless the keys went elsewhere.
  typeOverTheText() {
    park; row=$(rhythmRowNow)
    xdotool key --clearmodifiers ctrl+a; xdotool type --delay 40 "$1"; xdotool key Return
    changedFrom rhythmRowNow "$row" || fail "$2"
  }

  # Type a text and hand it over with Return, then hold C3 on the on-screen keyboard.
  playAndPicture() {
    at 600 124; xdotool click 1; sleep 0.3
    xdotool key --clearmodifiers ctrl+a; xdotool type --delay 40 "$1"; xdotool key Return
    sleep 0.5
    if [ "${3:-}" = "silent-before" ]; then
      # Nothing has played yet: letters typed into the text box must not have played notes.
      import -window "$wid" "$2"
      [ "$(litPixels "$2")" -eq 0 ] || fail "typing in the text box played notes"
    fi
    at 476 760; xdotool mousedown 1
    lit=0
    for _ in $(seq 1 20); do
      sleep 0.25
      import -window "$wid" "$2"
      lit=$(litPixels "$2")
      [ "$lit" -gt 20 ] && break
    done
    xdotool mouseup 1
    echo "$2: $lit lit pixels in the rhythm row"
    [ "$lit" -gt 20 ] || fail "the rhythm row was not lit while a key was held"
  }

  playAndPicture "robot talar nu" "$pictures/standalone-sv.png" silent-before

  # After a click on the on-screen keyboard the computer keyboard still plays no notes ("a" would
  # be a C if the on-screen keyboard had taken the focus).
  at 600 60; xdotool keydown a; sleep 0.3
  import -window "$wid" "$pictures/standalone-keys.png"
  held=$(heldKeyPixels "$pictures/standalone-keys.png")
  xdotool keyup a
  rm -f "$pictures/standalone-keys.png"
  [ "$held" -eq 0 ] || fail "a letter key played a note on the on-screen keyboard"

  # The language switch (240, 50, 38, 14) rebuilds the panel in the other language.
  at 259 57; xdotool click 1; sleep 1
  playAndPicture "hello machine" "$pictures/standalone-en.png"
  at 259 57; xdotool click 1; sleep 1

  # The sound menu, on the first sound as the program starts: a page under the box with the current
  # sound lit; Down and Return load the second sound. On the last sound (two steps back with the
  # previous-sound button) the page is as tall, its lit row at the bottom; Up and Return load the
  # sound before it; Down and Escape keep the sound. The list of the voice group shows which sound
  # is loaded: its row is lit.
  menuPicture="$pictures/standalone-sound-menu.png"
  openSoundMenu() {
    park   # xdotool waits for a move to the point the pointer is at already
    at 503 36; xdotool click 1; sleep 0.6   # the pointer rests on the box, above the page
    import -window "$wid" "$menuPicture"
    noMenuWindow || fail "the sound menu opened in a window of its own"
  }
  litInPage() { pixelsOf "$menuPicture" 345 "$1" 360 "$2" "#6dff95"; }
  # Waits until the row of a sound is lit; a slow machine loads and repaints late.
  soundRowLit() {
    for _ in $(seq 1 10); do
      sleep 0.3; import -window "$wid" "$pictures/standalone-list.png"
      lit=$(pixelsOf "$pictures/standalone-list.png" 30 $(( 250 + 24 * ($1 - 1) )) 200 16 "#64e888")   # the accent at 0.9
      rm -f "$pictures/standalone-list.png"
      [ "$lit" -gt 1000 ] && return 0
    done
    return 1
  }
  soundRowLit 1 || fail "the program did not start on its first sound"
  openSoundMenu
  [ "$(litInPage 56 100)" -gt 1000 ] || fail "the sound menu did not open with the first sound lit at its top"
  xdotool key Down Return
  soundRowLit 2 || fail "Down and Return in the sound menu did not load the second sound"
  at 315 36; xdotool click 1; sleep 0.3; xdotool click 1
  soundRowLit 17 || fail "the previous-sound button did not step back to the last sound"
  openSoundMenu
  [ "$(litInPage 320 440)" -gt 1000 ] || fail "the sound menu on the last sound is not a page with the sound lit at its bottom"
  xdotool key Up Return
  soundRowLit 16 || fail "Up and Return in the sound menu did not load the sound before the last"
  openSoundMenu
  xdotool key Down Escape
  sleep 0.6; soundRowLit 16 || fail "Escape in the sound menu changed the sound"
  echo "$menuPicture: the sound menu opens as a page and takes its keys"

  # The list goes with its window: minimised, or hidden, and shown again, the window shows no list
  # (the lit row of the sound before the last is gone).
  for hide in windowminimize windowunmap; do
    openSoundMenu
    [ "$(litInPage 690 60)" -gt 1000 ] || fail "the sound menu did not open on the sound before the last"
    xdotool "$hide" "$wid"; sleep 1
    if [ "$hide" = windowminimize ]; then xdotool windowactivate "$wid"; else xdotool windowmap "$wid"; fi
    sleep 1; import -window "$wid" "$pictures/standalone-shown-again.png"
    lit=$(pixelsOf "$pictures/standalone-shown-again.png" 345 690 360 60 "#6dff95")
    rm -f "$pictures/standalone-shown-again.png"
    [ "$lit" -lt 100 ] || fail "the sound menu stayed open after $hide and showing the window again"
  done
  # A press on the box, dragged down onto a row of the list and let go there, loads that sound:
  # from the 13th sound of the last group three rows down to the 16th, then the bottom row, the 17th.
  dragFromTheBoxTo() {
    at 503 36; xdotool mousedown 1; sleep 0.3
    for step in 1 2 3 4 5 6 7 8; do at 503 $(( 36 + ($1 - 36) * step / 8 )); sleep 0.05; done
    xdotool mouseup 1
  }
  at 315 36; for _ in 1 2 3; do xdotool click 1; sleep 0.3; done
  soundRowLit 13 || fail "the previous-sound button did not step back three sounds"
  dragFromTheBoxTo 718
  soundRowLit 16 || fail "a press on the sound menu dragged three rows down did not load that sound"
  dragFromTheBoxTo 744
  soundRowLit 17 || fail "a press on the sound menu dragged onto the bottom row did not load its sound"
  echo "the sound menu closes with its window and picks where a press from its box is let go"

  # Clicks on controls never keep the keyboard from the text box. A voice group (ACID), the third
  # sound of its list, the next rhythm mode picked in the rhythm menu (Down, Return) ...
  at 140 207; xdotool click 1; sleep 0.3
  at 140 306; xdotool click 1; sleep 0.5
  park; rhythmBox=$(rhythmBoxNow) menuArea=$(menuAreaNow)
  at 352 214; xdotool click 1; park
  changedFrom menuAreaNow "$menuArea" || fail "the rhythm menu did not open"
  noMenuWindow || fail "the rhythm menu opened in a window of its own"
  import -window "$wid" "$pictures/standalone-menu.png"
  xdotool key Down; sleep 0.2; xdotool key Return
  changedFrom rhythmBoxNow "$rhythmBox" || fail "no rhythm mode was picked in the rhythm menu"
  # ... after which arrow keys go to the text box, not to the rhythm mode ...
  sleep 0.5; rhythmBox=$(rhythmBoxNow)
  xdotool key Up Up Down; sleep 1
  [ "$(rhythmBoxNow)" = "$rhythmBox" ] || fail "arrow keys changed the rhythm mode after a pick in its menu"
  # ... and a knob (LÄNGD). Typing goes to the text box before a click on it and after one.
  at 904 221; xdotool click 1; sleep 0.3
  typeOverTheText "fokus" "typing after a click on a knob did not reach the text box"
  at 600 124; xdotool click 1; sleep 0.3
  typeOverTheText "fokus fungerar" "the text typed after clicks on the controls did not reach the instrument"
  import -window "$wid" "$pictures/standalone-focus.png"
  echo "$pictures/standalone-focus.png: typing reached the text box after clicks on the controls"

  # The close button at the right end of the framework'"'"'s title bar ends the program.
  xdotool mousemove --sync $(( X + WIDTH - 14 )) $(( Y + 13 )) click 1
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end when its window was closed"
  wait "$pid"
  status=$?
  echo "standalone program ended with status $status"
  [ "$status" -eq 0 ]
' smoke "$program" "$pictures"
