// The alerter's state made from a real database in a folder laid out as an installation
// tree: settings with their defaults and failure texts, the alert port, the id files and
// the two log stores with their dictionaries, opened again at the next start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "alerter/alerter.h"
#include "alerter_database.h"
#include "store/tpartition.h"
#include "store/tstore.h"
#include "tsl/bytes.h"
#include "tsl/log.h"
#include "testkit/install_tree.h"
#include "tsl/status.h"

namespace fs = std::filesystem;

namespace {

// The tests start the alerter on a temporary installation tree and compare what the start produces
// with fixed expectations. Each test writes settings or files first, calls Init(), and then looks
// at alert_, the status entries, the alerter's log or the files on disk. Settings stay in the
// database between calls of Init() within a test, so the order of the steps matters. The log
// stores are checked byte for byte: Dict() reads a dictionary back from a store, and Layout()
// builds the bytes it has to equal.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The dictionary bytes of a log store as the files hold them, written out field by field.
struct Col {
  // The first five values are stored as 32-bit integers. In both tables below each offset is the
  // previous offset plus the previous size, as in 4 + 32 = 36 for CmdID, so changing one size
  // moves all later columns.
  int32_t type, format, size, width, offset;
  const char* name;
  const char* label;
};
// Builds a 36-byte header, room for nine 32-bit values, followed by 128 bytes for each column.
// Everything not written stays zero, which also ends the strings. Nothing checks lengths: a header
// of more than nine values would run into the first column, a name has 60 bytes before the label
// begins, and a label has the last 32 bytes of its column.
std::string Layout(const std::vector<int32_t>& header, const std::vector<Col>& cols) {
  std::string d(36 + 128 * cols.size(), '\0');
  auto put = [&](size_t at, int32_t v) { tsl::Store32(d.data(), at, v); };
  for (size_t i = 0; i < header.size(); ++i) put(4 * i, header[i]);
  for (size_t i = 0; i < cols.size(); ++i) {
    const size_t c = 36 + 128 * i;
    const Col& k = cols[i];
    put(c + 0, k.type);
    put(c + 4, k.format);
    put(c + 12, k.size);
    put(c + 16, k.width);
    put(c + 28, k.offset);
    std::memcpy(&d[c + 36], k.name, std::strlen(k.name));
    std::memcpy(&d[c + 96], k.label, std::strlen(k.label));
  }
  return d;
}

// The first header value equals the number of columns, here 4 and in the event layout 10, so
// adding a column means changing both.
const std::string kIncidentLayout = Layout({4, 3, 2, 1, 0, 0, 0, 0, 0}, {
                                                                          {3, 4, 4, 4, 0, "LogType", "Type"},
                                                                          {10, 4, 4, 24, 4, "LogTime", "Time"},
                                                                          {3, 4, 4, 4, 8, "IncidentID", "Inc"},
                                                                          {11, 0, 256, 256, 12, "Text", ""},
                                                                      });
const std::string kEventLayout = Layout({10, 3, 2, 1, 2, 0, 2, 0, 0}, {
                                                                         {10, 4, 4, 24, 0, "LogTime", "Time"},
                                                                         {11, 0, 32, 20, 4, "SourceFromObj", "Source Object"},
                                                                         {11, 0, 16, 16, 36, "CmdID", ""},
                                                                         {11, 0, 64, 32, 52, "ForwardedBy", ""},
                                                                         {3, 4, 4, 4, 116, "NotifyType", "Type"},
                                                                         {10, 4, 4, 24, 120, "NotifyTime", "Time"},
                                                                         {11, 0, 128, 128, 124, "ObjectName", "Object"},
                                                                         {11, 0, 32, 32, 252, "EventID", ""},
                                                                         {11, 0, 128, 128, 284, "Keys", ""},
                                                                         {11, 0, 128, 128, 412, "Text", ""},
                                                                     });

// Gives each test a fresh tree and configuration database, so settings written by one test are not
// seen by another.
class AlerterInit : public alerter_state::AlerterDatabase {
 protected:
  void SetUp() override { MakeTree("/tmp/vzk_alertinit_XXXXXX", {}, 0); }
  void TearDown() override { RemoveTree(); }
  std::string Log() const { return ReadAll(root_ + "/log/ALERTER.log"); }
  // Copies the dictionary into a string before the store is closed, because the pointer comes from
  // the open store. The size is worked out from the column count in the dictionary itself. A store
  // that does not open yields a readable text, so the comparison fails with a clear message
  // instead of a crash.
  static std::string Dict(const std::string& path) {
    TSTORE* s = TSTORE_Open(path.c_str(), 0, nullptr);
    if (s == nullptr) return "(no store)";
    const TDICT* d = TSTORE_GetStoreDictionary(s);
    std::string bytes(reinterpret_cast<const char*>(d), tsl::DictSize(tsl::DictColumnCount(d)));
    TSTORE_Close(s);
    return bytes;
  }

};

TEST_F(AlerterInit, SettingsTakeTheirDefaults) {
  // This first start runs before the test writes any setting, so the values below are the
  // defaults.
  ASSERT_NE(Init(), nullptr);
  EXPECT_STREQ(alert_->agentName, "ALERTER");
  EXPECT_STREQ(alert_->qorName, "QORT");
  EXPECT_EQ(alert_->users.size(), 10u);
  EXPECT_EQ(alert_->incidents.size(), 10u);
  EXPECT_EQ(alert_->extProcs.size(), 10u);
  EXPECT_EQ(alert_->attachments.size(), 10u);
  EXPECT_EQ(alert_->defaultSynchInterval, 15);
  EXPECT_EQ(alert_->messageTimeoutMs, 1000);
  EXPECT_EQ(alert_->replyTimeoutMs, 10000);
  EXPECT_EQ(alert_->minRamForSpawn, 500);
  EXPECT_EQ(alert_->lastIncidentId, 0);
  EXPECT_EQ(alert_->lastActionId, 0);
  EXPECT_EQ(alert_->lastAttachHandle, 0);
  EXPECT_EQ(alert_->alertRelUdpPort, TALERTER_DEFAULT_ALERT_PORT);
  EXPECT_EQ(TSL_GetLLEntryCount(alert_->actionQueue), 0);
  EXPECT_EQ(alert_->configPath, CfgPath());

  // Each row pairs a setting with the field it must end up in. The values are all different and
  // none equals its default, so a setting that is ignored or read into the wrong field shows. The
  // 0 for ActiveArraySize must give an empty table and not fall back to 10.
  const struct {
    const char* name;
    int32_t value;
    std::function<long(const ALERTSTRUCT&)> field;
  } set[] = {
      {"UserArraySize", 3, [](const ALERTSTRUCT& a) { return static_cast<long>(a.users.size()); }},
      {"ActiveArraySize", 0, [](const ALERTSTRUCT& a) { return static_cast<long>(a.incidents.size()); }},
      {"ExtProcArraySize", 25, [](const ALERTSTRUCT& a) { return static_cast<long>(a.extProcs.size()); }},
      {"AttachArraySize", 1, [](const ALERTSTRUCT& a) { return static_cast<long>(a.attachments.size()); }},
      {"DefaultSynchInterval", 60, [](const ALERTSTRUCT& a) { return static_cast<long>(a.defaultSynchInterval); }},
      {"MessageTimeoutMS", 250, [](const ALERTSTRUCT& a) { return static_cast<long>(a.messageTimeoutMs); }},
      {"ReplyTimeoutMS", 4000, [](const ALERTSTRUCT& a) { return static_cast<long>(a.replyTimeoutMs); }},
      {"MinRamForSpawn", 64, [](const ALERTSTRUCT& a) { return static_cast<long>(a.minRamForSpawn); }},
  };
  // All the settings are written before one start, so they are also shown to work together.
  for (const auto& s : set) Long("Agents/ALERTER", s.name, s.value);
  ASSERT_NE(Init(), nullptr);
  for (const auto& s : set) EXPECT_EQ(s.field(*alert_), s.value) << s.name;
}

// A setting of the wrong type must make Init() return nullptr instead of falling back to the
// default. Three of the cases share location 12010080, so only the text tells which setting
// failed.
TEST_F(AlerterInit, ASettingThatCannotBeReadEndsTheStart) {
  const struct {
    const char* name;
    long location;
    const char* text;
  } cases[] = {
      {"UserArraySize", 12010020, "Error retreiving UserArraySize"},
      {"ActiveArraySize", 12010030, "Error retreiving ActiveArraySize"},
      {"ExtProcArraySize", 12010040, "Error retreiving ExtProcArraySize"},
      {"AttachArraySize", 12010050, "Error retreiving AttachArraySize"},
      {"DefaultSynchInterval", 12010080, "Error retreiving Minimum Incident Display Time"},
      {"MessageTimeoutMS", 12010080, "Error retreiving message timeout"},
      {"ReplyTimeoutMS", 12010080, "Error retreiving reply timeout"},
      {"MinRamForSpawn", 12010085, "Error retrieving minimum RAM in order to spawn an external process."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A text where a number belongs.
    String("Agents/ALERTER", c.name, "ten");
    EXPECT_EQ(Init(), nullptr);
    TSL_STATUS last{};
    TSL_GetLastStatus(&last);
    EXPECT_EQ(last.location, c.location);
    EXPECT_STREQ(last.text, c.text);
    // The status entries and the bad setting are both removed before the next round. Otherwise a
    // setting left behind could end the next start before it reaches the one under test.
    TSL_ResetStatus(0);
    TSL_CfgDelete(cfg_, "Agents/ALERTER", c.name, 0);
  }
  // A table of a negative size cannot be made.
  Long("Agents/ALERTER", "AttachArraySize", -1);
  // Here the number itself can be read, so the failure comes from making the table and carries a
  // different text from the case above.
  EXPECT_EQ(Init(), nullptr);
  TSL_STATUS last{};
  TSL_GetLastStatus(&last);
  EXPECT_STREQ(last.text, "Could not allocate memory for Attachment Array");
}

// The numbers in the files are taken over as they stand: 41 gives a last incident id of 41, not
// 42.
TEST_F(AlerterInit, TheLastIdsComeFromTheirFilesBesideTheDatabase) {
  std::ofstream(root_ + "/cfg/incidentid.txt") << "41\n";
  std::ofstream(root_ + "/cfg/actionid.txt") << "1207\n";
  // Files of the same names in the current folder are not the ones.
  std::ofstream(root_ + "/bin/incidentid.txt") << "9\n";
  ASSERT_NE(Init(), nullptr);
  EXPECT_EQ(alert_->lastIncidentId, 41);
  EXPECT_EQ(alert_->lastActionId, 1207);
  // A file that holds no number does not start the alerter over at 0.
  std::ofstream(root_ + "/cfg/actionid.txt") << "garbage";
  // incidentid.txt still holds 41, so only the action id can end this start.
  EXPECT_EQ(Init(), nullptr);
  // Entry 0 says which step failed and entry 1 gives the cause with the file name, so both must be
  // present before they are indexed.
  const auto entries = tsl::StatusEntries();
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[0].location, 12010070);
  EXPECT_STREQ(entries[0].text, "Error retreiving Last Action ID");
  EXPECT_NE(std::string(entries[1].text).find("actionid.txt does not hold an id"), std::string::npos) << entries[1].text;
}

// The port is the fifth comma-separated field of the connect string, and the alert port is that
// number plus 2. The cases fix the accepted range at both ends: 0 gives 2 and 100000 gives 100002,
// while -1 and 100001 fall back to 12206, as do an empty, non-numeric or absent field.
TEST_F(AlerterInit, TheAlertPortIsTheEnumerationPortPlusTwo) {
  const struct {
    const char* connect;  // LISTENERS/ENUM01, nullptr: none
    int32_t want;
  } cases[] = {
      {nullptr, 12206},
      {"SOCKET,DGRAM,SERVER,127.0.0.1,12204,CONN01", 12206},
      {"SOCKET,DGRAM,SERVER,127.0.0.1,13000", 13002},
      {"SOCKET,DGRAM,SERVER,127.0.0.1,100000,CONN01", 100002},
      {"SOCKET,DGRAM,SERVER,127.0.0.1,100001,CONN01", 12206},
      {"SOCKET,DGRAM,SERVER,127.0.0.1,0,CONN01", 2},
      {"SOCKET,DGRAM,SERVER,127.0.0.1,-1,CONN01", 12206},
      {"SOCKET,DGRAM,SERVER,127.0.0.1,,CONN01", 12206},
      {"SOCKET,DGRAM,SERVER,127.0.0.1,vzkserver", 12206},
      {"SOCKET,DGRAM,SERVER,127.0.0.1", 12206},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.connect != nullptr ? c.connect : "(none)");
    // Removes the connect string of the previous case, without which the first case, having none,
    // would depend on what was there before.
    TSL_CfgDelete(cfg_, "LISTENERS", "ENUM01", 1);
    if (c.connect != nullptr) String("LISTENERS/ENUM01", "ConnectString", c.connect);
    ASSERT_NE(Init(), nullptr);
    EXPECT_EQ(alert_->alertRelUdpPort, c.want);
  }
  // A setting of its own replaces it and says so; one equal to it says nothing.
  Long("QOR_INFO", "AlertRelUDPPort", 12206);
  // The last case above left a connect string without a port, so the derived value is 12206 and
  // this setting equals it. The equal value is tried before 14000 because the next check searches
  // the whole log for a message that the 14000 start writes.
  ASSERT_NE(Init(), nullptr);
  EXPECT_EQ(Log().find("Alerter reliable UDP"), std::string::npos);
  Long("QOR_INFO", "AlertRelUDPPort", 14000);
  ASSERT_NE(Init(), nullptr);
  EXPECT_EQ(alert_->alertRelUdpPort, 14000);
  EXPECT_NE(Log().find("Alerter reliable UDP = 14000"), std::string::npos) << Log();
}

