#!/usr/bin/env bash
# Process test of a counter program (veltrane or porlisk), the real binary
# under an X server: the window appears; Run counts, Stop makes the button
# insensitive until the run has ended, Run again restarts at 0, Quit ends
# with status 0; a close through the window manager ends with status 0,
# idle and during a run; without a display both error reports appear and
# the status is 1.
#
# The worker's steps are held by the step gate (step_gate.cpp, preloaded
# into the program) until this script lets each one end: a state that a
# check looks at, such as the insensitive button for the rest of a step,
# stays on screen until the check has seen it. Every wait is for a
# condition, with a bound far beyond what a loaded machine needs; nothing
# here depends on how fast the machine is.
#
# usage: program_process_test.sh PROGRAM CLOSE_WINDOW_TOOL STEP_GATE_LIBRARY
# Runs itself on an X server of its own (xvfb-run): other tests of the
# suite show windows with the same title on the suite's display, and a
# click or a close meant for the program must not reach them.
set -u

program=$1
close_window=$2
step_gate=$3
title="GUI Example"

if [ -z "${PROGRAM_PROCESS_TEST_SERVER:-}" ]; then
  PROGRAM_PROCESS_TEST_SERVER=1 exec xvfb-run -a -s "-screen 0 640x480x24" "$0" "$@"
fi

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# Waits until COMMAND succeeds, looking again every 0.1 s, for at most
# SECONDS seconds however long each look takes.
wait_for() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.1
  done
}

# On a loaded machine the X server now and then fails a client's connection
# at once (XOpenDisplay answers "cannot open display"), and the next one is
# taken. Runs one of our X clients again while that is why it failed; any
# other failure is its answer.
no_display() { grep -qiE "open (the )?display|open X server" "$1"; }
x_client() {
  local attempt
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    "$@" 2>"$work/x_client_err" && return 0
    no_display "$work/x_client_err" || return 1
    sleep 0.2
  done
  cat "$work/x_client_err" >&2
  return 1
}

window=""
find_window() {
  window=$(x_client xdotool search --onlyvisible --name "^${title}\$" | head -n 1)
  [ -n "$window" ]
}

# A sanitized program needs its runtime first among the preloaded libraries.
runtime=$(ldd "$program" 2>/dev/null | awk '/libasan|libubsan/ { printf "%s:", $3 }')
preload=$runtime$step_gate

# The gate of the running program: how many steps its worker has begun,
# how many it may end, and opening it for good.
gate=""
steps_begun() { local begun; begun=$(cat "$gate/begun" 2>/dev/null); echo "${begun:-0}"; }
begun_at_least() { [ "$(steps_begun)" -ge "$1" ]; }
allow() { echo "$1" >"$gate/allowed.draft" && mv "$gate/allowed.draft" "$gate/allowed"; }
open_gate() { touch "$gate/open"; }

pid=""
program_ended() { ! kill -0 "$pid" 2>/dev/null; }
window_or_end() { find_window || program_ended; }
launch() {
  gate=$(mktemp -d "$work/gate.XXXXXX")
  allow 0
  LD_PRELOAD=$preload TOLVERING_STEP_GATE=$gate "$program" >"$work/out" 2>"$work/err" &
  pid=$!
}
# A program that could not connect to the display (see x_client) is
# started again; the run that counts is the one that connected.
start_program() {
  local attempt
  for attempt in 1 2 3 4 5; do
    launch
    wait_for 60 window_or_end
    find_window && break
    program_ended && no_display "$work/err" || break
    wait "$pid"
    echo "note: the program could not connect to the display; started again"
  done
  if ! find_window; then
    if program_ended; then
      wait "$pid"
      fail "no window \"$title\": the program ended with status $?; its standard error:"
    else
      fail "no window \"$title\" within 60 s; the program's standard error so far:"
      kill "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    fi
    sed 's/^/  /' "$work/err"
    return 1
  fi
  eval "$(x_client xdotool getwindowgeometry --shell "$window")"  # X Y WIDTH HEIGHT
  wait_for 60 label_drawn || fail "the label was not drawn within 60 s"
}

# Waits for the program to end; its exit status in $status.
status=""
wait_end() {
  if ! wait_for "$1" program_ended; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    status="still running after $1 s"
    return 1
  fi
  wait "$pid"
  status=$?
}

# Pixel hashes of screen regions: the counter label above the button row,
# and the Run button (the left half of the row).
# Nothing when the screen could not be read.
region() {
  x_client import -window root -crop "$1" "rgb:$work/region" &&
    md5sum <"$work/region" | cut -d' ' -f1
}
label_image() { region "${WIDTH}x$((HEIGHT - 40))+${X}+${Y}"; }
run_image() { region "$((WIDTH / 2))x30+${X}+$((Y + HEIGHT - 30))"; }

# Clicks at the middle of a button, then moves the pointer onto the label
# so that no button is drawn highlighted.
click_run() { x_client xdotool mousemove $((X + WIDTH / 4)) $((Y + HEIGHT - 12)) click 1 mousemove $((X + WIDTH / 2)) $((Y + 10)); }
click_quit() { x_client xdotool mousemove $((X + WIDTH * 3 / 4)) $((Y + HEIGHT - 12)) click 1 mousemove $((X + WIDTH / 2)) $((Y + 10)); }

