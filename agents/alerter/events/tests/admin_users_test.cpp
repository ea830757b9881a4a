// Consoles as users of the real alerter under the real server: RESOLVE and ATTACH of EVENTS,
// ACTIVE and ACTIONS, the synchronised batches, SET, NOW, SUSPEND and RESUME, DETACH and
// RELEASE, and the incident and action commands of a registered user.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "alert_servers.h"
#include "alerter/admin.h"
#include "alerter/alerter.h"
#include "tsl/cfg.h"
#include "tsl/status.h"

namespace {

using testkit::Reply;
using testkit::Session;

int32_t Word(const std::string& d, size_t at) {
  int32_t v = 0;
  if (at + 4 <= d.size()) std::memcpy(&v, d.data() + at, 4);
  return v;
}
std::string Text(const std::string& d, size_t at, size_t width) {
  if (at >= d.size()) return {};
  return std::string(d.data() + at, strnlen(d.data() + at, std::min(width, d.size() - at)));
}
// Row i of a list result (one block: 8-byte head, 20-byte block head, rows).
std::string Row(const std::string& result, int i) {
  const int32_t length = Word(result, 16);
  return result.substr(28 + static_cast<size_t>(i) * static_cast<size_t>(length), static_cast<size_t>(length));
}
int32_t RowCount(const std::string& result) { return Word(result, 12); }

std::vector<std::string> Texts(const Reply& r) {
  if (r.type == TMSG_TYPE_STATUS) return {r.text};
  std::vector<std::string> out;
  for (int32_t i = 0; r.type == TMSG_TYPE_STATUSARRAY && i < Word(r.data, 0); ++i)
    out.push_back(Text(r.data, 8 + TMSG_STATUS_BYTES * static_cast<size_t>(i) + 12, 128));
  return out;
}
std::string Joined(const Reply& r) {
  std::string s;
  for (const auto& t : Texts(r)) s += t + "\n";
  return s;
}

// A console session that keeps what it is sent.
class Console {
 public:
  bool Login(const testkit::QorServer& server, const std::string& user, const std::string& password) {
    return s_.Login(server, user, password);
  }
  Session& session() { return s_; }
  TMSG_TRIPLE Resolve(const std::string& path) { return s_.Resolve(path, 10000); }
  // Sends and waits for the answer of that command id, keeping everything else that comes.
  Reply Request(long type, const TMSG_TRIPLE& to, const std::string& data) {
    const TMSG_CMDID id = s_.Send(type, to, data);
    return Await([&](const Reply& r) { return testkit::SameId(r.cmdId, id) && (r.type == TMSG_TYPE_STATUS || r.type == TMSG_TYPE_STATUSARRAY); });
  }
  Reply Command(const std::string& text, const TMSG_TRIPLE& to) {
    return Request(TMSG_TYPE_COMMAND, to, std::string(text.c_str(), text.size() + 1));
  }
  // The first message (kept or new) that fits; it is taken out of what is kept.
  Reply Await(const std::function<bool(const Reply&)>& fits, long timeoutMs = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      for (size_t i = 0; i < kept_.size(); ++i)
        if (fits(kept_[i])) {
          Reply r = kept_[i];
          kept_.erase(kept_.begin() + static_cast<long>(i));
          return r;
        }
      if (std::chrono::steady_clock::now() > end) return Reply{};
      Reply r = s_.Next(200);
      if (r.type != -1) kept_.push_back(r);
    }
  }
  // Whether a message that fits comes within ms (it is taken when it does).
  bool Comes(const std::function<bool(const Reply&)>& fits, long ms) { return Await(fits, ms).type != -1; }
  void Forget() { kept_.clear(); }

 private:
  Session s_;
  std::vector<Reply> kept_;
};

auto OfType(long type) {
  return [type](const Reply& r) { return r.type == type; };
}
auto ListFor(long type, int32_t handle) {
  return [type, handle](const Reply& r) { return r.type == type && r.from.w[2] == handle; };
}

class AlerterUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    srv_.tree.Long("Agents/ALERTER", "DefaultSynchInterval", 2);
    ASSERT_TRUE(srv_.Start()) << srv_.tree.Log("QOR") << srv_.Log();
    alerter_ = srv_.alerter();
    ASSERT_TRUE(testkit::CreateUser(srv_.admin, "ops1", "Ops-Pw1", "user"));
    ASSERT_TRUE(ops_.Login(srv_.server, "ops1", "Ops-Pw1"));
    // A handler whose one action waits an hour, so that incident and action stay.
    for (const char* c : {"create eventhandler S1.DB1.CPU;displaytime=1 hour",
                          "create eventaction S1.DB1.CPU.1 type=STANDARD;data={OBJECTNAME=QORT.NOBODY.X};timedelay=1 hour"})
      ASSERT_EQ(srv_.admin.Command(c, &alerter_).rc, 0) << c;
  }
  TMSG_TRIPLE At(int32_t handle) const {
    TMSG_TRIPLE t = alerter_;
    t.w[2] = handle;
    return t;
  }
  Reply Attach(int32_t handle, const std::string& options = {}) {
    return ops_.Request(TMSG_TYPE_ATTACH, At(handle), std::string(options.c_str(), options.size() + 1));
  }

  alerttest::AlertServer srv_{"QORT", 7, false};
  TMSG_TRIPLE alerter_{};
  Console ops_;
};

