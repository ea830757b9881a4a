#!/usr/bin/env bash
# The main job: sets up the machine, builds the default installation tree in build/root/,
# gives it its administrator and runs the QOR server in the foreground (Ctrl-C stops it).
# Its log goes to build/root/log/QOR.log and is shown here as it is written.
set -euo pipefail

cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVZK_TESTS=OFF -DVZK_BENCH=OFF
cmake --build build

# ADMIN's password comes from VZK_ADMIN_PASSWORD, or is generated and printed once.
build/root/bin/vzkqorsetup
# The password has done its work: the server and the agents it starts never see it.
unset VZK_ADMIN_PASSWORD

cd build/root/bin
touch ../log/QOR.log
# The terminal copy of the log ends with the server (tail follows this script's pid, which
# the server takes over through exec).
tail -n 0 -F --pid=$$ ../log/QOR.log &
exec ./vzkqornt -debug