# The label's text is on screen: the label region holds dark pixels.
label_drawn() {
  local darkest
  darkest=$(x_client import -window root -crop "${WIDTH}x$((HEIGHT - 40))+${X}+${Y}" -colorspace gray \
    -format "%[fx:minima]" info:)
  awk -v d="${darkest:-1}" 'BEGIN { exit !(d < 0.5) }'
}
# IMAGE (label_image or run_image) shows the same twice, a second apart:
# its drawing has settled, in $settled. The state drawn holds meanwhile,
# since the gate holds the worker; only the drawing of it is awaited.
settled=""
settled() {
  local first
  first=$("$1")
  sleep 1
  settled=$("$1")
  [ -n "$settled" ] && [ "$first" = "$settled" ]
}
# IMAGE has settled on something else than each of the images given.
settled_other_than() {
  local image=$1 earlier; shift
  settled "$image" || return 1
  for earlier; do [ "$settled" = "$earlier" ] && return 1; done
  return 0
}
label_is() { [ -n "$1" ] && [ "$(label_image)" = "$1" ]; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=$(basename "$program")

# 1. Run, Stop, Run again, Quit.
if start_program; then
  [ "$(x_client xdotool getwindowname "$window")" = "$title" ] && pass "window title" || fail "window title"
  x_client xdotool mousemove $((X + WIDTH / 2)) $((Y + 10))
  wait_for 30 settled label_image || fail "the label did not settle"
  initial_label=$settled

  # The worker shows " 0", then its first step is held. Before " 0", for a
  # moment: the caption " Stop " is wider than " Run ", the window grows to
  # its new natural width and the label "0" moves with it.
  click_run
  zero=""
  if wait_for 60 begun_at_least 1 && wait_for 60 settled_other_than label_image "$initial_label"; then
    zero=$settled
    pass "Run starts the count"
  else
    fail "Run shows no count within 60 s"
  fi
  allow 1
  if wait_for 60 begun_at_least 2 && wait_for 60 settled_other_than label_image "$zero"; then
    pass "the count goes on"
  else
    fail "the label stays at its first value"
  fi

  # Stop while the second step is held: the button stays insensitive for as
  # long as the step lasts, and the run ends only when the step does.
  wait_for 60 settled run_image
  stop_sensitive=$settled
  click_run
  stopped=""
  if wait_for 60 settled_other_than run_image "$stop_sensitive"; then
    stopped=$settled
    pass "Stop makes the button insensitive"
  else
    fail "Stop did not change the button"
  fi
  allow 2
  # The end of the run: the button neither insensitive nor " Stop " any
  # more (a press on it then starts a run, below).
  if [ -n "$stopped" ] && wait_for 60 settled_other_than run_image "$stopped" "$stop_sensitive"; then
    pass "after Stop the button changes again, to \" Run \""
  else
    fail "the button stayed as it was after Stop"
  fi
  # The count is over: the worker begins no further step, and the label
  # stays as it is.
  wait_for 60 settled label_image
  after_stop=$settled
  if settled label_image && [ "$settled" = "$after_stop" ] && [ "$(steps_begun)" = 2 ]; then
    pass "no value after the stop"
  else
    fail "the count went on after Stop (steps begun: $(steps_begun))"
  fi

  # The button is sensitive: this press starts a run, which shows 0 first.
  click_run
  if [ -n "$zero" ] && wait_for 60 begun_at_least 3 && wait_for 60 label_is "$zero"; then
    pass "a new run starts again at 0"
  else
    fail "the new run did not show 0"
  fi

  # Quit waits for the worker to end its step: the gate lets it go.
  click_quit
  open_gate
  if wait_end 60 && [ "$status" = 0 ]; then
    pass "Quit during a run ends with status 0"
  else
    fail "Quit during a run: status $status"
  fi
  [ -s "$work/out" ] && fail "standard output not empty after Quit"
fi

# 2. Closed through the window manager while idle.
if start_program; then
  x_client "$close_window" "$title" || fail "close_window found no window"
  if wait_end 60 && [ "$status" = 0 ]; then
    pass "closing the idle window ends with status 0"
  else
    fail "closing the idle window: status $status"
  fi
fi

# 3. Closed through the window manager during a run, its first step held;
# the close, like Quit, waits for the step, which the gate then lets end.
if start_program; then
  click_run
  wait_for 60 begun_at_least 1 || fail "Run shows no count before the close"
  x_client "$close_window" "$title" || fail "close_window found no window"
  open_gate
  if wait_end 60 && [ "$status" = 0 ]; then
    pass "closing the window during a run ends with status 0"
  else
    fail "closing the window during a run: status $status"
  fi
  find_window && fail "the window is still there"
fi

# 4. Without a display: both reports, status 1.
env -u DISPLAY "$program" >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 1 ] && pass "without a display the status is 1" || fail "without a display: status $status"
out=$(cat "$work/out"; echo x)  # keep the trailing line feeds
out=${out%x}
err=$(cat "$work/err"; echo x)
err=${err%x}
case "$out" in
  "Exception name: Use_Error"$'\n'"Message: cannot open display: "*$'\n'"Call stack traceback locations:"$'\n'0x*$'\n\n')
    pass "the report on standard output" ;;
  *) fail "standard output: $(printf %q "$out")" ;;
esac
expected_err=$'\n'"Execution terminated by unhandled exception"$'\n'"${out%$'\n'}"
[ "$err" = "$expected_err" ] && pass "the report on standard error" ||
  fail "standard error: $(printf %q "$err")"

if [ "$failures" -gt 0 ]; then
  echo "$name: $failures failure(s)"
  exit 1
fi
echo "$name: all passed"
