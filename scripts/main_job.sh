# The main job, sourced by scripts/run.sh and by the test command's check of it, so that
# both build and start it the same way.

# The main job's build: the programs and the installation tree, no tests, no benchmarks.
VZK_MAIN_JOB_CMAKE_OPTIONS=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DVZK_TESTS=OFF -DVZK_BENCH=OFF)

# main_job_build DIR: configures and builds the main job in DIR (its tree is DIR/root).
main_job_build() {
  cmake -S . -B "$1" "${VZK_MAIN_JOB_CMAKE_OPTIONS[@]}"
  cmake --build "$1"
}

# main_job_start ROOT: gives the tree its administrator and runs the QOR server of ROOT in
# the foreground; the server starts its agents, and its log is shown as it is written (its
# line "Zelko Varnosk Qor Service ready: N agents started" says when logins are served).
# Does not return: the shell becomes the server.
main_job_start() {
  local root=$1
  # ADMIN's password comes from VZK_ADMIN_PASSWORD, or is generated and printed once.
  "$root/bin/vzkqorsetup"
  # The password has done its work: the server and the agents it starts never see it.
  unset VZK_ADMIN_PASSWORD
  cd "$root/bin"
  touch ../log/QOR.log
  # The terminal copy of the log ends with the server (tail follows this shell's pid, which
  # the server takes over through exec).
  tail -n 0 -F --pid=$$ ../log/QOR.log &
  main_job_console
  exec ./vzkqornt -debug
}

# main_job_console (in the tree's bin): when there is a display, the console once the
# server is ready, its Server Logon dialog proposing that server and ADMIN (the password is
# typed there, or the one saved with Save Password is taken); it ends with the job's Ctrl-C.
main_job_console() {
  [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x ./vzkmon ] || return 0
  local from server
  from=$(($(stat -c %s ../log/QOR.log) + 1))
  (
    until tail -c "+$from" ../log/QOR.log | grep -q "Qor Service ready"; do
      kill -0 $$ 2>/dev/null || exit 0
      sleep 0.2
    done
    # The server's client listener, as its log names it.
    server=$(tail -c "+$from" ../log/QOR.log |
             sed -n 's/.*Listener: [^ ]* => SOCKET,STREAM,SERVER,\([^,]*\),\([0-9]*\).*/\1,\2/p' | head -n 1)
    server=${server/#0.0.0.0,/127.0.0.1,}
    # A background command of a script ignores SIGINT: the console takes Ctrl-C's again.
    exec env --default-signal=INT,QUIT ./vzkmon "-A${server:-127.0.0.1,12203}" -U ADMIN
  ) &
}
