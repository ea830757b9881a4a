#pragma once
// Writing one entry of the known-QOR list.
#include "tqor/server.h"

// The entry of that name (case ignored) is overwritten, else the first free one is used;
// the list grows by 64 entries up to 1024. 0, or -1 with the status pushed.
int TQOR_StoreQor(HTQOR q, long qorId, const char* name, const char* domain, const char* connectString);

// Forgets the QORs known only from datagrams that no datagram renewed for
// DiscoveredQorSeconds (looked at once a second at most).
void TQOR_ExpireDiscoveredQors(HTQOR q);
// The entry of a QOR known only from datagrams, by name (case ignored); NULL otherwise.
const struct TQOR_QORENTRY* TQOR_DiscoveredQor(HTQOR q, const char* name);
