#!/usr/bin/env bash
# run_script_test.sh RUN CLIENT DEMO_SERVICE PORT
#
# scripts/run as a newcomer without a desktop meets it: no display, no session bus. Up to the
# demo service's first request, the terminal shows only the script's own lines ("run: "), the demo
# service's ("demo-service: ") and the client's; the command the script gives for looking at the
# virtual display works; SIGTERM ends the client with status 0 and leaves nothing running.
#
# The client is started with a relative HOME, where it keeps website data in memory and says so in
# one line: a line that must reach the terminal, so that hiding the client's standard error fails
# the test as surely as letting another program's lines through does.
set -uo pipefail
run="$1" client="$2" demo_service="$3" port="$4"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/vellumo-run-test.XXXXXX")"
out="$scratch/out"
group=""
session=""
failed=0

fail() {
  echo "FAIL: $*"
  failed=1
}

# Ends whatever is left of the run, by the ids it was started under.
finish() {
  if [ -n "$group" ]; then
    kill -KILL -- "-$group" 2>/dev/null || true
  fi
  if [ -n "$session" ]; then
    local pid
    for pid in $(pgrep -f -- "$session/" || true); do
      kill -KILL "$pid" 2>/dev/null || true
    done
  fi
  if [ "$failed" -ne 0 ]; then
    echo "--- what scripts/run printed:"
    cat "$out"
  fi
  rm -rf "$scratch"
}
trap finish EXIT

# until_true SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds or time is up.
until_true() {
  local tenths=$(($1 * 10))
  shift
  until "$@"; do
    ((tenths-- > 0)) || return 1
    sleep 0.1
  done
}

first_request() { grep -qE '^demo-service: [A-Z]+ /' "$out"; }
# An ended child stays a zombie until it is waited for, and kill -0 still finds a zombie.
script_ended() { [[ "$(ps -o stat= -p "$group" | tr -d " ")" != [^Z]* ]]; }
request_or_end() { first_request || script_ended; }
# Zombies are not counted: they are gone processes, waiting only for their parent to notice.
group_empty() { [ -z "$(ps -eo pgid=,stat= | awk -v g="$group" '$1 == g && $2 !~ /^Z/')" ]; }
session_gone() { [ ! -e "$session" ] && ! pgrep -f -- "$session/" >/dev/null; }

mkdir "$scratch/home"
cd "$scratch" || exit 1
# setsid: the run gets a process group of its own, so that what it leaves behind can be found.
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u XAUTHORITY -u XDG_RUNTIME_DIR \
  -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME=home \
  setsid "$run" --built "$client" "$demo_service" "$port" >"$out" 2>&1 &
group=$!

if ! until_true 60 request_or_end; then
  fail "no request reached the demo service within 60 s"
  exit 1
fi
if ! first_request; then
  fail "scripts/run ended before the demo service saw a request"
  exit 1
fi

# Everything up to and including the first request, the lines in the order they came.
before="$(sed -n '1,/^demo-service: [A-Z]* \//p' "$out")"
client_line='^Vellumo keeps website data in memory for this run: '
others="$(grep -vE "^run: |^demo-service: |$client_line" <<<"$before")"
[ -z "$others" ] || fail "lines of neither the client nor the demo service:"$'\n'"$others"
grep -qE "$client_line" <<<"$before" || fail "the client's own line did not reach the terminal"

session="$(sed -n 's|^run: logs of the virtual display and its bus: \(.*\)/xvfb.log, .*|\1|p' "$out")"
[ -n "$session" ] || fail "scripts/run did not name the logs of its session"
look="$(sed -n 's/^run: to look at it: //p' "$out")"
if [ -z "$look" ]; then
  fail "scripts/run did not say how to look at the virtual display"
elif ! timeout 20 bash -c "$look" >"$scratch/look.log" 2>&1 || [ ! -s shot.png ]; then
  fail "the command to look at the display did not make a picture: $look"$'\n'"$(cat "$scratch/look.log")"
fi

kill -TERM "$group"
if ! until_true 30 script_ended; then
  fail "scripts/run did not end within 30 s of SIGTERM"
  exit 1
fi
wait "$group"
status=$?
[ "$status" -eq 0 ] || fail "scripts/run ended with status $status after SIGTERM"
until_true 10 group_empty ||
  fail "processes of the run outlived it:"$'\n'"$(ps -o pid,stat,cmd -g "$group")"
[ -z "$session" ] || until_true 10 session_gone ||
  fail "the private session outlived the run: $(pgrep -af -- "$session/")"

[ "$failed" -eq 0 ] && echo "scripts/run: quiet, its display reachable, ended cleanly"
exit "$failed"
