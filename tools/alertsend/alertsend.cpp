// alertsend: raises one event for the alerter of a QOR from a script, a scheduler or another
// program. The event travels as one reliable-UDP transfer to the QOR's alert port (its
// client port + 1), named by host and port or by the QOR's line in <home>/cfg/qordata.txt.
//
// Exit codes: 0 when the QOR took the transfer, 1 for every failure (the usage text too).
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qorfiles/rudp.h"
#include "talert/alert_proxy.h"
#include "tsl/clock.h"
#include "tsl/locks.h"
#include "tsl/signals.h"
#include "tsl/status.h"
#include "tsl/strings.h"

namespace {

constexpr const char* kVersion = "2.00.08";
constexpr const char* kVersionLong = "02.00.08";
constexpr const char* kBuild = ":21";
constexpr long kDefaultPort = 12203;

// What the server relays whole: its datagram reader keeps 255 characters of the object, the
// id, the keys and the forwarded-by and 1,023 of the text, and the event record it hands to
// the alerter holds 1,024 bytes: a 32-byte head and the five texts, each with its end.
constexpr size_t kMaxField = 255;
constexpr size_t kMaxText = 1023;
constexpr size_t kEventRecord = 1024;
constexpr size_t kEventHead = 32;

const char* const kUsage[] = {
    "",
    "SYNTAX:",
    "",
    "alertsend -host <IP address | DNS name> [-port <port>] -text <event text>",
    "         -obj <event object> [-id <event id>] [-type <EVENT | SET | RESET>]",
    "         [-keys <event keys>] [-forwardedby <forwarder name>] [-debug]",
    "",
    "alertsend -qorname <QOR name> -homedir <Varnosk home dir> -text <event text>",
    "         -obj <event object> [-id <event id>] [-type <EVENT | SET | RESET>]",
    "         [-keys <event keys>] [-forwardedby <forwarder name>] [-debug]",
    "",
    "RETURNS:",
    "",
    " 0 = Success",
    ">0 = Error",
    "",
    "NOTES:",
    "",
    "* <port> is the base port of the QOR on the specified machine.",
    "  This defaults to 12203.",
    "",
    "* An event object is specified as: <QOR>.<ENTITY>",
    "  Example:  MYQOR.MYINSTANCE",
    "",
    "* An example of an event ID is ORA_GLOB_CURRENT_SESSIONS.",
    "",
    "* Type EVENT is a normal, one-time event.  Types SET and RESET",
    "  can be used to signal that a database, for example, has gone",
    "  up and down, respectively.",
    "",
    "* The -debug flag causes debugging messages to be displayed.",
    "",
    "* Future versions of this utility may display different error messages",
};

struct Options {
  const char* text = nullptr;
  const char* object = nullptr;
  const char* id = "";
  long type = 1;
  const char* keys = "";
  const char* forwardedBy = "";
  const char* host = nullptr;
  long port = kDefaultPort;
  const char* qorName = nullptr;
  const char* homeDir = nullptr;
  bool debug = false;
};

void Usage() {
  std::fprintf(stderr, "AlertSend %s - Utility to notify Varnosk Alerter of events.\n", kVersion);
  for (const char* line : kUsage) std::fprintf(stderr, "%s\n", line);
}

bool Is(const char* word, const char* name) { return TSL_strcmpi(word, name) == 0; }

// A port is a whole number from 1 to 65534: the alert port, one above it, must be a port too.
bool ParsePort(const char* text, long* port) {
  if (text == nullptr || *text == '\0' || std::strlen(text) > 5) return false;
  long v = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
  }
  if (v < 1 || v > 65534) return false;
  *port = v;
  return true;
}

// 0 when the arguments were read; otherwise the exit code, its message printed.
int Parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc;) {
    const char* arg = argv[i];
    if (arg[0] != '-') {
      std::fprintf(stderr, "Misplaced value: %s (argument #%d)\n", arg, i);
      return 1;
    }
    const char* word = arg + 1;
    if (Is(word, "DEBUG")) {
      o->debug = true;
      ++i;
      continue;
    }
    if (i + 1 >= argc || argv[i + 1][0] == '-') {
      std::fprintf(stderr, "Missing value for option: %s\n", word);
      return 1;
    }
    const char* value = argv[i + 1];
    if (Is(word, "TEXT")) {
      o->text = value;
    } else if (Is(word, "OBJ")) {
      o->object = value;
    } else if (Is(word, "ID")) {
      o->id = value;
    } else if (Is(word, "TYPE")) {
      if (Is(value, "EVENT")) o->type = 1;
      else if (Is(value, "SET")) o->type = 2;
      else if (Is(value, "RESET")) o->type = 3;
      else {
        std::fprintf(stderr, "Invalid event type: %s\n", value);
        return 1;
      }
    } else if (Is(word, "KEYS")) {
      o->keys = value;
    } else if (Is(word, "FORWARDEDBY")) {
      o->forwardedBy = value;
    } else if (Is(word, "QORNAME")) {
      o->qorName = value;
    } else if (Is(word, "HOMEDIR")) {
      o->homeDir = value;
    } else if (Is(word, "HOST")) {
      o->host = value;
    } else if (Is(word, "PORT")) {
      if (!ParsePort(value, &o->port)) {
        std::fprintf(stderr, "Invalid port: %s\n", value);
        return 1;
      }
    } else {
      std::fprintf(stderr, "Invalid option: %s\n", word);
      return 1;
    }
    i += 2;
  }
  return 0;
}

