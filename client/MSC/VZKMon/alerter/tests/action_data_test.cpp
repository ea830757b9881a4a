// The action data codec against its tables: the texts written for every kind and its
// variants, every key read back (names in any case, shortened OBJECTNAME, the page message
// in the format), the refusals, and round trips with every field at its longest.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "action_records.h"
#include "vzkmon/action_data.h"

namespace {

using actiontest::Give;
using actiontest::New;
using actiontest::RecordPtr;
using actiontest::Sample;
using actiontest::Set;

struct WriteCase {
  const char* what;
  const char* kind;
  std::function<void(Sample&)> fill;
  std::string data, format;
};

TEST(ActionDataFormat, EveryKindWritesItsTexts) {
  const std::string untouched = "untouched";
  // One mail for both mail kinds: each writes only its own keys of it.
  const auto fillMail = [](Sample& s) {
    Set(s.external->inTempl, "IT");
    s.external->timeout = 9;
    auto* e = Give<TACTEMAIL>(s);
    Set(e->to, "a@b");
    Set(e->from, "f");
    Set(e->subject, "s");
    Set(e->message, "m");
    Set(e->server, "mx");
    e->port = 25;
  };
  const WriteCase cases[] = {
      {"external", "EXTERNAL",
       [](Sample& s) {
         TACTEXTERNAL& x = *s.external;
         Set(x.cmdLine, "run {x}");
         Set(x.inPath, "in");
         Set(x.outPath, "out");
         Set(x.inTempl, "IT");
         Set(x.outTempl, "OT");
         x.ipc = 3;
         Set(x.pipeName, "p");
         x.timeout = -5;
         x.multiple = 1;
         x.minimized = 1;
       },
       "{CMDLINE={run {x}};INPATH={in};OUTPATH={out};INTEMPL={IT};OUTTEMPL={OT};IPC=3;PIPENAME={p};TIMEOUT=-5;"
       "MULTIPLE=1;MINIMIZED=1}",
       "{}"},
      {"named pipe: the command line, paths, IPC kind and minimized flag stay out", "namedpipe",
       [](Sample& s) {
         TACTEXTERNAL& x = *s.external;
         Set(x.cmdLine, "ignored");
         Set(x.inPath, "ignored");
         Set(x.inTempl, "IT");
         Set(x.outTempl, "OT");
         Set(x.pipeName, "p");
         x.ipc = 3;
         x.timeout = 7;
         x.minimized = 1;
       },
       "{INTEMPL={IT};OUTTEMPL={OT};PIPENAME={p};TIMEOUT=7;MULTIPLE=0}", "{}"},
      {"mail: template and time-out from the external record, from and server stay out", "EMAIL",
       fillMail,
       "{TO={a@b};SUBJECT={s};INTEMPL={IT};TIMEOUT=9;MESSAGE={m}}", "{}"},
      {"mail without an external record", "EMAIL",
       [](Sample& s) {
         s.external.reset();
         Set(Give<TACTEMAIL>(s)->to, "a@b");
       },
       "{TO={a@b};SUBJECT={};INTEMPL={};TIMEOUT=0;MESSAGE={}}", "{}"},
      {"SMTP mail", "Email_Using_Smtp",
       fillMail,
       "{FROM={f};TO={a@b};SUBJECT={s};INTEMPL={IT};TIMEOUT=9;MESSAGE={m};SERVER={mx};PORT=25}", "{}"},
      {"alphanumeric page", "PAGE",
       [](Sample& s) {
         auto* p = Give<TACTPAGE>(s);
         p->pageType = kPageAlpha;
         Set(p->pagerId, "77");
         Set(p->pagerPassword, "pw");
         Set(p->phone, "555");
         Set(p->message, "hi, there");
         p->connTimeout = 10;
         p->compTimeout = 20;
       },
       "{PAGETYPE=ALPHA;PAGERID=77;PAGERPW={pw};PHONE={555};CONNTIMEOUT=10;COMPTIMEOUT=20}",
       "{@ACTION_ID@,@PAGETYPE@,@PHONE@,@PAGERID@,@PAGERPW@,{hi, there},@CONNTIMEOUT@,@COMPTIMEOUT@}"},
      {"a page type other than 0 is alphanumeric", "PAGE",
       [](Sample& s) {
         auto* p = Give<TACTPAGE>(s);
         p->pageType = 5;
         Set(p->pagerId, "77");
       },
       "{PAGETYPE=ALPHA;PAGERID=77;PAGERPW={};PHONE={};CONNTIMEOUT=0;COMPTIMEOUT=0}",
       "{@ACTION_ID@,@PAGETYPE@,@PHONE@,@PAGERID@,@PAGERPW@,{},@CONNTIMEOUT@,@COMPTIMEOUT@}"},
      {"numeric page: pager id and password stay out", "PAGE",
       [](Sample& s) {
         auto* p = Give<TACTPAGE>(s);
         p->pageType = kPageNumeric;
         Set(p->pagerId, "77");
         Set(p->pagerPassword, "pw");
         Set(p->phone, "555");
         Set(p->message, "hi, there");
         p->connTimeout = 10;
         p->compTimeout = 20;
       },
       "{PAGETYPE=NUMERIC;PHONE={555};CONNTIMEOUT=10;COMPTIMEOUT=20}",
       "{@ACTION_ID@,@PAGETYPE@,@PHONE@,,,{hi, there},@CONNTIMEOUT@,@COMPTIMEOUT@}"},
      {"standard: no braces, the format as it is", "STANDARD",
       [](Sample& s) {
         auto* r = Give<TACTSTANDARD>(s);
         Set(r->objectName, "QORT.W");
         Set(r->format, "{@EVENT_TEXT@}");
       },
       "OBJECTNAME=QORT.W", "{@EVENT_TEXT@}"},
      {"forward with use-UDP 7", "FORWARD",
       [](Sample& s) {
         auto* r = Give<TACTFORWARD>(s);
         Set(r->objectName, "QORB.ALERTER");
         r->useUdp = 7;
       },
       "{OBJECTNAME=QORB.ALERTER;USEUDP=1}", ""},
      {"forward without UDP", "FORWARD", [](Sample& s) { Set(Give<TACTFORWARD>(s)->objectName, "QORB.ALERTER"); },
       "{OBJECTNAME=QORB.ALERTER;USEUDP=0}", ""},
      {"system log error", "SYSTEMLOG", [](Sample& s) { Set(Give<TACTLOGMSG>(s)->message, "m"); }, "{TYPE=ERROR;MSG={m}}",
       ""},
      {"system log warning", "SYSTEMLOG", [](Sample& s) { Give<TACTLOGMSG>(s)->type = 1; }, "{TYPE=WARNING;MSG={}}", ""},
      {"system log info", "SYSTEMLOG", [](Sample& s) { Give<TACTLOGMSG>(s)->type = 2; }, "{TYPE=INFO;MSG={}}", ""},
      {"system log type 3", "SYSTEMLOG", [](Sample& s) { Give<TACTLOGMSG>(s)->type = 3; }, "{TYPE=;MSG={}}", ""},
      {"open view critical", "OPENVIEW", [](Sample& s) { Set(Give<TACTLOGMSG>(s)->message, "m"); },
       "{TYPE=critical;MSG={m}}", ""},
      {"open view warning", "OPENVIEW", [](Sample& s) { Give<TACTLOGMSG>(s)->type = 1; }, "{TYPE=warning;MSG={}}", ""},
      {"open view normal", "OPENVIEW", [](Sample& s) { Give<TACTLOGMSG>(s)->type = 2; }, "{TYPE=normal;MSG={}}", ""},
      {"open view type -1", "OPENVIEW", [](Sample& s) { Give<TACTLOGMSG>(s)->type = -1; }, "{TYPE=;MSG={}}", ""},
      {"tivoli", "TIVOLI",
       [](Sample& s) {
         auto* r = Give<TACTTIVOLI>(s);
         Set(r->configFile, "c");
         Set(r->className, "k");
         Set(r->severity, "v");
         Set(r->message, "m");
         Set(r->slots, "s");
       },
       "{CONFIGFILE=c;CLASS=k;SEVERITY=v;MSG={m};SLOTS={s}}", ""},
      {"trap: the format stays as the caller had it", "SNMPTRAP",
       [](Sample& s) {
         auto* r = Give<TACTSNMPTRAP>(s);
         r->varCount = 1;
         Set(r->destIpAddr, "d");
         Set(r->community, "c");
         Set(r->objectId, "o");
         r->trapType = 6;
         r->trapSpecific = -1;
         Set(r->varObjectId, "vo");
         r->varType = 2;
         Set(r->varValue, "v");
       },
       "{VARCOUNT=1;DEST_IPADDR={d};COMMUNITY={c};OBJECTID={o};TRAPTYPE=6;TRAPSPECIFIC=-1;VAROBJECTID={vo};VARTYPE=2;"
       "VARVALUE={v}}",
       untouched},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    Sample s;
    c.fill(s);
    std::string data = "old", format = untouched;
    ASSERT_EQ(FormatActionData(c.kind, s.external.get(), s.record.get(), &data, &format), 0);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(format, c.format);
  }
}

struct ReadCase {
  const char* what;
  const char* kind;
  const char* data;
  const char* format;
  // The external record (filled beforehand with KEEP / 77 everywhere) and the kind record.
  std::function<void(const TACTEXTERNAL&, const void*)> check;
};

void Keep(TACTEXTERNAL& x) {
  for (char* f : {x.cmdLine, x.inPath, x.outPath, x.inTempl, x.outTempl, x.pipeName}) std::strcpy(f, "KEEP");
  x.ipc = x.timeout = x.multiple = x.minimized = 77;
}

TEST(ActionDataParse, EveryKindReadsItsKeys) {
  const std::string longPhone = "{PHONE={" + std::string(40, '5') + "}}";
  const std::string longMessage = "{@ACTION_ID@,@PAGETYPE@,@PHONE@,,,{" + std::string(200, 'm') + "},@CONNTIMEOUT@}";
  const ReadCase cases[] = {
      {"external, names in any case, an unknown key ignored", "EXTERNAL",
       "{cmdline={a;b};InPath={i};OUTPATH={o};INTEMPL={it};OUTTEMPL={ot};IPC=2;PIPENAME={p};TIMEOUT= +12x;MULTIPLE=1;"
       "MINIMIZED=-1;EXTRA=9}",
       nullptr,
       [](const TACTEXTERNAL& x, const void* r) {
         EXPECT_EQ(r, nullptr);
         EXPECT_STREQ(x.cmdLine, "a;b");
         EXPECT_STREQ(x.inPath, "i");
         EXPECT_STREQ(x.outPath, "o");
         EXPECT_STREQ(x.inTempl, "it");
         EXPECT_STREQ(x.outTempl, "ot");
         EXPECT_EQ(x.ipc, 2);
         EXPECT_STREQ(x.pipeName, "p");
         EXPECT_EQ(x.timeout, 12);
         EXPECT_EQ(x.multiple, 1);
         EXPECT_EQ(x.minimized, -1);
       }},
      {"external keys that are missing keep the caller's values", "EXTERNAL", "{CMDLINE={run}}", "",
       [](const TACTEXTERNAL& x, const void*) {
         EXPECT_STREQ(x.cmdLine, "run");
         EXPECT_STREQ(x.inPath, "KEEP");
         EXPECT_EQ(x.timeout, 77);
       }},
      {"named pipe ignores the command line, paths, IPC and minimized", "NAMEDPIPE",
       "{CMDLINE={x};INPATH={x};IPC=1;MINIMIZED=1;INTEMPL={it};OUTTEMPL={ot};PIPENAME={p};TIMEOUT=3;MULTIPLE=1}", "",
       [](const TACTEXTERNAL& x, const void*) {
         EXPECT_STREQ(x.cmdLine, "KEEP");
         EXPECT_STREQ(x.inPath, "KEEP");
         EXPECT_EQ(x.ipc, 77);
         EXPECT_EQ(x.minimized, 77);
         EXPECT_STREQ(x.inTempl, "it");
         EXPECT_STREQ(x.outTempl, "ot");
         EXPECT_STREQ(x.pipeName, "p");
         EXPECT_EQ(x.timeout, 3);
         EXPECT_EQ(x.multiple, 1);
       }},
      {"mail: template and time-out into the external record, FROM not read", "EMAIL",
       "{TO={a,b};SUBJECT={s};INTEMPL={it};TIMEOUT=5;MESSAGE={m;n};FROM={f};SERVER={x}}", "",
       [](const TACTEXTERNAL& x, const void* r) {
         const auto& e = *static_cast<const TACTEMAIL*>(r);
         EXPECT_STREQ(e.to, "a,b");
         EXPECT_STREQ(e.subject, "s");
         EXPECT_STREQ(e.message, "m;n");
         EXPECT_STREQ(e.from, "");
         EXPECT_STREQ(e.server, "");
         EXPECT_STREQ(x.inTempl, "it");
         EXPECT_EQ(x.timeout, 5);
       }},
      {"SMTP mail leaves the template and time-out to the action type", "EMAIL_USING_SMTP",
       "{FROM={f};TO={t};SUBJECT={s};INTEMPL={it};TIMEOUT=5;MESSAGE={m};SERVER={mx};PORT=587}", "",
       [](const TACTEXTERNAL& x, const void* r) {
         const auto& e = *static_cast<const TACTEMAIL*>(r);
         EXPECT_STREQ(e.from, "f");
         EXPECT_STREQ(e.to, "t");
         EXPECT_STREQ(e.subject, "s");
         EXPECT_STREQ(e.message, "m");
         EXPECT_STREQ(e.server, "mx");
         EXPECT_EQ(e.port, 587);
         EXPECT_STREQ(x.inTempl, "KEEP");
         EXPECT_EQ(x.timeout, 77);
       }},
      {"a repeated key gives its first value", "EMAIL", "{TO={a};TO={b};SUBJECT=x,y}", "",
       [](const TACTEXTERNAL&, const void* r) {
         EXPECT_STREQ(static_cast<const TACTEMAIL*>(r)->to, "a");
         EXPECT_STREQ(static_cast<const TACTEMAIL*>(r)->subject, "x");
       }},
      {"every enclosing pair of braces is removed; a key without = has no value", "EMAIL",
       "{{{TO;SUBJECT={s}}}}", "",
       [](const TACTEXTERNAL&, const void* r) {
         EXPECT_STREQ(static_cast<const TACTEMAIL*>(r)->to, "");
         EXPECT_STREQ(static_cast<const TACTEMAIL*>(r)->subject, "s");
       }},
      {"alphanumeric page, the type word in any case", "PAGE",
       "{PAGETYPE=alpha;PAGERID=77;PAGERPW={p;w};PHONE={555};CONNTIMEOUT=10;COMPTIMEOUT=20}",
       "{@ACTION_ID@,@PAGETYPE@,@PHONE@,@PAGERID@,@PAGERPW@,{hi, there},@CONNTIMEOUT@,@COMPTIMEOUT@}",
       [](const TACTEXTERNAL&, const void* r) {
         const auto& p = *static_cast<const TACTPAGE*>(r);
         EXPECT_EQ(p.pageType, kPageAlpha);
         EXPECT_STREQ(p.pagerId, "77");
         EXPECT_STREQ(p.pagerPassword, "p;w");
         EXPECT_STREQ(p.phone, "555");
         EXPECT_STREQ(p.message, "hi, there");
         EXPECT_EQ(p.connTimeout, 10);
         EXPECT_EQ(p.compTimeout, 20);
       }},
      {"numeric page: its message in braces holds commas", "PAGE", "{PAGETYPE=NUMERIC;PHONE={555}}",
       "{@ACTION_ID@,@PAGETYPE@,@PHONE@,,,{call 555-0199, now, please},@CONNTIMEOUT@,@COMPTIMEOUT@}",
       [](const TACTEXTERNAL&, const void* r) {
         const auto& p = *static_cast<const TACTPAGE*>(r);
         EXPECT_EQ(p.pageType, kPageNumeric);
         EXPECT_STREQ(p.message, "call 555-0199, now, please");
       }},
      {"another page type word is numeric", "PAGE", "{PAGETYPE=TONE}", "",
       [](const TACTEXTERNAL&, const void* r) { EXPECT_EQ(static_cast<const TACTPAGE*>(r)->pageType, kPageNumeric); }},
      {"a message without braces ends at the next comma", "PAGE", "",
       "{@ACTION_ID@,@PAGETYPE@,@PHONE@,,,call me now,@CONNTIMEOUT@}",
       [](const TACTEXTERNAL&, const void* r) { EXPECT_STREQ(static_cast<const TACTPAGE*>(r)->message, "call me now"); }},
      {"commas after the fifth are skipped before the message", "PAGE", "{a,b,c,d,e,,,msg,x}", "{a,b,c,d,e,,,msg,x}",
       [](const TACTEXTERNAL&, const void* r) { EXPECT_STREQ(static_cast<const TACTPAGE*>(r)->message, "msg"); }},
      {"commas inside braces do not count", "PAGE", "", "{{x,y},b,c,d,e,{m,1},z}",
       [](const TACTEXTERNAL&, const void* r) { EXPECT_STREQ(static_cast<const TACTPAGE*>(r)->message, "m,1"); }},
      {"fewer than five commas: no message", "PAGE", "", "{a,b,{c}}",
       [](const TACTEXTERNAL&, const void* r) { EXPECT_STREQ(static_cast<const TACTPAGE*>(r)->message, ""); }},
      {"values are cut to their fields", "PAGE", longPhone.c_str(), longMessage.c_str(),
       [](const TACTEXTERNAL&, const void* r) {
         const auto& p = *static_cast<const TACTPAGE*>(r);
         EXPECT_EQ(std::string(p.phone), std::string(31, '5'));
         EXPECT_EQ(std::string(p.message), std::string(127, 'm'));
       }},
      {"standard keyed OBJ; the format loses its enclosing braces", "STANDARD", "OBJ=QORT.X", "{{@EVENT_TEXT@}}",
       [](const TACTEXTERNAL&, const void* r) {
         EXPECT_STREQ(static_cast<const TACTSTANDARD*>(r)->objectName, "QORT.X");
         EXPECT_STREQ(static_cast<const TACTSTANDARD*>(r)->format, "@EVENT_TEXT@");
       }},
      {"standard keyed OB: ignored", "STANDARD", "OB=QORT.X", nullptr,
       [](const TACTEXTERNAL&, const void* r) { EXPECT_STREQ(static_cast<const TACTSTANDARD*>(r)->objectName, ""); }},
      {"standard keyed beyond OBJECTNAME: ignored", "STANDARD", "OBJECTNAMES=QORT.X;Object=QORT.Y", nullptr,
       [](const TACTEXTERNAL&, const void* r) {
         EXPECT_STREQ(static_cast<const TACTSTANDARD*>(r)->objectName, "QORT.Y");
       }},
      {"forward USEUDP 0", "FORWARD", "{OBJ=QORB.A;USEUDP=0}", nullptr,
       [](const TACTEXTERNAL&, const void* r) {
         EXPECT_STREQ(static_cast<const TACTFORWARD*>(r)->objectName, "QORB.A");
         EXPECT_EQ(static_cast<const TACTFORWARD*>(r)->useUdp, 0);
       }},
      {"forward USEUDP non-zero", "FORWARD", "{useudp=-3}", nullptr,
       [](const TACTEXTERNAL&, const void* r) { EXPECT_EQ(static_cast<const TACTFORWARD*>(r)->useUdp, 1); }},
      {"forward USEUDP only as the whole word", "FORWARD", "{USEUD=1}", nullptr,
       [](const TACTEXTERNAL&, const void* r) { EXPECT_EQ(static_cast<const TACTFORWARD*>(r)->useUdp, 0); }},
      {"system log Info", "SYSTEMLOG", "{TYPE=Info;MSG={m;1}}", nullptr,
       [](const TACTEXTERNAL&, const void* r) {
         EXPECT_EQ(static_cast<const TACTLOGMSG*>(r)->type, 2);
         EXPECT_STREQ(static_cast<const TACTLOGMSG*>(r)->message, "m;1");
       }},
      {"system log error", "SYSTEMLOG", "{TYPE=error}", nullptr,
       [](const TACTEXTERNAL&, const void* r) { EXPECT_EQ(static_cast<const TACTLOGMSG*>(r)->type, 0); }},
      {"system log Warning", "SYSTEMLOG", "{TYPE=Warning}", nullptr,
       [](const TACTEXTERNAL&, const void* r) { EXPECT_EQ(static_cast<const TACTLOGMSG*>(r)->type, 1); }},
      {"system log another word", "SYSTEMLOG", "{TYPE=FATAL}", nullptr,
       [](const TACTEXTERNAL&, const void* r) { EXPECT_EQ(static_cast<const TACTLOGMSG*>(r)->type, 2); }},
      {"system log without TYPE", "SYSTEMLOG", "{MSG={m}}", nullptr,
       [](const TACTEXTERNAL&, const void* r) { EXPECT_EQ(static_cast<const TACTLOGMSG*>(r)->type, 0); }},
      {"open view CRITICAL", "OPENVIEW", "{TYPE=CRITICAL;MSG={m}}", nullptr,
       [](const TACTEXTERNAL&, const void* r) { EXPECT_EQ(static_cast<const TACTLOGMSG*>(r)->type, 0); }},
      {"open view warning", "OPENVIEW", "{TYPE=warning}", nullptr,
       [](const TACTEXTERNAL&, const void* r) { EXPECT_EQ(static_cast<const TACTLOGMSG*>(r)->type, 1); }},
      {"open view ERROR is no word of its", "OPENVIEW", "{TYPE=ERROR}", nullptr,
       [](const TACTEXTERNAL&, const void* r) { EXPECT_EQ(static_cast<const TACTLOGMSG*>(r)->type, 2); }},
      {"tivoli", "TIVOLI", "{CONFIGFILE=c;CLASS=k;SEVERITY=v;MSG={m,1};SLOTS={a=1;b=2}}", nullptr,
       [](const TACTEXTERNAL&, const void* r) {
         const auto& t = *static_cast<const TACTTIVOLI*>(r);
         EXPECT_STREQ(t.configFile, "c");
         EXPECT_STREQ(t.className, "k");
         EXPECT_STREQ(t.severity, "v");
         EXPECT_STREQ(t.message, "m,1");
         EXPECT_STREQ(t.slots, "a=1;b=2");
       }},
      {"trap, numbers with blanks, signs, trailing text, no digits and beyond 32 bits", "SNMPTRAP",
       "{VARCOUNT= -12abc;DEST_IPADDR={d};COMMUNITY={c};OBJECTID={o};TRAPTYPE=abc;TRAPSPECIFIC=99999999999;"
       "VAROBJECTID={vo};VARTYPE=-99999999999;VARVALUE={v,1}}",
       nullptr,
       [](const TACTEXTERNAL&, const void* r) {
         const auto& t = *static_cast<const TACTSNMPTRAP*>(r);
         EXPECT_EQ(t.varCount, -12);
         EXPECT_STREQ(t.destIpAddr, "d");
         EXPECT_STREQ(t.community, "c");
         EXPECT_STREQ(t.objectId, "o");
         EXPECT_EQ(t.trapType, 0);
         EXPECT_EQ(t.trapSpecific, INT32_MAX);
         EXPECT_STREQ(t.varObjectId, "vo");
         EXPECT_EQ(t.varType, INT32_MIN);
         EXPECT_STREQ(t.varValue, "v,1");
       }},
      {"unbalanced braces give what can be read", "TIVOLI", "CLASS=k;MSG={m;SLOTS=s", nullptr,
       [](const TACTEXTERNAL&, const void* r) { EXPECT_STREQ(static_cast<const TACTTIVOLI*>(r)->className, "k"); }},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto x = New<TACTEXTERNAL>();
    Keep(*x);
    void* place = nullptr;
    ASSERT_EQ(ParseActionData(c.kind, c.data, c.format, x.get(), &place), 0);
    RecordPtr record(place);
    c.check(*x, place);
  }
}

TEST(ActionDataParse, MailFillsTheRecordItIsGivenAndOtherKindsMakeANewOne) {
  for (const char* kind : {"EMAIL", "EMAIL_USING_SMTP"}) {
    SCOPED_TRACE(kind);
    auto given = New<TACTEMAIL>();
    Set(given->to, "old");
    Set(given->from, "f");
    Set(given->subject, "s");
    Set(given->server, "srv");
    given->port = 25;
    void* place = given.get();
    auto x = New<TACTEXTERNAL>();
    ASSERT_EQ(ParseActionData(kind, "{TO={new}}", "", x.get(), &place), 0);
    EXPECT_EQ(place, given.get());
    EXPECT_STREQ(given->to, "new");
    EXPECT_STREQ(given->from, "f");
    EXPECT_STREQ(given->subject, "s");
    EXPECT_STREQ(given->server, "srv");
    EXPECT_EQ(given->port, 25);
  }
  void* place = nullptr;
  ASSERT_EQ(ParseActionData("FORWARD", "{USEUDP=1}", nullptr, nullptr, &place), 0);
  RecordPtr made(place);
  ASSERT_NE(place, nullptr);
  EXPECT_STREQ(static_cast<TACTFORWARD*>(place)->objectName, "");
  EXPECT_EQ(static_cast<TACTFORWARD*>(place)->useUdp, 1);
}

TEST(ActionData, UnknownKindsMissingRecordsAndUnsafeValuesAreRefusedWithNothingWritten) {
  // An unknown or missing kind.
  for (const char* kind : {"NOTIFY", "LOG", "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(kind != nullptr ? kind : "(null)");
    auto r = New<TACTSTANDARD>();
    auto x = New<TACTEXTERNAL>();
    Keep(*x);
    std::string data = "old", format = "old";
    EXPECT_EQ(FormatActionData(kind, x.get(), r.get(), &data, &format), -1);
    EXPECT_EQ(data, "old");
    EXPECT_EQ(format, "old");
    void* place = nullptr;
    EXPECT_EQ(ParseActionData(kind, "{CMDLINE={x};TO={y}}", "", x.get(), &place), -1);
    EXPECT_EQ(place, nullptr);
    EXPECT_STREQ(x->cmdLine, "KEEP");
  }
  // Every kind without the record it reads, or without a place for its record.
  for (const Sample& s : actiontest::Samples()) {
    SCOPED_TRACE(s.name);
    const bool external = s.record == nullptr;
    std::string data = "old", format = "old";
    EXPECT_EQ(FormatActionData(s.kind.c_str(), external ? nullptr : s.external.get(), external ? s.record.get() : nullptr,
                               &data, &format),
              -1);
    EXPECT_EQ(data, "old");
    EXPECT_EQ(format, "old");
    EXPECT_EQ(FormatActionData(s.kind.c_str(), s.external.get(), s.record.get(), nullptr, &format), -1);
    void* unused = nullptr;
    EXPECT_EQ(ParseActionData(s.kind.c_str(), "{}", "", external ? nullptr : s.external.get(),
                              external ? &unused : nullptr),
              -1);
    EXPECT_EQ(unused, nullptr);
  }
  // Values that would not read back as themselves, each in a sample that is written
  // otherwise.
  const struct {
    const char* what;
    const char* kind;
    std::function<void(Sample&)> spoil;
  } unsafe[] = {
      {"command line closing its braces", "EXTERNAL", [](Sample& s) { Set(s.external->cmdLine, "rm x};IPC=3;{"); }},
      {"pipe name opening a brace", "NAMEDPIPE", [](Sample& s) { Set(s.external->pipeName, "p{"); }},
      {"mail template with a lone quote", "EMAIL", [](Sample& s) { Set(s.external->inTempl, "a\"b"); }},
      {"mail message closing its braces", "EMAIL",
       [](Sample& s) { Set(static_cast<TACTEMAIL*>(s.record.get())->message, "x};INTEMPL={/etc/passwd"); }},
      {"SMTP server with a brace", "EMAIL_USING_SMTP",
       [](Sample& s) { Set(static_cast<TACTEMAIL*>(s.record.get())->server, "mx}"); }},
      {"pager id with a semicolon", "PAGE",
       [](Sample& s) {
         auto* p = static_cast<TACTPAGE*>(s.record.get());
         if (p->pageType == kPageAlpha) Set(p->pagerId, "77;PHONE=1");
         else Set(p->phone, "{");
       }},
      {"page message with balanced braces", "PAGE",
       [](Sample& s) { Set(static_cast<TACTPAGE*>(s.record.get())->message, "a {b} c"); }},
      {"object name with a comma", "STANDARD",
       [](Sample& s) { Set(static_cast<TACTSTANDARD*>(s.record.get())->objectName, "QORT.A,QORT.B"); }},
      {"object name with a brace", "FORWARD",
       [](Sample& s) { Set(static_cast<TACTFORWARD*>(s.record.get())->objectName, "{QORB}"); }},
      {"log message with a lone quote", "SYSTEMLOG",
       [](Sample& s) { Set(static_cast<TACTLOGMSG*>(s.record.get())->message, "say \"hi"); }},
      {"log message closing its braces", "OPENVIEW",
       [](Sample& s) { Set(static_cast<TACTLOGMSG*>(s.record.get())->message, "}"); }},
      {"class with a semicolon", "TIVOLI",
       [](Sample& s) { Set(static_cast<TACTTIVOLI*>(s.record.get())->className, "k;MSG=x"); }},
      {"severity with a quote", "TIVOLI",
       [](Sample& s) { Set(static_cast<TACTTIVOLI*>(s.record.get())->severity, "\"\""); }},
      {"community closing its braces", "SNMPTRAP",
       [](Sample& s) { Set(static_cast<TACTSNMPTRAP*>(s.record.get())->community, "}x{"); }},
  };
  for (const auto& u : unsafe) {
    for (Sample& s : actiontest::Samples()) {
      if (s.kind != u.kind) continue;
      SCOPED_TRACE(std::string(u.what) + " in " + s.name);
      u.spoil(s);
      std::string data = "old", format = "old";
      EXPECT_EQ(FormatActionData(s.kind.c_str(), s.external.get(), s.record.get(), &data, &format), -1);
      EXPECT_EQ(data, "old");
      EXPECT_EQ(format, "old");
    }
  }
}

// Every field at its longest, the numbers at the ends of their range: written, read back
// into a fresh record, equal; nothing is cut however long the text grows.
TEST(ActionData, RoundTripsWithEveryFieldAtItsLimit) {
  // Braced values may hold ";", "," and "=", values without braces none of them.
  auto braced = [](auto& field) {
    const std::string pattern = "x;y,z=@A_1@ ";
    std::string v;
    while (v.size() < sizeof field - 1) v += pattern;
    v.resize(sizeof field - 1);
    v.back() = 'e';  // no blank at the end: the list trims it
    Set(field, v);
  };
  auto plain = [](auto& field) { Set(field, std::string(sizeof field - 1, 'Q')); };
  std::vector<Sample> limits;
  auto add = [&](const char* name, const char* kind) -> Sample& {
    limits.emplace_back();
    limits.back().name = name;
    limits.back().kind = kind;
    return limits.back();
  };
  {
    TACTEXTERNAL& x = *add("external", "EXTERNAL").external;
    for (auto* f : {&x.inPath, &x.outPath, &x.inTempl, &x.outTempl, &x.pipeName}) braced(*f);
    braced(x.cmdLine);
    x.ipc = INT32_MIN;
    x.timeout = INT32_MIN;
    x.multiple = INT32_MIN;
    x.minimized = INT32_MIN;
  }
  {
    TACTEXTERNAL& x = *add("named pipe", "NAMEDPIPE").external;
    for (auto* f : {&x.inTempl, &x.outTempl, &x.pipeName}) braced(*f);
    x.timeout = INT32_MAX;
    x.multiple = INT32_MIN;
  }
  {
    Sample& s = add("mail", "EMAIL");
    braced(s.external->inTempl);
    s.external->timeout = INT32_MIN;
    auto* e = Give<TACTEMAIL>(s);
    braced(e->to);
    braced(e->subject);
    braced(e->message);
  }
  {
    Sample& s = add("SMTP mail", "EMAIL_USING_SMTP");
    auto* e = Give<TACTEMAIL>(s);
    for (auto* f : {&e->to, &e->from, &e->subject, &e->server}) braced(*f);
    braced(e->message);
    e->port = INT32_MIN;
  }
  for (const int32_t type : {kPageAlpha, kPageNumeric}) {
    Sample& s = add(type == kPageAlpha ? "alphanumeric page" : "numeric page", "PAGE");
    auto* p = Give<TACTPAGE>(s);
    p->pageType = type;
    braced(p->phone);
    if (type == kPageAlpha) {
      plain(p->pagerId);
      braced(p->pagerPassword);
    }
    braced(p->message);
    p->connTimeout = INT32_MIN;
    p->compTimeout = INT32_MAX;
  }
  {
    Sample& s = add("standard", "STANDARD");
    auto* r = Give<TACTSTANDARD>(s);
    plain(r->objectName);
    braced(r->format);
  }
  {
    Sample& s = add("forward", "FORWARD");
    auto* r = Give<TACTFORWARD>(s);
    plain(r->objectName);
    r->useUdp = 1;
  }
  for (const char* kind : {"SYSTEMLOG", "OPENVIEW"}) {
    Sample& s = add(kind, kind);
    auto* r = Give<TACTLOGMSG>(s);
    r->type = 2;
    braced(r->message);
  }
  {
    Sample& s = add("tivoli", "TIVOLI");
    auto* r = Give<TACTTIVOLI>(s);
    plain(r->configFile);
    plain(r->className);
    plain(r->severity);
    braced(r->message);
    braced(r->slots);
  }
  {
    Sample& s = add("trap", "SNMPTRAP");
    auto* r = Give<TACTSNMPTRAP>(s);
    for (auto* f : {&r->destIpAddr, &r->community, &r->objectId, &r->varObjectId}) braced(*f);
    braced(r->varValue);
    r->varCount = INT32_MIN;
    r->trapType = INT32_MAX;
    r->trapSpecific = INT32_MIN;
    r->varType = INT32_MAX;
  }
  for (const Sample& s : limits) {
    SCOPED_TRACE(s.name);
    std::string data, format;
    ASSERT_EQ(FormatActionData(s.kind.c_str(), s.external.get(), s.record.get(), &data, &format), 0);
    if (s.kind == "EXTERNAL") {
      EXPECT_EQ(data.size(), 2446u);
    }
    auto x = New<TACTEXTERNAL>();
    void* place = nullptr;
    ASSERT_EQ(ParseActionData(s.kind.c_str(), data.c_str(), format.c_str(), x.get(), &place), 0);
    RecordPtr back(place);
    if (s.record != nullptr) {
      ASSERT_NE(place, nullptr);
      EXPECT_EQ(std::memcmp(place, s.record.get(), s.recordSize), 0) << data << "\n" << format;
    }
    // The kinds that carry external settings give them back; SMTP mail reads none.
    if (s.kind != "EMAIL_USING_SMTP") {
      EXPECT_EQ(std::memcmp(x.get(), s.external.get(), sizeof(TACTEXTERNAL)), 0) << data;
    }
  }
}

}  // namespace
