#pragma once
// Messages: a header of 32-bit words, n destination triples, one slot word and the data.
//
//   0 signature 0x4079D592   4 zero          8 total length    12 type
//  16 command id: session   20 sequence     24 byte-order flag of the data (1 big-endian)
//  28 slot offset (56+12n)  32 data length  36 data offset (60+12n)
//  40,44,48 sender triple   52 n            56 n triples, then the slot word, then the data
//
// Only the header (14 words and the triples, three words even when n is 0) travels in
// network order; the data stays in the sender's order until TMSG_ConvertData.
#include <cstdint>

#include "tmsg/ipc.h"

struct TMSG;  // a message buffer (bytes); built by TMSG_Build*, freed with TMSG_Free
struct TMSGQ_HANDLE;
using HTMSGQ = TMSGQ_HANDLE*;

struct TMSG_TRIPLE {
  int32_t w[3];
};
struct TMSG_CMDID {
  int32_t session;
  int32_t sequence;
};

// The header words in host order.
struct TMSG_HEADER {
  int32_t signature;
  int32_t zero;
  int32_t totalLength;
  int32_t type;
  TMSG_CMDID cmdId;
  int32_t byteOrder;
  int32_t slotOffset;
  int32_t dataLength;
  int32_t dataOffset;
  TMSG_TRIPLE sender;
  int32_t destCount;
};

inline constexpr uint32_t TMSG_SIGNATURE = 0x4079D592u;
inline constexpr long TMSG_HEADER_BYTES = 56;
inline constexpr long TMSG_STATUS_BYTES = 140;
inline constexpr long TMSG_LOGIN_BYTES = 96;
inline constexpr long TMSG_DICT_HEADER = 36;
inline constexpr long TMSG_DICT_COLUMN = 128;
inline constexpr long TMSG_BLOCK_HEADER = 20;

enum : long {
  TMSG_TYPE_AGENTLOGIN = 90,
  TMSG_TYPE_AGENTLOGIN_RTN = 91,
  TMSG_TYPE_QORLOGIN = 95,
  TMSG_TYPE_QORLOGIN_RTN = 96,
  TMSG_TYPE_LOGIN = 100,
  TMSG_TYPE_LOGIN_RTN = 101,
  TMSG_TYPE_LOGOFF = 110,
  TMSG_TYPE_LOGOFF_RTN = 111,
  TMSG_TYPE_AUTOVLOGIN = 113,
  TMSG_TYPE_AUTOVLOGIN_RTN = 114,
  TMSG_TYPE_VLOGIN = 116,
  TMSG_TYPE_VLOGIN_RTN = 117,
  TMSG_TYPE_VLOGOUT = 118,
  TMSG_TYPE_STATUS = 120,
  TMSG_TYPE_STATUSARRAY = 122,
  TMSG_TYPE_STATUSREPORT = 124,
  TMSG_TYPE_RESERVED130 = 130,
  TMSG_TYPE_ATTACH = 140,
  TMSG_TYPE_DETACH = 150,
  TMSG_TYPE_ENUMOBJNAMES = 160,
  TMSG_TYPE_RESERVED170 = 170,
  TMSG_TYPE_RESERVED180 = 180,
  TMSG_TYPE_QORPING = 190,
  TMSG_TYPE_PING = 192,
  TMSG_TYPE_PING_RTN = 193,
  TMSG_TYPE_RESOLVE = 200,
  TMSG_TYPE_RESOLVERTN = 201,
  TMSG_TYPE_CONNECT = 210,
  TMSG_TYPE_ENCRYPT = 211,
  TMSG_TYPE_DICT = 300,
  TMSG_TYPE_RESULTDICT = 310,
  TMSG_TYPE_RESULT = 320,
  TMSG_TYPE_ENUMOBJNAMES_RTN = 330,
  TMSG_TYPE_EVENT = 340,
  TMSG_TYPE_ALERT = 350,
  TMSG_TYPE_VERSION = 360,
  TMSG_TYPE_VERSION361 = 361,
  TMSG_TYPE_SHUTDOWN = 401,
  TMSG_TYPE_STARTQOR = 402,
  TMSG_TYPE_RCOMMAND = 403,
  TMSG_TYPE_COMMAND = 501,
  TMSG_TYPE_BEGINSYNCH = 502,
  TMSG_TYPE_ENDSYNCH = 503,
  TMSG_TYPE_DIALOG = 530,
  TMSG_TYPE_DIALOG_RTN = 540,
  TMSG_TYPE_CREDENTIALS = 550,
  TMSG_TYPE_CREDENTIALS_RTN = 560,
  TMSG_TYPE_USERRESOLVE = 600,
  TMSG_TYPE_USERRESOLVE_RTN = 601,
  TMSG_TYPE_INSTALLSERVER = 700,
  TMSG_TYPE_INSTALLSERVER_RTN = 701,
  TMSG_TYPE_INSTALLCANCEL = 702,
  TMSG_TYPE_INSTALLCANCEL_RTN = 703,
  TMSG_TYPE_REQUESTINSTALL = 704,
  TMSG_TYPE_REQUESTINSTALL_RTN = 705,
  TMSG_TYPE_RESERVED998 = 998,
  TMSG_TYPE_DISCONNECT = 999,
};

