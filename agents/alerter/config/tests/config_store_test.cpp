// The configuration store over real configuration databases loaded from text: every read,
// write and delete function with its defaults, result codes and texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "alerter/config_store.h"
#include "alerter/tmapi.h"
#include "tsl/cfgtext.h"
#include "tsl/scrambler.h"
#include "tsl/status.h"

namespace fs = std::filesystem;

namespace {

// Loads this text into a fresh database for each test and runs the store's functions against it.
// Tests check three things: the value returned, the status left behind, and what the database then
// holds, seen through Unload and Names instead of the functions under test. In the results, 0 is
// success, -3 means not found and -1 covers other refusals and failures. The status stack is
// shared by the calls, so tests reset it after an expected failure before they count or read
// entries again. Several tests depend on exact entries here, including the deliberately incomplete
// ones.
constexpr const char* kText = R"(; An alerter's configuration as a site keeps it.
ALERTER/ACTIONS/PAGEOPS,TYPE,STRING,PAGE
			,DATA,STRING,{PAGETYPE=NUMERIC;PHONE={555-0100};CONNTIMEOUT=30;COMPTIMEOUT=60}
			,FORMAT,STRING,{@ACTION_ID@,@PAGETYPE@,@PHONE@,,,{Disk full},@CONNTIMEOUT@,@COMPTIMEOUT@}
			,TIMEDELAY,STRING,30 sec
			,REPEATCOUNT,LONG,2
			,RETRYCOUNT,LONG,3
			,RUNWHEN,LONG,2
			,INCLUDE,STRING,[HOUR]{int}in[8..17]
ALERTER/ACTIONS/MINIMAL,TYPE,STRING,STANDARD
ALERTER/ACTIONS/NOTYPE,DATA,STRING,OBJECTNAME=X
ALERTER/EVENTACTIONS/QORT.*.DISKFULL,PRIORITY,LONG,2
			,CLOSEAFTERLASTACTION,LONG,0
			,REMOVETIME,STRING,10 minutes
ALERTER/EVENTACTIONS/QORT.*.DISKFULL/ACTIONS/2,TYPE,STRING,STANDARD
					,DATA,STRING,OBJECTNAME=QORT.CONSOLE1
					,FORMAT,STRING,Disk @EVENT_KEYS@ is full
					,RETRYINTERVAL,STRING,5 minutes
ALERTER/EVENTACTIONS/QORT.*.DISKFULL/ACTIONS/10,USETEMPLATE,LONG,1
					,TEMPLATE,STRING,PAGEOPS
ALERTER/EVENTACTIONS/QORT.*.DISKFULL/ACTIONS/3,USETEMPLATE,LONG,1
ALERTER/EVENTACTIONS/QORT.*.DISKFULL/ACTIONS/4,USETEMPLATE,LONG,1
					,TEMPLATE,STRING,GONE
ALERTER/EVENTACTIONS,*.CPU,KEY,
ALERTER/ACTIONTYPES/MYCMD,INTERFACE,LONG,3
			,CMDLINE,STRING,/usr/bin/logger -t vzk @MESSAGE@
			,IPC,LONG,2
			,TIMEOUT,LONG,30
ALERTER/ACTIONTYPES/NOIFACE,CMDLINE,STRING,/bin/true
ALERTER/ACTIONTYPES/STANDARD,INTERFACE,LONG,3
USERPARMS/OPS_PHONE,VALUE,STRING,555-0100
USERPARMS/NOVALUE,OTHER,STRING,x
)";

// Fills a fixed-size field, cutting the text at N - 1 characters so that a terminator remains. A
// text that is too long is shortened silently, which callers must rule out when the length itself
// is under test.
template <size_t N>
void Set(char (&field)[N], const std::string& text) {
  // Clears the whole field first, so no remains of a longer earlier text are left behind the
  // terminator. The tests compare whole structures with memcmp and would see them.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Reads the newest status entry; the structure starts zeroed. Call it before TSL_ResetStatus,
// which the tests use to clear the stack.
std::string LastText() {
  TSL_STATUS s{};
  TSL_GetLastStatus(&s);
  return s.text;
}
long LastLocation() {
  TSL_STATUS s{};
  TSL_GetLastStatus(&s);
  return s.location;
}

// Each test has its own directory and database, so a test may alter or delete anything without
// affecting another.
class ConfigStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be a writable array, because mkdtemp replaces the XXXXXX in place.
    char templ[] = "/tmp/vzk_alertcfg_XXXXXX";
    dir_ = mkdtemp(templ);
    // The stream is a temporary that closes at the end of this statement, so the text is
    // completely on disk before it is loaded below.
    std::ofstream(dir_ + "/alerter.txt") << kText;
    Open(TSL_CFG_READWRITE);
    ASSERT_EQ(TSL_CfgLoadNoPrintfs(alert_.cfg, (dir_ + "/alerter.txt").c_str()), 0);
    // Drops whatever opening and loading left on the stack, so that a later count of 0 speaks for
    // the calls of the test alone.
    TSL_ResetStatus(0);
  }
  void TearDown() override {
    // The database is closed before its directory is removed.
    TSL_CfgClose(alert_.cfg);
    TSL_ResetStatus(0);
    fs::remove_all(dir_);
  }
  // Closes the handle already held, if there is one, and opens the same file again, so the data
  // stay while the access mode changes. The first call, from SetUp, finds no handle.
  void Open(long flags) {
    if (alert_.cfg != nullptr) TSL_CfgClose(alert_.cfg);
    alert_.cfg = TSL_CfgOpen((dir_ + "/alerter.cfg").c_str(), flags);
    ASSERT_FALSE(TSL_CfgBadHandle(alert_.cfg));
  }
  // The database's entries below key, in its text form.
  std::string Unload(const std::string& key) {
    const std::string file = dir_ + "/unload.txt";
    // The previous dump has to go first. If nothing is written for a missing key, the read below
    // then gives an empty string and not the old text, and tests take "" to mean that the key is
    // gone.
    fs::remove(file);
    TSL_CfgUnloadKeyNoPrintfs(alert_.cfg, file.c_str(), key.c_str());
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Lists the names below a key in the order the database returns them. Tests use it to see
  // exactly which entries a write has stored.
  std::vector<std::string> Names(const std::string& key, long type = T_ANY) {
    std::vector<char> buf(32000, '\0');
    TSL_CfgBldNameList(alert_.cfg, key.c_str(), type, static_cast<long>(buf.size()), buf.data());
    std::vector<std::string> out;
    // The names lie one after another, each with its terminator, and an empty name ends the list:
    // PRIORITY, zero, REMOVETIME, zero, zero gives two. The zeroed buffer makes an empty list end
    // at once.
    for (const char* n = buf.data(); *n != '\0'; n += std::strlen(n) + 1) out.emplace_back(n);
    return out;
  }

  std::string dir_;
  ALERTSTRUCT alert_;
};

