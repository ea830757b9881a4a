// Action data texts parsed into the record of their kind.
#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alerter/action_data.h"
#include "tsl/parms.h"
#include "tsl/status.h"
#include "tsl/strings.h"

namespace {

// Turns the KEY=value text of an action into settings and a typed record. TALERTER_ParseActionData
// maps the kind name to a number, prepares a zeroed record where the kind has one, and feeds the
// key/value pairs in text order to the reader chosen by ReaderOf. Readers ignore keys they do not
// know and overwrite on repeats, so the last occurrence of a key wins. The messages of STANDARD
// and PAGE come from the format argument after that loop. A record made here belongs to the
// caller, who releases it with TALERTER_FreeActionData.
constexpr long Loc(long site) { return TALERTER_MODULE * 1000000 + 690 * 1000 + site; }
constexpr size_t kValueMax = 1024;  // a value is read up to 1,023 characters

struct KindName {
  const char* name;
  int32_t kind;
};
// Names are matched without regard to case. A kind added here also needs a case in ReaderOf, since
// the parser calls the reader without a null test.
constexpr KindName kKinds[] = {
    {"EXTERNAL", TALERTER_KIND_EXTERNAL},   {"NAMEDPIPE", TALERTER_KIND_NAMEDPIPE},
    {"EMAIL", TALERTER_KIND_EMAIL},         {"EMAIL_USING_SMTP", TALERTER_KIND_EMAIL_USING_SMTP},
    {"PAGE", TALERTER_KIND_PAGE},           {"STANDARD", TALERTER_KIND_STANDARD},
    {"FORWARD", TALERTER_KIND_FORWARD},     {"SYSTEMLOG", TALERTER_KIND_SYSTEMLOG},
    {"OPENVIEW", TALERTER_KIND_OPENVIEW},   {"TIVOLI", TALERTER_KIND_TIVOLI},
    {"SNMPTRAP", TALERTER_KIND_SNMPTRAP},
};

// Cuts silently to N - 1 characters: a 128-byte field keeps 127. Clearing the whole field first
// leaves no tail of a longer earlier value and guarantees the terminator. The value must not point
// into the field itself, as it would be cleared before it is copied.
template <size_t N>
void Put(char (&field)[N], const char* value) {
  const size_t n = strnlen(value, N - 1);
  std::memset(field, 0, N);
  std::memcpy(field, value, n);
}

// Out-of-range numbers are clamped instead of wrapping: 3000000000 becomes 2147483647. Text
// without leading digits gives 0, and 12x gives 12.
int32_t Number(const char* value) {
  const long long v = std::strtoll(value, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

bool Is(const char* key, const char* name) { return strcasecmp(key, name) == 0; }

// OBJECTNAME may be shortened to any leading part of three characters or more.
bool IsObjectName(const char* key) {
  const size_t n = std::strlen(key);
  // OBJ and OBJECT match; OB is too short and OBJECTNAMES, with 11 characters, is too long.
  return n >= 3 && n <= std::strlen("OBJECTNAME") && strncasecmp(key, "OBJECTNAME", n) == 0;
}

// One key of the text with its first value, handed to the kind's reader.
using Reader = void (*)(const char* key, const char* value, TALERTER_ACTIONTYPE* settings, TALERTER_ACTIONDATA* r);

// Writes only the fields whose keys occur, so settings keep their earlier values for the rest.
// TALERTER_ProgramKeysDiffer depends on this: it starts from a copy of the type and looks for what
// the data changed. Without settings the pairs are dropped.
void ReadExternal(const char* key, const char* value, TALERTER_ACTIONTYPE* s, TALERTER_ACTIONDATA*) {
  if (s == nullptr) return;
  if (Is(key, "CMDLINE")) Put(s->cmdLine, value);
  else if (Is(key, "INPATH")) Put(s->inPath, value);
  else if (Is(key, "OUTPATH")) Put(s->outPath, value);
  else if (Is(key, "INTEMPL")) Put(s->inTempl, value);
  else if (Is(key, "OUTTEMPL")) Put(s->outTempl, value);
  else if (Is(key, "PIPENAME")) Put(s->pipeName, value);
  else if (Is(key, "IPC")) s->ipc = Number(value);
  else if (Is(key, "TIMEOUT")) s->timeout = Number(value);
  else if (Is(key, "MULTIPLE")) s->multiple = Number(value);
  else if (Is(key, "MINIMIZED")) s->minimized = Number(value);
}

// Accepts fewer keys than ReadExternal: CMDLINE, the two paths, IPC and MINIMIZED have no effect
// on a named pipe type.
void ReadNamedPipe(const char* key, const char* value, TALERTER_ACTIONTYPE* s, TALERTER_ACTIONDATA*) {
  if (s == nullptr) return;
  if (Is(key, "INTEMPL")) Put(s->inTempl, value);
  else if (Is(key, "OUTTEMPL")) Put(s->outTempl, value);
  else if (Is(key, "PIPENAME")) Put(s->pipeName, value);
  else if (Is(key, "TIMEOUT")) s->timeout = Number(value);
  else if (Is(key, "MULTIPLE")) s->multiple = Number(value);
}

// Fills two targets: the mail fields go to the record, the template and time-out to the settings.
// The latter two are skipped when the caller passed no settings.
void ReadEmail(const char* key, const char* value, TALERTER_ACTIONTYPE* s, TALERTER_ACTIONDATA* r) {
  if (Is(key, "TO")) Put(r->email.to, value);
  else if (Is(key, "SUBJECT")) Put(r->email.subject, value);
  else if (Is(key, "MESSAGE")) Put(r->email.message, value);
  else if (s != nullptr && Is(key, "INTEMPL")) Put(s->inTempl, value);
  else if (s != nullptr && Is(key, "TIMEOUT")) s->timeout = Number(value);
}

// Uses the record alone, so callers may pass null settings. A missing PORT stays 0 from the zeroed
// record.
void ReadSmtp(const char* key, const char* value, TALERTER_ACTIONTYPE*, TALERTER_ACTIONDATA* r) {
  if (Is(key, "TO")) Put(r->smtp.to, value);
  else if (Is(key, "FROM")) Put(r->smtp.from, value);
  else if (Is(key, "SUBJECT")) Put(r->smtp.subject, value);
  else if (Is(key, "MESSAGE")) Put(r->smtp.message, value);
  else if (Is(key, "SERVER")) Put(r->smtp.server, value);
  else if (Is(key, "PORT")) r->smtp.port = Number(value);
}

// Any page type other than ALPHA counts as numeric. The message text is not among these keys;
// PageMessage takes it from the format.
void ReadPage(const char* key, const char* value, TALERTER_ACTIONTYPE*, TALERTER_ACTIONDATA* r) {
  if (Is(key, "PAGETYPE")) r->page.pageType = strcasecmp(value, "ALPHA") == 0 ? TALERTER_PAGE_ALPHA : TALERTER_PAGE_NUMERIC;
  else if (Is(key, "PHONE")) Put(r->page.phone, value);
  else if (Is(key, "PAGERID")) Put(r->page.pagerId, value);
  else if (Is(key, "PAGERPW")) Put(r->page.pagerPassword, value);
  else if (Is(key, "CONNTIMEOUT")) r->page.connTimeout = Number(value);
  else if (Is(key, "COMPTIMEOUT")) r->page.compTimeout = Number(value);
}

void ReadStandard(const char* key, const char* value, TALERTER_ACTIONTYPE*, TALERTER_ACTIONDATA* r) {
  if (IsObjectName(key)) Put(r->standard.objectName, value);
}

void ReadForward(const char* key, const char* value, TALERTER_ACTIONTYPE*, TALERTER_ACTIONDATA* r) {
  // Stored as 0 or 1 only: USEUDP=5 gives 1, while a word such as yes has no digits and gives 0.
  if (IsObjectName(key)) Put(r->forward.objectName, value);
  else if (Is(key, "USEUDP")) r->forward.useUdp = Number(value) != 0 ? 1 : 0;
}

void ReadSystemLog(const char* key, const char* value, TALERTER_ACTIONTYPE*, TALERTER_ACTIONDATA* r) {
  // Words other than ERROR and WARNING fall to 2, the number SystemLogWord writes as INFO.
  if (Is(key, "TYPE")) r->systemLog.type = Is(value, "ERROR") ? 0 : Is(value, "WARNING") ? 1 : 2;
  else if (Is(key, "MSG")) Put(r->systemLog.message, value);
}

void ReadOpenView(const char* key, const char* value, TALERTER_ACTIONTYPE*, TALERTER_ACTIONDATA* r) {
  // Unknown words fall to 2, which OpenViewWord writes as normal.
  if (Is(key, "TYPE")) r->openView.type = Is(value, "critical") ? 0 : Is(value, "warning") ? 1 : 2;
  else if (Is(key, "MSG")) Put(r->openView.message, value);
}

void ReadTivoli(const char* key, const char* value, TALERTER_ACTIONTYPE*, TALERTER_ACTIONDATA* r) {
  if (Is(key, "CONFIGFILE")) Put(r->tivoli.configFile, value);
  else if (Is(key, "CLASS")) Put(r->tivoli.className, value);
  else if (Is(key, "SEVERITY")) Put(r->tivoli.severity, value);
  else if (Is(key, "MSG")) Put(r->tivoli.message, value);
  else if (Is(key, "SLOTS")) Put(r->tivoli.slots, value);
}

// Stores the numbers without judging them; TALERTER_ExecuteAction checks the trap type and
// variable type before sending.
void ReadSnmpTrap(const char* key, const char* value, TALERTER_ACTIONTYPE*, TALERTER_ACTIONDATA* r) {
  TALERTER_SNMPTRAPDATA& t = r->snmpTrap;
  if (Is(key, "VARCOUNT")) t.varCount = Number(value);
  else if (Is(key, "DEST_IPADDR")) Put(t.destAddress, value);
  else if (Is(key, "COMMUNITY")) Put(t.community, value);
  else if (Is(key, "OBJECTID")) Put(t.objectId, value);
  else if (Is(key, "TRAPTYPE")) t.trapType = Number(value);
  else if (Is(key, "TRAPSPECIFIC")) t.trapSpecific = Number(value);
  else if (Is(key, "VAROBJECTID")) Put(t.varObjectId, value);
  else if (Is(key, "VARTYPE")) t.varType = Number(value);
  else if (Is(key, "VARVALUE")) Put(t.varValue, value);
}

// The null result is for numbers outside the table; the parser has already refused an unknown kind
// before it asks.
Reader ReaderOf(int32_t kind) {
  switch (kind) {
    case TALERTER_KIND_EXTERNAL: return ReadExternal;
    case TALERTER_KIND_NAMEDPIPE: return ReadNamedPipe;
    case TALERTER_KIND_EMAIL: return ReadEmail;
    case TALERTER_KIND_EMAIL_USING_SMTP: return ReadSmtp;
    case TALERTER_KIND_PAGE: return ReadPage;
    case TALERTER_KIND_STANDARD: return ReadStandard;
    case TALERTER_KIND_FORWARD: return ReadForward;
    case TALERTER_KIND_SYSTEMLOG: return ReadSystemLog;
    case TALERTER_KIND_OPENVIEW: return ReadOpenView;
    case TALERTER_KIND_TIVOLI: return ReadTivoli;
    case TALERTER_KIND_SNMPTRAP: return ReadSnmpTrap;
    default: return nullptr;
  }
}

// The page message of a message format: after five commas outside braces (both page types
// write it there), the text inside the braces that follow, or the next comma-separated token.
void PageMessage(const char* format, char (&out)[128]) {
  std::string text = format != nullptr ? format : "";
  TSL_StripCurlyBraces(text.data());
  // The strip works on the character buffer and does not change the string's own size, so the size
  // is brought back to the terminator before the scan relies on it.
  text.resize(std::strlen(text.c_str()));
  size_t at = 0;
  int depth = 0, commas = 0;
  // Stops just past the fifth comma at depth 0. In a,b,c,,,{Hi},30,60 the commas at 1, 3, 5, 6 and
  // 7 are counted and at ends on 8, the opening brace; the closing brace is at 11, so the two
  // characters from 9 on, Hi, are the message.
  for (; at < text.size() && commas < 5; ++at) {
    if (text[at] == '{') ++depth;
    else if (text[at] == '}' && depth > 0) --depth;
    else if (text[at] == ',' && depth == 0) ++commas;
  }
  std::string message;
  // With fewer than five such commas the message stays empty.
  if (commas == 5) {
    if (at < text.size() && text[at] == '{') {
      // The first closing brace ends the message, which is why the formatter refuses a message
      // that does not fit in braces. If none follows, the rest of the text is taken.
      const size_t close = text.find('}', at + 1);
      message = text.substr(at + 1, close == std::string::npos ? std::string::npos : close - at - 1);
    } else {
      while (at < text.size() && text[at] == ',') ++at;
      const size_t comma = text.find(',', at);
      message = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    }
  }
  Put(out, message.c_str());
}

}  // namespace

// A null name gives TALERTER_KIND_NONE, like an unknown one.
int32_t TALERTER_ActionKind(const char* kindName) {
  if (kindName == nullptr) return TALERTER_KIND_NONE;
  for (const KindName& k : kKinds)
    if (strcasecmp(k.name, kindName) == 0) return k.kind;
  return TALERTER_KIND_NONE;
}

// On entry *record is either null, to have one allocated, or a record to reuse, whose content is
// wiped. EXTERNAL and NAMEDPIPE write to settings only and accept a null record pointer. Settings
// are not cleared here.
int TALERTER_ParseActionData(const char* kind, const char* data, const char* format, TALERTER_ACTIONTYPE* settings,
                             TALERTER_ACTIONDATA** record) {
  const int32_t k = TALERTER_ActionKind(kind);
  if (k == TALERTER_KIND_NONE) {
    TSL_PushStatus(Loc(10), -1, 0, "Unknown action kind %s", kind != nullptr ? kind : "(none)");
    return -1;
  }
  const bool hasRecord = k != TALERTER_KIND_EXTERNAL && k != TALERTER_KIND_NAMEDPIPE;
  if (hasRecord && record == nullptr) {
    TSL_PushStatus(Loc(20), -1, 0, "No place for the action data of kind %s", kind);
    return -1;
  }
  TALERTER_ACTIONDATA* r = nullptr;
  bool made = false;
  if (hasRecord) {
    r = *record;
    if (r == nullptr) {
      // Zeroed memory makes absent keys read as empty texts and zeros, the same state the memset
      // gives a reused record.
      r = static_cast<TALERTER_ACTIONDATA*>(std::calloc(1, sizeof(TALERTER_ACTIONDATA)));
      if (r == nullptr) {
        TSL_PushStatus(Loc(30), -1, 0, "Could not allocate memory for the action data of kind %s", kind);
        return -1;
      }
      made = true;
    } else {
      std::memset(r, 0, sizeof *r);
    }
    r->kind = k;
  }
  std::string text = data != nullptr ? data : "";
  TSL_StripCurlyBraces(text.data());
  TPARMLIST* list = TSL_ParmAlloc(text.c_str());
  if (list == nullptr) {
    // Only a record allocated in this call is freed; one supplied by the caller stays theirs.
    // *record has not been changed yet, so the caller keeps no dangling pointer.
    if (made) std::free(r);
    TSL_PushStatus(Loc(40), -1, 0, "Could not allocate memory for the action data of kind %s", kind);
    return -1;
  }
  const Reader read = ReaderOf(k);
  char key[TSL_PARM_NAME_MAX + 1];
  char value[kValueMax];
  for (long i = 0; i < TSL_ParmGetParmCount(list); ++i) {
    // Cleared for each pair, so a call that writes nothing does not leave the previous pair's text
    // in the buffers.
    key[0] = value[0] = '\0';
    if (TSL_ParmGetParmName(list, i, key, sizeof key) < 0) continue;
    TSL_ParmGetValByIdx(list, i, 0, value, sizeof value);
    read(key, value, settings, r);
  }
  TSL_ParmFree(list);
  // These two messages live in the format, not in the data text; the other kinds ignore the
  // format.
  if (k == TALERTER_KIND_STANDARD) Put(r->standard.message, format != nullptr ? format : "");
  if (k == TALERTER_KIND_PAGE) PageMessage(format, r->page.message);
  if (hasRecord) *record = r;
  return 0;
}

// Matches the calloc in the parser. A null record is allowed, as free ignores it.
void TALERTER_FreeActionData(TALERTER_ACTIONDATA* record) { std::free(record); }
