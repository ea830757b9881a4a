#pragma once
// Finding QORs: a session that is not logged in sends enumeration requests as datagrams and
// collects the answers into a result set of QORs.
#include "tmsg/session.h"
#include "tsl/result.h"

inline constexpr long TSESS_QOR_REQUEST_BYTES = 256;
inline constexpr long TSESS_QOR_PORT_SPAN_BELOW = 10;  // requests go to p - 10 .. p + 9
inline constexpr long TSESS_QOR_PORT_SPAN_ABOVE = 9;

// The result set's row (148 bytes): Local (32-bit) at 0, QorName (32) at 4, DomainName (32)
// at 36, Serial# (16) at 68, ConnectString (64) at 84.
inline constexpr long TSESS_QORINFO_ROW = 148;
inline constexpr long TSESS_QORINFO_LOCAL = 0;
inline constexpr long TSESS_QORINFO_NAME = 4;
inline constexpr long TSESS_QORINFO_DOMAIN = 36;
inline constexpr long TSESS_QORINFO_SERIAL = 68;
inline constexpr long TSESS_QORINFO_CONNECT = 84;

// Replaces the session's connection with a datagram handle and sends the requests.
// ipcClass must be 1 (SOCKET). hostAndPort: "host port" or "host,port"; NULL or a host that
// begins with 0 also asks every local address and the broadcast address. 0 when all
// requests went out; -1, or the failing connect's value.
int TSESS_SendQorRequest(HTSESS s, long ipcClass, const char* hostAndPort);

// Collects the replies until none comes within timeoutMs. The number of QORs found with a
// new result (one block of rows; free it with TRESULT_destroy) and dictionary (free()); 0
// with both outputs NULL; or -1.
long TSESS_EnumQors(HTSESS s, TRESULT** result, TDICT** dict, long timeoutMs);