int Check(const Options& o) {
  const char* missing = nullptr;
  if (o.text == nullptr) missing = "-text not specified\n";
  else if (o.object == nullptr) missing = "-obj not specified\n";
  else if (o.qorName != nullptr && o.host != nullptr) missing = "specify either -host or -qorname, but not both\n";
  else if (o.qorName != nullptr && o.homeDir == nullptr) missing = "-homedir not specified\n";
  else if (o.qorName == nullptr && o.host == nullptr) missing = "-host or -qorname not specified\n";
  if (missing != nullptr) {
    std::fputs(missing, stderr);
    return 1;
  }
  // The server would cut a longer text, or drop an alert whose texts overflow its record:
  // the sender would be told it was sent.
  const struct {
    const char* option;
    const char* value;
    size_t max;
  } fields[] = {{"-text", o.text, kMaxText},          {"-obj", o.object, kMaxField},
                {"-id", o.id, kMaxField},             {"-keys", o.keys, kMaxField},
                {"-forwardedby", o.forwardedBy, kMaxField}};
  size_t record = kEventHead;
  for (const auto& f : fields) {
    const size_t n = std::strlen(f.value);
    if (n > f.max) {
      std::fprintf(stderr, "%s is %zu characters long; the QOR relays at most %zu\n", f.option, n, f.max);
      return 1;
    }
    record += n + 1;
  }
  if (record > kEventRecord) {
    std::fprintf(stderr,
                 "the alert is too long for the QOR: its five texts take %zu bytes with their ends, "
                 "and the QOR's event record has room for %zu\n",
                 record - kEventHead, kEventRecord - kEventHead);
    return 1;
  }
  return 0;
}

// The file of the QOR's line: a name that is no file is a wrong home, and must not become an
// empty QOR data file there.
bool IsFile(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TALERTPROXY* Proxy(const Options& o) {
  if (o.host != nullptr && o.port != 0) {
    if (o.debug) std::printf("host = %s, port = %d\n", o.host, static_cast<int>(o.port));
    TALERTPROXY* p = TALERTPROXY_createByAddress(o.host, o.port);
    if (p == nullptr) std::fputs("could not create alert proxy instance\n", stderr);
    return p;
  }
  if (o.qorName != nullptr && o.homeDir != nullptr) {
    std::string path = std::string(o.homeDir) + "/cfg/qordata.txt";
    TSL_ConvertPathSlashes(path.data(), static_cast<long>(path.size() + 1));
    if (o.debug) std::printf("qorname = %s, homedir = %s, qordata_path = %s\n", o.qorName, o.homeDir, path.c_str());
    TALERTPROXY* p = nullptr;
    if (IsFile(path)) {
      p = TALERTPROXY_create(o.qorName, path.c_str());
    } else {
      TSL_PushStatus(35101300, 0, 0, "QOR Data file %s does not exist.", path);
    }
    if (p == nullptr)
      std::fputs("could not create alert proxy instance;\nmake sure specified QOR is in QOR Data file\n", stderr);
    return p;
  }
  std::fputs("internal error; unable to choose QOR look-up method\n", stderr);
  return nullptr;
}

int Run(int argc, char** argv) {
  if (argc < 2) {
    Usage();
    return 1;
  }
  // Asked for it, the usage is an answer, not a failure.
  if (argc == 2 && (Is(argv[1], "-h") || Is(argv[1], "--help"))) {
    Usage();
    return 0;
  }
  Options o;
  if (int rc = Parse(argc, argv, &o); rc != 0) return rc;
  if (int rc = Check(o); rc != 0) return rc;
  if (o.debug) TRELIABLEUDP_setVerbose(1);
  TALERTPROXY* proxy = Proxy(o);
  if (proxy == nullptr) return 1;
  TALERTMESSAGE* message = TALERTMESSAGE_create(o.text, o.object, o.id, o.type, static_cast<long>(TSL_ClockNow()),
                                                o.keys, o.forwardedBy);
  if (message == nullptr) {
    std::fputs("could not create alert message instance\n", stderr);
    TALERTPROXY_destroy(proxy);
    return 1;
  }
  const int sent = TALERTPROXY_send(proxy, message);
  TALERTMESSAGE_destroy(message);
  TALERTPROXY_destroy(proxy);
  if (sent < 0) {
    std::fputs("could not send alert\n", stderr);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && Is(argv[1], "-v")) {
    std::printf("\nThe version of alertsend: %s%s\n", kVersionLong, kBuild);
    return 0;
  }
  TSL_InitLocks();
  TSL_TrapSignals("alertsend");
  const int rc = Run(argc, argv);
  std::fflush(stdout);
  if (TSL_GetStatusCount() > 0) TSL_PrintStatus(stderr);
  return rc;
}
