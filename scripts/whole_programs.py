#!/usr/bin/env python3
"""Runs every test program of a build that has more than one case once whole, its cases in a
shuffled order.

CTest runs each case in a process of its own, so a case that leans on what an earlier case
of its program left behind (or that breaks the cases after it) passes there. Here each
program runs all its cases in one process, in an order drawn from one seed that is printed
(VZK_TEST_SEED gives it again), with the command, environment and working folder that CTest
gives its cases. Programs run side by side, at most JOBS at a time; a program with a case
that must run alone (RUN_SERIAL) runs after them, by itself. A failed case labelled `timing`
runs once more by itself and is named; any other failure fails the run.

Usage: whole_programs.py BUILD_DIR JOBS [serial|side-by-side]
  serial: only the programs that must run alone; side-by-side: only the others (so that a
  caller can run those beside other work); both when neither is named.
"""
import concurrent.futures
import json
import os
import random
import subprocess
import sys
import time

GTEST_FLAGS = ("--gtest_filter=", "--gtest_also_run_disabled_tests")


def environment(props):
    env = dict(os.environ)
    for item in props.get("ENVIRONMENT", []):
        name, _, value = item.partition("=")
        env[name] = value
    for item in props.get("ENVIRONMENT_MODIFICATION", []):
        name, _, rest = item.partition("=")
        op, _, value = rest.partition(":")
        old = env.get(name, "")
        if op == "set":
            env[name] = value
        elif op == "unset":
            env.pop(name, None)
        elif op == "reset":
            env.pop(name, None)
            if name in os.environ:
                env[name] = os.environ[name]
        elif op == "string_append":
            env[name] = old + value
        elif op == "string_prepend":
            env[name] = value + old
        elif op == "path_list_append":
            env[name] = old + ":" + value if old else value
        elif op == "path_list_prepend":
            env[name] = value + ":" + old if old else value
        else:
            sys.exit(f"whole programs: unknown environment modification {item!r}")
    return env


def programs(build):
    """The test programs of the build: command, environment, folder, cases, cost, serial."""
    shown = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, check=True, capture_output=True, text=True)
    tests_dir = os.path.realpath(os.path.join(build, "tests"))
    cost = {}
    cost_file = os.path.join(build, "Testing", "Temporary", "CTestCostData.txt")
    if os.path.exists(cost_file):
        with open(cost_file) as f:
            for line in f:
                words = line.split()
                if len(words) == 3:
                    cost[words[0]] = float(words[2])
    found = {}
    for test in json.loads(shown.stdout)["tests"]:
        command = test.get("command") or []
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        if props.get("DISABLED"):
            continue
        # A GoogleTest program of the build, run as it is or under xvfb-run.
        runs = command[:1]
        if command and os.path.basename(command[0]) == "xvfb-run":
            runs = command[1:]
        binary = next((c for c in runs if os.path.dirname(os.path.realpath(c)) == tests_dir), None)
        if binary is None:
            continue
        p = found.setdefault(binary, {
            "name": os.path.basename(binary),
            "command": [c for c in command if not c.startswith(GTEST_FLAGS)],
            "env": environment(props),
            "cwd": props.get("WORKING_DIRECTORY", build),
            "timing": set(),
            "all_timing": False,
            "serial": False,
            "cost": 0.0,
            "tests": 0,
            "whole": False,  # CTest runs it as one test
        })
        if "timing" in props.get("LABELS", []):
            p["timing"].add(test["name"])
            # A program that CTest runs whole (under xvfb-run) is labelled as one.
            p["all_timing"] = p["all_timing"] or test["name"] == p["name"]
        # Programs that hold a lock of CTest's (a host resource they change) run alone here,
        # since this step does not take CTest's locks.
        p["serial"] = p["serial"] or bool(props.get("RUN_SERIAL")) or bool(props.get("RESOURCE_LOCK"))
        p["cost"] += cost.get(test["name"], 1.0)
        p["tests"] += 1
        p["whole"] = p["whole"] or test["name"] == p["name"]
    # A program of one case that CTest ran by itself has nothing to shuffle: run here, it
    # would run the same way again.
    return [p for p in found.values() if p["tests"] > 1 or p["whole"]]


