/*
 * Sends alert messages to a QOR as reliable UDP datagrams, addressed to the port one above the
 * QOR's own. A proxy keeps only the address and port numbers, taken either from the connect string
 * in a QOR data file or from a host and port given directly. Sending opens a fresh IPC handle each
 * time, writes the message as one text of NAME={value}; fields, and closes the handle again.
 * Failures leave an entry on the status stack and return null or -1.
 */
#include "talert/alert_proxy.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "qorfiles/qordata.h"
#include "qorfiles/rudp.h"
#include "tmsg/ipc.h"
#include "tsl/parms.h"
#include "tsl/status.h"

// The address is kept as text and not resolved here. A localPort of 0 or less means that no local
// port is asked for.
struct TALERTPROXY {
  std::string address;
  long alertPort = 0;
  long localPort = 0;
};

namespace {

constexpr long Loc(long function, long site) { return 35 * 1000000L + function * 1000 + site; }

const void* P(const void* p) { return p; }

// The connect string's fields between commas, empty ones skipped.
std::vector<std::string> Fields(const std::string& cs) {
  // An empty field shifts the later ones down: "a,,b" gives two fields, a and b. An empty string
  // gives none.
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    const size_t comma = cs.find(',', at);
    const std::string f = cs.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    if (!f.empty()) out.push_back(f);
    // Must come before the step forward: with no comma left, npos + 1 would wrap to 0 and the
    // split would start over.
    if (comma == std::string::npos) return out;
    at = comma + 1;
  }
}

struct DataDeleter {
  void operator()(TQORDATA* d) const { TQORDATA_destroy(d); }
};
struct InfoDeleter {
  void operator()(TQORINFO* i) const { TQORINFO_destroy(i); }
};

// An IPC handle that is closed and freed on every path.
struct Ipc {
  // Starts as null, so the handle must be set before use, and open is raised only once TIPC_Open
  // has succeeded. A handle that failed to open is therefore freed but not closed.
  HTIPC h = nullptr;
  bool open = false;
  ~Ipc() {
    if (TIPC_IsBadPointer(h)) return;
    if (open) TIPC_Close(h);
    TIPC_Free(h);
  }
};

struct RudpDeleter {
  void operator()(TRELIABLEUDP* r) const { TRELIABLEUDP_destroy(r); }
};

}  // namespace

// Looks the QOR up by name in the data file and derives the alert port from its connect string.
// The file and info objects are needed only during this call; the caller owns the returned proxy.
TALERTPROXY* TALERTPROXY_create(const char* qorName, const char* qorDataPath) {
  if (qorName == nullptr || *qorName == '\0' || qorDataPath == nullptr || *qorDataPath == '\0') {
    TSL_PushStatus(Loc(102, 10), -1, 0, "Invalid method arguments. %p %p", P(qorName), P(qorDataPath));
    return nullptr;
  }
  std::unique_ptr<TALERTPROXY> proxy(new (std::nothrow) TALERTPROXY);
  if (!proxy) {
    TSL_PushStatus(Loc(102, 20), -1, 0, "Could not allocate %u bytes for alert proxy structure.",
                   static_cast<unsigned>(sizeof(TALERTPROXY)));
    return nullptr;
  }
  std::unique_ptr<TQORDATA, DataDeleter> data(TQORDATA_create(qorDataPath));
  if (!data) {
    TSL_PushStatus(Loc(102, 30), -1, 0, "Could not create QOR Data object for given QOR data file.");
    return nullptr;
  }
  // A QOR that is not listed has said so on the status stack.
  std::unique_ptr<TQORINFO, InfoDeleter> info(TQORDATA_getQorInfo(data.get(), qorName));
  if (!info) return nullptr;
  // The text is used only while info is alive, and the address is copied out of it below.
  const char* cs = TQORINFO_getConnectString(info.get());
  if (cs == nullptr) {
    TSL_PushStatus(Loc(102, 40), -1, 0, "Error getting connect string from QOR Info of QOR %s.", qorName);
    return nullptr;
  }
  // Declared outside the try so that the handler can still read the address length; it reports 0
  // if the split itself ran out of memory.
  std::vector<std::string> fields;
  try {
    fields = Fields(cs);
    // Class, subclass and role are passed over; then the address and the port.
    if (fields.size() < 5) {
      TSL_PushStatus(Loc(102, 50), -1, 0, "Error parsing connect string for QOR %s.", qorName);
      return nullptr;
    }
    proxy->address = fields[3];
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(Loc(102, 60), -1, 0, "Could not duplicate IP address of %u characters.",
                   static_cast<unsigned>(fields.size() > 3 ? fields[3].size() : 0));
    return nullptr;
  }
  proxy->alertPort = std::atol(fields[4].c_str()) + 1;
  proxy->localPort = 0;
  return proxy.release();
}

