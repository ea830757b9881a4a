#pragma once
// The console's translation of an alerter action's kind settings: a record of plain fields
// per action kind, turned into the two texts the alerter stores (the action data, a
// parameter list, and the format) and back. Every editor of an action definition or an
// event action goes through these two functions only.
//
// Kinds (compared without regard to case): STANDARD, FORWARD, SYSTEMLOG, OPENVIEW, TIVOLI,
// SNMPTRAP, PAGE, EMAIL, EMAIL_USING_SMTP, EXTERNAL, NAMEDPIPE. The texts written:
//   EXTERNAL          {CMDLINE={..};INPATH={..};OUTPATH={..};INTEMPL={..};OUTTEMPL={..};IPC=n;
//                      PIPENAME={..};TIMEOUT=n;MULTIPLE=n;MINIMIZED=n}              format {}
//   NAMEDPIPE         {INTEMPL={..};OUTTEMPL={..};PIPENAME={..};TIMEOUT=n;MULTIPLE=n} format {}
//   EMAIL             {TO={..};SUBJECT={..};INTEMPL={..};TIMEOUT=n;MESSAGE={..}}     format {}
//   EMAIL_USING_SMTP  {FROM={..};TO={..};SUBJECT={..};INTEMPL={..};TIMEOUT=n;MESSAGE={..};
//                      SERVER={..};PORT=n}                                            format {}
//   PAGE              {PAGETYPE=ALPHA;PAGERID=..;PAGERPW={..};PHONE={..};CONNTIMEOUT=n;COMPTIMEOUT=n}
//                     format {@ACTION_ID@,@PAGETYPE@,@PHONE@,@PAGERID@,@PAGERPW@,{message},
//                             @CONNTIMEOUT@,@COMPTIMEOUT@}
//                     {PAGETYPE=NUMERIC;PHONE={..};CONNTIMEOUT=n;COMPTIMEOUT=n}
//                     format {@ACTION_ID@,@PAGETYPE@,@PHONE@,,,{message},@CONNTIMEOUT@,@COMPTIMEOUT@}
//   STANDARD          OBJECTNAME=..                       format: the record's format as it is
//   FORWARD           {OBJECTNAME=..;USEUDP=0|1}                                 format empty
//   SYSTEMLOG         {TYPE=ERROR|WARNING|INFO;MSG={..}}                         format empty
//   OPENVIEW          {TYPE=critical|warning|normal;MSG={..}}                    format empty
//   TIVOLI            {CONFIGFILE=..;CLASS=..;SEVERITY=..;MSG={..};SLOTS={..}}   format empty
//   SNMPTRAP          {VARCOUNT=n;DEST_IPADDR={..};COMMUNITY={..};OBJECTID={..};TRAPTYPE=n;
//                      TRAPSPECIFIC=n;VAROBJECTID={..};VARTYPE=n;VARVALUE={..}}  format untouched
#include <cstddef>
#include <cstdint>
#include <string>

// Text fields hold at most their array's size - 1 characters and a terminating NUL.

// The external-program settings: the whole data of EXTERNAL and NAMEDPIPE, and the input
// template and time-out of the two mail kinds. The editors fill it from the kind's action
// type before they call the codec.
struct TACTEXTERNAL {
  char cmdLine[1025];
  char inPath[256];
  char outPath[256];
  char inTempl[256];
  char outTempl[256];
  int32_t ipc;  // 1 file, 2 anonymous pipes, 3 named pipe
  char pipeName[256];
  int32_t timeout;  // seconds
  int32_t multiple;
  int32_t minimized;
};

// EMAIL uses to, subject and message; EMAIL_USING_SMTP every field.
struct TACTEMAIL {
  char to[256];
  char from[256];
  char subject[256];
  char message[769];
  char server[256];
  int32_t port;
};

inline constexpr int32_t kPageNumeric = 0;
inline constexpr int32_t kPageAlpha = 1;
struct TACTPAGE {
  int32_t pageType;  // kPageAlpha or kPageNumeric
  char phone[32];
  char pagerId[16];
  char pagerPassword[16];
  char message[128];  // carried in the format text
  int32_t connTimeout;
  int32_t compTimeout;
};

struct TACTSTANDARD {
  char objectName[128];
  char format[128];  // the whole format text
};

struct TACTFORWARD {
  char objectName[128];
  int32_t useUdp;  // 0 or 1
};

// SYSTEMLOG and OPENVIEW: type 0 ERROR / critical, 1 WARNING / warning, 2 INFO / normal.
struct TACTLOGMSG {
  int32_t type;
  char message[769];
};

struct TACTTIVOLI {
  char configFile[256];
  char className[128];
  char severity[32];
  char message[256];
  char slots[256];
};

struct TACTSNMPTRAP {
  int32_t varCount;
  char destIpAddr[64];
  char community[64];
  char objectId[64];
  int32_t trapType;
  int32_t trapSpecific;
  char varObjectId[64];
  int32_t varType;
  char varValue[128];
};

// The longest text the alerter keeps of an action's data, format, Include or Exclude: an
// editor checks its texts against it before it sends them.
inline constexpr size_t kAlerterTextMax = 1023;

// Writes the data and format texts of the kind. external is read by EXTERNAL, NAMEDPIPE and
// the mail kinds (for which a missing one means an empty input template and time-out 0),
// record (the kind's record, above) by every other kind. SNMPTRAP leaves *format as it is.
// 0; -1, with both texts as they were, for an unknown kind, a missing record or output, or
// a value that would not read back as itself: a value in braces whose braces do not balance
// or whose double quotes do not pair, a value without braces (PAGERID, OBJECTNAME,
// CONFIGFILE, CLASS, SEVERITY) holding one of ;,{}" and a page message holding a brace.
int FormatActionData(const char* kind, const TACTEXTERNAL* external, const void* record, std::string* data,
                     std::string* format);

// Reads the stored texts of the kind (data and format may be null: empty) whole. EXTERNAL
// and NAMEDPIPE write into *external and place no record; EMAIL writes its INTEMPL and
// TIMEOUT there too (when external is given). Keys missing from the text leave the fields
// as they were. EMAIL and EMAIL_USING_SMTP fill a record already in *record (a TACTEMAIL),
// or place a new one; every other kind places a new, zeroed record, so the caller passes
// an empty place. Records are released with free(). 0; -1 for an unknown kind, a missing
// place or external record, or when a record cannot be allocated (nothing changed then).
int ParseActionData(const char* kind, const char* data, const char* format, TACTEXTERNAL* external, void** record);
