#pragma once
// Action data: the kind-specific settings of an action, one parameter-list text
// ("{KEY=value;KEY={value};...}"), parsed into a record of its kind and formatted back.
//
// Kinds (names without regard to case) and the text the formatter writes:
//   EXTERNAL          {CMDLINE={..};INPATH={..};OUTPATH={..};INTEMPL={..};OUTTEMPL={..};IPC=n;
//                      PIPENAME={..};TIMEOUT=n;MULTIPLE=n;MINIMIZED=n}
//   NAMEDPIPE         {INTEMPL={..};OUTTEMPL={..};PIPENAME={..};TIMEOUT=n;MULTIPLE=n}
//   EMAIL             {TO={..};SUBJECT={..};INTEMPL={..};TIMEOUT=n;MESSAGE={..}}
//   EMAIL_USING_SMTP  {FROM={..};TO={..};SUBJECT={..};INTEMPL={..};TIMEOUT=n;MESSAGE={..};
//                      SERVER={..};PORT=n}
//   PAGE              {PAGETYPE=ALPHA;PAGERID=..;PAGERPW={..};PHONE={..};CONNTIMEOUT=n;COMPTIMEOUT=n}
//                     {PAGETYPE=NUMERIC;PHONE={..};CONNTIMEOUT=n;COMPTIMEOUT=n}
//   STANDARD          OBJECTNAME=..
//   FORWARD           {OBJECTNAME=..;USEUDP=0|1}
//   SYSTEMLOG         {TYPE=ERROR|WARNING|INFO;MSG={..}}
//   OPENVIEW          {TYPE=critical|warning|normal;MSG={..}}
//   TIVOLI            {CONFIGFILE=..;CLASS=..;SEVERITY=..;MSG={..};SLOTS={..}}
//   SNMPTRAP          {VARCOUNT=n;DEST_IPADDR={..};COMMUNITY={..};OBJECTID={..};TRAPTYPE=n;
//                      TRAPSPECIFIC=n;VAROBJECTID={..};VARTYPE=n;VARVALUE={..}}
//
// Parsing: key names compare without regard to case; a key the kind does not know is
// ignored and a missing one leaves its field empty or 0; a value is the key's first value
// (up to 1,023 characters) cut to its field; numbers are decimal (other text reads as 0).
// OBJECTNAME may be shortened to any leading part of three characters or more.
//
// Formatting refuses a value that would not read back as itself (and could so add or
// change keys): a value inside braces must keep its braces balanced and its double quotes
// paired, a value without braces may hold none of ";,{}\"".
//
// Status locations: module 12, parser 690, formatter 691.
#include <cstdint>

#include "alerter/config_store.h"

enum : int32_t {
  TALERTER_KIND_NONE = 0,
  TALERTER_KIND_EXTERNAL,
  TALERTER_KIND_NAMEDPIPE,
  TALERTER_KIND_EMAIL,
  TALERTER_KIND_EMAIL_USING_SMTP,
  TALERTER_KIND_PAGE,
  TALERTER_KIND_STANDARD,
  TALERTER_KIND_FORWARD,
  TALERTER_KIND_SYSTEMLOG,
  TALERTER_KIND_OPENVIEW,
  TALERTER_KIND_TIVOLI,
  TALERTER_KIND_SNMPTRAP,
};

