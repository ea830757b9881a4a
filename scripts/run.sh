#!/usr/bin/env bash
# The main job: sets up the machine, builds the default installation tree in build/root/,
# gives it its administrator and runs the QOR server in the foreground (Ctrl-C stops it).
# Its log goes to build/root/log/QOR.log and is shown here as it is written.
set -euo pipefail

cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/main_job.sh
main_job_build build
main_job_start build/root