// Covers a full definition, a minimal one and two that count as missing.
TEST_F(ConfigStore, ActionDefinitionsReadWithTheirDefaults) {
  TALERTER_ACTIONDEF d{};
  ASSERT_EQ(TALERTER_GetActionDef(&alert_, "pageops", &d), 0);
  // The lookup ignores case, but the name comes back as the caller spelled it, not as the database
  // holds it.
  EXPECT_STREQ(d.name, "pageops");
  EXPECT_STREQ(d.type, "PAGE");
  EXPECT_STREQ(d.data, "{PAGETYPE=NUMERIC;PHONE={555-0100};CONNTIMEOUT=30;COMPTIMEOUT=60}");
  EXPECT_STREQ(d.format, "{@ACTION_ID@,@PAGETYPE@,@PHONE@,,,{Disk full},@CONNTIMEOUT@,@COMPTIMEOUT@}");
  EXPECT_STREQ(d.timeDelay, "30 sec");
  EXPECT_EQ(d.repeatCount, 2);
  EXPECT_EQ(d.retryCount, 3);
  EXPECT_EQ(d.runWhen, TALERTER_RUN_CONDITIONAL);
  EXPECT_STREQ(d.include, "[HOUR]{int}in[8..17]");
  // Only TYPE is stored: every other entry has its default, and nothing is written back.
  const std::string before = Unload("ALERTER/ACTIONS/MINIMAL");
  ASSERT_EQ(TALERTER_GetActionDef(&alert_, "MINIMAL", &d), 0);
  EXPECT_STREQ(d.type, "STANDARD");
  EXPECT_STREQ(d.data, "");
  EXPECT_STREQ(d.format, "");
  EXPECT_STREQ(d.timeDelay, "");
  EXPECT_STREQ(d.repeatInterval, "");
  EXPECT_EQ(d.repeatCount, 0);
  EXPECT_STREQ(d.retryInterval, "1 minute");
  EXPECT_EQ(d.retryCount, 9);
  EXPECT_EQ(d.repeatOnDups, 0);
  EXPECT_EQ(d.runWhen, TALERTER_RUN_ALWAYS);
  EXPECT_STREQ(d.include, "");
  EXPECT_STREQ(d.exclude, "");
  EXPECT_EQ(Unload("ALERTER/ACTIONS/MINIMAL"), before);
  // Filling in a default is no error, so it must leave no status entry.
  EXPECT_EQ(TSL_GetStatusCount(), 0);
  // TYPE decides existence.
  for (const char* missing : {"NOTYPE", "NOWHERE"}) {
    SCOPED_TRACE(missing);
    // NOTYPE does exist in the database with a DATA entry, yet it gives the same answer as
    // NOWHERE, which has no key at all.
    EXPECT_EQ(TALERTER_GetActionDef(&alert_, missing, &d), -3);
    EXPECT_EQ(LastLocation(), 12090010);
    EXPECT_EQ(LastText(), std::string("Action ") + missing + " not found");
    TSL_ResetStatus(0);
  }
}

// Follows one definition through its whole life: written, read, overwritten, deleted and then
// missed.
TEST_F(ConfigStore, ActionDefinitionsAreWrittenAndDeleted) {
  TALERTER_ACTIONDEF d{};
  Set(d.name, "NEWDEF");
  Set(d.type, "SYSTEMLOG");
  Set(d.data, "{TYPE=ERROR;MSG={@EVENT_TEXT@}}");
  Set(d.repeatInterval, "1 hour");
  d.repeatCount = 4;
  Set(d.retryInterval, "2 minutes");
  d.retryCount = 1;
  d.repeatOnDups = 1;
  d.runWhen = TALERTER_RUN_NEVER;
  Set(d.exclude, "[DAY]{int}=[0]");
  ASSERT_EQ(TALERTER_PutActionDef(&alert_, &d), 0);
  TALERTER_ACTIONDEF back{};
  ASSERT_EQ(TALERTER_GetActionDef(&alert_, "NEWDEF", &back), 0);
  // Compares the bytes behind the terminators as well. This works because both structures start
  // zeroed and Set clears its field.
  EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);
  // All twelve entries are stored; an empty DATA reads back empty.
  EXPECT_EQ(Names("ALERTER/ACTIONS/NEWDEF").size(), 12u);
  Set(d.data, "");
  ASSERT_EQ(TALERTER_PutActionDef(&alert_, &d), 0);
  ASSERT_EQ(TALERTER_GetActionDef(&alert_, "NEWDEF", &back), 0);
  EXPECT_STREQ(back.data, "");
  long type = 0;
  // Asks for the type with no buffer. A length above 0 shows that the empty text is still a stored
  // string entry, which a read through the store could not tell from a default.
  EXPECT_GT(TSL_CfgRead(alert_.cfg, "ALERTER/ACTIONS/NEWDEF", "DATA", T_ANY, 0, nullptr, nullptr, &type), 0);
  EXPECT_EQ(type, T_STRING);

  // Deleting ignores case just as reading does. The second delete below shows that a missing
  // definition is reported, not passed over.
  ASSERT_EQ(TALERTER_DeleteActionDef(&alert_, "newdef"), 0);
  EXPECT_EQ(TALERTER_GetActionDef(&alert_, "NEWDEF", &back), -3);
  TSL_ResetStatus(0);
  EXPECT_EQ(TALERTER_DeleteActionDef(&alert_, "NEWDEF"), -3);
  EXPECT_EQ(LastText(), "Action NEWDEF not found");
}

