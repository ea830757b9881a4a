// Events (340, answer wanted) from a client session through the real server to the real
// alerter, against the same messages through the same server to the test agent of the
// testkit, which answers each with a 120 at once; both in the same run, on one server.
//
//   alerter_events_vs_echo              one handler, no event log
//   alerter_events_log_vs_echo          the same handler with its event log on
//   alerter_events_1000handlers_vs_echo 1,000 handler keys (no event log; its own server)
//
// Every event is the same set event of one object, so after the first one opens its
// incident (whose one action waits an hour) each is a duplicate counted into it: the work
// per event is what every event costs, finding the handlers in the database, choosing one,
// the event log when it is on, the incident and the answer. The client keeps a window of
// events under way, sending the next as each answer comes, to either side alike; it is
// wide enough that the side's own work, not the 10 ms steps in which sessions wait for
// messages, sets the pace.
// The sides take turns in blocks (bench_util.h), A B B A in each round.
//   alerter_bench [--quick] [--window N]      (256 events under way by default)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "bench_util.h"
#include "testkit/install_tree.h"
#include "tsl/result.h"

namespace {

int kWindow = 256;  // --window N
constexpr int kRounds = 5;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "alerter_bench: %s\n", why.c_str());
  std::exit(1);
}

// A set event of `object` that asks for an answer, in the 340's layout.
std::string EventRecord(const std::string& object) {
  std::string data(32, '\0');
  tsl::Store32(data.data(), 0, 2);
  tsl::Store32(data.data(), 4, static_cast<int32_t>(std::time(nullptr)));
  tsl::Store32(data.data(), 8, 1);
  const std::string texts[] = {object, "BENCH", "VOL=C", "Disk C is full"};
  for (size_t i = 0; i < 4; ++i) {
    tsl::Store32(data.data(), 16 + 4 * i, static_cast<int32_t>(data.size()));
    data += texts[i];
    data.push_back('\0');
  }
  return data;
}

// A handler `key` (mask.event id) with one STANDARD action that waits an hour.
void Handler(HCFG h, const std::string& key, int32_t eventLog) {
  const std::string k = "ALERTER/EVENTACTIONS/" + key;
  const auto num = [&](const std::string& parent, const char* name, int32_t v) {
    TSL_CfgWrite(h, parent.c_str(), name, T_LONG, 4, &v);
  };
  const auto str = [&](const std::string& parent, const char* name, const std::string& v) {
    TSL_CfgWrite(h, parent.c_str(), name, T_STRING, static_cast<long>(v.size() + 1), v.c_str());
  };
  num(k, "PRIORITY", 3);
  num(k, "CREATEEVENTLOG", eventLog);
  str(k, "REMOVETIME", "5 minutes");
  str(k + "/ACTIONS/1", "TYPE", "STANDARD");
  str(k + "/ACTIONS/1", "DATA", "OBJECTNAME={@EVENT_OBJECT@}");
  str(k + "/ACTIONS/1", "TIMEDELAY", "60 minutes");
}

// A server with the alerter and the test agent (as NUV), and an admin session to both.
struct Bench {
  explicit Bench(int handlers) : tree("QORB", 9) {
    tree.DefineAgent("ALERTER", testkit::RootProgram("vzkalert"), 1, "ALERTER");
    tree.DefineAgent("NUV", testkit::TestProgram("test_agent"), 1, "OS");
    HCFG h = TSL_CfgOpen(tree.cfgPath().c_str(), TSL_CFG_READWRITE);
    Handler(h, "S1.*.BENCH", 0);
    Handler(h, "S2.*.BENCH", 1);
    // The other keys match no event of the run but are all looked at for each one.
    char key[64];
    for (int i = 2; i < handlers; ++i) {
      std::snprintf(key, sizeof key, "H%04d.*.EV%04d", i, i);
      Handler(h, key, 0);
    }
    TSL_CfgClose(h);
    unsetenv("VZK_TEST_AGENT_DIR");  // the test agent answers without writing files
    if (!server.Start(60000)) Fail("the server did not start: " + tree.Log("QOR"));
    if (!admin.Login(server, "ADMIN", testkit::kAdminPassword)) Fail("no admin session");
    if (!testkit::Eventually([&] {
          alerter = admin.Resolve("QORB.ALERTER", 2000);
          echo = admin.Resolve("QORB.NUV", 2000);
          return alerter.w[0] != 0 && echo.w[0] != 0;
        }, 60000)) {
      Fail("the agents did not come up: " + tree.Log("QOR"));
    }
  }

  // Events a second to `to` over one block, with kWindow of them under way; the answers
  // are checked to be "OK".
  double Rate(const TMSG_TRIPLE& to, const std::string& record) {
    const auto send = [&] {
      TMSG_CMDID id{0, 0};
      if (TSESS_SendMessage(admin.get(), TMSG_TYPE_EVENT, &id, nullptr, 1, &to, static_cast<long>(record.size()),
                            record.data(), 5000) <= 0) {
        Fail("a send failed");
      }
    };
    for (int i = 0; i < kWindow; ++i) send();
    long answered = 0;
    const auto t0 = bench::Clock::now();
    double secs = 0;
    for (;;) {
      const testkit::Reply r = admin.Next(30000);
      if (r.type != TMSG_TYPE_STATUS || r.rc != 0) {
        Fail("an event was answered with " + std::to_string(r.type) + " " + std::to_string(r.rc) + " " + r.text +
             "\n" + tree.Log("ALERTER"));
      }
      ++answered;
      if ((answered & 63) == 0 && (secs = bench::Since(t0)) >= bench::BlockSeconds()) break;
      send();
    }
    secs = bench::Since(t0);
    for (int i = 1; i < kWindow; ++i) {
      if (admin.Next(30000).type != TMSG_TYPE_STATUS) Fail("an answer did not come");
    }
    return static_cast<double>(answered) / secs;
  }

  // One comparison: the alerter on events of `object` against the echo on the same events.
  void Compare(const std::string& name, const std::string& object, int rounds) {
    const std::string record = EventRecord(object);
    // The first event opens the incident; its answer comes once it is processed.
    Rate(alerter, record);
    bench::Paired p(2);
    bench::AbbaRounds(p, 0, 1, rounds, [&] { return Rate(alerter, record); }, [&] { return Rate(echo, record); });
    std::printf("%s: spread of the rounds' ratios %.2f\n", name.c_str(), p.Spread(0, 1));
    std::printf("figure: %s %.0f events/s\n", (name + "_alerter").c_str(), p.Rate(0));
    std::printf("figure: %s %.0f events/s\n", (name + "_echo").c_str(), p.Rate(1));
    std::printf("ratio: %s_vs_echo %.3f\n", name.c_str(), p.Ratio(0, 1));
    std::fflush(stdout);
  }

  testkit::InstallTree tree;
  testkit::QorServer server{tree};
  testkit::Session admin;
  TMSG_TRIPLE alerter{}, echo{};
};

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  args.numbers = {{"--window", -1}};
  args.Parse(argc, argv);
  if (args.Number("--window") > 0) kWindow = static_cast<int>(args.Number("--window"));
  const int rounds = args.quick ? 1 : kRounds;
  {
    Bench b(2);
    b.Compare("alerter_events", "S1.DB1", rounds);
    b.Compare("alerter_events_log", "S2.DB1", rounds);
  }
  {
    Bench b(1000);
    b.Compare("alerter_events_1000handlers", "S1.DB1", rounds);
  }
  return 0;
}
