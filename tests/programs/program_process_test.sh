#!/usr/bin/env bash
# Process test of a counter program (veltrane or porlisk), the real binary
# under an X server: the window appears; Run counts, Stop makes the button
# insensitive until the run has ended, Run again restarts at 0, Quit ends
# with status 0; a close through the window manager ends with status 0,
# idle and during a run; without a display both error reports appear and
# the status is 1.
#
# usage: program_process_test.sh PROGRAM CLOSE_WINDOW_TOOL
# Runs itself on an X server of its own (xvfb-run): other tests of the
# suite show windows with the same title on the suite's display, and a
# click or a close meant for the program must not reach them.
set -u

program=$1
close_window=$2
title="GUI Example"

if [ -z "${PROGRAM_PROCESS_TEST_SERVER:-}" ]; then
  PROGRAM_PROCESS_TEST_SERVER=1 exec xvfb-run -a -s "-screen 0 640x480x24" "$0" "$@"
fi

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# Waits until COMMAND succeeds, checking every 0.1 s, at most SECONDS.
wait_for() {
  local seconds=$1; shift
  local tries=$((seconds * 10))
  while ! "$@"; do
    tries=$((tries - 1))
    [ "$tries" -le 0 ] && return 1
    sleep 0.1
  done
}

window=""
find_window() {
  window=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1)
  [ -n "$window" ]
}

pid=""
start_program() {
  "$program" >"$work/out" 2>"$work/err" &
  pid=$!
  if ! wait_for 60 find_window; then
    fail "no window \"$title\" within 60 s"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 1
  fi
  eval "$(xdotool getwindowgeometry --shell "$window")"  # X Y WIDTH HEIGHT
  wait_for 30 label_drawn || fail "the label was not drawn within 30 s"
}

# Waits for the program to end; its exit status in $status.
status=""
program_ended() { ! kill -0 "$pid" 2>/dev/null; }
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
region() { import -window root -crop "$1" rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
label_image() { region "${WIDTH}x$((HEIGHT - 40))+${X}+${Y}"; }
run_image() { region "$((WIDTH / 2))x30+${X}+$((Y + HEIGHT - 30))"; }

# Clicks at the middle of a button, then moves the pointer onto the label
# so that no button is drawn highlighted.
click_run() { xdotool mousemove $((X + WIDTH / 4)) $((Y + HEIGHT - 12)) click 1 mousemove $((X + WIDTH / 2)) $((Y + 10)); }
click_quit() { xdotool mousemove $((X + WIDTH * 3 / 4)) $((Y + HEIGHT - 12)) click 1 mousemove $((X + WIDTH / 2)) $((Y + 10)); }

# The label's text is on screen: the label region holds dark pixels.
label_drawn() {
  local darkest
  darkest=$(import -window root -crop "${WIDTH}x$((HEIGHT - 40))+${X}+${Y}" -colorspace gray \
    -format "%[fx:minima]" info: 2>/dev/null)
  awk -v d="${darkest:-1}" 'BEGIN { exit !(d < 0.5) }'
}
# The label shows the same image for a quarter of a second.
stable_label=""
label_stable() {
  local first
  first=$(label_image)
  sleep 0.25
  stable_label=$(label_image)
  [ "$first" = "$stable_label" ]
}
label_differs_from() { [ "$(label_image)" != "$1" ]; }
run_differs_from() { [ "$(run_image)" != "$1" ]; }
label_is() { [ "$(label_image)" = "$1" ]; }
run_is_none_of() { local image; image=$(run_image); [ "$image" != "$1" ] && [ "$image" != "$2" ]; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=$(basename "$program")

# 1. Run, Stop, Run again, Quit.
if start_program; then
  [ "$(xdotool getwindowname "$window")" = "$title" ] && pass "window title" || fail "window title"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + 10))
  wait_for 5 label_stable
  initial_label=$stable_label

  click_run
  if wait_for 15 label_differs_from "$initial_label"; then
    # The first value, " 0", is shown for a second. Before it, for a moment:
    # the caption " Stop " is wider than " Run ", the window grows to its
    # new natural width and the label "0" moves with it.
    wait_for 3 label_stable
    zero=$stable_label
    pass "Run starts the count"
    if wait_for 10 label_differs_from "$zero"; then
      pass "the count goes on"
    else
      fail "the label stays at its first value"
    fi
  else
    fail "Run shows no count within 15 s"
    zero=""
  fi

  # Stop right after a value has been shown, so that the rest of the step
  # (about a second) keeps the button insensitive for the screenshot.
  shown=$(label_image)
  wait_for 3 label_differs_from "$shown"
  stop_sensitive=$(run_image)
  click_run
  if wait_for 10 run_differs_from "$stop_sensitive"; then
    pass "Stop makes the button insensitive"
  else
    fail "Stop did not change the button"
  fi
  stopped=$(run_image)
  # The end of the run: the button neither insensitive nor " Stop " any
  # more (a press on it then starts a run, below).
  if wait_for 10 run_is_none_of "$stopped" "$stop_sensitive"; then
    pass "after Stop the button changes again, to \" Run \""
  else
    fail "the button stayed as it was after Stop"
  fi
  # The count is over: nothing changes for two and a half steps.
  after_stop=$(label_image)
  sleep 2.5
  [ "$(label_image)" = "$after_stop" ] && pass "no value after the stop" || fail "the count went on after Stop"

  # The button is sensitive: this press starts a run, which shows 0 first.
  click_run
  if [ -n "$zero" ] && wait_for 10 label_is "$zero"; then
    pass "a new run starts again at 0"
  else
    fail "the new run did not show 0"
  fi

  click_quit
  if wait_end 15 && [ "$status" = 0 ]; then
    pass "Quit during a run ends with status 0"
  else
    fail "Quit during a run: status $status"
  fi
  [ -s "$work/out" ] && fail "standard output not empty after Quit"
fi

# 2. Closed through the window manager while idle.
if start_program; then
  "$close_window" "$title" || fail "close_window found no window"
  if wait_end 15 && [ "$status" = 0 ]; then
    pass "closing the idle window ends with status 0"
  else
    fail "closing the idle window: status $status"
  fi
fi

# 3. Closed through the window manager during a run.
if start_program; then
  initial_label=$(label_image)
  click_run
  wait_for 15 label_differs_from "$initial_label" || fail "Run shows no count before the close"
  "$close_window" "$title" || fail "close_window found no window"
  if wait_end 15 && [ "$status" = 0 ]; then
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
