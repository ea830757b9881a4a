// The CPU time of one snapshot of the host probes (TNUV_OSSnapshot) over this machine's
// processes and 500 sleeping ones the benchmark starts, against the floor: a minimal loop
// in the same run that reads the same /proc files (stat, meminfo, diskstats; each
// process's stat, statm and cmdline, and the status of root's processes with a command
// line) and calls statvfs once per fixed mount, parsing nothing. Both sides run in alternating blocks of at least 0.5 s.
// Then one collection pass as the collector makes it: the five host pseudo tables, prepared
// once through the front API, each executed and its rows fetched, all of one pass on one
// snapshot; against the same floor loop once per pass. And the snapshot against a bare
// reader of the same files read the same way (descriptors kept and read again at offset 0,
// the same threads), parsing nothing: nuv_snapshot_vs_bare_reader.
//   nuv_probe_bench [--quick]
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nuv/os_driver.h"
#include "nuv/os_probes.h"
#include "nuv/tdbc.h"
#include "qorfiles/admin_setup.h"
#include "tsl/cfg.h"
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

// The bare reader: the same files read the same way as the probes read them, parsing
// nothing. The host files are opened and read each time; a process's stat, statm and
// cmdline are opened once, kept, and read again from offset 0 (its folder kept too, for
// the owner's fstat); the list is read from a fresh descriptor of /proc each pass, and the
// processes are shared among as many threads as the probes start, a few at a time.
class BareReader {
 public:
  explicit BareReader(std::vector<std::string> mounts) : mounts_(std::move(mounts)) {
    proc_ = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  ~BareReader() {
    for (auto& [pid, k] : kept_) Close(k);
    if (proc_ >= 0) close(proc_);
  }
  void Pass() {
    static char buf[65536];
    g_sink += Slurp("/proc/stat", buf, sizeof buf);
    g_sink += Slurp("/proc/meminfo", buf, sizeof buf);
    g_sink += Slurp("/proc/diskstats", buf, sizeof buf);
    ++round_;
    rlimit rl{};
    getrlimit(RLIMIT_NOFILE, &rl);
    const size_t keepLimit = std::min<size_t>(static_cast<size_t>(rl.rlim_cur) / 4 / 4, 4096);
    const int listFd = openat(proc_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = fdopendir(listFd);
    tasks_.clear();
    while (const dirent* e = readdir(d)) {
      if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
      // Kept up to the probes' own limit; a process beyond it has its files opened anew.
      const int pid = std::atoi(e->d_name);
      auto it = kept_.find(pid);
      if (it == kept_.end() && kept_.size() < keepLimit) it = kept_.emplace(pid, Kept{}).first;
      Kept* k = &once_[tasks_.size() % once_.size()];
      if (it != kept_.end()) {
        k = &it->second;
        k->round = round_;
      }
      tasks_.push_back({k, e->d_name, it != kept_.end()});
    }
    closedir(d);
    std::atomic<size_t> next{0};
    std::atomic<size_t> sink{0};
    const auto work = [&] {
      for (;;) {
        const size_t from = next.fetch_add(kPerTake, std::memory_order_relaxed);
        if (from >= tasks_.size()) return;
        for (size_t i = from; i < std::min(from + kPerTake, tasks_.size()); ++i) sink += ReadOne(tasks_[i]);
      }
    };
    const size_t hw = std::max<size_t>(1, std::thread::hardware_concurrency() / 2);
    const size_t workers = std::clamp<size_t>(tasks_.size() / kPerWorker, 1, std::min(hw, kMaxWorkers));
    std::vector<std::thread> threads;
    for (size_t w = 1; w < workers; ++w) threads.emplace_back(work);
    work();
    for (auto& t : threads) t.join();
    g_sink += sink.load();
    for (auto it = kept_.begin(); it != kept_.end();) {
      if (it->second.round == round_) {
        ++it;
        continue;
      }
      Close(it->second);
      it = kept_.erase(it);
    }
    for (const std::string& m : mounts_) {
      struct statvfs v {};
      statvfs(m.c_str(), &v);
      g_sink += v.f_blocks;
    }
  }

 private:
  // As the probes share them out (the process reader's own numbers).
  static constexpr size_t kPerWorker = 128, kMaxWorkers = 4, kPerTake = 8;
  struct Kept {
    int folder = -1, stat = -1, statm = -1, cmdline = -1;
    long round = 0;
  };
  struct Task {
    Kept* kept;
    std::string name;
    bool keep;
  };
  static void Close(Kept& k) {
    for (int* fd : {&k.folder, &k.stat, &k.statm, &k.cmdline})
      if (*fd >= 0) close(*fd), *fd = -1;
  }
  size_t File(int& fd, const std::string& name, const char* file, char* buf, size_t cap) const {
    if (fd < 0) fd = openat(proc_, (name + "/" + file).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const ssize_t n = pread(fd, buf, cap, 0);
    return n > 0 ? static_cast<size_t>(n) : 0;
  }
  size_t ReadOne(Task& t) const {
    char buf[2048];
    Kept& k = *t.kept;
    size_t got = File(k.stat, t.name, "stat", buf, sizeof buf - 1);
    if (k.folder < 0) k.folder = openat(proc_, t.name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (k.folder >= 0) fstat(k.folder, &st);
    got += st.st_uid;
    got += File(k.statm, t.name, "statm", buf, sizeof buf - 1);
    got += File(k.cmdline, t.name, "cmdline", buf, 256);
    if (!t.keep) Close(k);
    return got;
  }
  std::vector<std::string> mounts_;
  int proc_ = -1;
  long round_ = 0;
  std::map<int, Kept> kept_;
  std::vector<Kept> once_ = std::vector<Kept>(4096);  // the files of a process not kept, closed after the read
  std::vector<Task> tasks_;
};

bool OurPass(TNUV_OSCONTEXT* c) {
  TNUV_OSSNAPSHOT* s = nullptr;
  if (TNUV_OSSnapshot(c, &s) != 0) return false;
  g_sink += s->processes.size();
  TNUV_OSFreeSnapshot(s);
  return true;
}

// The five host tables prepared once on one connection, as a collection defines them.
class CollectionPass {
 public:
  bool Open() {
    if (TDBC_Init() != 0 || (conn_ = TDBC_AllocConnectHandle(1)) == nullptr || TDBC_Connect(conn_, "host", "", "") != 0)
      return false;
    for (const char* table : {"@PROCESSES", "@GLOBALSTATS", "@DEVIO", "@PROCESSORS", "@FILESYSTEM"}) {
      HCMD cmd = TDBC_AllocCmdHandle(conn_);
      const long type = TDBCNUV_PSEUDO;
      if (cmd == nullptr || TDBC_SetCmdOption(cmd, TDBC_OPT_CMDTYPE, &type) != 0 || TDBC_Prepare(cmd, table, 0) != 0)
        return false;
      cmds_.push_back(cmd);
    }
    return true;
  }
  ~CollectionPass() {
    for (HCMD c : cmds_) TDBC_FreeCmdHandle(c);
    if (conn_ != nullptr) TDBC_FreeConnectHandle(conn_);
    TDBCNUV_Close();
  }
  // One pass: every table executed and its rows fetched; false when one failed.
  bool Run() {
    bool ok = true;
    TDBCNUV_BeginPass();
    for (HCMD c : cmds_) {
      if (TDBC_Execute(c) != 1) {
        ok = false;
        continue;
      }
      const long rows = TDBC_GetResultNumRows(c), length = TDBC_GetResultRowLen(c);
      buffer_.resize(static_cast<size_t>(std::max(0L, rows * length)));
      if (rows > 0 && TDBC_GetResultRows(c, buffer_.data(), 1, rows) != rows * length) ok = false;
      g_sink += static_cast<size_t>(rows);
      TDBC_FreeResults(c);
    }
    TDBCNUV_EndPass();
    return ok;
  }

 private:
  HCONN conn_ = nullptr;
  std::vector<HCMD> cmds_;
  std::vector<unsigned char> buffer_;
};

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

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// user + system ticks of a process, or -1.
long CpuTicks(pid_t pid) {
  const std::string s = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = s.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(s.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  return utime + stime;
}

// CPU seconds of a process: from schedstat (nanoseconds) where the kernel keeps it, else
// from the clock ticks of stat; -1 when it is gone.
double CpuSeconds(pid_t pid) {
  const std::string sched = ReadAll("/proc/" + std::to_string(pid) + "/schedstat");
  if (!sched.empty()) return std::strtod(sched.c_str(), nullptr) / 1e9;
  const long ticks = CpuTicks(pid);
  return ticks < 0 ? -1.0 : static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The child of parent whose command line names the agent.
pid_t AgentChild(pid_t parent, const std::string& name) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string n = e.path().filename().string();
    if (n.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadAll(e.path().string() + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || std::atoi(stat.c_str() + close + 4) != parent) continue;
    const std::string args = ReadAll(e.path().string() + "/cmdline");
    if (args.find(std::string("/NAME\0", 6) + name + '\0') != std::string::npos) return std::atoi(n.c_str());
  }
  return 0;
}

// The agent's CPU share (% of one core) over window seconds of idleness under the server, or -1.
double IdleShare(double window) {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string built = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("./x");
  built = built.substr(0, built.rfind('/')) + "/../root";
  char templ[] = "/tmp/nuv_bench_XXXXXX";
  const std::string root = mkdtemp(templ);
  for (const char* d : {"bin", "cfg", "log", "reg", "units"}) fs::create_directories(root + "/" + d);
  setenv("VZK_REGISTRY_SYSTEM", (root + "/reg/system.cfg").c_str(), 1);
  setenv("VZK_REGISTRY_USER", (root + "/reg/user.cfg").c_str(), 1);
  setenv("VZK_SYSTEMD_UNIT_DIR", (root + "/units").c_str(), 1);
  setenv("VZK_EVENTLOG_FILE", (root + "/events.txt").c_str(), 1);
  setenv("VZK_ADMIN_PASSWORD", "bench-Pw1", 1);
  // The programs are linked into the tree's bin/, their folder and so their current one.
  std::error_code ec;
  fs::copy_file(built + "/cfg/vzknuv.cfg", root + "/cfg/vzknuv.cfg", ec);
  for (const char* p : {"vzkqornt", "vzknuv"}) fs::create_symlink(built + "/bin/" + p, root + "/bin/" + p, ec);
  HCFG h = TSL_CfgOpen((root + "/cfg/vzkscom.cfg").c_str(), TSL_CFG_READWRITE);
  const auto str = [&](const char* parent, const char* key, const std::string& v) {
    TSL_CfgWrite(h, parent, key, T_STRING, static_cast<long>(v.size() + 1), v.c_str());
  };
  const auto num = [&](const char* parent, const char* key, int32_t v) { TSL_CfgWrite(h, parent, key, T_LONG, 4, &v); };
  num("LOGFILE/DEFAULT", "LOGGING", 1);
  str("LOGFILE/DEFAULT", "PATH", "../log");
  str("QOR_INFO", "QorName", "QORB");
  num("QOR_INFO", "QorID", 9);
  num("QOR_INFO", "BCastFreq", 0);
  str("LISTENERS/CONN01", "ConnectString", "SOCKET,STREAM,SERVER,127.0.0.1,0");
  num("AGENTS/NUV", "AutoStart", 1);
  str("AGENTS/NUV", "Type", "OS");
  str("AGENTS/NUV", "PGMFile", root + "/bin/vzknuv");
  str("AGENTS/NUV", "CFGFILE", "../cfg/vzknuv.cfg");
  str("AGENTS/NUV", "ConnectString", "SOCKET,STREAM,SERVER,127.0.0.1,0");
  TSL_CfgClose(h);
  std::string generated, error;
  TQOR_SetupAdmin((root + "/bin/QorSec").c_str(), &generated, &error);

  double share = -1;
  vzk::os::Process server;
  vzk::os::SpawnSpec spec;
  spec.argv = {root + "/bin/vzkqornt", "-debug"};
  spec.stdinPath = "/dev/null";
  spec.stdoutPath = root + "/out.txt";
  const auto cwd = fs::current_path();
  fs::current_path(root + "/bin");
  const bool started = vzk::os::Spawn(spec, server) == 0;
  fs::current_path(cwd);
  pid_t agent = 0;
  for (int i = 0; started && i < 1200 && agent == 0; ++i) {
    if (ReadAll(root + "/log/NUV.log").find("MaxLogfileReadSize=") != std::string::npos)
      agent = AgentChild(server.pid(), "NUV");
    if (agent == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  if (agent > 0) {
    const double t0 = CpuSeconds(agent);
    const auto w0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(window));
    const double t1 = CpuSeconds(agent);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    if (t0 >= 0 && t1 >= t0) share = (t1 - t0) / wall * 100;
  }
  if (server.started()) {
    server.Signal(SIGTERM);
    if (server.Wait(20000) != 0) server.Signal(SIGKILL), server.Wait(-1);
  }
  fs::remove_all(root, ec);
  return share;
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

  double ours = 0, floor = 0, bare = 0, oursBare = 0;
  bool ok = true;
  for (int b = 0; b < blocks; ++b) {
    ours += Block([&] { ok = OurPass(ctx) && ok; }, minCpu);
    floor += Block([&] { FloorPass(mounts); }, minCpu);
  }
  ours /= blocks;
  floor /= blocks;
  {
    // A B B A against the bare reader, each side with its descriptors kept from its first pass.
    BareReader reader(mounts);
    reader.Pass();
    for (int b = 0; b < blocks / 2; ++b) {
      oursBare += Block([&] { ok = OurPass(ctx) && ok; }, minCpu);
      bare += Block([&] { reader.Pass(); }, minCpu);
      bare += Block([&] { reader.Pass(); }, minCpu);
      oursBare += Block([&] { ok = OurPass(ctx) && ok; }, minCpu);
    }
    oursBare /= blocks / 2 * 2;
    bare /= blocks / 2 * 2;
  }

  double pass = 0, passFloor = 0;
  {
    CollectionPass collection;
    if (!collection.Open()) {
      std::fprintf(stderr, "cannot prepare the host tables\n");
      return 1;
    }
    for (int b = 0; b < blocks; ++b) {
      pass += Block([&] { ok = collection.Run() && ok; }, minCpu);
      passFloor += Block([&] { FloorPass(mounts); }, minCpu);
    }
  }
  pass /= blocks;
  passFloor /= blocks;
  TNUV_OSClose(ctx);
  for (auto& p : procs) {
    p.Signal(SIGKILL);
    p.Wait(10000);
  }
  if (!ok) {
    std::fprintf(stderr, "a snapshot or a pass failed\n");
    return 1;
  }
  std::printf("processes: %zu, fixed mounts: %zu\n", processes, mounts.size());
  std::printf("figure: nuv_snapshot_cpu %.1f us\n", ours * 1e6);
  std::printf("figure: nuv_floor_cpu %.1f us\n", floor * 1e6);
  std::printf("ratio: nuv_snapshot_cpu_vs_floor %.3f\n", floor / ours);
  std::printf("figure: nuv_snapshot_cpu_beside_bare_reader %.1f us\n", oursBare * 1e6);
  std::printf("figure: bare_reader_cpu %.1f us\n", bare * 1e6);
  std::printf("ratio: nuv_snapshot_vs_bare_reader %.3f (goal >= 0.9)\n", bare / oursBare);
  std::printf("figure: nuv_pass_cpu %.1f us\n", pass * 1e6);
  std::printf("figure: nuv_pass_floor_cpu %.1f us\n", passFloor * 1e6);
  std::printf("ratio: nuv_pass_cpu_vs_floor %.3f\n", passFloor / pass);
  const double idle = IdleShare(quick ? 3.0 : 30.0);
  if (idle < 0) {
    std::fprintf(stderr, "the idle agent could not be measured\n");
    return 1;
  }
  std::printf("figure: nuv_idle_cpu_percent %.3f %%\n", idle);
  return g_sink == 0 ? 1 : 0;
}
