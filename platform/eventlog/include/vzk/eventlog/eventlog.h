#pragma once
// The system event log: events of a named source go to syslog(3) under that name. When
// $VZK_EVENTLOG_FILE is set they are appended to that file instead, one line per event
// ("source|type|category|id|string|string..."), for hosts without a syslog daemon and
// for tests.
#include <cstddef>

struct VZKEVT_SOURCE;

inline constexpr long VZKEVT_ERROR_TYPE = 1;
inline constexpr long VZKEVT_WARNING_TYPE = 2;
inline constexpr long VZKEVT_INFORMATION_TYPE = 4;

// NULL for a NULL or empty name.
VZKEVT_SOURCE* VZKEVT_RegisterEventSource(const char* sourceName);
int VZKEVT_DeregisterEventSource(VZKEVT_SOURCE* source);
// Writes one event with count strings. 1 written, 0 failed.
int VZKEVT_ReportEvent(VZKEVT_SOURCE* source, long type, long category, long eventId, size_t count,
                       const char* const* strings);
