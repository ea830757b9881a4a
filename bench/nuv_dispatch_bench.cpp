// One dispatch pass of the NUV collector (in this process, over the real host driver): a
// processes collection of at least 500 rows attached by 100 sessions of the real server, run
// once and delivered to each (begin-synch, result, end-synch), against a client that sends
// the same 300 messages of the same sizes through the same server to the same sessions. The
// pass is timed on its delivery alone (the merges and sends after the collection; the whole
// pass is printed beside). The receiving sessions are drained by a child process, a thread
// waiting on each session's connection. Both sides take turns in paired blocks.
// Then the CPU share of the real agent (started by the server) with 20 attachments at a
// refresh of 60 s, over a window of idleness.
//   nuv_dispatch_bench [--quick]
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "nuv/attachments.h"
#include "nuv/collector.h"
#include "nuv/dispatch.h"
#include "nuv/execution.h"
#include "nuv/os_probes.h"
#include "testkit/install_tree.h"
#include "tsl/cfg.h"
#include "tsl/clock.h"
#include "tsl/entity.h"
#include "tsl/result.h"
#include "tsl/status.h"
#include "tsl/sysinfo.h"
#include "vzk/os/process.h"

namespace {

namespace fs = std::filesystem;

// Logs in n sessions, writes their triples to fd and drains them until killed.
[[noreturn]] void Receive(const testkit::QorServer& server, int n, int fd) {
  prctl(PR_SET_NAME, "receivers");  // told apart from the collector in a profile
  std::vector<testkit::Session> sessions(static_cast<size_t>(n));
  for (testkit::Session& s : sessions) {
    TMSG_TRIPLE t{};
    if (s.Login(server, "ADMIN", testkit::kAdminPassword)) t = s.own();
    if (write(fd, &t, sizeof t) != sizeof t) _exit(1);
  }
  close(fd);
  // Each session waits on its own connection in a thread of its own, so that what arrives
  // is read at once and the receiver does not set the pace with a polling sleep.
  std::vector<std::thread> readers;
  for (testkit::Session& s : sessions)
    readers.emplace_back([&s] {
      for (;;) {
        TIPC_MSG* m = TSESS_GetMessage(s.get(), TMSGQ_OLDEST, nullptr, 1, 1, 1000);
        if (m != nullptr && !TIPC_IsBadPointer(m)) TSESS_FreeMessage(m);
        TSL_ResetStatus(0);
      }
    });
  for (std::thread& t : readers) t.join();
  _exit(0);
}

// The seconds of the attachments' runs in a pass, less the collection: the run that executes
// the object also merges and sends as the others do, and is counted at their mean.
struct RunClock {
  double first = 0, others = 0;
  long count = 0;
};
RunClock g_runs;

int TimedRun(COLLDATA* data, HTSESS session, long attachment) {
  const auto t0 = bench::Clock::now();
  const int rc = TNUV_RunAttachment(data, session, attachment);
  const double s = bench::Since(t0);
  if (g_runs.count++ == 0)
    g_runs.first = s;
  else
    g_runs.others += s;
  return rc;
}

double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = -1;
  in >> ns;
  return ns < 0 ? -1 : ns / 1e9;
}