def failed_cases(report):
    try:
        with open(report) as f:
            data = json.load(f)
    except (OSError, ValueError):
        return None  # the program ended before it wrote its report
    return [f"{s['name']}.{t['name']}" for s in data.get("testsuites", []) for t in s.get("testsuite", [])
            if t.get("failures")]


def run(p, seed, logs, timeout):
    log = os.path.join(logs, p["name"] + ".log")
    report = os.path.join(logs, p["name"] + ".json")
    if os.path.exists(report):
        os.remove(report)
    started = time.monotonic()
    with open(log, "w") as out:
        try:
            rc = subprocess.run(p["command"] + ["--gtest_shuffle", f"--gtest_random_seed={seed}",
                                                f"--gtest_output=json:{report}"],
                                cwd=p["cwd"], env=p["env"], stdout=out, stderr=subprocess.STDOUT,
                                timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            rc = "timed out"
    took = time.monotonic() - started
    if rc == 0:
        return p, "ok", took, []
    failed = failed_cases(report)
    if not failed or rc == "timed out" or (not p["all_timing"] and any(c not in p["timing"] for c in failed)):
        return p, "FAILED", took, failed or []
    # Only cases labelled timing failed: each runs once more by itself.
    again = []
    for case in failed:
        with open(log, "a") as out:
            out.write(f"\n--- {case} once more by itself\n")
            out.flush()
            r = subprocess.run(p["command"] + [f"--gtest_filter={case}"], cwd=p["cwd"], env=p["env"], stdout=out,
                               stderr=subprocess.STDOUT, timeout=timeout)
        if r.returncode != 0:
            return p, "FAILED", took, failed
        again.append(case)
    return p, "second run", took, again


def main():
    # Absolute: each program runs in its own folder and writes its report into these.
    build, jobs = os.path.abspath(sys.argv[1]), int(sys.argv[2])
    part = sys.argv[3] if len(sys.argv) > 3 else "both"
    if part not in ("both", "serial", "side-by-side"):
        sys.exit(f"whole programs: unknown part {part!r} (serial or side-by-side)")
    seed = int(os.environ.get("VZK_TEST_SEED") or random.randrange(1, 100000))
    timeout = int(os.environ.get("VZK_WHOLE_TIMEOUT", "1800"))
    logs = os.path.join(build, "whole")
    os.makedirs(logs, exist_ok=True)
    found = sorted(programs(build), key=lambda p: -p["cost"])
    if part != "both":
        found = [p for p in found if p["serial"] == (part == "serial")]
    print(f"whole programs: {len(found)} programs of more than one case{'' if part == 'both' else ' (' + part + ')'}, shuffled with seed {seed} "
          f"(VZK_TEST_SEED={seed} repeats it)", flush=True)
    results = []

    def report(result):
        p, state, took, cases = result
        if state != "ok":
            print(f"whole programs: {p['name']}: {state} after {took:.0f} s", flush=True)
        if state == "FAILED":
            print(f"  failed cases: {', '.join(cases) or 'none reported (the program did not finish)'}")
            print(f"  the program's output ({os.path.join(logs, p['name'] + '.log')}), its end:")
            with open(os.path.join(logs, p["name"] + ".log"), errors="replace") as f:
                print("".join(f.readlines()[-80:]), flush=True)
        results.append(result)

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for f in concurrent.futures.as_completed(
                [pool.submit(run, p, seed, logs, timeout) for p in found if not p["serial"]]):
            report(f.result())
    for p in found:
        if p["serial"]:
            report(run(p, seed, logs, timeout))

    again = [f"{p['name']}: {c}" for p, state, _, cases in results if state == "second run" for c in cases]
    if again:
        print("whole programs: passed on the second run: " + ", ".join(again))
    failed = [p["name"] for p, state, _, _ in results if state == "FAILED"]
    slowest = max(results, key=lambda r: r[2], default=None)
    if slowest:
        print(f"whole programs: {len(results) - len(failed)} of {len(results)} passed; the longest, "
              f"{slowest[0]['name']}, took {slowest[2]:.0f} s")
    if failed:
        print(f"whole programs: FAILED with seed {seed}: " + ", ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
