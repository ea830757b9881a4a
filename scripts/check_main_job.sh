#!/usr/bin/env bash
# The test command's check of the main job as a newcomer runs it: builds it in a folder of
# its own the way scripts/run.sh does, starts it on a free port in a private copy of its
# tree with a display of its own, waits for the server's ready line in what the job prints,
# logs in with the command console as ADMIN, runs one command, sees the desktop console the
# job started show its Server Logon dialog, then sends Ctrl-C's SIGINT to the job's process
# group and checks that the server, every agent it started and the console are gone within 10 s.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
source scripts/main_job.sh

build=${VZK_MAIN_JOB_CHECK_DIR:-build-main}
started=$SECONDS
main_job_build "$build"
echo "main job: built in $((SECONDS - started)) s"

work=$(mktemp -d /tmp/vzk_main_job_XXXXXX)
job=""
fail() {
  echo "main job check FAILED: $*"
  echo "--- the job's output:"
  cat "$work/job.out" 2>/dev/null | tail -n 60 || true
  echo "--- $work/root/log/QOR.log:"
  tail -n 60 "$work/root/log/QOR.log" 2>/dev/null || true
  exit 1
}
# Processes whose program lies in the private tree: the server and its agents.
tree_processes() {
  local p exe
  for p in /proc/[0-9]*; do
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    case "$exe" in "$work/root/bin/"*) echo "${p#/proc/} ${exe##*/}" ;; esac
  done
}
cleanup() {
  local pids
  pids=$(tree_processes | cut -d' ' -f1)
  [ -n "$job" ] && kill -KILL -- "-$job" 2>/dev/null || true
  [ -n "$pids" ] && kill -KILL $pids 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The private tree: the built programs and configuration, none of an earlier run's users,
# logs or history.
mkdir -p "$work/root"/{log,data} "$work/home" "$work/reg" "$work/units"
cp -a "$build/root/bin" "$build/root/cfg" "$work/root/"
rm -f "$work/root/bin"/QorSec*

# Three ports in a row that nothing holds: clients, enumeration, heartbeats.
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=0
for _ in $(seq 1 100); do
  p=$((20000 + RANDOM % 30000))
  if port_free "$p" && port_free $((p + 1)) && port_free $((p + 2)); then port=$p; break; fi
done
[ "$port" -gt 0 ] || fail "no free port"
echo y | "$work/root/bin/cfgtool" "$work/root/cfg/vzkscom.cfg" "-port=$port,CONN01" > /dev/null

export HOME="$work/home" VZK_REGISTRY_SYSTEM="$work/reg/system.cfg" VZK_REGISTRY_USER="$work/reg/user.cfg"
export VZK_SYSTEMD_UNIT_DIR="$work/units" VZK_EVENTLOG_FILE="$work/events.txt"
password="Check-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"

# A display of its own, as a newcomer's desktop has one: the job starts the console on it.
mkdir -m 0700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3> "$work/display" > /dev/null 2>&1 &
xvfb=$!
deadline=$((SECONDS + 30))
until [ -s "$work/display" ]; do
  [ $SECONDS -lt $deadline ] || fail "Xvfb gave no display within 30 s"
  sleep 0.1
done
export DISPLAY=":$(head -n 1 "$work/display")"

# The job in a process group of its own, as a terminal runs it.
VZK_ADMIN_PASSWORD=$password setsid bash -c 'source scripts/main_job.sh; main_job_start "$1"' _ "$work/root" \
  > "$work/job.out" 2>&1 < /dev/null &
job=$!

# The job shows the server's log as it is written: its "ready" line says that start-up,
# with the agents it starts, is over and logins are served.
deadline=$((SECONDS + 60))
until grep -q "Zelko Varnosk Qor Service ready: 5 agents started" "$work/job.out" 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || fail "the job did not print the server's ready line within 60 s"
  kill -0 "$job" 2>/dev/null || fail "the job ended before the server was ready"
  sleep 0.2
done

# The console logs in as ADMIN at once and lists the agents.
out=$(cd "$work" && printf 'TARGET\nLIST AGENTS\nTARGETOFF\nEXIT\n' |
      timeout 30 "$work/root/bin/console" "127.0.0.1,$port" ADMIN "$password" 2>&1) || true
grep -q "Connected to QOR1!" <<< "$out" && grep -q "Sending 'LIST AGENTS' on to QOR1!" <<< "$out" ||
  fail "the console did not log in as ADMIN and list the agents: $out"
listed=$out
for agent in ANALYZER NUV ALERTER VZKQRY REPOS; do
  grep -q "$agent" <<< "$listed" || fail "LIST AGENTS does not show $agent: $listed"
done

# Every agent of the default tree runs before Ctrl-C, and the console the job started.
for program in vzkqornt vzkanlz vzknuv vzkalert vzkqry vzkrepos vzkmon; do
  until [[ $'\n'$(tree_processes)$'\n' == *" $program"$'\n'* ]]; do
    [ $SECONDS -lt $deadline ] || fail "$program is not running: $(tree_processes)"
    sleep 0.2
  done
done

# The console shows its Server Logon dialog, proposing the job's server and ADMIN.
console=$(tree_processes | awk '$2 == "vzkmon" {print $1; exit}')
until xdotool search --onlyvisible --pid "$console" --name "Server Logon" > /dev/null 2>&1; do
  [ $SECONDS -lt $deadline ] || fail "the console shows no Server Logon dialog"
  sleep 0.2
done

kill -INT -- "-$job"
stopped=$SECONDS
gone=$((SECONDS + 10))
while [ -n "$(tree_processes)" ]; do
  [ $SECONDS -lt $gone ] || fail "still running 10 s after Ctrl-C: $(tree_processes | tr '\n' ' ')"
  sleep 0.1
done
wait "$job" 2>/dev/null || true
job=""
echo "main job: logged in, listed the agents, all gone $((SECONDS - stopped)) s after Ctrl-C"