void Str(HCFG h, const char* parent, const char* key, const std::string& v) {
  TSL_CfgWrite(h, parent, key, T_STRING, static_cast<long>(v.size() + 1), v.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  args.Parse(argc, argv);
  const int users = args.quick ? 10 : 100;
  const int sleepers = args.quick ? 50 : 500;
  const int rounds = args.quick ? 1 : 5;
  const double window = args.quick ? 2 : 20;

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
  const auto stopSleepers = [&] {
    for (auto& p : procs) p.Signal(SIGKILL), p.Wait(-1);
  };

  testkit::InstallTree tree;
  tree.DefineAgent("NUV", testkit::RootProgram("vzknuv"), 1, "OS");
  fs::copy_file(testkit::RootProgram("../cfg/vzknuv.cfg"), tree.root() + "/cfg/vzknuv.cfg",
                fs::copy_options::overwrite_existing);
  tree.String("AGENTS/NUV", "CFGFILE", "../cfg/vzknuv.cfg");
  tree.Long("AGENTS/NUV", "DefaultLoginTimeout", 30);
  testkit::QorServer server(tree);
  if (!server.Start()) {
    std::fprintf(stderr, "the server did not start\n");
    stopSleepers();
    return 1;
  }

  int fds[2];
  if (pipe(fds) != 0) return 1;
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    Receive(server, users, fds[1]);
  }
  close(fds[1]);
  std::vector<TMSG_TRIPLE> to(static_cast<size_t>(users));
  for (TMSG_TRIPLE& t : to) {
    if (read(fds[0], &t, sizeof t) != sizeof t || t.w[1] == 0) {
      std::fprintf(stderr, "a receiving session did not log in\n");
      kill(child, SIGKILL);
      stopSleepers();
      return 1;
    }
  }
  close(fds[0]);

  // The collector in this process, with a system database of its own naming the host.
  const std::string sysPath = tree.root() + "/cfg/bench_sys.cfg";
  HCFG sys = TSL_CfgOpen(sysPath.c_str(), TSL_CFG_READWRITE);
  Str(sys, "QOR_INFO", "QorName", tree.qorName());
  Str(sys, "AGENTS/NUV", "CFGFILE", tree.root() + "/cfg/vzknuv.cfg");
  Str(sys, "LOGFILE/DEFAULT", "PATH", tree.root() + "/log");
  TSL_ENTITY e{};
  std::snprintf(e.name, sizeof e.name, "%s.HOST", tree.qorName().c_str());
  e.type = TSL_ENT_NUV;
  std::snprintf(e.connectString, sizeof e.connectString, "host");
  TSL_GetSystemOSVer(e.version, sizeof e.version);
  TSL_WriteEntityInfo(sys, &e);
  HCFG agentCfg = nullptr;
  long loginTimeout = 0;
  TNUV_OpenAgentConfig(sys, "NUV", &agentCfg, &loginTimeout);
  TSL_LOG* log = TSL_LogOpen(sys, "BENCHNUV");
  COLLDATA* data = TNUV_Init(sys, log, "NUV");
  testkit::Session agent;
  if (data == nullptr || !agent.Login(server, "ADMIN", testkit::kAdminPassword)) {
    std::fprintf(stderr, "the collector did not start\n");
    kill(child, SIGKILL);
    stopSleepers();
    return 1;
  }
  data->session = agent.get();
  const std::string name = tree.qorName() + ".HOST.PROCESSES";
  for (const TMSG_TRIPLE& t : to) {
    const int32_t sender[3] = {t.w[0], t.w[1], 1};
    const long u = TNUV_AttachUser(data, sender, "");
    const long o = TNUV_AttachCollection(data, name.c_str(), u, sender, "", agent.get(), nullptr);
    const TMSG_CMDID id{t.w[1], 1};
    if (u < 0 || o < 0 || TNUV_AddAttachment(data, o, u, sender, &id, "", 1) < 0) {
      std::fprintf(stderr, "attach failed\n");
      kill(child, SIGKILL);
      stopSleepers();
      return 1;
    }
  }
  TSL_ResetStatus(0);

  // One whole pass for every user: each is synchronised, a new second begins.
  int64_t offset = 0;
  bool failed = false;
  // The seconds of the delivery of the last pass: the whole pass less the collection.
  double delivery = 0;
  const auto pass = [&] {
    for (TNUV_USER& u : data->users)
      if (u.attachmentCount > 0) u.synchNow = 1;
    TSL_ClockSetOffset(++offset);
    g_runs = RunClock{};
    const auto t0 = bench::Clock::now();
    do {
      if (TNUV_DispatchPass(data, agent.get(), 1000, TimedRun) < 0) failed = true;
    } while (data->resumeIndex != 0);
    const double whole = bench::Since(t0);
    const double mean = g_runs.count > 1 ? g_runs.others / static_cast<double>(g_runs.count - 1) : 0;
    delivery = whole - g_runs.first + mean;
    return 1;
  };
  // Passes a second counting their delivery alone, over a block.
  const auto deliveries = [&] {
    double seconds = 0;
    long n = 0;
    const auto t0 = bench::Clock::now();
    do {
      pass();
      seconds += delivery;
      ++n;
    } while (bench::Since(t0) < bench::BlockSeconds());
    return static_cast<double>(n) / seconds;
  };
  pass();  // the dictionaries go with the first results
  size_t rows = 0, bytes = 0;
  std::vector<std::vector<unsigned char>> results;
  for (const TNUV_ATTACHMENT& a : data->attachments) {
    if (a.active == 0 || a.address[1] == 0) continue;
    std::vector<unsigned char> all;
    for (const auto& b : a.resultBlocks) all.insert(all.end(), b.begin(), b.end());
    if (!a.resultBlocks.empty() && a.resultBlocks[0].size() >= 8)
      rows = static_cast<size_t>(tsl::Load32(a.resultBlocks[0].data(), 4));
    bytes += all.size();
    results.push_back(std::move(all));
  }
  const size_t blockCount = data->attachments.empty() ? 0 : data->attachments[0].resultBlocks.size();

  // The same messages from a client: begin-synch, the result's bytes, end-synch per user.
  int32_t clientTime = 0;
  const auto send = [&] {
    ++clientTime;
    unsigned char word[4];
    tsl::Store32(word, 0, clientTime);
    TMSG_CMDID synch{};
    for (size_t i = 0; i < to.size(); ++i)
      TSESS_SendMessage(agent.get(), TMSG_TYPE_BEGINSYNCH, &synch, nullptr, 1, &to[i], 4, word, -1);
    for (size_t i = 0; i < to.size() && i < results.size(); ++i) {
      TMSG_CMDID id{to[i].w[1], 1};
      TMSG_TRIPLE from = agent.own();
      from.w[2] = 1;
      const TMSG_TRIPLE dest{{to[i].w[0], to[i].w[1], 1}};
      if (TSESS_SendResult(agent.get(), &id, &from, 1, &dest, static_cast<long>(blockCount), results[i].data(),
                           static_cast<long>(results[i].size()), clientTime, -1) <= 0)
        failed = true;
    }
    for (size_t i = 0; i < to.size(); ++i)
      TSESS_SendMessage(agent.get(), TMSG_TYPE_ENDSYNCH, &synch, nullptr, 1, &to[i], 4, word, -1);
    return 1;
  };
  bench::Paired p(2);
  bench::AbbaRounds(p, 0, 1, rounds, deliveries, [&] { return bench::Rate(send); });
  bench::Paired whole(2);
  bench::AbbaRounds(whole, 0, 1, rounds, [&] { return bench::Rate(pass); }, [&] { return bench::Rate(send); });
  // Where a pass's time goes: the host snapshot (the /proc read behind the processes table)
  // alone, as the driver takes it once per pass.
  std::vector<double> snapshotMs;
  if (TNUV_OSCONTEXT* host = nullptr; TNUV_OSOpen(&host) == 0) {
    for (int i = 0; i < (args.quick ? 3 : 21); ++i) {
      TNUV_OSSNAPSHOT* snap = nullptr;
      const auto t0 = bench::Clock::now();
      if (TNUV_OSSnapshot(host, &snap) == 0) snapshotMs.push_back(bench::Since(t0) * 1000);
      TNUV_OSFreeSnapshot(snap);
    }
    TNUV_OSClose(host);
  }
  TSL_ResetStatus(0);
  std::printf("detail: %d sessions, %zu rows, %zu result bytes per pass\n", users, rows, bytes);
  double lo = 0, hi = 0;
  for (size_t i = 0; i < p.rates[0].size() && i < p.rates[1].size(); ++i) {
    if (p.rates[1][i] <= 0) continue;
    const double r = p.rates[0][i] / p.rates[1][i];
    lo = lo == 0 ? r : std::min(lo, r);
    hi = std::max(hi, r);
  }
  std::printf("detail: round ratios %.3f to %.3f; the host snapshot alone %.2f ms\n", lo, hi,
              bench::Median(snapshotMs));
  std::printf("figure: nuv_dispatch_pass %.2f ms (with the collection)\n", 1000 / whole.Rate(0));
  std::printf("figure: nuv_dispatch_delivery %.2f ms (merges and sends after the collection)\n", 1000 / p.Rate(0));
  std::printf("figure: nuv_client_send %.2f ms\n", 1000 / p.Rate(1));
  std::printf("figure: nuv_pass_vs_client_send %.3f (the whole pass)\n", whole.Ratio(0, 1));
  std::printf("ratio: nuv_deliver_vs_client_send %.3f (goal >= 0.7)\n", p.Ratio(0, 1));
  TNUV_Detach(data, nullptr, nullptr, 1);
  TNUV_FreeCollData(data);
  TSL_LogClose(log);
  TNUV_CloseAgentConfig();
  TSL_CfgClose(sys);
  TSL_ClockSetOffset(0);

  // The real agent, idle with 20 attachments at a refresh of 60 s.
  std::vector<testkit::Session> idle(20);
  const TMSG_TRIPLE qor = server.triple();
  int delivered = 0;
  for (size_t i = 0; i < idle.size(); ++i) {
    if (!idle[i].Login(server, "ADMIN", testkit::kAdminPassword)) continue;
    TMSG_TRIPLE from = idle[i].own();
    from.w[2] = 1;
    const std::string text = "attach " + tree.qorName() + ".NUV." + tree.qorName() + ".LINUX.PROCESSES ; REFRESH = 60";
    TMSG_CMDID id{};
    TSESS_SendMessage(idle[i].get(), TMSG_TYPE_COMMAND, &id, &from, 1, &qor,
                      static_cast<long>(text.size() + 1), text.c_str(), 5000);
  }
  const auto drain = [&](double seconds) {
    const auto end = bench::Clock::now() + std::chrono::duration<double>(seconds);
    while (bench::Clock::now() < end) {
      for (testkit::Session& s : idle) {
        if (s.get() == nullptr) continue;
        for (;;) {
          TIPC_MSG* m = TSESS_GetMessage(s.get(), TMSGQ_OLDEST, nullptr, 1, 1, 0);
          if (m == nullptr || TIPC_IsBadPointer(m)) break;
          delivered += TSESS_GetMessageType(m) == TMSG_TYPE_RESULT;
          TSESS_FreeMessage(m);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  };
  for (int i = 0; i < 300 && delivered < static_cast<int>(idle.size()); ++i) drain(0.1);
  const pid_t nuv = server.AgentPid("NUV");
  const double c0 = CpuSeconds(nuv);
  const auto w0 = bench::Clock::now();
  drain(window);
  const double c1 = CpuSeconds(nuv);
  const double share = c0 >= 0 && c1 >= c0 ? (c1 - c0) / bench::Since(w0) * 100 : -1;
  std::printf("detail: %d first results delivered to the idle attachments\n", delivered);
  std::printf("figure: nuv_idle_attached_cpu_percent %.3f %%\n", share);

  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  idle.clear();
  server.Stop();
  stopSleepers();
  if (failed) {
    std::fprintf(stderr, "a pass or a send failed\n");
    return 1;
  }
  return 0;
}
