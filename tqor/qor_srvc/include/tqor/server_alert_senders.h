#pragma once
// Who may send the server alert datagrams. They raise events, and events run actions, so
// the server takes them only from its own host, from the hosts of the QORs in its QOR data
// file and from the addresses that the setting QOR_INFO/UDPAlertSenders lists (addresses or
// host names, separated by commas or blanks). The list is built again when the QOR data
// file changes and at least every 30 seconds.
#include <cstdint>
#include <ctime>
#include <vector>

struct TQOR;

struct TQOR_ALERT_SENDERS {
  std::vector<uint32_t> allowed;  // IPv4 addresses in network byte order
  time_t builtAt = 0;
  int64_t qorDataStamp = -1;      // the data file's change time when the list was built
  time_t lastDropLog = 0;
  long suppressedDrops = 0;
};

inline constexpr const char* TQOR_ALERT_SENDERS_KEY = "UDPAlertSenders";

// 1 when an alert datagram from the dotted IPv4 address may reach the ALERTER, else 0.
int TQOR_AlertSenderAllowed(TQOR* q, const char* sender);
// Writes that an alert from the address was dropped: at once for the first, then at most
// one line a minute, which counts the drops it did not write.
void TQOR_AlertSenderDropped(TQOR* q, const char* sender);
