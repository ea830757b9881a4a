#pragma once
// The alert proxy: sends alert messages to a QOR named in a QOR data file, each as one
// reliable-UDP transfer to the QOR's alert port (its connect-string port + 1), where the
// QOR hands it to its ALERTER.
//
// The datagram is "TSESS_ALERTSEND_SEND," followed by
// "EVENT_OBJECT={%s};EVENT_ID={%s};EVENT_TEXT={%s};NOTIFY_TYPE={%ld};NOTIFY_TIME={%ld};
// EVENT_KEYS={%s};FORWARDED_BY={%s};" and a terminating NUL, which counts in its length.
// A text that would break its braces (see TSL_ParmValueFitsBraces) is refused, so that no
// field can add or change another.
#include "talert/alert_message.h"

struct TALERTPROXY;

// NULL when the QOR is not in the file or its connect string names no address and port.
TALERTPROXY* TALERTPROXY_create(const char* qorName, const char* qorDataPath);
// A proxy for the QOR whose client port is `port` on `host` (an address or a DNS name): its
// alert port is port + 1, sent from any local port. NULL for a NULL host or a port outside
// 1 to 65534 (the alert port must be a port too); status pushed.
TALERTPROXY* TALERTPROXY_createByAddress(const char* host, long port);
int TALERTPROXY_destroy(TALERTPROXY* proxy);
// The UDP port to send from; 0 lets the system choose. 0 or -1.
int TALERTPROXY_setLocalPort(TALERTPROXY* proxy, long port);
// 0 once the QOR acknowledged the whole message, -1 otherwise.
int TALERTPROXY_send(TALERTPROXY* proxy, const TALERTMESSAGE* message);
