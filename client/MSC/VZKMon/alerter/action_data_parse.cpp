// The alerter's data and format texts read back into the records of their kinds.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "action_kind.h"
#include "tsl/parms.h"
#include "tsl/strings.h"
#include "vzkmon/action_data.h"

namespace {

using vzkmon::alerter::ActionKind;

// A field takes the value cut to its room.
template <size_t N>
void Put(char (&field)[N], const std::string& value) {
  const size_t n = std::min(value.size(), N - 1);
  std::memset(field, 0, N);
  std::memcpy(field, value.data(), n);
}

// Decimal, with leading blanks and a sign; reading stops at the first other character and
// no digits give 0. Values beyond 32 bits stop at its limits.
int32_t Number(const std::string& value) {
  size_t i = 0;
  while (i < value.size() && (value[i] == ' ' || value[i] == '\t' || value[i] == '\n' || value[i] == '\r' ||
                              value[i] == '\v' || value[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  long long v = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    v = v * 10 + (value[i] - '0');
    if (v > static_cast<long long>(INT32_MAX) + 1) v = static_cast<long long>(INT32_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

bool Is(const std::string& key, const char* name) { return TSL_strcmpi(key.c_str(), name) == 0; }

// OBJECTNAME, or a leading part of it of three characters or more.
bool IsObjectName(const std::string& key) {
  const size_t full = std::strlen("OBJECTNAME");
  return key.size() >= 3 && key.size() <= full && TSL_strncmpi(key.c_str(), "OBJECTNAME", static_cast<long>(key.size())) == 0;
}

std::string Stripped(const char* text) {
  std::string s = text != nullptr ? text : "";
  TSL_StripCurlyBraces(s.data());
  s.resize(std::strlen(s.c_str()));
  return s;
}

// The page message: after five commas outside braces, the text inside the braces that
// follow, or else the next comma-separated token.
std::string PageMessage(const char* format) {
  const std::string text = Stripped(format);
  size_t at = 0;
  int depth = 0, commas = 0;
  for (; at < text.size() && commas < 5; ++at) {
    if (text[at] == '{') ++depth;
    else if (text[at] == '}' && depth > 0) --depth;
    else if (text[at] == ',' && depth == 0) ++commas;
  }
  if (commas < 5) return {};
  if (at < text.size() && text[at] == '{') {
    const size_t close = text.find('}', at + 1);
    return text.substr(at + 1, close == std::string::npos ? std::string::npos : close - at - 1);
  }
  while (at < text.size() && text[at] == ',') ++at;
  const size_t comma = text.find(',', at);
  return text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
}

struct ListFree {
  void operator()(TPARMLIST* l) const { TSL_ParmFree(l); }
};

struct Fields {
  TACTEXTERNAL* external;
  void* record;
};

void ReadExternal(const std::string& key, const std::string& v, TACTEXTERNAL& x) {
  if (Is(key, "CMDLINE")) Put(x.cmdLine, v);
  else if (Is(key, "INPATH")) Put(x.inPath, v);
  else if (Is(key, "OUTPATH")) Put(x.outPath, v);
  else if (Is(key, "INTEMPL")) Put(x.inTempl, v);
  else if (Is(key, "OUTTEMPL")) Put(x.outTempl, v);
  else if (Is(key, "IPC")) x.ipc = Number(v);
  else if (Is(key, "PIPENAME")) Put(x.pipeName, v);
  else if (Is(key, "TIMEOUT")) x.timeout = Number(v);
  else if (Is(key, "MULTIPLE")) x.multiple = Number(v);
  else if (Is(key, "MINIMIZED")) x.minimized = Number(v);
}

void ReadNamedPipe(const std::string& key, const std::string& v, TACTEXTERNAL& x) {
  if (Is(key, "INTEMPL")) Put(x.inTempl, v);
  else if (Is(key, "OUTTEMPL")) Put(x.outTempl, v);
  else if (Is(key, "PIPENAME")) Put(x.pipeName, v);
  else if (Is(key, "TIMEOUT")) x.timeout = Number(v);
  else if (Is(key, "MULTIPLE")) x.multiple = Number(v);
}

void ReadEmail(const std::string& key, const std::string& v, TACTEMAIL& e, TACTEXTERNAL* x) {
  if (Is(key, "TO")) Put(e.to, v);
  else if (Is(key, "SUBJECT")) Put(e.subject, v);
  else if (Is(key, "MESSAGE")) Put(e.message, v);
  else if (x != nullptr && Is(key, "INTEMPL")) Put(x->inTempl, v);
  else if (x != nullptr && Is(key, "TIMEOUT")) x->timeout = Number(v);
}

// INTEMPL and TIMEOUT are the action type's: the editor keeps those.
void ReadSmtpEmail(const std::string& key, const std::string& v, TACTEMAIL& e) {
  if (Is(key, "TO")) Put(e.to, v);
  else if (Is(key, "FROM")) Put(e.from, v);
  else if (Is(key, "SUBJECT")) Put(e.subject, v);
  else if (Is(key, "MESSAGE")) Put(e.message, v);
  else if (Is(key, "SERVER")) Put(e.server, v);
  else if (Is(key, "PORT")) e.port = Number(v);
}

void ReadPage(const std::string& key, const std::string& v, TACTPAGE& p) {
  if (Is(key, "PAGETYPE")) p.pageType = TSL_strcmpi(v.c_str(), "ALPHA") == 0 ? kPageAlpha : kPageNumeric;
  else if (Is(key, "PHONE")) Put(p.phone, v);
  else if (Is(key, "PAGERID")) Put(p.pagerId, v);
  else if (Is(key, "PAGERPW")) Put(p.pagerPassword, v);
  else if (Is(key, "CONNTIMEOUT")) p.connTimeout = Number(v);
  else if (Is(key, "COMPTIMEOUT")) p.compTimeout = Number(v);
}

void ReadForward(const std::string& key, const std::string& v, TACTFORWARD& f) {
  if (IsObjectName(key)) Put(f.objectName, v);
  else if (Is(key, "USEUDP")) f.useUdp = Number(v) != 0 ? 1 : 0;
}

void ReadLog(const std::string& key, const std::string& v, TACTLOGMSG& l, const char* first, const char* second) {
  if (Is(key, "TYPE")) l.type = Is(v, first) ? 0 : Is(v, second) ? 1 : 2;
  else if (Is(key, "MSG")) Put(l.message, v);
}

void ReadTivoli(const std::string& key, const std::string& v, TACTTIVOLI& t) {
  if (Is(key, "CONFIGFILE")) Put(t.configFile, v);
  else if (Is(key, "CLASS")) Put(t.className, v);
  else if (Is(key, "SEVERITY")) Put(t.severity, v);
  else if (Is(key, "MSG")) Put(t.message, v);
  else if (Is(key, "SLOTS")) Put(t.slots, v);
}

void ReadSnmpTrap(const std::string& key, const std::string& v, TACTSNMPTRAP& t) {
  if (Is(key, "VARCOUNT")) t.varCount = Number(v);
  else if (Is(key, "DEST_IPADDR")) Put(t.destIpAddr, v);
  else if (Is(key, "COMMUNITY")) Put(t.community, v);
  else if (Is(key, "OBJECTID")) Put(t.objectId, v);
  else if (Is(key, "TRAPTYPE")) t.trapType = Number(v);
  else if (Is(key, "TRAPSPECIFIC")) t.trapSpecific = Number(v);
  else if (Is(key, "VAROBJECTID")) Put(t.varObjectId, v);
  else if (Is(key, "VARTYPE")) t.varType = Number(v);
  else if (Is(key, "VARVALUE")) Put(t.varValue, v);
}

void Read(ActionKind k, const std::string& key, const std::string& v, const Fields& f) {
  switch (k) {
    case ActionKind::kExternal: ReadExternal(key, v, *f.external); break;
    case ActionKind::kNamedPipe: ReadNamedPipe(key, v, *f.external); break;
    case ActionKind::kEmail: ReadEmail(key, v, *static_cast<TACTEMAIL*>(f.record), f.external); break;
    case ActionKind::kSmtpEmail: ReadSmtpEmail(key, v, *static_cast<TACTEMAIL*>(f.record)); break;
    case ActionKind::kPage: ReadPage(key, v, *static_cast<TACTPAGE*>(f.record)); break;
    case ActionKind::kStandard:
      if (IsObjectName(key)) Put(static_cast<TACTSTANDARD*>(f.record)->objectName, v);
      break;
    case ActionKind::kForward: ReadForward(key, v, *static_cast<TACTFORWARD*>(f.record)); break;
    case ActionKind::kSystemLog: ReadLog(key, v, *static_cast<TACTLOGMSG*>(f.record), "ERROR", "WARNING"); break;
    case ActionKind::kOpenView: ReadLog(key, v, *static_cast<TACTLOGMSG*>(f.record), "critical", "warning"); break;
    case ActionKind::kTivoli: ReadTivoli(key, v, *static_cast<TACTTIVOLI*>(f.record)); break;
    case ActionKind::kSnmpTrap: ReadSnmpTrap(key, v, *static_cast<TACTSNMPTRAP*>(f.record)); break;
    case ActionKind::kNone: break;
  }
}

size_t RecordSize(ActionKind k) {
  switch (k) {
    case ActionKind::kEmail:
    case ActionKind::kSmtpEmail: return sizeof(TACTEMAIL);
    case ActionKind::kPage: return sizeof(TACTPAGE);
    case ActionKind::kStandard: return sizeof(TACTSTANDARD);
    case ActionKind::kForward: return sizeof(TACTFORWARD);
    case ActionKind::kSystemLog:
    case ActionKind::kOpenView: return sizeof(TACTLOGMSG);
    case ActionKind::kTivoli: return sizeof(TACTTIVOLI);
    case ActionKind::kSnmpTrap: return sizeof(TACTSNMPTRAP);
    default: return 0;
  }
}

}  // namespace

int ParseActionData(const char* kind, const char* data, const char* format, TACTEXTERNAL* external, void** record) {
  const ActionKind k = vzkmon::alerter::ActionKindOf(kind);
  if (k == ActionKind::kNone) return -1;
  const size_t size = RecordSize(k);
  if (size == 0 ? external == nullptr : record == nullptr) return -1;

  // The text is read whole, however long it is.
  const std::string text = Stripped(data);
  std::unique_ptr<TPARMLIST, ListFree> list(TSL_ParmAlloc(text.c_str()));
  if (!list) return -1;
  const bool mail = k == ActionKind::kEmail || k == ActionKind::kSmtpEmail;
  void* r = nullptr;
  bool made = false;
  if (size > 0) {
    r = mail ? *record : nullptr;
    if (r == nullptr) {
      r = std::calloc(1, size);
      if (r == nullptr) return -1;
      made = true;
    }
  }
  const Fields f{external, r};
  std::vector<char> name(TSL_PARM_NAME_MAX + 1), value(text.size() + 1);
  for (long i = 0; i < TSL_ParmGetParmCount(list.get()); ++i) {
    if (TSL_ParmGetParmName(list.get(), i, name.data(), static_cast<long>(name.size())) < 0) continue;
    // A repeated key gives the first value of its first occurrence.
    value[0] = '\0';
    TSL_ParmGetVal(list.get(), name.data(), 0, value.data(), static_cast<long>(value.size()));
    Read(k, name.data(), value.data(), f);
  }
  if (k == ActionKind::kStandard) Put(static_cast<TACTSTANDARD*>(r)->format, Stripped(format));
  if (k == ActionKind::kPage) Put(static_cast<TACTPAGE*>(r)->message, PageMessage(format));
  if (made) *record = r;
  return 0;
}