// Covers both ways of naming a handler: mask and event id apart, or one name with a null event id.
TEST_F(ConfigStore, EventHandlersWithTheirDefaultsAndActions) {
  TALERTER_EVENTHANDLER h{};
  ASSERT_EQ(TALERTER_GetEventHandler(&alert_, "QORT.*", "DISKFULL", &h), 0);
  EXPECT_STREQ(h.mask, "QORT.*");
  EXPECT_STREQ(h.eventId, "DISKFULL");
  EXPECT_EQ(h.priority, 2);
  EXPECT_EQ(h.createEventLog, 1);
  EXPECT_EQ(h.createIncident, 1);
  EXPECT_EQ(h.newIncOnDups, 0);
  // The stored entry is spelled CLOSEAFTERLASSTACTION; the one of the command's spelling is
  // not read, so the default holds.
  EXPECT_EQ(h.closeAfterLastAction, 1);
  EXPECT_STREQ(h.removeTime, "10 minutes");
  // Counts the actions stored below the handler, 2, 10, 3 and 4, including the two whose template
  // cannot be read.
  EXPECT_EQ(h.actionCount, 4);
  // One name: split at its last ".".
  TALERTER_EVENTHANDLER same{};
  ASSERT_EQ(TALERTER_GetEventHandler(&alert_, "QORT.*.DISKFULL", nullptr, &same), 0);
  EXPECT_EQ(std::memcmp(&same, &h, sizeof h), 0);
  // The key alone is a handler, with every default.
  ASSERT_EQ(TALERTER_GetEventHandler(&alert_, "*.CPU", nullptr, &h), 0);
  EXPECT_EQ(h.priority, 5);
  EXPECT_STREQ(h.removeTime, "5 minutes");
  EXPECT_EQ(h.actionCount, 0);
  EXPECT_EQ(TALERTER_GetEventHandler(&alert_, "QORT.*", "MEMORY", &h), -3);
  EXPECT_EQ(LastLocation(), 12125010);
  EXPECT_EQ(LastText(), "Event Handler QORT.*.MEMORY not found");
  TSL_ResetStatus(0);

  // Sequence names are texts, in the order the database keeps them.
  std::vector<std::string> seq;
  ASSERT_EQ(TALERTER_ListEventActionSequences(&alert_, "QORT.*", "DISKFULL", &seq), 0);
  // The order is that of the loaded text. Sorted as numbers it would be 2, 3, 4, 10 and sorted as
  // texts 10, 2, 3, 4, so callers who need a sorted run must sort for themselves.
  EXPECT_EQ(seq, (std::vector<std::string>{"2", "10", "3", "4"}));
  // The handler exists but has no actions, and that too is answered with -3, not with an empty
  // list.
  EXPECT_EQ(TALERTER_ListEventActionSequences(&alert_, "*.CPU", nullptr, &seq), -3);

  // The structure still holds values from the reads above, so each of its fields is set again
  // before it is written.
  Set(h.mask, "QORT.DB1");
  Set(h.eventId, "LOCKS");
  h.priority = 1;
  h.createEventLog = 0;
  h.createIncident = 1;
  h.newIncOnDups = 1;
  h.closeAfterLastAction = 0;
  Set(h.removeTime, "1 hour");
  // The count is worked out on reading and not stored, as the list of names below shows. It must
  // be 0 here for the comparison with the handler read back, which has no actions yet.
  h.actionCount = 0;
  ASSERT_EQ(TALERTER_PutEventHandler(&alert_, &h), 0);
  EXPECT_EQ(Names("ALERTER/EVENTACTIONS/QORT.DB1.LOCKS"),
            (std::vector<std::string>{"PRIORITY", "CREATEEVENTLOG", "CREATEINCIDENT", "NEWINCONDUPS",
                                      "CLOSEAFTERLASSTACTION", "REMOVETIME"}));
  TALERTER_EVENTHANDLER back{};
  ASSERT_EQ(TALERTER_GetEventHandler(&alert_, "QORT.DB1.LOCKS", nullptr, &back), 0);
  EXPECT_EQ(std::memcmp(&back, &h, sizeof h), 0);

  // Deleting a handler takes its event actions with it.
  ASSERT_EQ(TALERTER_DeleteEventHandler(&alert_, "QORT.*.DISKFULL", nullptr), 0);
  // Looks at the database directly, since an orphaned action below the key would not show up in a
  // failed handler read.
  EXPECT_EQ(Unload("ALERTER/EVENTACTIONS/QORT.*.DISKFULL"), "");
  EXPECT_EQ(TALERTER_DeleteEventHandler(&alert_, "QORT.*", "DISKFULL"), -3);
  TSL_ResetStatus(0);
}

