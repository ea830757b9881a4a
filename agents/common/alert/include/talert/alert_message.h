#pragma once
// An alert message: one event described by itself, to travel between systems without a
// session (object, event id, text, notify type and time, keys, forwarded-by).

struct TALERTMESSAGE;

// Copies every text; NULL when a text is missing or memory runs out (status pushed).
TALERTMESSAGE* TALERTMESSAGE_create(const char* eventText, const char* eventObject, const char* eventId,
                                    long notifyType, long notifyTime, const char* eventKeys, const char* forwardedBy);
int TALERTMESSAGE_destroy(TALERTMESSAGE* message);

// The message's own texts, or NULL for a NULL message.
const char* TALERTMESSAGE_getEventText(const TALERTMESSAGE* message);
const char* TALERTMESSAGE_getEventObject(const TALERTMESSAGE* message);
const char* TALERTMESSAGE_getEventId(const TALERTMESSAGE* message);
const char* TALERTMESSAGE_getEventKeys(const TALERTMESSAGE* message);
const char* TALERTMESSAGE_getForwardedBy(const TALERTMESSAGE* message);
// -1 for a NULL message.
long TALERTMESSAGE_getNotifyType(const TALERTMESSAGE* message);
long TALERTMESSAGE_getNotifyTime(const TALERTMESSAGE* message);
