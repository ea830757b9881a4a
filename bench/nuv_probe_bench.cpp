// The CPU time of one snapshot of the host probes (TNUV_OSSnapshot) over this machine's
// processes and 500 sleeping ones the benchmark starts, against the floor: a minimal loop
// in the same run that reads the same /proc files (stat, meminfo, diskstats; each
// process's stat, statm and cmdline, and the status of root's processes with a command
// line) and calls statvfs once per fixed mount, parsing nothing. Both sides run in alternating blocks of at least 0.5 s.
//   nuv_probe_bench [--quick]
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "nuv/os_probes.h"
#include "vzk/os/process.h"
#include "vzk/sysinfo/filesystems.h"

namespace {

double CpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One read of a file into buf, as a program that wants the bytes would do it.
size_t Slurp(const char* path, char* buf, size_t cap, struct stat* st = nullptr) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  if (st != nullptr) fstat(fd, st);
  size_t got = 0;
  for (ssize_t n; got < cap && (n = read(fd, buf + got, cap - got)) > 0;) got += static_cast<size_t>(n);
  close(fd);
  return got;
}

size_t g_sink = 0;

void FloorPass(const std::vector<std::string>& mounts) {
  static char buf[65536];
  g_sink += Slurp("/proc/stat", buf, sizeof buf);
  g_sink += Slurp("/proc/meminfo", buf, sizeof buf);
  g_sink += Slurp("/proc/diskstats", buf, sizeof buf);
  DIR* d = opendir("/proc");
  char path[300];
  while (const dirent* e = readdir(d)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    snprintf(path, sizeof path, "/proc/%s/stat", e->d_name);
    struct stat st {};
    g_sink += Slurp(path, buf, 4096, &st);
    snprintf(path, sizeof path, "/proc/%s/statm", e->d_name);
    g_sink += Slurp(path, buf, 4096);
    snprintf(path, sizeof path, "/proc/%s/cmdline", e->d_name);
    const size_t cmdline = Slurp(path, buf, 4096);
    g_sink += cmdline;
    // The same extra file as the probes: the status of root's processes with a command line.
    if (st.st_uid == 0 && cmdline > 0) {
      snprintf(path, sizeof path, "/proc/%s/status", e->d_name);
      g_sink += Slurp(path, buf, 4096);
    }
  }
  closedir(d);
  for (const std::string& m : mounts) {
    struct statvfs v {};
    statvfs(m.c_str(), &v);
    g_sink += v.f_blocks;
  }
}

bool OurPass(TNUV_OSCONTEXT* c) {
  TNUV_OSSNAPSHOT* s = nullptr;
  if (TNUV_OSSnapshot(c, &s) != 0) return false;
  g_sink += s->processes.size();
  TNUV_OSFreeSnapshot(s);
  return true;
}

// CPU seconds per pass over a block of at least minCpu seconds.
template <class F>
double Block(F pass, double minCpu) {
  const double t0 = CpuNow();
  long n = 0;
  double t = t0;
  while (t - t0 < minCpu) {
    pass();
    ++n;
    t = CpuNow();
  }
  return (t - t0) / static_cast<double>(n);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int sleepers = quick ? 50 : 500;
  const int blocks = quick ? 2 : 6;
  const double minCpu = quick ? 0.2 : 0.5;

  std::vector<vzk::os::Process> procs(static_cast<size_t>(sleepers));
  for (auto& p : procs) {
    vzk::os::SpawnSpec spec;
    spec.argv = {"sleep", "3600"};
    spec.detach = true;
    spec.stdinPath = "/dev/null";
    if (vzk::os::Spawn(spec, p) != 0) {
      std::fprintf(stderr, "cannot start sleep\n");
      return 1;
    }
  }

  TNUV_OSCONTEXT* ctx = nullptr;
  if (TNUV_OSOpen(&ctx) != 0) {
    std::fprintf(stderr, "cannot open the host probes\n");
    return 1;
  }
  std::vector<vzk::sysinfo::MountEntry> fixed;
  vzk::sysinfo::ListFixedFileSystems("", fixed);
  std::vector<std::string> mounts;
  for (const auto& m : fixed) mounts.push_back(m.mountPoint);

  TNUV_OSSNAPSHOT* first = nullptr;
  TNUV_OSSnapshot(ctx, &first);
  const size_t processes = first->processes.size();
  TNUV_OSFreeSnapshot(first);

  double ours = 0, floor = 0;
  bool ok = true;
  for (int b = 0; b < blocks; ++b) {
    ours += Block([&] { ok = OurPass(ctx) && ok; }, minCpu);
    floor += Block([&] { FloorPass(mounts); }, minCpu);
  }
  ours /= blocks;
  floor /= blocks;
  TNUV_OSClose(ctx);
  for (auto& p : procs) {
    p.Signal(SIGKILL);
    p.Wait(10000);
  }
  if (!ok) {
    std::fprintf(stderr, "a snapshot failed\n");
    return 1;
  }
  std::printf("processes: %zu, fixed mounts: %zu\n", processes, mounts.size());
  std::printf("figure: nuv_snapshot_cpu %.1f us\n", ours * 1e6);
  std::printf("figure: nuv_floor_cpu %.1f us\n", floor * 1e6);
  std::printf("ratio: nuv_snapshot_cpu_vs_floor %.3f\n", floor / ours);
  return g_sink == 0 ? 1 : 0;
}
