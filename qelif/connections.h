#pragma once
// The operations behind the connection exports.
#include <cstdint>

#include "records.h"

// The local QOR's connect string, "<domain>.<qor>=socket,stream,client,<host>,<port>",
// from the installation's cfg folder; at most bufferSize - 1 characters go to buffer.
// Its length, or -1 with the cause recorded.
int32_t TQEL_BuildLocalConnectString(char* buffer, int32_t bufferSize);

// Ends a connection's session: detaches its collections, drops the messages still queued,
// logs off while the connection is sound, and frees the session. 0, or -1.
int32_t TQEL_CloseSession(QEL_CONNSTRUCT* record);

// 1 when the server program of this installation runs, 0 when not, -1 when that cannot
// be told.
int32_t TQEL_IsLocalQorRunning();
