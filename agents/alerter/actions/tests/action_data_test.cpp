// Action data of every kind: texts parsed into records, records formatted into texts, and
// the round trip of the formatter's own text.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "alerter/action_data.h"
#include "tsl/status.h"

namespace {

// Holds the action data parser and formatter to tables of cases: texts must become the right
// records and settings, records the right texts, and the formatter's texts must parse back to the
// same bytes. kFormatCases serves both the formatting and the round-trip test, so one entry covers
// both directions. The status stack is shared by the tests, so those that cause failures reset it
// before they end, and the first one expects it to stay empty. Records the parser allocates are
// freed with TALERTER_FreeActionData, by Parsed or by the test itself.
template <size_t N>
void Set(char (&field)[N], const std::string& text) {
  // The whole field is cleared, not just the text's end, because settings and records are compared
  // byte for byte. The last byte stays zero, so a longer text is cut to N - 1 characters.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

struct Parsed {
  // Neither 0 nor -1, so a result that was not set matches no expectation.
  int rc = -99;
  // Starts null, which makes the parser allocate the record; the destructor frees it even when an
  // ASSERT leaves the test early. A copy would free it twice, so the checks take a reference.
  TALERTER_ACTIONDATA* record = nullptr;
  TALERTER_ACTIONTYPE settings{};
  ~Parsed() { TALERTER_FreeActionData(record); }
};

void Parse(const char* kind, const std::string& data, const std::string& format, Parsed* p) {
  p->rc = TALERTER_ParseActionData(kind, data.c_str(), format.c_str(), &p->settings, &p->record);
}

TEST(ActionDataParse, EveryKindFillsItsRecordFromItsKeys) {
  TSL_ResetStatus(0);
  const struct {
    const char* kind;
    const char* data;
    const char* format;
    std::function<void(const Parsed&)> check;
  } cases[] = {
      {"EMAIL", "{TO={ops@example.org};subject={Disk; full};INTEMPL={mailin};TIMEOUT=45;MESSAGE={Volume C, 99%}}", "",
       [](const Parsed& p) {
         // Lower-case keys are found too, and a semicolon or comma inside braces belongs to the
         // value.
         EXPECT_STREQ(p.record->email.to, "ops@example.org");
         EXPECT_STREQ(p.record->email.subject, "Disk; full");
         EXPECT_STREQ(p.record->email.message, "Volume C, 99%");
         EXPECT_STREQ(p.settings.inTempl, "mailin");
         EXPECT_EQ(p.settings.timeout, 45);
       }},
      {"email_using_smtp",
       "{FROM={a@b};TO={c@d};SUBJECT={s};INTEMPL={ignored};TIMEOUT=9;MESSAGE={m};SERVER={mx.example.org};PORT=2525}", "",
       [](const Parsed& p) {
         EXPECT_STREQ(p.record->smtp.from, "a@b");
         EXPECT_STREQ(p.record->smtp.to, "c@d");
         EXPECT_STREQ(p.record->smtp.subject, "s");
         EXPECT_STREQ(p.record->smtp.message, "m");
         EXPECT_STREQ(p.record->smtp.server, "mx.example.org");
         EXPECT_EQ(p.record->smtp.port, 2525);
         // INTEMPL and TIMEOUT are the other mail kind's.
         EXPECT_STREQ(p.settings.inTempl, "");
         EXPECT_EQ(p.settings.timeout, 0);
       }},
      {"PAGE", "{PAGETYPE=alpha;PAGERID=4711;PAGERPW={pw};PHONE={555-0100};CONNTIMEOUT=30;COMPTIMEOUT=60}",
       "{@ACTION_ID@,@PAGETYPE@,@PHONE@,@PAGERID@,@PAGERPW@,{Disk, full},@CONNTIMEOUT@,@COMPTIMEOUT@}",
       [](const Parsed& p) {
         // The type word is matched without regard to case. The message comes from the message
         // format, not the data: it is the sixth entry there, and its braces keep the comma in it.
         EXPECT_EQ(p.record->page.pageType, TALERTER_PAGE_ALPHA);
         EXPECT_STREQ(p.record->page.pagerId, "4711");
         EXPECT_STREQ(p.record->page.pagerPassword, "pw");
         EXPECT_STREQ(p.record->page.phone, "555-0100");
         EXPECT_STREQ(p.record->page.message, "Disk, full");
         EXPECT_EQ(p.record->page.connTimeout, 30);
         EXPECT_EQ(p.record->page.compTimeout, 60);
       }},
      // The numeric page's message stands after five commas as well.
      {"PAGE", "{PAGETYPE=NUMERIC;PHONE={555};CONNTIMEOUT=1;COMPTIMEOUT=2}",
       "{@ACTION_ID@,@PAGETYPE@,@PHONE@,,,{1234, 5},@CONNTIMEOUT@,@COMPTIMEOUT@}",
       [](const Parsed& p) {
         EXPECT_EQ(p.record->page.pageType, TALERTER_PAGE_NUMERIC);
         EXPECT_STREQ(p.record->page.message, "1234, 5");
       }},
      {"PAGE", "{PAGETYPE=TONE}", "{a,b,c,d,e,plain text,f}",
       [](const Parsed& p) {
         // TONE is no known type and falls back to numeric. A message without braces ends at the
         // next comma, so f is not part of it.
         EXPECT_EQ(p.record->page.pageType, TALERTER_PAGE_NUMERIC);
         EXPECT_STREQ(p.record->page.message, "plain text");
       }},
      {"STANDARD", "OBJECTNAME=QORT.CONSOLE1", "Disk %s is full",
       [](const Parsed& p) {
         // This kind's data stands without outer braces, and its whole message format is the
         // message, with %s left as it is.
         EXPECT_STREQ(p.record->standard.objectName, "QORT.CONSOLE1");
         EXPECT_STREQ(p.record->standard.message, "Disk %s is full");
       }},
      {"standard", "obj=QORT.C2", "", [](const Parsed& p) { EXPECT_STREQ(p.record->standard.objectName, "QORT.C2"); }},
      {"STANDARD", "OB=QORT.C2", "", [](const Parsed& p) { EXPECT_STREQ(p.record->standard.objectName, ""); }},
      {"STANDARD", "OBJECTNAMES=QORT.C2", "", [](const Parsed& p) { EXPECT_STREQ(p.record->standard.objectName, ""); }},
      {"FORWARD", "{OBJE=QORB.ALERTER;USEUDP=7}", "",
       [](const Parsed& p) {
         // Key names may be shortened: OBJE is enough here and obj in the case above, while OB is
         // too short and OBJECTNAMES, being longer than the key, does not match.
         EXPECT_STREQ(p.record->forward.objectName, "QORB.ALERTER");
         EXPECT_EQ(p.record->forward.useUdp, 1);
       }},
      // The executor reads USEUDP itself, with 1 as its default; here it is 0.
      {"FORWARD", "{OBJECTNAME=QORB.ALERTER}", "", [](const Parsed& p) { EXPECT_EQ(p.record->forward.useUdp, 0); }},
      {"FORWARD", "{OBJECTNAME=QORB.ALERTER;USEUDPX=1;USE=1}", "",
       [](const Parsed& p) { EXPECT_EQ(p.record->forward.useUdp, 0); }},
      {"SYSTEMLOG", "{TYPE=warning;MSG={Disk C is full}}", "",
       [](const Parsed& p) {
         // The words map to codes: ERROR is 0, WARNING 1, and others such as NOTICE 2.
         EXPECT_EQ(p.record->systemLog.type, 1);
         EXPECT_STREQ(p.record->systemLog.message, "Disk C is full");
       }},
      {"SYSTEMLOG", "{TYPE=Error}", "", [](const Parsed& p) { EXPECT_EQ(p.record->systemLog.type, 0); }},
      {"SYSTEMLOG", "{TYPE=NOTICE}", "", [](const Parsed& p) { EXPECT_EQ(p.record->systemLog.type, 2); }},
      {"OPENVIEW", "{TYPE=CRITICAL;MSG={down}}", "",
       [](const Parsed& p) {
         // OpenView has words of its own: CRITICAL is 0 where the system log uses ERROR.
         EXPECT_EQ(p.record->openView.type, 0);
         EXPECT_STREQ(p.record->openView.message, "down");
       }},
      {"OPENVIEW", "{TYPE=Warning}", "", [](const Parsed& p) { EXPECT_EQ(p.record->openView.type, 1); }},
      {"TIVOLI", "{CONFIGFILE=tec.cfg;CLASS=VZK_Event;SEVERITY=HARMLESS;MSG={m};SLOTS={a=1,b=2}}", "",
       [](const Parsed& p) {
         EXPECT_STREQ(p.record->tivoli.configFile, "tec.cfg");
         EXPECT_STREQ(p.record->tivoli.className, "VZK_Event");
         EXPECT_STREQ(p.record->tivoli.severity, "HARMLESS");
         EXPECT_STREQ(p.record->tivoli.message, "m");
         EXPECT_STREQ(p.record->tivoli.slots, "a=1,b=2");
       }},
      {"SNMPTRAP",
       "{VARCOUNT=1;DEST_IPADDR={127.0.0.1};COMMUNITY={public};OBJECTID={1.3.6.1.4.1.99};TRAPTYPE=6;"
       "TRAPSPECIFIC=17;VAROBJECTID={1.3.6.1.4.1.99.1};VARTYPE=4;VARVALUE={Disk full}}",
       "",
       [](const Parsed& p) {
         const TALERTER_SNMPTRAPDATA& t = p.record->snmpTrap;
         EXPECT_EQ(t.varCount, 1);
         EXPECT_STREQ(t.destAddress, "127.0.0.1");
         EXPECT_STREQ(t.community, "public");
         EXPECT_STREQ(t.objectId, "1.3.6.1.4.1.99");
         EXPECT_EQ(t.trapType, 6);
         EXPECT_EQ(t.trapSpecific, 17);
         EXPECT_STREQ(t.varObjectId, "1.3.6.1.4.1.99.1");
         EXPECT_EQ(t.varType, 4);
         EXPECT_STREQ(t.varValue, "Disk full");
       }},
      // Numbers that are not numbers read as 0; keys of no kind are ignored.
      {"SNMPTRAP", "{VARCOUNT=many;TRAPTYPE=3x;UNKNOWN=1}", "",
       [](const Parsed& p) {
         EXPECT_EQ(p.record->snmpTrap.varCount, 0);
         // Reading stops at the first character that is no digit, so 3x gives 3.
         EXPECT_EQ(p.record->snmpTrap.trapType, 3);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.data);
    Parsed p;
    Parse(c.kind, c.data, c.format, &p);
    // This and the next test must stop the run on failure, since the check below reads through the
    // record.
    ASSERT_EQ(p.rc, 0);
    ASSERT_NE(p.record, nullptr);
    EXPECT_EQ(p.record->kind, TALERTER_ActionKind(c.kind));
    c.check(p);
  }
  // None of the parses above may leave a status, the ignored keys and odd numbers included.
  EXPECT_EQ(TSL_GetStatusCount(), 0);
}

// The parser gets settings that are already filled and may change only what the data names; the
// expected copy is changed by hand and the two are compared whole.
TEST(ActionDataParse, ExternalKindsOverrideOnlyTheSettingsTheyCarry) {
  // Every setting given here differs from zero, so one that the parser clears by mistake shows up
  // in the comparison.
  TALERTER_ACTIONTYPE base{};
  Set(base.name, "MYCMD");
  base.interface = 3;
  Set(base.cmdLine, "/bin/true @ACTION_ID@");
  Set(base.inPath, "in.dat");
  Set(base.outPath, "out.dat");
  Set(base.inTempl, "tin");
  Set(base.outTempl, "tout");
  base.ipc = 1;
  Set(base.pipeName, "pipe0");
  base.timeout = 10;
  base.multiple = 1;
  base.minimized = 1;
  const struct {
    const char* kind;
    const char* data;
    std::function<void(TALERTER_ACTIONTYPE&)> expect;  // what changes in base
  } cases[] = {
      {"EXTERNAL", "{TIMEOUT=99}", [](TALERTER_ACTIONTYPE& t) { t.timeout = 99; }},
      {"EXTERNAL", "{CMDLINE={/usr/bin/logger -t vzk};IPC=2;MINIMIZED=0;INPATH={}}",
       [](TALERTER_ACTIONTYPE& t) {
         Set(t.cmdLine, "/usr/bin/logger -t vzk");
         t.ipc = 2;
         t.minimized = 0;
         // A key with an empty value clears its setting, unlike a missing key, which leaves it
         // alone.
         Set(t.inPath, "");
       }},
      // A named pipe carries five settings; a command line in its data stays unread.
      {"NAMEDPIPE", "{PIPENAME={/run/vzk.pipe};MULTIPLE=0;CMDLINE={rm -rf /};IPC=3}",
       [](TALERTER_ACTIONTYPE& t) {
         // The IPC value is unread as well and stays 1.
         Set(t.pipeName, "/run/vzk.pipe");
         t.multiple = 0;
       }},
      {"EMAIL", "{TO={x};INTEMPL={mailtemplate}}", [](TALERTER_ACTIONTYPE& t) { Set(t.inTempl, "mailtemplate"); }},
      {"EMAIL", "{TO={x};CMDLINE={other}}", [](TALERTER_ACTIONTYPE&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    // Copied byte for byte, so that padding compares equal too.
    TALERTER_ACTIONTYPE got, want;
    std::memcpy(&got, &base, sizeof got);
    std::memcpy(&want, &base, sizeof want);
    c.expect(want);
    TALERTER_ACTIONDATA* record = nullptr;
    ASSERT_EQ(TALERTER_ParseActionData(c.kind, c.data, "", &got, &record), 0);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
    // The kinds without a record of their own, EXTERNAL and NAMEDPIPE, must leave the pointer
    // null.
    EXPECT_EQ(record != nullptr, std::strcmp(c.kind, "EMAIL") == 0);
    TALERTER_FreeActionData(record);
  }
}

// LOG is refused in upper and lower case, and EXTERNALS shows that a longer word does not match a
// kind it begins with.
TEST(ActionDataParse, UnknownKindsAndLogAreRefused) {
  for (const char* kind : {"LOG", "log", "MAIL", "", "EXTERNALS"}) {
    SCOPED_TRACE(kind);
    TSL_ResetStatus(0);
    TALERTER_ACTIONDATA* record = nullptr;
    EXPECT_EQ(TALERTER_ParseActionData(kind, "{OBJECTNAME=X}", "", nullptr, &record), -1);
    EXPECT_EQ(record, nullptr);
    TSL_STATUS last{};
    // Only the newest entry is read, so the reset at the top of the loop keeps an earlier round's
    // status from passing.
    TSL_GetLastStatus(&last);
    EXPECT_EQ(last.location, 12690010);
    EXPECT_EQ(std::string(last.text), std::string("Unknown action kind ") + kind);
  }
  // A null kind, with nothing to write into, must also be refused and not read.
  EXPECT_EQ(TALERTER_ParseActionData(nullptr, "", "", nullptr, nullptr), -1);
  TSL_ResetStatus(0);
}

TEST(ActionDataParse, ValuesAreCutToTheirFields) {
  // Longer than the 1,023 characters read for a value and than the fields tested here, so both
  // limits come into play.
  const std::string longText(2000, 'x');
  const struct {
    const char* kind;
    std::string data;
    std::function<size_t(const TALERTER_ACTIONDATA&)> length;
    // The phone and pager id case adds two lengths, 31 + 15 = 46, so one number covers both
    // fields.
    size_t want;
  } cases[] = {
      {"STANDARD", "OBJECTNAME=" + longText, [](const TALERTER_ACTIONDATA& r) { return std::strlen(r.standard.objectName); }, 127},
      {"PAGE", "{PHONE={" + longText + "};PAGERID=" + longText + "}",
       [](const TALERTER_ACTIONDATA& r) { return std::strlen(r.page.phone) + std::strlen(r.page.pagerId); }, 31 + 15},
      // Values are read up to 1,023 characters, then cut to the field.
      {"SYSTEMLOG", "{MSG={" + longText + "}}", [](const TALERTER_ACTIONDATA& r) { return std::strlen(r.systemLog.message); }, 768},
      {"SNMPTRAP", "{COMMUNITY={" + longText + "}}", [](const TALERTER_ACTIONDATA& r) { return std::strlen(r.snmpTrap.community); }, 63},
      {"TIVOLI", "{SEVERITY=" + longText + "}", [](const TALERTER_ACTIONDATA& r) { return std::strlen(r.tivoli.severity); }, 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Parsed p;
    Parse(c.kind, c.data, "", &p);
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(c.length(*p.record), c.want);
  }
  TALERTER_ACTIONTYPE t{};
  const std::string cmd = "{CMDLINE={" + longText + "};INPATH={" + longText + "}}";
  // No record is asked for, which this kind allows since its values all go into the settings.
  ASSERT_EQ(TALERTER_ParseActionData("EXTERNAL", cmd.c_str(), "", &t, nullptr), 0);
  EXPECT_EQ(std::strlen(t.cmdLine), 1023u);  // read up to 1,023 characters; its field holds 1,024
  EXPECT_EQ(std::strlen(t.inPath), 255u);
}

TEST(ActionDataParse, ARecordPassedInIsFilledAfresh) {
  TALERTER_ACTIONDATA mine{};
  mine.kind = TALERTER_KIND_FORWARD;
  // Not named in the data below, so it comes back empty only if the parser clears what the record
  // held before.
  Set(mine.smtp.server, "left over");
  // A non-null pointer makes the parser fill that record and not allocate one; it stays the test's
  // own and must not be freed as the parser's.
  TALERTER_ACTIONDATA* record = &mine;
  ASSERT_EQ(TALERTER_ParseActionData("EMAIL_USING_SMTP", "{TO={x}}", "", nullptr, &record), 0);
  EXPECT_EQ(record, &mine);
  EXPECT_EQ(mine.kind, TALERTER_KIND_EMAIL_USING_SMTP);
  EXPECT_STREQ(mine.smtp.to, "x");
  EXPECT_STREQ(mine.smtp.server, "");
}

// A record of each kind with every field set, and the texts the formatter writes for it.
struct FormatCase {
  const char* kind;
  std::function<void(TALERTER_ACTIONTYPE&, TALERTER_ACTIONDATA&)> fill;
  const char* data;
  // The text expected in the message format buffer; untouched stands for a kind that writes
  // nothing there.
  const char* format;
};

// An entry here is used by two tests: its texts must be exactly what the formatter writes, and
// they must parse back into what fill set.
const FormatCase kFormatCases[] = {
    {"EXTERNAL",
     [](TALERTER_ACTIONTYPE& t, TALERTER_ACTIONDATA&) {
       Set(t.cmdLine, "/usr/bin/logger -t vzk @MESSAGE@");
       Set(t.inPath, "/tmp/in");
       Set(t.outPath, "/tmp/out");
       Set(t.inTempl, "tin");
       Set(t.outTempl, "tout");
       t.ipc = 1;
       Set(t.pipeName, "p");
       t.timeout = 30;
       t.multiple = 1;
       t.minimized = 0;
     },
     "{CMDLINE={/usr/bin/logger -t vzk @MESSAGE@};INPATH={/tmp/in};OUTPATH={/tmp/out};INTEMPL={tin};OUTTEMPL={tout};"
     "IPC=1;PIPENAME={p};TIMEOUT=30;MULTIPLE=1;MINIMIZED=0}",
     "{}"},
    {"NAMEDPIPE",
     [](TALERTER_ACTIONTYPE& t, TALERTER_ACTIONDATA&) {
       Set(t.inTempl, "a");
       Set(t.outTempl, "b");
       Set(t.pipeName, "/run/vzk");
       t.timeout = 5;
       t.multiple = 0;
     },
     "{INTEMPL={a};OUTTEMPL={b};PIPENAME={/run/vzk};TIMEOUT=5;MULTIPLE=0}", "{}"},
    {"EMAIL",
     [](TALERTER_ACTIONTYPE& t, TALERTER_ACTIONDATA& r) {
       Set(r.email.to, "ops@example.org");
       Set(r.email.subject, "Disk; full");
       // Braces inside a value are accepted as long as they are balanced; this one is closed
       // within the text.
       Set(r.email.message, "Volume C, 99% {used}");
       Set(t.inTempl, "mailin");
       t.timeout = 45;
     },
     "{TO={ops@example.org};SUBJECT={Disk; full};INTEMPL={mailin};TIMEOUT=45;MESSAGE={Volume C, 99% {used}}}", "{}"},
    {"EMAIL_USING_SMTP",
     [](TALERTER_ACTIONTYPE& t, TALERTER_ACTIONDATA& r) {
       Set(r.smtp.from, "vzk@example.org");
       Set(r.smtp.to, "ops@example.org");
       Set(r.smtp.subject, "s");
       Set(r.smtp.message, "m");
       Set(r.smtp.server, "mx");
       r.smtp.port = 25;
       // Written into the text although the parser does not read these two for this kind, so the
       // round trip leaves them empty.
       Set(t.inTempl, "x");
       t.timeout = 3;
     },
     "{FROM={vzk@example.org};TO={ops@example.org};SUBJECT={s};INTEMPL={x};TIMEOUT=3;MESSAGE={m};SERVER={mx};PORT=25}",
     "{}"},
    {"PAGE",
     [](TALERTER_ACTIONTYPE&, TALERTER_ACTIONDATA& r) {
       // The format names the data's fields by placeholders and carries only the message itself;
       // the braces protect its comma.
       r.page.pageType = TALERTER_PAGE_ALPHA;
       Set(r.page.phone, "555-0100");
       Set(r.page.pagerId, "4711");
       Set(r.page.pagerPassword, "pw");
       Set(r.page.message, "Disk, full");
       r.page.connTimeout = 30;
       r.page.compTimeout = 60;
     },
     "{PAGETYPE=ALPHA;PAGERID=4711;PAGERPW={pw};PHONE={555-0100};CONNTIMEOUT=30;COMPTIMEOUT=60}",
     "{@ACTION_ID@,@PAGETYPE@,@PHONE@,@PAGERID@,@PAGERPW@,{Disk, full},@CONNTIMEOUT@,@COMPTIMEOUT@}"},
    {"PAGE",
     [](TALERTER_ACTIONTYPE&, TALERTER_ACTIONDATA& r) {
       // A numeric page has no id or password, but their commas stay so that the message remains
       // the sixth entry.
       r.page.pageType = TALERTER_PAGE_NUMERIC;
       Set(r.page.phone, "555");
       Set(r.page.message, "1234, 5");
       r.page.connTimeout = 1;
       r.page.compTimeout = 2;
     },
     "{PAGETYPE=NUMERIC;PHONE={555};CONNTIMEOUT=1;COMPTIMEOUT=2}",
     "{@ACTION_ID@,@PAGETYPE@,@PHONE@,,,{1234, 5},@CONNTIMEOUT@,@COMPTIMEOUT@}"},
    {"STANDARD",
     [](TALERTER_ACTIONTYPE&, TALERTER_ACTIONDATA& r) {
       // The one kind here whose data has no outer braces; its message goes into the format
       // unchanged.
       Set(r.standard.objectName, "QORT.CONSOLE1");
       Set(r.standard.message, "Disk @EVENT_KEYS@ is full");
     },
     "OBJECTNAME=QORT.CONSOLE1", "Disk @EVENT_KEYS@ is full"},
    {"FORWARD",
     [](TALERTER_ACTIONTYPE&, TALERTER_ACTIONDATA& r) {
       Set(r.forward.objectName, "QORB.ALERTER");
       r.forward.useUdp = 1;
     },
     "{OBJECTNAME=QORB.ALERTER;USEUDP=1}", ""},
    {"SYSTEMLOG",
     [](TALERTER_ACTIONTYPE&, TALERTER_ACTIONDATA& r) {
       r.systemLog.type = 1;
       Set(r.systemLog.message, "Disk C is full");
     },
     "{TYPE=WARNING;MSG={Disk C is full}}", ""},
    {"OPENVIEW",
     [](TALERTER_ACTIONTYPE&, TALERTER_ACTIONDATA& r) {
       // Code 2 is written as normal for OpenView but as INFO for the system log.
       r.openView.type = 2;
       Set(r.openView.message, "ok");
     },
     "{TYPE=normal;MSG={ok}}", ""},
    {"TIVOLI",
     [](TALERTER_ACTIONTYPE&, TALERTER_ACTIONDATA& r) {
       Set(r.tivoli.configFile, "tec.cfg");
       Set(r.tivoli.className, "VZK_Event");
       Set(r.tivoli.severity, "HARMLESS");
       Set(r.tivoli.message, "m");
       Set(r.tivoli.slots, "a=1,b=2");
     },
     "{CONFIGFILE=tec.cfg;CLASS=VZK_Event;SEVERITY=HARMLESS;MSG={m};SLOTS={a=1,b=2}}", ""},
    {"SNMPTRAP",
     [](TALERTER_ACTIONTYPE&, TALERTER_ACTIONDATA& r) {
       TALERTER_SNMPTRAPDATA& t = r.snmpTrap;
       t.varCount = 1;
       Set(t.destAddress, "127.0.0.1");
       Set(t.community, "public");
       Set(t.objectId, "1.3.6.1.4.1.99");
       t.trapType = 6;
       t.trapSpecific = 17;
       Set(t.varObjectId, "1.3.6.1.4.1.99.1");
       t.varType = 4;
       Set(t.varValue, "Disk full");
     },
     "{VARCOUNT=1;DEST_IPADDR={127.0.0.1};COMMUNITY={public};OBJECTID={1.3.6.1.4.1.99};TRAPTYPE=6;TRAPSPECIFIC=17;"
     "VAROBJECTID={1.3.6.1.4.1.99.1};VARTYPE=4;VARVALUE={Disk full}}",
     "untouched"},
};

TEST(ActionDataFormat, EveryKindWritesItsTextAndMessageFormat) {
  for (const FormatCase& c : kFormatCases) {
    SCOPED_TRACE(c.kind);
    TALERTER_ACTIONTYPE settings{};
    TALERTER_ACTIONDATA record{};
    record.kind = TALERTER_ActionKind(c.kind);
    c.fill(settings, record);
    char data[TALERTER_ACTIONDATA_TEXT_SIZE] = {};
    // Filled beforehand so that a kind that writes an empty format, like FORWARD, can be told from
    // SNMPTRAP, which leaves the buffer alone.
    char format[TALERTER_MESSAGEFORMAT_SIZE] = "untouched";
    ASSERT_EQ(TALERTER_FormatActionData(c.kind, &settings, &record, data, sizeof data, format, sizeof format), 0);
    EXPECT_STREQ(data, c.data);
    EXPECT_STREQ(format, c.format);
  }
}

TEST(ActionDataFormat, TheFormattersTextParsesBackIntoTheSameRecord) {
  for (const FormatCase& c : kFormatCases) {
    SCOPED_TRACE(c.kind);
    TALERTER_ACTIONTYPE settings{};
    TALERTER_ACTIONDATA record{};
    record.kind = TALERTER_ActionKind(c.kind);
    c.fill(settings, record);
    char data[TALERTER_ACTIONDATA_TEXT_SIZE] = {};
    // Empty this time, so that SNMPTRAP, which does not write it, passes an empty format to the
    // parser.
    char format[TALERTER_MESSAGEFORMAT_SIZE] = {};
    ASSERT_EQ(TALERTER_FormatActionData(c.kind, &settings, &record, data, sizeof data, format, sizeof format), 0);
    TALERTER_ACTIONTYPE back{};
    TALERTER_ACTIONDATA* parsed = nullptr;
    ASSERT_EQ(TALERTER_ParseActionData(c.kind, data, format, &back, &parsed), 0);
    // Null for EXTERNAL and NAMEDPIPE, whose values are all settings and are compared further
    // down.
    if (parsed != nullptr) {
      // Bytes after a text's end count too, so the parser must leave the rest of each field zero,
      // as Set does.
      EXPECT_EQ(std::memcmp(parsed, &record, sizeof record), 0) << data << "\n" << format;
    }
    TALERTER_FreeActionData(parsed);
    // The settings a kind carries come back; the others stay empty.
    TALERTER_ACTIONTYPE carried{};
    const int32_t kind = TALERTER_ActionKind(c.kind);
    if (kind == TALERTER_KIND_EXTERNAL) {
      std::memcpy(&carried, &settings, sizeof carried);
    } else if (kind == TALERTER_KIND_NAMEDPIPE) {
      std::memcpy(carried.inTempl, settings.inTempl, sizeof carried.inTempl);
      std::memcpy(carried.outTempl, settings.outTempl, sizeof carried.outTempl);
      std::memcpy(carried.pipeName, settings.pipeName, sizeof carried.pipeName);
      carried.timeout = settings.timeout;
      carried.multiple = settings.multiple;
    } else if (kind == TALERTER_KIND_EMAIL) {
      std::memcpy(carried.inTempl, settings.inTempl, sizeof carried.inTempl);
      carried.timeout = settings.timeout;
    }
    // For kinds outside the branches above carried is still all zero, EMAIL_USING_SMTP among them:
    // the parser must not touch the settings.
    EXPECT_EQ(std::memcmp(&back, &carried, sizeof back), 0);
  }
}

TEST(ActionDataFormat, ValuesAtTheirLongestFitTheDocumentedRoom) {
  TALERTER_ACTIONTYPE t{};
  for (auto* f : {t.inPath, t.outPath, t.inTempl, t.outTempl, t.pipeName}) std::memset(f, 'p', 255);
  std::memset(t.cmdLine, 'c', 1024);
  // The longest text a 32-bit number can have: -2147483648, 11 characters.
  t.ipc = t.timeout = t.multiple = t.minimized = INT32_MIN;
  char data[TALERTER_ACTIONDATA_TEXT_SIZE] = {};
  ASSERT_EQ(TALERTER_FormatActionData("EXTERNAL", &t, nullptr, data, sizeof data, nullptr, 0), 0);
  EXPECT_EQ(std::strlen(data), 2446u);
  // One byte less does not fit, and nothing is written past it.
  char small[TALERTER_ACTIONDATA_TEXT_SIZE - 1] = {};
  // With the success above this fixes the documented size at 2447: the text and its terminator.
  EXPECT_EQ(TALERTER_FormatActionData("EXTERNAL", &t, nullptr, small, sizeof small, nullptr, 0), -1);
  TSL_ResetStatus(0);
}

TEST(ActionDataFormat, RefusesWhatCannotBeWrittenOrIsMissing) {
  // What is refused depends on how a value is written: a semicolon would end the unbraced
  // OBJECTNAME and let the rest pass as a second key, while a braced value fails when it closes
  // its braces early or holds a lone quote.
  const struct {
    const char* kind;
    std::function<void(TALERTER_ACTIONTYPE&, TALERTER_ACTIONDATA&)> fill;
    bool withRecord;
    bool withSettings;
    const char* text;
  } cases[] = {
      // A braced value that closes its braces early would add a key of its own.
      {"EMAIL", [](TALERTER_ACTIONTYPE&, TALERTER_ACTIONDATA& r) { Set(r.email.to, "x};CMDLINE={rm"); }, true, true,
       "The TO value of EMAIL action data cannot be written: x};CMDLINE={rm"},
      {"SYSTEMLOG", [](TALERTER_ACTIONTYPE&, TALERTER_ACTIONDATA& r) { Set(r.systemLog.message, "say \"hi"); }, true, true,
       "The MSG value of SYSTEMLOG action data cannot be written: say \"hi"},
      {"FORWARD", [](TALERTER_ACTIONTYPE&, TALERTER_ACTIONDATA& r) { Set(r.forward.objectName, "QORB.A;USEUDP=0"); }, true,
       true, "The OBJECTNAME value of FORWARD action data cannot be written: QORB.A;USEUDP=0"},
      {"PAGE", [](TALERTER_ACTIONTYPE&, TALERTER_ACTIONDATA& r) { r.page.pageType = 1; Set(r.page.pagerId, "1,2"); }, true,
       true, "The PAGERID value of PAGE action data cannot be written: 1,2"},
      {"EXTERNAL", [](TALERTER_ACTIONTYPE&, TALERTER_ACTIONDATA&) {}, false, false,
       "No action type to format EXTERNAL action data from"},
      {"STANDARD", [](TALERTER_ACTIONTYPE&, TALERTER_ACTIONDATA&) {}, false, true,
       "No record to format STANDARD action data from"},
      {"LOG", [](TALERTER_ACTIONTYPE&, TALERTER_ACTIONDATA&) {}, true, true, "Unknown action kind LOG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    TSL_ResetStatus(0);
    TALERTER_ACTIONTYPE settings{};
    TALERTER_ACTIONDATA record{};
    record.kind = TALERTER_ActionKind(c.kind);
    c.fill(settings, record);
    char data[TALERTER_ACTIONDATA_TEXT_SIZE] = "before";
    EXPECT_EQ(TALERTER_FormatActionData(c.kind, c.withSettings ? &settings : nullptr, c.withRecord ? &record : nullptr,
                                        data, sizeof data, nullptr, 0),
              -1);
    // A refused call must leave the buffer as it was, not half written.
    EXPECT_STREQ(data, "before");
    TSL_STATUS last{};
    TSL_GetLastStatus(&last);
    EXPECT_STREQ(last.text, c.text);
  }
  // A record of another kind is no record of this one.
  TALERTER_ACTIONDATA forward{};
  forward.kind = TALERTER_KIND_FORWARD;
  char data[TALERTER_ACTIONDATA_TEXT_SIZE] = {};
  EXPECT_EQ(TALERTER_FormatActionData("STANDARD", nullptr, &forward, data, sizeof data, nullptr, 0), -1);
  TSL_ResetStatus(0);
}

TEST(ActionDataFormat, TypeWordsOfUnknownCodesAreLeftEmpty) {
  TALERTER_ACTIONDATA r{};
  r.kind = TALERTER_KIND_SYSTEMLOG;
  // No word belongs to this code; the formatter leaves the value empty and still succeeds.
  r.systemLog.type = 7;
  Set(r.systemLog.message, "m");
  char data[TALERTER_ACTIONDATA_TEXT_SIZE] = {};
  // A lower-case kind is accepted, and null settings are fine for a kind that has none.
  ASSERT_EQ(TALERTER_FormatActionData("systemlog", nullptr, &r, data, sizeof data, nullptr, 0), 0);
  EXPECT_STREQ(data, "{TYPE=;MSG={m}}");
  // Any other word reads as 2, which formats as INFO.
  TALERTER_ACTIONDATA* back = nullptr;
  // A word the parser does not know is therefore not kept: DEBUG becomes INFO after one pass
  // through the record.
  ASSERT_EQ(TALERTER_ParseActionData("SYSTEMLOG", "{TYPE=DEBUG;MSG={m}}", "", nullptr, &back), 0);
  ASSERT_EQ(TALERTER_FormatActionData("SYSTEMLOG", nullptr, back, data, sizeof data, nullptr, 0), 0);
  EXPECT_STREQ(data, "{TYPE=INFO;MSG={m}}");
  TALERTER_FreeActionData(back);
}

}  // namespace
