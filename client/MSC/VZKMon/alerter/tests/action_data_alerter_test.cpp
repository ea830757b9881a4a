// The console's action data codec against the alerter's own: for every kind, what the
// console writes the alerter reads into the same values, and what the alerter writes the
// console reads back into the record it came from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "action_records.h"
#include "alerter/action_data.h"
#include "vzkmon/action_data.h"

namespace {

using actiontest::RecordPtr;
using actiontest::Sample;

struct AlerterFree {
  void operator()(TALERTER_ACTIONDATA* d) const { TALERTER_FreeActionData(d); }
};
using AlerterData = std::unique_ptr<TALERTER_ACTIONDATA, AlerterFree>;

template <size_t N, size_t M>
void Copy(char (&to)[N], const char (&from)[M]) {
  static_assert(N >= M, "the alerter's field holds the console's");
  std::memcpy(to, from, M);
}

// What the alerter's codec holds for a console sample: its action type settings and record.
struct AlerterSide {
  TALERTER_ACTIONTYPE settings{};
  AlerterData record{static_cast<TALERTER_ACTIONDATA*>(std::calloc(1, sizeof(TALERTER_ACTIONDATA)))};
};

void ToAlerter(const Sample& s, AlerterSide* a) {
  const TACTEXTERNAL& x = *s.external;
  TALERTER_ACTIONTYPE& t = a->settings;
  Copy(t.cmdLine, x.cmdLine);
  Copy(t.inPath, x.inPath);
  Copy(t.outPath, x.outPath);
  Copy(t.inTempl, x.inTempl);
  Copy(t.outTempl, x.outTempl);
  t.ipc = x.ipc;
  Copy(t.pipeName, x.pipeName);
  t.timeout = x.timeout;
  t.multiple = x.multiple;
  t.minimized = x.minimized;
  TALERTER_ACTIONDATA& r = *a->record;
  r.kind = TALERTER_ActionKind(s.kind.c_str());
  const void* c = s.record.get();
  switch (r.kind) {
    case TALERTER_KIND_EMAIL: {
      const auto& e = *static_cast<const TACTEMAIL*>(c);
      Copy(r.email.to, e.to);
      Copy(r.email.subject, e.subject);
      Copy(r.email.message, e.message);
      break;
    }
    case TALERTER_KIND_EMAIL_USING_SMTP: {
      const auto& e = *static_cast<const TACTEMAIL*>(c);
      Copy(r.smtp.to, e.to);
      Copy(r.smtp.from, e.from);
      Copy(r.smtp.subject, e.subject);
      Copy(r.smtp.message, e.message);
      Copy(r.smtp.server, e.server);
      r.smtp.port = e.port;
      break;
    }
    case TALERTER_KIND_PAGE: {
      const auto& p = *static_cast<const TACTPAGE*>(c);
      r.page.pageType = p.pageType;
      Copy(r.page.phone, p.phone);
      Copy(r.page.pagerId, p.pagerId);
      Copy(r.page.pagerPassword, p.pagerPassword);
      Copy(r.page.message, p.message);
      r.page.connTimeout = p.connTimeout;
      r.page.compTimeout = p.compTimeout;
      break;
    }
    case TALERTER_KIND_STANDARD:
      Copy(r.standard.objectName, static_cast<const TACTSTANDARD*>(c)->objectName);
      Copy(r.standard.message, static_cast<const TACTSTANDARD*>(c)->format);
      break;
    case TALERTER_KIND_FORWARD:
      Copy(r.forward.objectName, static_cast<const TACTFORWARD*>(c)->objectName);
      r.forward.useUdp = static_cast<const TACTFORWARD*>(c)->useUdp;
      break;
    case TALERTER_KIND_SYSTEMLOG:
    case TALERTER_KIND_OPENVIEW: {
      TALERTER_LOGDATA& l = r.kind == TALERTER_KIND_SYSTEMLOG ? r.systemLog : r.openView;
      l.type = static_cast<const TACTLOGMSG*>(c)->type;
      Copy(l.message, static_cast<const TACTLOGMSG*>(c)->message);
      break;
    }
    case TALERTER_KIND_TIVOLI: {
      const auto& v = *static_cast<const TACTTIVOLI*>(c);
      Copy(r.tivoli.configFile, v.configFile);
      Copy(r.tivoli.className, v.className);
      Copy(r.tivoli.severity, v.severity);
      Copy(r.tivoli.message, v.message);
      Copy(r.tivoli.slots, v.slots);
      break;
    }
    case TALERTER_KIND_SNMPTRAP: {
      const auto& v = *static_cast<const TACTSNMPTRAP*>(c);
      TALERTER_SNMPTRAPDATA& t2 = r.snmpTrap;
      t2.varCount = v.varCount;
      Copy(t2.destAddress, v.destIpAddr);
      Copy(t2.community, v.community);
      Copy(t2.objectId, v.objectId);
      t2.trapType = v.trapType;
      t2.trapSpecific = v.trapSpecific;
      Copy(t2.varObjectId, v.varObjectId);
      t2.varType = v.varType;
      Copy(t2.varValue, v.varValue);
      break;
    }
    default: break;
  }
}

bool CarriesSettings(int32_t kind) { return kind == TALERTER_KIND_EXTERNAL || kind == TALERTER_KIND_NAMEDPIPE; }

TEST(ActionDataAgainstTheAlerter, TheAlerterReadsWhatTheConsoleWrites) {
  for (const Sample& s : actiontest::Samples()) {
    SCOPED_TRACE(s.name);
    AlerterSide want;
    ToAlerter(s, &want);
    const int32_t kind = want.record->kind;
    std::string data, format;
    ASSERT_EQ(FormatActionData(s.kind.c_str(), s.external.get(), s.record.get(), &data, &format), 0);

    TALERTER_ACTIONTYPE settings{};
    TALERTER_ACTIONDATA* raw = nullptr;
    ASSERT_EQ(TALERTER_ParseActionData(s.kind.c_str(), data.c_str(), format.c_str(), &settings, &raw), 0) << data;
    AlerterData got(raw);
    if (CarriesSettings(kind)) {
      // The kinds without a record: the settings are the external record's.
      EXPECT_EQ(std::memcmp(&settings, &want.settings, sizeof settings), 0) << data;
      EXPECT_EQ(raw, nullptr);
      continue;
    }
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(std::memcmp(raw, want.record.get(), sizeof(TALERTER_ACTIONDATA)), 0) << data << "\n" << format;
    if (kind == TALERTER_KIND_EMAIL) {
      EXPECT_STREQ(settings.inTempl, s.external->inTempl);
      EXPECT_EQ(settings.timeout, s.external->timeout);
    }

    // And the alerter writes the very texts.
    std::string aData(TALERTER_ACTIONDATA_TEXT_SIZE, '\0'), aFormat(TALERTER_MESSAGEFORMAT_SIZE, '\0');
    ASSERT_EQ(TALERTER_FormatActionData(s.kind.c_str(), &want.settings, want.record.get(), aData.data(),
                                        static_cast<long>(aData.size()), aFormat.data(),
                                        static_cast<long>(aFormat.size())),
              0);
    EXPECT_EQ(std::string(aData.c_str()), data);
    if (kind != TALERTER_KIND_SNMPTRAP) {
      EXPECT_EQ(std::string(aFormat.c_str()), format);
    }
  }
}

TEST(ActionDataAgainstTheAlerter, TheConsoleReadsWhatTheAlerterWrites) {
  for (const Sample& s : actiontest::Samples()) {
    SCOPED_TRACE(s.name);
    AlerterSide from;
    ToAlerter(s, &from);
    const int32_t kind = from.record->kind;
    std::string data(TALERTER_ACTIONDATA_TEXT_SIZE, '\0'), format(TALERTER_MESSAGEFORMAT_SIZE, '\0');
    ASSERT_EQ(TALERTER_FormatActionData(s.kind.c_str(), &from.settings, from.record.get(), data.data(),
                                        static_cast<long>(data.size()), format.data(),
                                        static_cast<long>(format.size())),
              0);
    auto x = actiontest::New<TACTEXTERNAL>();
    void* place = nullptr;
    ASSERT_EQ(ParseActionData(s.kind.c_str(), data.c_str(), format.c_str(), x.get(), &place), 0) << data.c_str();
    RecordPtr back(place);
    if (CarriesSettings(kind)) {
      EXPECT_EQ(std::memcmp(x.get(), s.external.get(), sizeof(TACTEXTERNAL)), 0) << data.c_str();
      continue;
    }
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(std::memcmp(place, s.record.get(), s.recordSize), 0) << data.c_str() << "\n" << format.c_str();
    if (kind == TALERTER_KIND_EMAIL) {
      EXPECT_STREQ(x->inTempl, s.external->inTempl);
      EXPECT_EQ(x->timeout, s.external->timeout);
    }
  }
}

// The shortened key of a STANDARD text, as older definitions hold it, names the same object
// for both.
TEST(ActionDataAgainstTheAlerter, BothReadAStandardTextKeyedObj) {
  for (const char* data : {"OBJ=QORT.WATCHER", "obj=QORT.WATCHER;X=1", "OBJECT=QORT.WATCHER"}) {
    SCOPED_TRACE(data);
    void* place = nullptr;
    ASSERT_EQ(ParseActionData("STANDARD", data, "@EVENT_TEXT@", nullptr, &place), 0);
    RecordPtr mine(place);
    TALERTER_ACTIONDATA* raw = nullptr;
    ASSERT_EQ(TALERTER_ParseActionData("STANDARD", data, "@EVENT_TEXT@", nullptr, &raw), 0);
    AlerterData theirs(raw);
    EXPECT_STREQ(static_cast<TACTSTANDARD*>(place)->objectName, "QORT.WATCHER");
    EXPECT_STREQ(theirs->standard.objectName, "QORT.WATCHER");
    EXPECT_STREQ(static_cast<TACTSTANDARD*>(place)->format, theirs->standard.message);
  }
}

}  // namespace