TALERTPROXY* TALERTPROXY_createByAddress(const char* host, long port) {
  // The alert port is the next one, and it must be a port as well.
  if (host == nullptr || port <= 0 || port >= 65535) {
    TSL_PushStatus(Loc(101, 50), 0, 0, "Invalid method arguments. %p %d", P(host), port);
    return nullptr;
  }
  std::unique_ptr<TALERTPROXY> proxy(new (std::nothrow) TALERTPROXY);
  if (!proxy) {
    TSL_PushStatus(Loc(101, 100), 0, 0, "Could not allocate %u bytes for alert proxy structure.",
                   static_cast<unsigned>(sizeof(TALERTPROXY)));
    return nullptr;
  }
  try {
    proxy->address = host;
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(Loc(101, 200), 0, 0, "Could not duplicate IP address of %u characters.",
                   static_cast<unsigned>(std::char_traits<char>::length(host)));
    return nullptr;
  }
  // The check above leaves 1 to 65534, so the sum stays within 2 to 65535.
  proxy->alertPort = port + 1;
  proxy->localPort = 0;
  return proxy.release();
}

int TALERTPROXY_destroy(TALERTPROXY* proxy) {
  if (proxy == nullptr) {
    TSL_PushStatus(Loc(103, 10), -1, 0, "Invalid method arguments. %p", P(proxy));
    return -1;
  }
  delete proxy;
  return 0;
}

// Takes effect at the next send, since each send builds its own local end. Setting 0 or a negative
// number goes back to no fixed port.
int TALERTPROXY_setLocalPort(TALERTPROXY* proxy, long port) {
  if (proxy == nullptr) {
    TSL_PushStatus(Loc(104, 10), -1, 0, "Invalid method arguments. %p ", P(proxy));
    return -1;
  }
  proxy->localPort = port;
  return 0;
}

