// The SNMPTRAP action: one trap with one variable to the station of the action data.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "alerter/mail_settings.h"
#include "alerter/notify_actions.h"
#include "alerter/snmp_trap.h"
#include "alerter_internal.h"
#include "tsl/status.h"

using talerter::Loc;

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

struct ListFree {
  void operator()(TSNMP_VARBINDLIST* l) const { TSNMP_freeVarBindList(l); }
};

// A UDP socket connected to host:port (IPv4, as the trap's agent address is).
bool Connect(const std::string& host, int32_t port, Fd* out, std::string* why) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const int g = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
  if (g != 0 || list == nullptr) {
    *why = gai_strerror(g);
    return false;
  }
  out->fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const bool ok = out->fd >= 0 && ::connect(out->fd, list->ai_addr, list->ai_addrlen) == 0;
  if (!ok) *why = std::strerror(errno);
  freeaddrinfo(list);
  return ok;
}

}  // namespace

int TALERTER_SendSnmpTrap(ALERTSTRUCT* alert, const TALERTER_SNMPTRAPDATA* record) {
  if (alert == nullptr || record == nullptr) return -1;
  const std::string dest = record->destAddress[0] != '\0' ? record->destAddress : "0";
  const int32_t port = TALERTER_SnmpTrapPort(alert);
  Fd socket;
  std::string why;
  if (!Connect(dest, port, &socket, &why)) {
    TSL_PushStatus(Loc(320, 440), -1, 0, "Could not connect IPC for SNMP trap. (%s port %ld: %s)", dest,
                   static_cast<long>(port), why);
    return -1;
  }
  std::unique_ptr<TSNMP_VARBINDLIST, ListFree> list(TSNMP_newVarBindList());
  if (!list) {
    TSL_PushStatus(Loc(320, 460), -1, 0, "Could not allocate variable bind list for SNMP trap.");
    return -1;
  }
  if (TSNMP_addVarBind(list.get(), record->varObjectId, record->varType, record->varValue) != 0) {
    TSL_PushStatus(Loc(320, 480), -1, 0, "Could not add variable to bind list for SNMP trap.");
    return -1;
  }
  if (TSNMP_sendTrap(socket.fd, record->community, record->objectId, record->trapType, record->trapSpecific,
                     alert->startedHundredths, list.get()) != 0)
    return -2;
  return 0;
}
