// Events that arrive one behind the other, through the real server to the real alerter:
// their event-log rows are written together, yet no event is answered, and no action of
// an event runs, before its row is in the store; the rows keep the order the events came in.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "alert_servers.h"

namespace {

using alerttest::AlertServer;
using alerttest::ReadAll;
using alerttest::ToHex;

constexpr int kEvents = 300;

std::string Text(int k) {
  char t[32];
  std::snprintf(t, sizeof t, "burst %03d", k);
  return t;
}

// A set event of S1.DB1 with keys of its own (so each opens an incident), answer wanted.
std::string EventData(int k) {
  std::string data(32, '\0');
  tsl::Store32(data.data(), 0, 2);
  tsl::Store32(data.data(), 4, static_cast<int32_t>(std::time(nullptr)));
  tsl::Store32(data.data(), 8, 1);
  const std::string texts[] = {"S1.DB1", "BURST", "N=" + std::to_string(k), Text(k)};
  for (size_t i = 0; i < 4; ++i) {
    tsl::Store32(data.data(), 16 + 4 * i, static_cast<int32_t>(data.size()));
    data += texts[i];
    data.push_back('\0');
  }
  return data;
}

TEST(EventLogBatch, NoAnswerAndNoActionBeforeTheEventIsStoredAndRowsKeepTheirOrder) {
  AlertServer s("QORB", 9, true);
  s.Handler("S1.*.BURST", "STANDARD", "OBJECTNAME=QORB.NUV.PAGER");
  s.tree.String("ALERTER/EVENTACTIONS/S1.*.BURST/ACTIONS/1", "FORMAT", "@EVENT_TEXT@");
  ASSERT_TRUE(s.Start()) << s.tree.Log("QOR") << s.Log();
  const std::string store = s.tree.root() + "/data/QORB.alerter";

  // All of them at once: they queue up behind each other at the alerter.
  std::map<int32_t, int> sent;
  for (int k = 0; k < kEvents; ++k) sent[s.admin.Send(TMSG_TYPE_EVENT, s.alerter(), EventData(k)).sequence] = k;

  std::vector<bool> alerted(kEvents, false);
  const auto checkAlerts = [&] {
    const std::string alerts = s.Alerts();
    for (int k = 0; k < kEvents; ++k) {
      if (alerted[k] || alerts.find(ToHex(Text(k))) == std::string::npos) continue;
      alerted[k] = true;
      EXPECT_EQ(s.EventLogRow(Text(k)).size(), 540u) << "the action of event " << k << " ran before it was stored";
    }
  };
  for (int answered = 0; answered < kEvents; ++answered) {
    const testkit::Reply r = s.admin.Next(30000);
    ASSERT_EQ(r.type, TMSG_TYPE_STATUS) << s.Log();
    ASSERT_EQ(r.rc, 0) << r.text;
    ASSERT_EQ(sent.count(r.cmdId.sequence), 1u);
    const int k = sent[r.cmdId.sequence];
    EXPECT_EQ(s.EventLogRow(Text(k)).size(), 540u) << "event " << k << " was answered before it was stored";
    if (answered % 50 == 0) checkAlerts();
  }
  ASSERT_TRUE(testkit::Eventually([&] {
    checkAlerts();
    return std::all_of(alerted.begin(), alerted.end(), [](bool a) { return a; });
  }, 60000)) << s.Log();

  // One row each, in the order sent, in the store's partition file.
  std::string dat;
  for (const auto& f : std::filesystem::recursive_directory_iterator(store))
    if (f.path().extension() == ".dat" && f.path().filename().string().rfind("EventLog", 0) == 0)
      dat += ReadAll(f.path().string());
  size_t last = 0;
  for (int k = 0; k < kEvents; ++k) {
    const size_t at = dat.find(Text(k));
    ASSERT_NE(at, std::string::npos) << k;
    EXPECT_EQ(dat.find(Text(k), at + 1), std::string::npos) << "event " << k << " was stored twice";
    EXPECT_GT(at, last) << "event " << k << " was stored out of order";
    last = at;
  }
}

}  // namespace