TEST_F(AlerterUsers, AttachedConsolesGetEventsAndTheSynchronisedListsAndSteerThem) {
  const TMSG_TRIPLE active = ops_.Resolve("QORT.ALERTER.ACTIVE");
  ASSERT_NE(active.w[2], 0) << srv_.Log();
  EXPECT_EQ(ops_.Resolve("QORT.ALERTER.ACTIVE").w[2], active.w[2]);
  EXPECT_EQ(ops_.Resolve("QORT.ALERTER.FOO").w[0], 0);
  EXPECT_NE(Joined(ops_.Command("ATTACH FOO", alerter_)).find("Invalid object to attach to FOO"), std::string::npos);
  EXPECT_NE(srv_.Log().find("User 7." + std::to_string(ops_.session().own().w[1]) + " (QORT.ops1) registered"),
            std::string::npos)
      << srv_.Log();

  // ACTIVE: its dictionary with the first refresh, inside a synch.
  const Reply ok = Attach(active.w[2]);
  EXPECT_EQ(ok.text, "OK") << Joined(ok);
  ASSERT_TRUE(ops_.Comes(OfType(TMSG_TYPE_BEGINSYNCH), 20000));
  const Reply dict = ops_.Await(ListFor(TMSG_TYPE_DICT, active.w[2]), 20000);
  EXPECT_EQ(dict.data.size(), 2084u);
  const Reply first = ops_.Await(ListFor(TMSG_TYPE_RESULT, active.w[2]), 20000);
  EXPECT_EQ(RowCount(first.data), 0);
  EXPECT_TRUE(ops_.Comes(OfType(TMSG_TYPE_ENDSYNCH), 20000));

  // EVENTS: its dictionary at the attach and each event's row as it is logged.
  const TMSG_TRIPLE events = ops_.Resolve("QORT.ALERTER.EVENTS");
  ASSERT_NE(events.w[2], 0);
  EXPECT_EQ(Attach(events.w[2]).text, "OK");
  EXPECT_EQ(ops_.Await(ListFor(TMSG_TYPE_DICT, events.w[2]), 20000).data.size(), 1316u);
  srv_.SendEvent("S1.DB1", "CPU", "load is high");
  const Reply logged = ops_.Await(
      [&](const Reply& r) { return r.type == TMSG_TYPE_RESULT && r.from.w[2] == events.w[2]; }, 20000);
  ASSERT_EQ(RowCount(logged.data), 1);
  EXPECT_EQ(Text(Row(logged.data, 0), 412, 128), "load is high");

  // The incident in the next ACTIVE rows; ACTIONS with its dictionary at its first refresh.
  const Reply open = ops_.Await(
      [&](const Reply& r) { return r.type == TMSG_TYPE_RESULT && r.from.w[2] == active.w[2] && RowCount(r.data) == 1; },
      30000);
  ASSERT_EQ(RowCount(open.data), 1);
  const std::string incident = Row(open.data, 0);
  EXPECT_EQ(Text(incident, 4, 128), "S1.DB1");
  EXPECT_EQ(Text(incident, 428, 16), "OPEN");
  const int32_t incidentId = Word(incident, 0);
  const TMSG_TRIPLE actions = ops_.Resolve("QORT.ALERTER.ACTIONS");
  EXPECT_EQ(Attach(actions.w[2]).text, "OK");
  EXPECT_EQ(ops_.Await(ListFor(TMSG_TYPE_DICT, actions.w[2]), 20000).data.size(), 2084u);
  const Reply queued = ops_.Await(ListFor(TMSG_TYPE_RESULT, actions.w[2]), 20000);
  ASSERT_EQ(RowCount(queued.data), 1);
  EXPECT_EQ(Word(Row(queued.data, 0), 8), incidentId);
  EXPECT_EQ(Text(Row(queued.data, 0), 1360, 16), "PENDING");
  const int32_t actionId = Word(Row(queued.data, 0), 0);

  // The user's commands on them, seen in the next rows.
  const struct {
    std::string command;
    std::string answer;
    int32_t handle;        // the list that shows it (0: none)
    size_t offset;         // of the status text in that list's row
    std::string status;
  } commands[] = {
      {"SUSPEND ACTION " + std::to_string(actionId), "OK", actions.w[2], 1360, "HOLD"},
      {"RESUME ACTION " + std::to_string(actionId), "OK", actions.w[2], 1360, "PENDING"},
      {"SUSPEND INCIDENT " + std::to_string(incidentId), "OK", active.w[2], 428, "HOLD"},
      {"RESUME INCIDENT " + std::to_string(incidentId), "OK", active.w[2], 428, "OPEN"},
      {"CANCEL ACTION 99", "Invalid Action ID (99)", 0, 0, ""},
      {"CLOSE INCIDENT 99", "Invalid Incident ID (99).", 0, 0, ""},
      {"CANCEL ACTION " + std::to_string(actionId), "OK", actions.w[2], 1360, "CANCELLED"},
      {"CLOSE INCIDENT " + std::to_string(incidentId), "OK", active.w[2], 428, "CLOSED"},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.command);
    const Reply r = ops_.Command(c.command, alerter_);
    EXPECT_NE(Joined(r).find(c.answer), std::string::npos) << Joined(r);
    if (c.handle == 0) continue;
    ops_.Forget();
    const Reply rows = ops_.Await(
        [&](const Reply& m) {
          return m.type == TMSG_TYPE_RESULT && m.from.w[2] == c.handle && RowCount(m.data) == 1 &&
                 Text(Row(m.data, 0), c.offset, 16) == c.status;
        },
        20000);
    EXPECT_EQ(rows.type, TMSG_TYPE_RESULT) << "no row with " << c.status;
  }
  const Reply closed = ops_.Await(ListFor(TMSG_TYPE_RESULT, active.w[2]), 20000);
  EXPECT_EQ(Text(Row(closed.data, 0), 460, 64), "QORT.ops1");
  // A session that never registered has no rights over incidents.
  EXPECT_NE(Joined(srv_.admin.Command("SUSPEND INCIDENT " + std::to_string(incidentId), &alerter_))
                .find("Unknown user trying to perform a command on incident"),
            std::string::npos);

  // SET and its errors.
  const struct {
    std::string command;
    TMSG_TRIPLE to;
    std::string answer;
  } sets[] = {
      {"SET FOO 1", alerter_, "Invalid set option FOO"},
      {"SET REFRESH 5 sec", alerter_, "Invalid object handle specified"},
      {"SET REFRESH INTERVAL 0 sec", At(active.w[2]), "Invalid time period specified"},
      {"SET REFRESH 5 sec", At(999), "Object ID not found"},
      {"SET REFRESH INT 1 hour", At(actions.w[2]), "OK"},
      {"SET SYNCH INTERVAL 3 sec", alerter_, "OK"},
  };
  for (const auto& c : sets) {
    SCOPED_TRACE(c.command);
    EXPECT_NE(Joined(ops_.Command(c.command, c.to)).find(c.answer), std::string::npos);
  }
  Console stranger;
  ASSERT_TRUE(stranger.Login(srv_.server, "ADMIN", testkit::kAdminPassword));
  EXPECT_NE(Joined(stranger.Command("SET SYNCH 3 sec", alerter_)).find("User object is not connected"), std::string::npos);
  EXPECT_NE(Joined(stranger.Command("NOW", At(active.w[2]))).find("From Object Path is not the owner"), std::string::npos);

  // Synchs come at the multiples of the interval; a suspended user still gets one on NOW.
  ops_.Forget();
  std::vector<int32_t> times;
  for (int i = 0; i < 3; ++i) {
    const Reply b = ops_.Await(OfType(TMSG_TYPE_BEGINSYNCH), 20000);
    ASSERT_EQ(b.type, TMSG_TYPE_BEGINSYNCH);
    times.push_back(Word(b.data, 0));
  }
  // Each is due at the next multiple of 3 after the one before (the exact rule is tested in
  // the library; a loaded machine may run the pass a second late).
  for (size_t i = 1; i < times.size(); ++i) {
    const int32_t due = 3 * ((times[i - 1] + 3) / 3);
    EXPECT_GE(times[i], due) << times[i - 1] << " " << times[i];
    EXPECT_LE(times[i], due + 1) << times[i - 1] << " " << times[i];
  }
  // A second user with the same interval marks the alerter's passes. The alerter answers in
  // turn, so a round trip leaves behind it only what it sends later: after the marker's third
  // synch since a round trip of its own, two intervals have passed, and a synch ops1 had
  // been sent meanwhile comes ahead of the answer to a round trip of ops1.
  ASSERT_TRUE(testkit::CreateUser(srv_.admin, "ops2", "Ops-Pw2", "user"));
  Console marker;
  ASSERT_TRUE(marker.Login(srv_.server, "ops2", "Ops-Pw2"));
  const TMSG_TRIPLE markerActive = marker.Resolve("QORT.ALERTER.ACTIVE");
  ASSERT_NE(markerActive.w[2], 0);
  ASSERT_EQ(marker.Request(TMSG_TYPE_ATTACH, At(markerActive.w[2]), std::string(1, '\0')).text, "OK");
  ASSERT_EQ(marker.Command("SET SYNCH INTERVAL 3 sec", alerter_).text, "OK");
  auto noSynchForTwoIntervals = [&] {
    EXPECT_NE(Joined(marker.Command("SET FOO 1", alerter_)).find("Invalid set option FOO"), std::string::npos);
    marker.Forget();
    for (int i = 0; i < 3; ++i)
      if (!marker.Comes(OfType(TMSG_TYPE_BEGINSYNCH), 20000)) return false;
    EXPECT_NE(Joined(ops_.Command("SET FOO 1", alerter_)).find("Invalid set option FOO"), std::string::npos);
    return !ops_.Comes(OfType(TMSG_TYPE_BEGINSYNCH), 0);
  };
  EXPECT_EQ(ops_.Command("SUSPEND", alerter_).text, "OK");
  ops_.Forget();
  EXPECT_TRUE(noSynchForTwoIntervals());
  EXPECT_EQ(ops_.Command("NOW", alerter_).text, "OK");
  EXPECT_TRUE(ops_.Comes(OfType(TMSG_TYPE_BEGINSYNCH), 10000));
  EXPECT_TRUE(noSynchForTwoIntervals());
  EXPECT_EQ(ops_.Command("RESUME", alerter_).text, "OK");
  EXPECT_TRUE(ops_.Comes(OfType(TMSG_TYPE_BEGINSYNCH), 10000));

  // DETACH keeps the handle for a new ATTACH; after RELEASE it is unknown.
  EXPECT_EQ(ops_.Request(TMSG_TYPE_DETACH, At(active.w[2]), std::string(1, '\0')).text, "OK");
  EXPECT_EQ(Attach(active.w[2]).text, "OK");
  EXPECT_NE(Joined(Attach(active.w[2])).find("Error, already attached to this object"), std::string::npos);
  EXPECT_EQ(ops_.Command("RELEASE", At(active.w[2])).text, "OK");
  EXPECT_NE(Joined(Attach(active.w[2])).find("Error,object " + std::to_string(active.w[2]) + " not found to attach to "),
            std::string::npos);
  // A DETACH without an object ends the user: its other handles are gone too.
  EXPECT_EQ(ops_.Command("DETACH", alerter_).text, "OK");
  EXPECT_NE(Joined(ops_.Command("SET SYNCH 3 sec", alerter_)).find("User object is not connected"), std::string::npos);
  EXPECT_NE(Joined(Attach(events.w[2])).find("not found to attach to"), std::string::npos);
}

}  // namespace