// An event action with a template stores just the template's name, so its settings are looked up
// again on each read.
TEST_F(ConfigStore, EventActionsReadTheirTemplateAtTheTimeOfUse) {
  TALERTER_EVENTACTION a{};
  ASSERT_EQ(TALERTER_GetEventAction(&alert_, "QORT.*", "DISKFULL", "10", &a), 0);
  EXPECT_EQ(a.useTemplate, 1);
  EXPECT_STREQ(a.def.name, "PAGEOPS");
  EXPECT_STREQ(a.def.type, "PAGE");
  EXPECT_EQ(a.def.retryCount, 3);
  // A later change of the definition reaches the event action.
  TALERTER_ACTIONDEF d{};
  ASSERT_EQ(TALERTER_GetActionDef(&alert_, "PAGEOPS", &d), 0);
  d.retryCount = 7;
  Set(d.timeDelay, "2 minutes");
  ASSERT_EQ(TALERTER_PutActionDef(&alert_, &d), 0);
  // The single name is split from the right: 10 is the sequence, DISKFULL the event id, and QORT.*
  // remains as the mask, point included.
  ASSERT_EQ(TALERTER_GetEventAction(&alert_, "QORT.*.DISKFULL.10", nullptr, nullptr, &a), 0);
  EXPECT_STREQ(a.mask, "QORT.*");
  EXPECT_STREQ(a.eventId, "DISKFULL");
  EXPECT_STREQ(a.sequence, "10");
  EXPECT_EQ(a.def.retryCount, 7);
  EXPECT_STREQ(a.def.timeDelay, "2 minutes");

  // Without a template the event action carries its own settings.
  ASSERT_EQ(TALERTER_GetEventAction(&alert_, "QORT.*", "DISKFULL", "2", &a), 0);
  EXPECT_EQ(a.useTemplate, 0);
  // The definition's name is filled in only when a template is used; an empty one marks settings
  // of the event action's own.
  EXPECT_STREQ(a.def.name, "");
  EXPECT_STREQ(a.def.type, "STANDARD");
  EXPECT_STREQ(a.def.data, "OBJECTNAME=QORT.CONSOLE1");
  EXPECT_STREQ(a.def.format, "Disk @EVENT_KEYS@ is full");
  EXPECT_STREQ(a.def.retryInterval, "5 minutes");
  // Settings missing from the event action get the same defaults as those of a definition.
  EXPECT_EQ(a.def.retryCount, 9);
  EXPECT_EQ(TSL_GetStatusCount(), 0);

  EXPECT_EQ(TALERTER_GetEventAction(&alert_, "QORT.*", "DISKFULL", "9", &a), -3);
  EXPECT_EQ(LastLocation(), 12110010);
  EXPECT_EQ(LastText(), "Event Action QORT.*, DISKFULL, 9 not found");
  TSL_ResetStatus(0);
  // A sequence without an event id is neither of the two ways to name an event action. It is
  // refused as a bad call with -1, in contrast to the -3 for one that is not there.
  EXPECT_EQ(TALERTER_GetEventAction(&alert_, "QORT.*", nullptr, "9", &a), -1);
  TSL_ResetStatus(0);
}

