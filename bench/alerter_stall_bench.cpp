// Event-to-trap latency of the real alerter under the real server while a mail server holds
// one of its mails (it accepts the connection and never answers), against the same events
// while no mail waits; both in the same run, on one server.
//
//   alerter_deliver_under_stall_vs_quiet   events/s one after the other (1 / latency), stalled
//                                          over quiet (1.0: the stall costs nothing)
//
// Each event comes from the admin session and opens an incident whose one action is an SNMP
// trap to a UDP socket of the benchmark; the latency is from the send to the trap's arrival.
// A stalled block starts with an event whose mail goes to the silent server and waits until
// that server holds its connection; at the block's end the connection is closed, so that the
// quiet block next to it has no mail waiting. The sides take turns A B B A (bench_util.h).
//   alerter_stall_bench [--quick]
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench_util.h"
#include "testkit/install_tree.h"
#include "tsl/result.h"

namespace {

constexpr int kRounds = 5;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "alerter_stall_bench: %s\n", why.c_str());
  std::exit(1);
}

// A loopback socket of the given type on a port of its own.
int Bound(int type, int* port) {
  const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    Fail("no loopback socket");
  *port = ntohs(a.sin_port);
  return fd;
}

// A set event of `object` with `id`, no answer wanted, in the 340's layout.
std::string EventRecord(const std::string& object, const std::string& id) {
  std::string data(32, '\0');
  tsl::Store32(data.data(), 0, 2);
  tsl::Store32(data.data(), 4, static_cast<int32_t>(std::time(nullptr)));
  const std::string texts[] = {object, id, "", "bench"};
  for (size_t i = 0; i < 4; ++i) {
    tsl::Store32(data.data(), 16 + 4 * i, static_cast<int32_t>(data.size()));
    data += texts[i];
    data.push_back('\0');
  }
  return data;
}

struct Bench {
  Bench() : tree("QORS", 9) {
    trap_ = Bound(SOCK_DGRAM, &trapPort_);
    smtp_ = Bound(SOCK_STREAM, &smtpPort_);
    if (listen(smtp_, 64) != 0) Fail("no listener");
    tree.DefineAgent("ALERTER", testkit::RootProgram("vzkalert"), 1, "ALERTER");
    tree.Long("Agents/ALERTER", "SnmpTrapPort", trapPort_);
    tree.Long("Agents/ALERTER", "SmtpTimeoutSeconds", 600);
    tree.Long("Agents/ALERTER", "SleepIntervalMS", 10);
    const std::string t = "ALERTER/EVENTACTIONS/*.*.TRAP";
    tree.Long(t, "PRIORITY", 3);
    tree.Long(t, "NEWINCONDUPS", 1);
    tree.Long(t, "CREATEEVENTLOG", 1);
    tree.String(t, "REMOVETIME", "1 sec");
    tree.String(t + "/ACTIONS/1", "TYPE", "SNMPTRAP");
    tree.String(t + "/ACTIONS/1", "DATA",
                "{VARCOUNT=1;DEST_IPADDR={127.0.0.1};COMMUNITY={ops};OBJECTID={1.3.6.1.4.1.4242};TRAPTYPE=6;"
                "TRAPSPECIFIC=2;VAROBJECTID={1.3.6.1.4.1.4242.1};VARTYPE=4;VARVALUE={@EVENT_OBJECT@}}");
    const std::string m = "ALERTER/EVENTACTIONS/*.*.MAIL";
    tree.Long(m, "PRIORITY", 3);
    tree.Long(m, "NEWINCONDUPS", 1);
    tree.String(m, "REMOVETIME", "1 sec");
    tree.String(m + "/ACTIONS/1", "TYPE", "EMAIL_USING_SMTP");
    tree.String(m + "/ACTIONS/1", "DATA",
                "{FROM={a@example.org};TO={b@example.org};SUBJECT={s};MESSAGE={m};SERVER={127.0.0.1};PORT=" +
                    std::to_string(smtpPort_) + "}");
    tree.Long(m + "/ACTIONS/1", "RETRYCOUNT", 0);
    unsetenv("VZK_TEST_AGENT_DIR");
    if (!server.Start(60000)) Fail("the server did not start: " + tree.Log("QOR"));
    if (!admin.Login(server, "ADMIN", testkit::kAdminPassword)) Fail("no admin session");
    if (!testkit::Eventually([&] { return (alerter = admin.Resolve("QORS.ALERTER", 2000)).w[0] != 0; }, 60000))
      Fail("the alerter did not come up: " + tree.Log("QOR"));
  }
  ~Bench() {
    close(trap_);
    close(smtp_);
  }

  void Send(const std::string& record) {
    TMSG_CMDID id{0, 0};
    if (TSESS_SendMessage(admin.get(), TMSG_TYPE_EVENT, &id, nullptr, 1, &alerter, static_cast<long>(record.size()),
                          record.data(), 5000) <= 0)
      Fail("a send failed");
  }

  // Events one after the other for a block, each waited for as its trap; events a second.
  double Block() {
    return bench::Rate([&] {
      Send(EventRecord("B" + std::to_string(++n_) + ".DB1", "TRAP"));
      pollfd p{trap_, POLLIN, 0};
      if (poll(&p, 1, 30000) != 1) Fail("no trap came\n" + tree.Log("ALERTER"));
      char buf[2048];
      if (recv(trap_, buf, sizeof buf, 0) <= 0) Fail("no trap read");
      return 1;
    });
  }

  // A block with one mail held by the silent server for all of its time.
  double Stalled() {
    Send(EventRecord("M" + std::to_string(++n_) + ".DB1", "MAIL"));
    pollfd p{smtp_, POLLIN, 0};
    if (poll(&p, 1, 30000) != 1) Fail("the mail did not connect\n" + tree.Log("ALERTER"));
    const int held = accept4(smtp_, nullptr, nullptr, SOCK_CLOEXEC);
    if (held < 0) Fail("no connection taken");
    const double rate = Block();
    close(held);
    return rate;
  }

  testkit::InstallTree tree;
  testkit::QorServer server{tree};
  testkit::Session admin;
  TMSG_TRIPLE alerter{};
  int trap_ = -1, smtp_ = -1, trapPort_ = 0, smtpPort_ = 0;
  long n_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  args.Parse(argc, argv);
  const int rounds = args.quick ? 1 : kRounds;
  Bench b;
  b.Block();  // the first incident, the handler read and the trap socket made
  bench::Paired p(2);
  bench::AbbaRounds(p, 0, 1, rounds, [&] { return b.Stalled(); }, [&] { return b.Block(); });
  std::printf("alerter_deliver_under_stall_vs_quiet: spread of the rounds' ratios %.2f\n", p.Spread(0, 1));
  std::printf("figure: alerter_deliver_under_stall %.0f events/s\n", p.Rate(0));
  std::printf("figure: alerter_deliver_quiet %.0f events/s\n", p.Rate(1));
  std::printf("ratio: alerter_deliver_under_stall_vs_quiet %.3f\n", p.Ratio(0, 1));
  return 0;
}