// Records; texts are NUL-terminated and hold at most their width - 1 characters.
struct TALERTER_EMAILDATA {
  char to[256];
  char subject[256];
  char message[769];
};
struct TALERTER_SMTPDATA {
  char to[256];
  char from[256];
  char subject[256];
  char message[769];
  char server[256];
  int32_t port;
};
inline constexpr int32_t TALERTER_PAGE_NUMERIC = 0;
inline constexpr int32_t TALERTER_PAGE_ALPHA = 1;
struct TALERTER_PAGEDATA {
  int32_t pageType;  // TALERTER_PAGE_ALPHA when PAGETYPE is "ALPHA", else numeric
  char phone[32];
  char pagerId[16];
  char pagerPassword[16];
  char message[128];  // from the message format (the console shows it; the alerter does not use it)
  int32_t connTimeout;
  int32_t compTimeout;
};
struct TALERTER_STANDARDDATA {
  char objectName[128];
  char message[128];  // the message format given to the parser
};
struct TALERTER_FORWARDDATA {
  char objectName[128];
  int32_t useUdp;  // 1 when USEUDP is non-zero
};
// SYSTEMLOG: 0 "ERROR", 1 "WARNING", 2 any other; OPENVIEW: 0 "critical", 1 "warning", 2 any
// other (words without regard to case).
struct TALERTER_LOGDATA {
  int32_t type;
  char message[769];
};
struct TALERTER_TIVOLIDATA {
  char configFile[256];
  char className[128];
  char severity[32];
  char message[256];
  char slots[256];
};
struct TALERTER_SNMPTRAPDATA {
  int32_t varCount;
  char destAddress[64];
  char community[64];
  char objectId[64];  // the enterprise
  int32_t trapType;   // generic
  int32_t trapSpecific;
  char varObjectId[64];
  int32_t varType;
  char varValue[128];
};

struct TALERTER_ACTIONDATA {
  int32_t kind;  // TALERTER_KIND_*
  union {
    TALERTER_EMAILDATA email;
    TALERTER_SMTPDATA smtp;
    TALERTER_PAGEDATA page;
    TALERTER_STANDARDDATA standard;
    TALERTER_FORWARDDATA forward;
    TALERTER_LOGDATA systemLog;
    TALERTER_LOGDATA openView;
    TALERTER_TIVOLIDATA tivoli;
    TALERTER_SNMPTRAPDATA snmpTrap;
  };
};

// Room for the longest data text of any kind (EXTERNAL with every field at its longest:
// 2,446 characters) and for the longest message format, terminators included.
inline constexpr long TALERTER_ACTIONDATA_TEXT_SIZE = 2447;
inline constexpr long TALERTER_MESSAGEFORMAT_SIZE = 1024;

// The kind code of a kind name, TALERTER_KIND_NONE for any other (LOG included).
int32_t TALERTER_ActionKind(const char* kindName);

// Parses data (the data text) of the kind. EXTERNAL and NAMEDPIPE have no record: the keys
// they carry are written over settings (when given), and *record is not touched. EMAIL
// writes INTEMPL and TIMEOUT over settings too. STANDARD takes its message from format;
// PAGE takes its message from format, the text after its first five commas outside braces.
// Other kinds fill *record: a record passed in is zeroed and filled, else a new one is made
// (free it with TALERTER_FreeActionData). 0, or -1 for an unknown kind (status entry) or
// when memory runs out.
int TALERTER_ParseActionData(const char* kind, const char* data, const char* format, TALERTER_ACTIONTYPE* settings,
                             TALERTER_ACTIONDATA** record);
void TALERTER_FreeActionData(TALERTER_ACTIONDATA* record);

// Writes the data text of the kind into data (dataSize bytes) and its message format into
// format (formatSize bytes; NULL: none). EXTERNAL and NAMEDPIPE format settings; EMAIL and
// EMAIL_USING_SMTP take INTEMPL and TIMEOUT from settings (empty and 0 without them); the
// other kinds format record, which must be of the kind. The message format is "{}" for
// EXTERNAL, NAMEDPIPE and the two mail kinds, the message for STANDARD, the page template
// for PAGE, empty for FORWARD, SYSTEMLOG, OPENVIEW and TIVOLI; SNMPTRAP leaves format as it
// is. 0, or -1 (status entry) for an unknown kind, a missing record or settings, a value that
// cannot be written, or a text that does not fit its buffer.
int TALERTER_FormatActionData(const char* kind, const TALERTER_ACTIONTYPE* settings, const TALERTER_ACTIONDATA* record,
                              char* data, long dataSize, char* format, long formatSize);
