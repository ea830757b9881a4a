#pragma once
// Reliable UDP: one message of any length carried over a datagram IPC handle as a request,
// acknowledged parts of 450 bytes and retries. The receive call also hands back plain
// datagrams unchanged, so a listener reads every datagram through it.
//
// Packets (the payload of one frame): "CMD,ID,NUM," then data (long form) or "CMD,ID,"
// then data (short form); ID and NUM are written "%ld:%ld". A packet is at most 511 bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "tmsg/ipc.h"

struct TRELIABLEUDP;

// A new object over the datagram handle (not owned), or NULL; all four must be positive.
TRELIABLEUDP* TRELIABLEUDP_create(HTIPC handle, long retries, long writeTimeoutMs, long readTimeoutMs);
int TRELIABLEUDP_destroy(TRELIABLEUDP* rudp);
// 0 when the receiver acknowledged every part, -1 otherwise. The handle's peer address
// names the receiver.
int TRELIABLEUDP_send(TRELIABLEUDP* rudp, const void* bytes, unsigned long size);
// 0 with a new message (free it with TIPC_FreeMsg) and *reliable 1 for a completed
// transfer or 0 for a plain datagram; -1 (the status stack then goes to the reliable-UDP
// log and is cleared).
int TRELIABLEUDP_receive(TRELIABLEUDP* rudp, TIPC_MSG** message, int* reliable);
// The protocol trace on standard output, for the whole process.
void TRELIABLEUDP_setVerbose(long flag);

// Receives are bounded so that one slow or lying sender cannot hold the caller's thread:
//
// - The largest message a receiver accepts (default 64 KiB). A request that announces more
//   is refused before it is acknowledged. The environment variable VZK_RUDPMAXBYTES, read
//   once, changes the default; TRELIABLEUDP_setMaxReceiveSize overrides both (0 goes back
//   to them). -1 for a size outside 1 to 2^31 - 1.
// - A deadline for the whole transfer, counted from the request. Its default is derived
//   from the object: (retries + 1) tries of the longest one try can wait, which is one
//   read time-out past the end of the whole second after the read time-out (the per-try
//   limit is counted in whole seconds): (retries + 1) x (read time-out + 1000 x (read
//   time-out / 1000 + 1)) ms. So a transfer never holds the thread much longer than one
//   step of a silent sender does. VZK_RUDPDEADLINEMS, read once, or
//   TRELIABLEUDP_setReceiveDeadline sets a fixed deadline in ms instead (0 goes back to
//   the environment's or the derived one); -1 for a value outside 0 to 2^31 - 1. A receive that passes it fails as any
//   failed step does.
inline constexpr long TRELIABLEUDP_DEFAULT_MAX_RECEIVE = 65536;
int TRELIABLEUDP_setMaxReceiveSize(long bytes);
long TRELIABLEUDP_maxMessageSize();
int TRELIABLEUDP_setReceiveDeadline(long milliseconds);
// The deadline in ms that a receive on the object gets.
long TRELIABLEUDP_receiveDeadline(const TRELIABLEUDP* rudp);

inline constexpr long TRELIABLEUDP_PART_SIZE = 450;
inline constexpr long TRELIABLEUDP_MAX_PACKET = 511;
inline constexpr long TRELIABLEUDP_PROTOCOL = 2;

// The two words of a transfer id, a receiver id or a part number.
struct TRELIABLEUDP_ID {
  int32_t first = 0;
  int32_t second = 0;
};

struct TRELIABLEUDP_CONTROL {
  std::string command;
  TRELIABLEUDP_ID id;
  TRELIABLEUDP_ID num;  // not read in the short form
  std::vector<unsigned char> data;
};

// Packet codec, shared with the tests. Build: 0 with the packet in out, or -1 (status
// pushed). Parse: 0, or -1 for a packet without command, id or (long form) num.
int TRELIABLEUDP_constructControlPacket(const char* command, TRELIABLEUDP_ID id, TRELIABLEUDP_ID num,
                                        int shortForm, const void* data, unsigned long dataSize,
                                        std::vector<unsigned char>* out);
int TRELIABLEUDP_parseControlPacket(const unsigned char* bytes, long size, int shortForm,
                                    TRELIABLEUDP_CONTROL* out);
// The same parse without status entries (for packets of strangers): "" or why it fails.
std::string TRELIABLEUDP_checkControlPacket(const unsigned char* bytes, long size, int shortForm,
                                            TRELIABLEUDP_CONTROL* out);

// A receiver that never waits: each datagram already read from the handle is one step of
// the transfer of its sender, answered at once; a transfer's acknowledgement is sent again
// when its sender is silent for the read time-out (up to the retries), and a transfer
// that passes its deadline (TRELIABLEUDP_receiveDeadline of the same retries and
// time-out) is given up. Transfers are bounded per sending host and in all; a request
// beyond either is refused and its datagram dropped.
struct TRELIABLEUDP_RECEIVER;
TRELIABLEUDP_RECEIVER* TRELIABLEUDP_receiverCreate(HTIPC handle, long perSender, long total, long retries,
                                                    long readTimeoutMs);
void TRELIABLEUDP_receiverDestroy(TRELIABLEUDP_RECEIVER* r);
// One datagram m (the receiver takes it) that came from `from` (the handle's peer text
// after the read). 1: *out is a message to hand on (the plain datagram itself, or the
// message of a completed transfer with *reliable 1), and the handle's peer is `from`
// again; 0: the datagram was a step of a transfer, or refused (*why, when given, says so).
int TRELIABLEUDP_receiverTake(TRELIABLEUDP_RECEIVER* r, TIPC_MSG* m, const std::string& from, TIPC_MSG** out,
                              int* reliable, std::string* why = nullptr);
// Sends acknowledgements that are due again and gives up transfers past their deadline
// (their senders into *expired, when given). The handle's peer is changed.
void TRELIABLEUDP_receiverTick(TRELIABLEUDP_RECEIVER* r, std::vector<std::string>* expired = nullptr);
long TRELIABLEUDP_receiverOpen(const TRELIABLEUDP_RECEIVER* r);
// Whether the receiver keeps any transfer (open, or done and kept until its deadline): one
// that keeps none has nothing for a tick to do.
bool TRELIABLEUDP_receiverEmpty(const TRELIABLEUDP_RECEIVER* r);