// Sequence 3 asks for a template but names none; sequence 4 names GONE, which is not defined. In
// the second case the failed lookup leaves its own entry below the newest one.
TEST_F(ConfigStore, AnEventActionWhoseTemplateCannotBeReadIsReportedAndKept) {
  const struct {
    const char* sequence;
    std::vector<std::string> stack;  // newest first
  } cases[] = {
      {"3", {"Event Action QORT.*, DISKFULL, 3 has corrupt config info"}},
      {"4", {"Event Action QORT.*, DISKFULL, 4 has corrupt config info", "Action GONE not found"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sequence);
    const std::string key = std::string("ALERTER/EVENTACTIONS/QORT.*.DISKFULL/ACTIONS/") + c.sequence;
    const std::string before = Unload(key);
    // Without this, an unload that found nothing would make the later comparison pass with two
    // empty strings.
    ASSERT_FALSE(before.empty());
    // Reads twice, because the first read must not remove or repair the entry. The second has to
    // fail in the same way and find the same bytes.
    for (int round = 0; round < 2; ++round) {
      TALERTER_EVENTACTION a{};
      EXPECT_EQ(TALERTER_GetEventAction(&alert_, "QORT.*", "DISKFULL", c.sequence, &a), -1);
      const auto entries = tsl::StatusEntries();
      // Fatal on purpose, as the loop below indexes the expected stack by the number of entries
      // found.
      ASSERT_EQ(entries.size(), c.stack.size());
      for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(std::string(entries[i].text), c.stack[i]);
      EXPECT_EQ(entries[0].location, 12110020);
      TSL_ResetStatus(0);
      EXPECT_EQ(Unload(key), before);
    }
  }
}

// Covers a missing handler, an action switched to a template and a new action with its own
// settings.
TEST_F(ConfigStore, EventActionsAreWrittenOnlyForHandlersThatExist) {
  TALERTER_EVENTACTION a{};
  Set(a.mask, "QORT.*");
  Set(a.eventId, "NOPE");
  Set(a.sequence, "1");
  Set(a.def.type, "STANDARD");
  EXPECT_EQ(TALERTER_PutEventAction(&alert_, &a), -3);
  EXPECT_EQ(LastLocation(), 12120010);
  EXPECT_EQ(LastText(), "Cannot create an action for a nonexistent event handler: QORT.*.NOPE");
  // The refusal must come before anything is written, so not even an empty key for the handler may
  // be left.
  EXPECT_EQ(Unload("ALERTER/EVENTACTIONS/QORT.*.NOPE"), "");
  TSL_ResetStatus(0);

  // A template: the event action's own settings go; only the two entries stay.
  Set(a.eventId, "DISKFULL");
  Set(a.sequence, "2");
  // Sequence 2 held TYPE, DATA, FORMAT and RETRYINTERVAL until now. The type still set in the
  // structure is not stored either, because the template provides it.
  a.useTemplate = 1;
  Set(a.def.name, "MINIMAL");
  ASSERT_EQ(TALERTER_PutEventAction(&alert_, &a), 0);
  // This is the check that proves the old settings are gone. The type read back below is no proof,
  // as STANDARD is both the old value and that of MINIMAL.
  EXPECT_EQ(Names("ALERTER/EVENTACTIONS/QORT.*.DISKFULL/ACTIONS/2"),
            (std::vector<std::string>{"USETEMPLATE", "TEMPLATE"}));
  TALERTER_EVENTACTION back{};
  ASSERT_EQ(TALERTER_GetEventAction(&alert_, "QORT.*", "DISKFULL", "2", &back), 0);
  EXPECT_STREQ(back.def.type, "STANDARD");

  // Without one: every entry of a definition beside USETEMPLATE and TEMPLATE.
  std::memset(&a.def, 0, sizeof a.def);
  a.useTemplate = 0;
  Set(a.sequence, "20");
  Set(a.def.type, "FORWARD");
  Set(a.def.data, "{OBJECTNAME=QORB.ALERTER;USEUDP=1}");
  Set(a.def.retryInterval, "1 minute");
  a.def.retryCount = 2;
  ASSERT_EQ(TALERTER_PutEventAction(&alert_, &a), 0);
  // Twelve settings as for a definition, plus the two entries for the template, which are written
  // even when no template is used.
  EXPECT_EQ(Names("ALERTER/EVENTACTIONS/QORT.*.DISKFULL/ACTIONS/20").size(), 14u);
  ASSERT_EQ(TALERTER_GetEventAction(&alert_, "QORT.*", "DISKFULL", "20", &back), 0);
  EXPECT_EQ(std::memcmp(&back, &a, sizeof a), 0);

  ASSERT_EQ(TALERTER_DeleteEventAction(&alert_, "QORT.*", "DISKFULL", "20"), 0);
  EXPECT_EQ(TALERTER_GetEventAction(&alert_, "QORT.*", "DISKFULL", "20", &back), -3);
  TSL_ResetStatus(0);
}

// Goes through the built-in names in mixed case: they can be read anywhere and changed nowhere.
TEST_F(ConfigStore, BuiltInActionTypesLiveInNoStore) {
  // Read without a database at all; the stored ALERTER/ACTIONTYPES/STANDARD is never read.
  ALERTSTRUCT none;
  for (const char* name : {"standard", "LOG", "Forward", "SNMPTRAP", "SYSTEMLOG", "email_using_smtp"}) {
    SCOPED_TRACE(name);
    TALERTER_ACTIONTYPE t{};
    // Fills the structure with a pattern first, so that any field the call leaves untouched shows
    // up in the comparison below.
    std::memset(&t, 0x55, sizeof t);
    ASSERT_EQ(TALERTER_GetActionType(&none, name, &t), 0);
    EXPECT_EQ(TALERTER_IsBuiltInActionType(name), 1);
    EXPECT_EQ(t.interface, TALERTER_INTERFACE_INTERNAL);
    EXPECT_EQ(strcasecmp(t.name, name), 0);
    TALERTER_ACTIONTYPE zero{};
    // Takes the name over from the result, so the comparison does not depend on its spelling.
    // Apart from the name, the interface must be 1 and the remaining bytes zero.
    std::memcpy(zero.name, t.name, sizeof zero.name);
    zero.interface = 1;
    EXPECT_EQ(std::memcmp(&t, &zero, sizeof t), 0);
    // Puts the caller's spelling into the structure, because the message checked below repeats the
    // name as it was given.
    std::memcpy(t.name, name, std::strlen(name) + 1);
    EXPECT_EQ(TALERTER_PutActionType(&alert_, &t), -1);
    EXPECT_EQ(LastLocation(), 12140010);
    EXPECT_EQ(LastText(), std::string("Action Type ") + name + " cannot be altered");
    EXPECT_EQ(TALERTER_DeleteActionType(&alert_, name), -1);
    EXPECT_EQ(LastLocation(), 12150010);
    EXPECT_EQ(LastText(), std::string("Action Type ") + name + " cannot be altered");
    TSL_ResetStatus(0);
  }
  // EMAIL looks like a built-in type but is an ordinary stored one; the built-in mail type is
  // EMAIL_USING_SMTP.
  EXPECT_EQ(TALERTER_IsBuiltInActionType("EMAIL"), 0);
  // The stored entry that shares a built-in name has outlived the refused write and delete.
  EXPECT_NE(Unload("ALERTER/ACTIONTYPES/STANDARD"), "");
}

// INTERFACE decides whether a stored type exists, as TYPE does for a definition: NOIFACE has a
// command line but counts as missing.
TEST_F(ConfigStore, StoredActionTypesNeedTheirInterface) {
  TALERTER_ACTIONTYPE t{};
  ASSERT_EQ(TALERTER_GetActionType(&alert_, "MYCMD", &t), 0);
  EXPECT_EQ(t.interface, 3);
  EXPECT_STREQ(t.cmdLine, "/usr/bin/logger -t vzk @MESSAGE@");
  EXPECT_EQ(t.ipc, TALERTER_IPC_ANONYMOUS_PIPE);
  EXPECT_EQ(t.timeout, 30);
  EXPECT_STREQ(t.inPath, "");
  EXPECT_EQ(t.multiple, 0);
  EXPECT_EQ(TALERTER_GetActionType(&alert_, "NOIFACE", &t), -3);
  EXPECT_EQ(LastLocation(), 12130010);
  EXPECT_EQ(LastText(), "Action Type NOIFACE not found");
  TSL_ResetStatus(0);

  // The structure is reused after a failed read, so each field is given a value again before the
  // write.
  Set(t.name, "PAGER");
  t.interface = 2;
  Set(t.cmdLine, "/opt/pager/bin/page @PHONE@");
  Set(t.inPath, "/var/spool/pager/in");
  Set(t.outPath, "/var/spool/pager/out");
  Set(t.inTempl, "pagein");
  Set(t.outTempl, "pageout");
  t.ipc = TALERTER_IPC_FILE;
  Set(t.pipeName, "");
  t.timeout = 120;
  t.multiple = 1;
  t.minimized = 1;
  ASSERT_EQ(TALERTER_PutActionType(&alert_, &t), 0);
  // One entry for each field except the name, which is the key.
  EXPECT_EQ(Names("ALERTER/ACTIONTYPES/PAGER").size(), 11u);
  TALERTER_ACTIONTYPE back{};
  ASSERT_EQ(TALERTER_GetActionType(&alert_, "pager", &back), 0);
  // The name came back as "pager", the spelling asked for, so it is set to the stored one before
  // the structures are compared.
  Set(back.name, "PAGER");
  EXPECT_EQ(std::memcmp(&back, &t, sizeof t), 0);
  ASSERT_EQ(TALERTER_DeleteActionType(&alert_, "PAGER"), 0);
  EXPECT_EQ(TALERTER_GetActionType(&alert_, "PAGER", &back), -3);
  TSL_ResetStatus(0);
}

// Parameters live under USERPARMS, outside the ALERTER key, which is why tests that compare the
// whole store unload both.
TEST_F(ConfigStore, UserParameters) {
  TALERTER_PARAMETER p{};
  ASSERT_EQ(TALERTER_GetParameter(&alert_, "ops_phone", &p), 0);
  EXPECT_STREQ(p.name, "ops_phone");
  EXPECT_STREQ(p.value, "555-0100");
  // No VALUE: not there, and nothing said about it.
  EXPECT_EQ(TALERTER_GetParameter(&alert_, "NOVALUE", &p), -3);
  EXPECT_EQ(TALERTER_GetParameter(&alert_, "MISSING", &p), -3);
  // A missing parameter leaves no status entry, unlike a missing definition, handler or action
  // type. Callers have to go by the result code.
  EXPECT_EQ(TSL_GetStatusCount(), 0);
  Set(p.name, "SITE");
  // The comma and the blanks are part of the value. A comma separates fields in the database's
  // text form, yet here it must come back unchanged.
  Set(p.value, "Ljubljana, DC 2");
  ASSERT_EQ(TALERTER_PutParameter(&alert_, &p), 0);
  TALERTER_PARAMETER back{};
  ASSERT_EQ(TALERTER_GetParameter(&alert_, "SITE", &back), 0);
  EXPECT_STREQ(back.value, "Ljubljana, DC 2");
  ASSERT_EQ(TALERTER_DeleteParameter(&alert_, "SITE"), 0);
  EXPECT_EQ(TALERTER_GetParameter(&alert_, "SITE", &back), -3);
}

// Tries each bad name on the get, delete and put functions. A slash would make PAGEOPS/DATA reach
// an entry inside another definition.
TEST_F(ConfigStore, NamesThatWouldReachIntoOtherKeysAreRefusedEverywhere) {
  const std::string before = Unload("ALERTER") + Unload("USERPARMS");
  // Two hundred characters, meant to be longer than the names the store accepts.
  const std::string tooLong(200, 'N');
  const struct {
    const char* name;
    const char* text;
  } names[] = {
      {"PAGEOPS/DATA", "names may not hold"},
      {"..\\ACTIONS", "names may not hold"},
      {"A\tB", "names may not hold"},
      {"A\x7f", "names may not hold"},
      {"", "the name is empty"},
      {tooLong.c_str(), "longer than"},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    // The call is made while the arguments are evaluated, so its status is already on the stack
    // when the checks run. The reset at the end makes the next call report for itself.
    const auto refused = [&](int rc, const char* what) {
      EXPECT_EQ(rc, -1) << what;
      EXPECT_NE(LastText().find(n.text), std::string::npos) << what << ": " << LastText();
      // Finding the text at position 0 means that the message starts with it.
      EXPECT_EQ(LastText().rfind("Invalid ", 0), 0u) << what << ": " << LastText();
      TSL_ResetStatus(0);
    };
    TALERTER_ACTIONDEF d{};
    TALERTER_EVENTHANDLER h{};
    TALERTER_EVENTACTION a{};
    TALERTER_ACTIONTYPE t{};
    TALERTER_PARAMETER p{};
    refused(TALERTER_GetActionDef(&alert_, n.name, &d), "GetActionDef");
    refused(TALERTER_DeleteActionDef(&alert_, n.name), "DeleteActionDef");
    refused(TALERTER_GetActionType(&alert_, n.name, &t), "GetActionType");
    refused(TALERTER_DeleteActionType(&alert_, n.name), "DeleteActionType");
    refused(TALERTER_GetParameter(&alert_, n.name, &p), "GetParameter");
    refused(TALERTER_DeleteParameter(&alert_, n.name), "DeleteParameter");
    // The bad name is tried in each position while the other parts stay valid, so the refusal can
    // come only from the part under test.
    refused(TALERTER_GetEventHandler(&alert_, n.name, "DISKFULL", &h), "GetEventHandler mask");
    refused(TALERTER_GetEventHandler(&alert_, "QORT.*", n.name, &h), "GetEventHandler event id");
    refused(TALERTER_DeleteEventHandler(&alert_, "QORT.*", n.name), "DeleteEventHandler");
    refused(TALERTER_GetEventAction(&alert_, "QORT.*", "DISKFULL", n.name, &a), "GetEventAction");
    refused(TALERTER_DeleteEventAction(&alert_, "QORT.*", "DISKFULL", n.name), "DeleteEventAction");
    // A name that does not fit would be cut by Set to a shorter, valid one, and the put would then
    // succeed and change the database. The long name is therefore left to the functions that take
    // it as an argument.
    if (std::strlen(n.name) < sizeof d.name) {
      Set(d.name, n.name);
      Set(d.type, "STANDARD");
      refused(TALERTER_PutActionDef(&alert_, &d), "PutActionDef");
      Set(t.name, n.name);
      refused(TALERTER_PutActionType(&alert_, &t), "PutActionType");
      Set(p.name, n.name);
      refused(TALERTER_PutParameter(&alert_, &p), "PutParameter");
      Set(h.mask, "QORT.*");
      Set(h.eventId, n.name);
      refused(TALERTER_PutEventHandler(&alert_, &h), "PutEventHandler");
    }
    // Tested apart from the others because the limit here is the size of the sequence field.
    if (std::strlen(n.name) < sizeof a.sequence) {
      Set(a.mask, "QORT.*");
      Set(a.eventId, "DISKFULL");
      Set(a.sequence, n.name);
      refused(TALERTER_PutEventAction(&alert_, &a), "PutEventAction");
    }
  }
  // A last look at everything stored: none of the refused calls may have left a trace.
  EXPECT_EQ(Unload("ALERTER") + Unload("USERPARMS"), before);
}

// Provokes a failure in the middle of a write, once over a full definition and once over an event
// action with few entries.
TEST_F(ConfigStore, AWriteThatFailsPutsBackWhatItHadWritten) {
  // An entry that the definition's write reaches late is a key here: that write fails.
  ASSERT_GE(TSL_CfgWrite(alert_.cfg, "ALERTER/ACTIONS/PAGEOPS/REPEATINTERVAL", "BLOCKED", T_STRING, 2, "x"), 0);
  // Taken after the blocking key is in place, so that this key belongs to the state to be
  // restored.
  const std::string before = Unload("ALERTER/ACTIONS/PAGEOPS");
  TALERTER_ACTIONDEF d{};
  Set(d.name, "PAGEOPS");
  Set(d.type, "EMAIL");
  Set(d.data, "{TO={ops@example.org}}");
  Set(d.format, "{}");
  Set(d.timeDelay, "1 hour");
  Set(d.repeatInterval, "5 minutes");
  EXPECT_EQ(TALERTER_PutActionDef(&alert_, &d), -1);
  EXPECT_EQ(LastLocation(), 12091010);
  EXPECT_EQ(LastText(), "Could not write action definition PAGEOPS; it was left as it was");
  TSL_ResetStatus(0);
  // Compares the whole key, so both changed values and entries added before the failure would
  // show.
  EXPECT_EQ(Unload("ALERTER/ACTIONS/PAGEOPS"), before);
  TALERTER_ACTIONDEF back{};
  ASSERT_EQ(TALERTER_GetActionDef(&alert_, "PAGEOPS", &back), 0);
  // Reads through the store as well: the type and the time delay have their old values, not EMAIL
  // and 1 hour.
  EXPECT_STREQ(back.type, "PAGE");
  EXPECT_STREQ(back.timeDelay, "30 sec");

  // The same for an event action: entries that were not there before go again.
  ASSERT_GE(TSL_CfgWrite(alert_.cfg, "ALERTER/EVENTACTIONS/QORT.*.DISKFULL/ACTIONS/2/TIMEDELAY", "K", T_STRING, 2, "y"), 0);
  const std::string actionBefore = Unload("ALERTER/EVENTACTIONS/QORT.*.DISKFULL/ACTIONS/2");
  TALERTER_EVENTACTION a{};
  Set(a.mask, "QORT.*");
  Set(a.eventId, "DISKFULL");
  Set(a.sequence, "2");
  Set(a.def.name, "MINIMAL");
  Set(a.def.type, "FORWARD");
  Set(a.def.data, "{OBJECTNAME=QORB.ALERTER}");
  EXPECT_EQ(TALERTER_PutEventAction(&alert_, &a), -1);
  TSL_ResetStatus(0);
  EXPECT_EQ(Unload("ALERTER/EVENTACTIONS/QORT.*.DISKFULL/ACTIONS/2"), actionBefore);
}

// Tries a handler that does not exist and a parameter that does, so neither creating nor
// overwriting gets through.
TEST_F(ConfigStore, AReadOnlyDatabaseRefusesWritesAndStaysAsItWas) {
  // Opens the same file again without the flag for writing; the text loaded by SetUp is still in
  // it.
  Open(0);
  const std::string before = Unload("ALERTER") + Unload("USERPARMS");
  TALERTER_EVENTHANDLER h{};
  Set(h.mask, "NEW");
  Set(h.eventId, "EVT");
  EXPECT_EQ(TALERTER_PutEventHandler(&alert_, &h), -1);
  EXPECT_EQ(LastText(), "Could not write event handler NEW.EVT; it was left as it was");
  TALERTER_PARAMETER p{};
  Set(p.name, "OPS_PHONE");
  Set(p.value, "0");
  EXPECT_EQ(TALERTER_PutParameter(&alert_, &p), -1);
  // Nothing could be written here, so there is nothing to undo and no status entry may speak of
  // putting entries back.
  for (const auto& e : tsl::StatusEntries()) EXPECT_EQ(std::string(e.text).find("put back"), std::string::npos) << e.text;
  TSL_ResetStatus(0);
  EXPECT_EQ(Unload("ALERTER") + Unload("USERPARMS"), before);
}

// Moves from no mail settings to complete ones and then to settings marked for other platforms,
// with the same output string throughout.
TEST_F(ConfigStore, TheMailProfileIsTheStaticValueOfEmail) {
  // Starts with a text in it to show that the call empties the string, and does not just leave it
  // alone, when there is nothing to return.
  TString* out = TString_newWithInit("stale", 0);
  ASSERT_EQ(TALERTER_GetActionTypeStatic(&alert_, "EMAIL", out), 0);
  EXPECT_EQ(out->length, 0);
  char user[33], profile[33];
  // The lengths 7 and 10 are those of the clear texts without terminators. The database gets the
  // scrambled form, and TMAPI_getMapiInfo has to give back the clear one.
  ASSERT_GT(TSL_CryptStringAsciz("unix-pw", 7, user), 0);
  ASSERT_GT(TSL_CryptStringAsciz("pr0file-pw", 10, profile), 0);
  const auto write = [&](const char* name, long v) {
    // Four bytes are written for T_LONG, so the value is first narrowed to int32_t; a long can be
    // eight bytes wide.
    int32_t value = static_cast<int32_t>(v);
    TSL_CfgWrite(alert_.cfg, TMAPI_SETTINGS_KEY, name, T_LONG, 4, &value);
  };
  const auto text = [&](const char* name, const char* v) {
    TSL_CfgWrite(alert_.cfg, TMAPI_SETTINGS_KEY, name, T_STRING, static_cast<long>(std::strlen(v) + 1), v);
  };
  write("PLATFORM", 1);
  write("ENABLED", 1);
  text("USERNAME", "vzkmail");
  text("USERPWD", user);
  text("FROM", "VZK Operations");
  text("PASSWORD", profile);

  TMAPI_INFO info{};
  ASSERT_EQ(TMAPI_getMapiInfo(alert_.cfg, &info), 0);
  EXPECT_STREQ(info.userName, "vzkmail");
  EXPECT_STREQ(info.userPassword, "unix-pw");
  EXPECT_STREQ(info.password, "pr0file-pw");
  EXPECT_EQ(TMAPI_isMapiEnabled(alert_.cfg), 1);

  // The type's name is matched without regard to case here too.
  for (const char* type : {"EMAIL", "email"}) {
    ASSERT_EQ(TALERTER_GetActionTypeStatic(&alert_, type, out), 0);
    const std::string got = out->data;
    const std::string head = "{FROM={VZK Operations};PASSWORD1={";
    ASSERT_EQ(got.rfind(head, 0), 0u) << got;
    // One brace closes the password's value and the other the whole list. The two are taken off
    // again when the scrambled part is cut out below.
    ASSERT_EQ(got.substr(got.size() - 2), "}}");
    const std::string scrambled = got.substr(head.size(), got.size() - head.size() - 2);
    // The clear password must not appear in the returned text.
    EXPECT_EQ(scrambled.find("pr0file"), std::string::npos);
    char clear[64] = {};
    // Has to be undone with the same list, TALERTER_MAIL_PASSLIST; the result is the length of the
    // clear text, 10.
    ASSERT_EQ(TSL_DecryptStringAscizEx(scrambled.c_str(), clear, TALERTER_MAIL_PASSLIST), 10);
    EXPECT_STREQ(clear, "pr0file-pw");
  }
  // A stored type other than EMAIL has no static value: the call succeeds and empties the string
  // left from the loop.
  ASSERT_EQ(TALERTER_GetActionTypeStatic(&alert_, "MYCMD", out), 0);
  EXPECT_EQ(out->length, 0);

  // Settings made on the other platform family are no settings here.
  write("PLATFORM", 2);
  EXPECT_EQ(TMAPI_isMapiEnabled(alert_.cfg), 0);
  // The two functions treat this differently. The static value is simply empty with result 0,
  // while reading the mail settings directly fails below with -1 and a message.
  ASSERT_EQ(TALERTER_GetActionTypeStatic(&alert_, "EMAIL", out), 0);
  EXPECT_EQ(out->length, 0);
  EXPECT_EQ(TMAPI_getMapiInfo(alert_.cfg, &info), -1);
  EXPECT_EQ(LastLocation(), 20070030);
  EXPECT_EQ(LastText(), "MAPI EMAIL config not created on this platform.  Run Zelko Varnosk Setup.");
  // A value the settings code does not know gets its own message, apart from the one for the other
  // platform family.
  write("PLATFORM", 9);
  EXPECT_EQ(TMAPI_getMapiInfo(alert_.cfg, &info), -1);
  EXPECT_EQ(LastText(), "Unrecognized platform created the MAPI EMAIL config.  Run Zelko Varnosk Setup.");
  TSL_ResetStatus(0);
  // The test created this string and has to release it itself.
  TString_destroy(out);
}

}  // namespace
