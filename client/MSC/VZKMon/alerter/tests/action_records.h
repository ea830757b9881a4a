#pragma once
// Records of the action data codec for the tests: made as the codec makes them (zeroed with
// calloc, released with free), filled field by field, and one sample per kind as an editor
// would fill it (texts with the ";", "," and braces that the texts must carry).
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vzkmon/action_data.h"

namespace actiontest {

struct Free {
  void operator()(void* p) const { std::free(p); }
};
using RecordPtr = std::unique_ptr<void, Free>;

template <class T>
std::unique_ptr<T, Free> New() {
  return std::unique_ptr<T, Free>(static_cast<T*>(std::calloc(1, sizeof(T))));
}

// A field takes the text cut to its room.
template <size_t N>
void Set(char (&field)[N], const std::string& value) {
  std::memset(field, 0, N);
  std::memcpy(field, value.data(), std::min(value.size(), N - 1));
}

// What one kind's editor hands the codec.
struct Sample {
  std::string name;  // for messages
  std::string kind;
  std::unique_ptr<TACTEXTERNAL, Free> external = New<TACTEXTERNAL>();
  RecordPtr record;  // none for EXTERNAL and NAMEDPIPE
  size_t recordSize = 0;
};

template <class T>
T* Give(Sample& s) {
  auto r = New<T>();
  T* raw = r.get();
  s.record.reset(r.release());
  s.recordSize = sizeof(T);
  return raw;
}

inline std::vector<Sample> Samples() {
  std::vector<Sample> out;
  auto add = [&](const char* name, const char* kind) -> Sample& {
    out.emplace_back();
    out.back().name = name;
    out.back().kind = kind;
    return out.back();
  };
  {
    Sample& s = add("external", "EXTERNAL");
    TACTEXTERNAL& x = *s.external;
    Set(x.cmdLine, "/opt/pager/send -n @PHONE@ --text {@EVENT_TEXT@, at @EVENT_TIME@}");
    Set(x.inPath, "/var/spool/vzk/in;@ACTION_ID@.txt");
    Set(x.outPath, "/var/spool/vzk/out,@ACTION_ID@.txt");
    Set(x.inTempl, "PAGEIN");
    Set(x.outTempl, "PAGEOUT");
    x.ipc = 2;
    Set(x.pipeName, "vzkpipe");
    x.timeout = 45;
    x.multiple = 1;
    x.minimized = 0;
  }
  {
    Sample& s = add("named pipe", "NAMEDPIPE");
    TACTEXTERNAL& x = *s.external;
    Set(x.inTempl, "PIPEIN");
    Set(x.outTempl, "PIPEOUT");
    Set(x.pipeName, "/run/vzk/ticket;desk");
    x.timeout = 20;
    x.multiple = 0;
  }
  {
    Sample& s = add("mail", "EMAIL");
    Set(s.external->inTempl, "MAILIN");
    s.external->timeout = 30;
    auto* e = Give<TACTEMAIL>(s);
    Set(e->to, "ops@example.com,dba@example.com");
    Set(e->subject, "Disk full; act now");
    Set(e->message, "Disk {C:} of @EVENT_OBJECT@ is at 95%, see @EVENT_TEXT@");
  }
  {
    Sample& s = add("SMTP mail", "EMAIL_USING_SMTP");
    Set(s.external->inTempl, "SMTPIN");
    s.external->timeout = 60;
    auto* e = Give<TACTEMAIL>(s);
    Set(e->from, "vzk@example.com");
    Set(e->to, "ops@example.com;dba@example.com");
    Set(e->subject, "Disk full, {C:}");
    Set(e->message, "Disk of @EVENT_OBJECT@: @EVENT_TEXT@");
    Set(e->server, "mail.example.com");
    e->port = 2525;
  }
  {
    Sample& s = add("numeric page", "PAGE");
    auto* p = Give<TACTPAGE>(s);
    p->pageType = kPageNumeric;
    Set(p->phone, "555-0100");
    Set(p->message, "DB down, call 555-0199, now");
    p->connTimeout = 30;
    p->compTimeout = 60;
  }
  {
    Sample& s = add("alphanumeric page", "PAGE");
    auto* p = Give<TACTPAGE>(s);
    p->pageType = kPageAlpha;
    Set(p->phone, "555-0101");
    Set(p->pagerId, "77123");
    Set(p->pagerPassword, "s3cr;et,1");
    Set(p->message, "Disk full, on @EVENT_OBJECT@, 95%");
    p->connTimeout = 15;
    p->compTimeout = 90;
  }
  {
    Sample& s = add("standard", "STANDARD");
    auto* r = Give<TACTSTANDARD>(s);
    Set(r->objectName, "QORT.WATCHER");
    Set(r->format, "@EVENT_OBJECT@ @EVENT_ID@: @EVENT_TEXT@");
  }
  {
    Sample& s = add("forward", "FORWARD");
    auto* r = Give<TACTFORWARD>(s);
    Set(r->objectName, "QORB.ALERTER");
    r->useUdp = 1;
  }
  {
    Sample& s = add("system log", "SYSTEMLOG");
    auto* r = Give<TACTLOGMSG>(s);
    r->type = 1;
    Set(r->message, "Disk {C:} full; 95%, @EVENT_TEXT@");
  }
  {
    Sample& s = add("open view", "OPENVIEW");
    auto* r = Give<TACTLOGMSG>(s);
    r->type = 0;
    Set(r->message, "Database @EVENT_OBJECT@ down; {critical}");
  }
  {
    Sample& s = add("tivoli", "TIVOLI");
    auto* r = Give<TACTTIVOLI>(s);
    Set(r->configFile, "/etc/tivoli/tec.conf");
    Set(r->className, "VZK_Event");
    Set(r->severity, "CRITICAL");
    Set(r->message, "@EVENT_TEXT@, on @EVENT_OBJECT@");
    Set(r->slots, "hostname=db1;origin=qort,{x}");
  }
  {
    Sample& s = add("trap", "SNMPTRAP");
    auto* r = Give<TACTSNMPTRAP>(s);
    r->varCount = 1;
    Set(r->destIpAddr, "127.0.0.1:1162");
    Set(r->community, "public");
    Set(r->objectId, "1.3.6.1.4.1.99999");
    r->trapType = 6;
    r->trapSpecific = 42;
    Set(r->varObjectId, "1.3.6.1.4.1.99999.1.1");
    r->varType = 4;
    Set(r->varValue, "Disk full, 95%; {C:}");
  }
  return out;
}

}  // namespace actiontest