namespace {

// The command console driven from a command file, as an operator would: target the alerter,
// change its configuration, list it, and attach to its incidents.
TEST_F(AlerterUsers, TheCommandConsoleAdministersAndWatchesTheAlerter) {
  ASSERT_TRUE(testkit::CreateUser(srv_.admin, "cfg2", "Cfg-Pw2", "config"));
  std::ofstream(srv_.tree.root() + "/cmds.txt") << "TARGET .ALERTER\n"
                                                   "create eventhandler S3.DB.CPU;priority=4\n"
                                                   "WAIT 2\n"
                                                   "create actiontype T3;interface=2;cmdline=/bin/true\n"
                                                   "WAIT 2\n"
                                                   "list eventhandlers S3.DB.CPU\n"
                                                   "WAIT 2\n"
                                                   "attach active\n"
                                                   "WAIT 4\n"
                                                   "TARGETOFF\n"
                                                   "EXIT\n";
  auto p = srv_.tree.Start({testkit::RootProgram("console"), "-c", "-e", "-f", "cmds.txt",
                            "127.0.0.1," + std::to_string(srv_.port), "cfg2", "Cfg-Pw2"},
                           {"PrintDictionary=Y"}, "console.out", srv_.tree.root());
  ASSERT_EQ(testkit::InstallTree::Finish(p, 120000), 0) << srv_.tree.Output("console.out");
  const std::string out = srv_.tree.Output("console.out");
  EXPECT_NE(out.find("Result(0):OK"), std::string::npos) << out;
  EXPECT_NE(out.find("Result(-1):Command refused: user QORT.cfg2 lacks the admin capability"), std::string::npos) << out;
  // The listed handler's row as the console prints it, and the ACTIVE list inside a synch.
  std::vector<std::string> row;
  const size_t line = out.find("\nS3.DB ");
  ASSERT_NE(line, std::string::npos) << out;
  std::istringstream words(out.substr(line + 1, out.find('\n', line + 1) - line - 1));
  for (std::string w; words >> w;) row.push_back(w);
  EXPECT_EQ(row, (std::vector<std::string>{"S3.DB", "CPU", "4", "1", "1", "0", "1", "5", "minutes", "0"}));
  const size_t begin = out.find("Begin Synch"), dict = out.find("IncidentID", begin), end = out.find("End Synch", dict);
  EXPECT_TRUE(begin != std::string::npos && dict != std::string::npos && end != std::string::npos) << out;
}

}  // namespace
