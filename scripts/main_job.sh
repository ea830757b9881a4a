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
  exec ./vzkqornt -debug
}