// Checks the whole message before any IPC is allocated, so a refused alert puts nothing on the
// network. The proxy and the message are only read and stay with the caller.
int TALERTPROXY_send(TALERTPROXY* proxy, const TALERTMESSAGE* message) {
  if (proxy == nullptr || message == nullptr) {
    TSL_PushStatus(Loc(104, 110), -1, 0, "Invalid method arguments. %p %p", P(proxy), P(message));
    return -1;
  }
  const char* object = TALERTMESSAGE_getEventObject(message);
  const char* id = TALERTMESSAGE_getEventId(message);
  const char* text = TALERTMESSAGE_getEventText(message);
  const long type = TALERTMESSAGE_getNotifyType(message);
  const long when = TALERTMESSAGE_getNotifyTime(message);
  const char* keys = TALERTMESSAGE_getEventKeys(message);
  const char* by = TALERTMESSAGE_getForwardedBy(message);
  // The number getters report errors as -1, so that value cannot be sent. The two tests differ:
  // any negative type is refused, but a time of -2 passes.
  if (object == nullptr || id == nullptr || text == nullptr || type < 0 || when == -1 || keys == nullptr ||
      by == nullptr) {
    TSL_PushStatus(Loc(104, 120), -1, 0,
                   "Could not get one or more items from an alert message. [%p] [%p] [%p] [%d] [%d] [%p] [%p]",
                   P(object), P(id), P(text), type, when, P(keys), P(by));
    return -1;
  }
  // Each text goes between braces as it stands; one that would close them early could add
  // or change other fields at the receiver.
  const struct {
    const char* name;
    const char* value;
  } texts[] = {{"EVENT_OBJECT", object}, {"EVENT_ID", id}, {"EVENT_TEXT", text}, {"EVENT_KEYS", keys},
               {"FORWARDED_BY", by}};
  // The first text that does not fit stops the whole alert; nothing is escaped or cut. The two
  // numbers need no such check, as their digits cannot hold a brace.
  for (const auto& t : texts) {
    if (!TSL_ParmValueFitsBraces(t.value)) {
      TSL_PushStatus(Loc(104, 125), -1, 0,
                     "Alert field %s not sent: its braces or double quotes do not pair up, so it could change other "
                     "fields.",
                     t.name);
      return -1;
    }
  }

  // Declared before the reliable UDP object, which works on this handle: locals are destroyed in
  // reverse order, so that object goes first and the handle is closed after it.
  Ipc ipc;
  char local[64];
  if (proxy->localPort <= 0) {
    std::snprintf(local, sizeof local, "SOCKET,DGRAM,PEER");
  } else {
    // A local port of 6000 gives "SOCKET,DGRAM,PEER,0,6000".
    std::snprintf(local, sizeof local, "SOCKET,DGRAM,PEER,0,%ld", proxy->localPort);
  }
  ipc.h = TIPC_Allocate(local);
  if (TIPC_IsBadPointer(ipc.h)) {
    TSL_PushStatus(Loc(104, 130), -1, 0, "Error allocating IPC for connect.");
    return -1;
  }
  if (TIPC_Open(ipc.h) != 0) {
    TSL_PushStatus(Loc(104, 140), -1, 0, "Error opening IPC for connect.");
    return -1;
  }
  ipc.open = true;

  std::string body;
  try {
    // An alert of type 2 at time 100 carries "NOTIFY_TYPE={2};NOTIFY_TIME={100};" between its text
    // and its keys. Each field ends with a semicolon, the last one too.
    body = std::string("TSESS_ALERTSEND_SEND,") + "EVENT_OBJECT={" + object + "};EVENT_ID={" + id + "};EVENT_TEXT={" +
           text + "};NOTIFY_TYPE={" + std::to_string(type) + "};NOTIFY_TIME={" + std::to_string(when) +
           "};EVENT_KEYS={" + keys + "};FORWARDED_BY={" + by + "};";
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(Loc(104, 150), -1, 0, "Could not allocate %u bytes for buffer.",
                   static_cast<unsigned>(std::char_traits<char>::length(object) + std::char_traits<char>::length(id) +
                                         std::char_traits<char>::length(text) + std::char_traits<char>::length(keys) +
                                         std::char_traits<char>::length(by) + 240));
    return -1;
  }

  const std::string to = "SOCKET,DGRAM,PEER," + proxy->address + "," + std::to_string(proxy->alertPort);
  if (TIPC_Connect(ipc.h, to.c_str(), 0) != 0) {
    TSL_PushStatus(Loc(104, 160), -1, 0, "Could not get connect to QOR UDP port using address string %s.", to);
    return -1;
  }
  std::unique_ptr<TRELIABLEUDP, RudpDeleter> rudp(TRELIABLEUDP_create(ipc.h, 5, 1000, 1000));
  if (!rudp) {
    TSL_PushStatus(Loc(104, 170), -1, 0, "Could not create reliable UDP connection from existing one.");
    return -1;
  }
  // The terminating NUL is part of the message.
  if (TRELIABLEUDP_send(rudp.get(), body.c_str(), static_cast<unsigned long>(body.size() + 1)) != 0) {
    TSL_PushStatus(Loc(104, 180), -1, 0, "Could not send UDP alert message to QOR with address string %s; event text=%s",
                   to, text);
    return -1;
  }
  return 0;
}
