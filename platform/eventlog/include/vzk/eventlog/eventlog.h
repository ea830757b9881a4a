#pragma once
// The system event log: events of a named source go to the system log daemon as syslog
// messages of the daemon facility, tagged with the source's name (characters other than
// letters, digits, ".", "_" and "-" become "_"; at most 32), through the Unix socket that
// $VZK_EVENTLOG_SOCKET names (default /dev/log). When $VZK_EVENTLOG_FILE is set they are
// appended to that file instead, one line per event ("source|type|category|id|string|
// string..."), for hosts without a syslog daemon and for tests.
#include <cstddef>

struct VZKEVT_SOURCE;

inline constexpr long VZKEVT_ERROR_TYPE = 1;
inline constexpr long VZKEVT_WARNING_TYPE = 2;
inline constexpr long VZKEVT_INFORMATION_TYPE = 4;

// NULL for a NULL or empty name.
VZKEVT_SOURCE* VZKEVT_RegisterEventSource(const char* sourceName);
// The socket events go to: $VZK_EVENTLOG_SOCKET, else /dev/log.
const char* VZKEVT_SocketPath();
int VZKEVT_DeregisterEventSource(VZKEVT_SOURCE* source);
// Writes one event with count strings. 1 written, 0 failed (no daemon took it).
int VZKEVT_ReportEvent(VZKEVT_SOURCE* source, long type, long category, long eventId, size_t count,
                       const char* const* strings);
