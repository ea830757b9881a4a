// External actions of the alerter (EXTERNAL, anonymous pipes, MULTIPLE 1, a program that
// reads its input, answers one record and exits) against posix_spawn and waitpid of the
// same program with the same input through the same pipes, its answer read to the end.
//
// Ours: an event opens an incident that queues one action; the dispatcher's passes start
// the program, hand it the input, take its record in, judge it with the output script and
// close the action. Both sides run one action at a time.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "alerter/alerter.h"
#include "alerter/cleanup_file.h"
#include "alerter/config_store.h"
#include "alerter/events.h"
#include "alerter/external_actions.h"
#include "alerter/main_loop.h"
#include "bench_util.h"
#include "tsl/clock.h"
#include "tsl/log.h"
#include "tsl/status.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

template <size_t N>
void Set(char (&field)[N], const std::string& v) {
  std::memset(field, 0, N);
  std::memcpy(field, v.data(), std::min(v.size(), N - 1));
}

constexpr const char* kProgram = "cat > /dev/null; printf '0 0 ok\\n'\n";
constexpr const char* kInput = "input\r\n";

struct Alerter {
  std::string root;
  HCFG cfg = nullptr;
  ALERTSTRUCT* alert = nullptr;
  long key = 0;

  bool Open() {
    char templ[] = "/tmp/vzk_extbench_XXXXXX";
    if (mkdtemp(templ) == nullptr) return false;
    root = templ;
    for (const char* d : {"bin", "cfg", "log"}) fs::create_directories(root + "/" + d);
    fs::current_path(root + "/bin");
    std::ofstream("answer.sh") << kProgram;
    cfg = TSL_CfgOpen((root + "/cfg/vzkscom.cfg").c_str(), TSL_CFG_READWRITE);
    const std::string qor = "QORB";
    TSL_CfgWrite(cfg, "QOR_INFO", "QorName", T_STRING, static_cast<long>(qor.size() + 1), qor.c_str());
    alert = TALERTER_Init("ALERTER", cfg, (root + "/cfg/vzkscom.cfg").c_str(), nullptr, nullptr);
    if (alert == nullptr) return false;
    TALERTER_EVENTHANDLER h{};
    Set(h.mask, "S1.DB1");
    Set(h.eventId, "EXT");
    h.priority = 5;
    h.createIncident = 1;
    h.closeAfterLastAction = 1;
    Set(h.removeTime, "1 second");
    TALERTER_TEMPLATE t{};
    std::string script = "GET ActionID FOR ' '; GET Status FOR ' '; IF (Status != 0) ERROR; SUCCESS;";
    t.data = script.data();
    t.length = static_cast<long>(script.size());
    t.sourceType = 3;
    Set(t.delimiter, "\\n");
    TALERTER_ACTIONTYPE type{};
    Set(type.name, "ANSWER");
    type.interface = TALERTER_INTERFACE_EXTERNAL_COMMAND;
    Set(type.cmdLine, "./answer.sh");
    Set(type.outTempl, "JUDGE");
    type.ipc = TALERTER_IPC_ANONYMOUS_PIPE;
    type.multiple = 1;
    type.timeout = 60;
    TALERTER_EVENTACTION a{};
    Set(a.mask, "S1.DB1");
    Set(a.eventId, "EXT");
    Set(a.sequence, "1");
    Set(a.def.type, "ANSWER");
    Set(a.def.format, "input");
    return TALERTER_PutEventHandler(alert, &h) == 0 && TALERTER_PutTemplateConfig(alert, "JUDGE", "output", &t) == 0 &&
           TALERTER_PutActionType(alert, &type) == 0 && TALERTER_PutEventAction(alert, &a) == 0;
  }
  void Close() {
    TALERTER_KillExternalProcesses(alert);
    TALERTER_FreeExternalProcesses(alert);
    TALERTER_PurgeCleanupList();
    TALERTER_Free(alert);
    TSL_CfgClose(cfg);
    fs::current_path("/");
    fs::remove_all(root);
  }
  // One action from its queueing to its end: the seconds of the run, or -1 when it did not
  // complete. The event that queues it (with its durable id files) is not timed.
  double RunOne() {
    TALERTER_EVENT e{};
    Set(e.objectName, "S1.DB1.X");
    Set(e.eventId, "EXT");
    Set(e.eventKeys, "K=" + std::to_string(++key));
    Set(e.eventText, "text");
    e.notifyType = 1;
    e.notifyTime = static_cast<int32_t>(TSL_ClockNow());
    if (TALERTER_ProcessEvent(alert, &e) != 0) return -1;
    const auto t0 = bench::Clock::now();
    for (int pass = 0; pass < 200000; ++pass) {
      TALERTER_DispatchActions(alert, 10);
      if (TALERTER_ExternalEntriesInUse(alert) == 0) break;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const double took = bench::Since(t0);
    bool done = false;
    for (const TALERTER_ACTIONQ_ENTRY& q : TALERTER_QueuedActions(alert)) done = q.status == TALERTER_COMPLETE;
    // Closed incidents go at once, so that the tables stay small.
    TSL_ClockSetOffset(TSL_ClockOffset() + 2);
    TALERTER_DispatchActions(alert, 10);
    TSL_ResetStatus(0);
    return done ? took : -1;
  }
};

// The same program with the same input through pipes, spawned and waited for by hand.
bool SpawnOne() {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, out[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  char sh[] = "/bin/sh", script[] = "./answer.sh";
  char* argv[] = {sh, script, nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, sh, &fa, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  close(in[0]);
  close(out[1]);
  bool ok = rc == 0 && write(in[1], kInput, std::strlen(kInput)) == static_cast<ssize_t>(std::strlen(kInput));
  close(in[1]);
  std::string answer;
  char buf[1024];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) answer.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int st = 0;
  if (rc == 0) waitpid(pid, &st, 0);
  return ok && answer == "0 0 ok\n" && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  args.Parse(argc, argv);
  Alerter a;
  if (!a.Open()) {
    std::fprintf(stderr, "could not set up the alerter\n");
    return 1;
  }
  bool failed = false;
  bench::Paired p(2);
  bench::AbbaRounds(p, 0, 1, args.quick ? 1 : 5,
                    [&] {
                      // Runs per second of the timed part alone.
                      double secs = 0;
                      long runs = 0;
                      while (secs < bench::BlockSeconds()) {
                        const double t = a.RunOne();
                        failed = failed || t < 0;
                        if (t < 0) break;
                        secs += t;
                        ++runs;
                      }
                      return secs > 0 ? static_cast<double>(runs) / secs : 0.0;
                    },
                    [&] {
                      return bench::Rate([&] {
                        failed = failed || !SpawnOne();
                        return 1;
                      });
                    });
  a.Close();
  if (failed) {
    std::fprintf(stderr, "an action or a reference run did not complete\n");
    return 1;
  }
  std::printf("figure: alerter_external_actions %.1f actions/s\n", p.Rate(0));
  std::printf("figure: spawn_waitpid %.1f runs/s\n", p.Rate(1));
  std::printf("ratio: alerter_external_vs_spawn %.3f\n", p.Ratio(0, 1));
  std::printf("spread of the rounds' ratios: %.2f\n", p.Spread(0, 1));
  return 0;
}