// Building. cmdId, slot and sender may be NULL (zeros; the slot word is then 0).
TMSG* TMSG_BuildMessage(long type, const TMSG_CMDID* cmdId, const int32_t* slot,
                        const TMSG_TRIPLE* sender, long n, const TMSG_TRIPLE* dests,
                        long dataLength, const void* data);
// blocks: blockCount data blocks back to back in blocksLength bytes (host order).
TMSG* TMSG_BuildResultMessage(const TMSG_CMDID* cmdId, const int32_t* slot,
                              const TMSG_TRIPLE* sender, long n, const TMSG_TRIPLE* dests,
                              long blockCount, const void* blocks, long blocksLength, long value);
// One stretch of bytes of a result's blocks.
typedef struct TMSG_PIECE {
  const void* data;
  long length;
} TMSG_PIECE;
// As TMSG_BuildResultMessage, with the blocks in the pieces taken back to back (a block
// may span pieces): the same message as one buffer holding them all would give.
TMSG* TMSG_BuildResultMessagePieces(const TMSG_CMDID* cmdId, const int32_t* slot, const TMSG_TRIPLE* sender, long n,
                                    const TMSG_TRIPLE* dests, long blockCount, const TMSG_PIECE* pieces,
                                    long pieceCount, long value);
void TMSG_Free(TMSG* msg);

// Writes the whole message to the queue's connection; the header is left in network order.
long TMSG_SendMessage(HTMSGQ queue, TMSG* msg, long timeoutMs);

// Message handles: a TIPC_MSG record that owns the message.
TIPC_MSG* TMSG_WrapMessage(TMSG* msg);
TMSG* TMSG_GetHeader(TIPC_MSG* handle);
int TMSG_FreeMessage(TIPC_MSG* handle);

// Field access on a message whose header is in host order.
int TMSG_ReadHeader(const TMSG* msg, TMSG_HEADER* out);
int TMSG_GetDestination(const TMSG* msg, long index, TMSG_TRIPLE* out);
unsigned char* TMSG_GetDataPtr(TMSG* msg);
int32_t TMSG_GetSlot(const TMSG* msg);

// Receiving. TMSG_AcceptFrame checks a frame read from a connection (header in network
// order), brings the header into host order and checks the layout of the data for its type;
// 0, or -1 with a status entry (the frame is left as it was). TMSG_ValidateMessage does the
// same checks on a message whose header is already in host order, against size bytes.
int TMSG_AcceptFrame(TIPC_MSG* frame);
int TMSG_ValidateMessage(const TMSG* msg, long size);

// Data conversion to host order. 0, -1, or -2 for a type without a rule.
int TMSG_ConvertData(TMSG* msg);
int TMSG_ConvertResult(TMSG* msg, const void* dict, long dictLength);
int TMSG_ConvertResultBlocks(void* result, long resultLength, const void* dict, long dictLength);
int TMSG_ConvertBlock(void* block, long blockLength, const void* dict, long dictLength);