TEST_F(AlerterInit, BothLogStoresAreCreatedWithTheirDictionariesAndOpenedAgain) {
  ASSERT_NE(Init(), nullptr);
  ASSERT_NE(alert_->incidentLog, nullptr) << Log();
  ASSERT_NE(alert_->eventLog, nullptr) << Log();
  const std::string incident = root_ + "/data/QORT.alerter/IncidentLog";
  const std::string event = root_ + "/data/QORT.alerter/EventLog";
  EXPECT_TRUE(fs::exists(incident + ".cat"));
  EXPECT_TRUE(fs::exists(event + ".cat"));
  // The time key and the second key of each: the incident id, the event id.
  EXPECT_TRUE(fs::exists(incident + "_000_T.ndx"));
  // The number in the index file name is the column's position counted from 0: IncidentID is
  // column 2 of its layout and EventID is column 7.
  EXPECT_TRUE(fs::exists(incident + "_000_2.ndx"));
  EXPECT_TRUE(fs::exists(event + "_000_T.ndx"));
  EXPECT_TRUE(fs::exists(event + "_000_7.ndx"));
  // The sizes follow from the layouts: 36 + 4 * 128 = 548 and 36 + 10 * 128 = 1316.
  EXPECT_EQ(alert_->incidentLogDictSize, 548u);
  EXPECT_EQ(alert_->eventLogDictSize, 1316u);
  ASSERT_NE(alert_->eventLogRecord, nullptr);
  EXPECT_EQ(TRESULT_getRowCount(alert_->eventLogRecord), 1);

  // A row in the event log, so that a second creation would show.
  TRESULT* r = TRESULT_dup(alert_->eventLogRecord);
  TRESULT_setTimeStamp(r, 1700000000);
  ASSERT_EQ(TSTORE_WriteResult(alert_->eventLog, r), 0);
  TRESULT_destroy(r);
  // The first alerter is ended before the file is measured and started again. The pointer is
  // cleared so that the freed state cannot be used by mistake.
  TALERTER_Free(alert_);
  alert_ = nullptr;
  const auto size = fs::file_size(event + "_000.dat");
  ASSERT_NE(Init(), nullptr);
  ASSERT_NE(alert_->eventLog, nullptr);
  TALERTER_Free(alert_);
  alert_ = nullptr;
  EXPECT_EQ(fs::file_size(event + "_000.dat"), size);

  // Both stores are read only after the second start, so this also shows that opening them again
  // left the dictionaries as they were.
  EXPECT_EQ(Dict(incident), kIncidentLayout);
  EXPECT_EQ(Dict(event), kEventLayout);
  // Each partition begins with the store's registry: the collection "<agent>.<store>", kept open.
  for (const auto& [path, collection] :
       {std::pair{incident, "ALERTER.IncidentLog"}, std::pair{event, "ALERTER.EventLog"}}) {
    const std::string bytes = testkit::ReadFile(path + "_000.dat");
    // The decoder is given a pointer without a length, so the size has to be checked first.
    ASSERT_GE(bytes.size(), 520u);
    TSTOREREGISTRY r{};
    TSTOREREGISTRY_Decode(reinterpret_cast<const unsigned char*>(bytes.data()), &r);
    EXPECT_STREQ(r.collectionName, collection);
    EXPECT_EQ(r.keepOpen, 1);
  }
}

// The event log's settings are read from a key below the incident log's key. The path under
// Agents/ALERTER/EventLog is a decoy: if it were used, the folder "beside" would appear. The
// backslash in the event path must come out as a folder separator.
TEST_F(AlerterInit, TheEventLogSettingsLieBeneathTheIncidentLogs) {
  String("Agents/ALERTER/IncidentLog", "Path", root_ + "/logs/Incidents");
  String("Agents/ALERTER/IncidentLog/EventLog", "Path", root_ + "/logs\\Events");
  String("Agents/ALERTER/IncidentLog/EventLog", "PartitionSize", "1 hour");
  String("Agents/ALERTER/EventLog", "Path", root_ + "/beside/Events");
  ASSERT_NE(Init(), nullptr);
  EXPECT_TRUE(fs::exists(root_ + "/logs/Incidents.cat"));
  EXPECT_TRUE(fs::exists(root_ + "/logs/Events.cat"));
  EXPECT_FALSE(fs::exists(root_ + "/beside"));
  // With both paths set, nothing may be created in the default folder.
  EXPECT_FALSE(fs::exists(root_ + "/data/QORT.alerter"));
  EXPECT_EQ(Dict(root_ + "/logs/Events"), kEventLayout);
}

// Losing a log store is not fatal: Init() succeeds and the store's pointer stays null, so code
// using either log has to allow for that. The two stores fail for different reasons, one for its
// path and the other for its type.
TEST_F(AlerterInit, AStoreThatCannotBeCreatedLeavesTheAlerterWithoutIt) {
  // A plain file standing where the path needs a folder makes creation fail whatever rights the
  // test runs with.
  std::ofstream(root_ + "/plainfile") << "x";
  String("Agents/ALERTER/IncidentLog", "Path", root_ + "/plainfile/sub/IncidentLog");
  Long("Agents/ALERTER/IncidentLog/EventLog", "StoreType", 5);
  ASSERT_NE(Init(), nullptr);
  EXPECT_EQ(alert_->incidentLog, nullptr);
  EXPECT_EQ(alert_->eventLog, nullptr);
  const std::string log = Log();
  EXPECT_NE(log.find("Loc=12010155,Rc=-1,No=0,Cannot create data store for incident log"), std::string::npos) << log;
  EXPECT_NE(log.find("Loc=12010185,Rc=-1,No=0,Cannot create data store for event log"), std::string::npos) << log;
  EXPECT_NE(log.find("Cannot create TSTORE type 5."), std::string::npos) << log;
  // The failures are found in the log and must no longer be on the status stack, where a later
  // caller could take them for its own.
  EXPECT_EQ(TSL_GetStatusCount(), 0);
}

}  // namespace
