#pragma once
// What the server holds against hostile peers: the bounds on everything that arrives before
// a login (frame size, bytes buffered, share of the session table, connections per
// address), the room that logins of plain users leave in the session table, the delay
// after failed logins, the proof of the QOR-to-QOR secret, and the rate of the log lines
// that dropped connections write.
//
// Settings, all under QOR_INFO and read at start-up (TQOR_ReadGuardSettings):
//   PreLoginMaxFrameBytes  largest frame of a connection that has not logged in (8192)
//   MaxBufferedBytes       bytes of unfinished frames all connections may hold (256 MiB);
//                          past it a session holding more than its share (the cap over the
//                          sessions that hold unfinished frames) is closed
//   PreLoginSessionShare   percent of the session table open to connections before login (50)
//   MaxPreLoginPerAddress  connections before login from one address (32); a new one
//                          closes the oldest of them
//   MaxSessionsPerUser     sessions of one user who is no administrator (512: half the
//                          table, room for a program of the entity library that holds its
//                          256 connections and the user's other programs)
//   AdminReserveSessions   slots of the session table that only administrators' logins
//                          take (8)
//   LoginFailDelayMS       delay of the next answer to an address after a failed login
//                          from it (500)
//   LoginFailDelayMaxMS    the delay doubles with each failure up to this (4000)
//   MaxDiscoveredQors      QORs known only from enumeration datagrams (64)
//   DiscoveredQorSeconds   how long such a QOR stays known without a new datagram (1800)
//   RudpTransfersPerSender reliable-UDP transfers open at once from one address (2)
//   RudpTransfers          reliable-UDP transfers open at once in all (32)
//   PasswordHashIterations PBKDF2 iterations of newly stored passwords (see security.h)
//   PasswordHashThreads    threads that check login passwords (see server_hash_pool.h)
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tmsg/ipc.h"
#include "tqor/server.h"

struct TQOR_SESSION;
struct TQOR_RUDP_SERVICE;
struct TRELIABLEUDP_RECEIVER;

inline constexpr size_t TQOR_NONCE_BYTES = 16;
inline constexpr size_t TQOR_PROOF_BYTES = 32;

// Per session.
struct TQOR_SESSION_GUARD {
  // Counted among the connections that have not logged in (accepted client connections).
  int32_t counted = 0;
  // It sent a login (its check or its answer may still be under way): such a connection
  // is the last of its address to be closed for a new one.
  int32_t loginSent = 0;
  // The dotted address of the peer of an accepted connection.
  char address[48] = {};
  // The bytes of its connection last counted in the total.
  long buffered = 0;
  // Its next message waits until then (monotonic ms): the delay after failed logins.
  int64_t holdUntilMs = 0;
  // A QOR login challenge is out: our nonce and the one the peer sent.
  int32_t challenged = 0;
  unsigned char nonce[TQOR_NONCE_BYTES] = {};
  unsigned char peerNonce[TQOR_NONCE_BYTES] = {};
};

struct TQOR_GUARD_SETTINGS {
  long preLoginMaxFrame = 8192;
  long maxBufferedBytes = 256L * 1024 * 1024;
  long preLoginSharePercent = 50;
  long preLoginPerAddress = 32;
  long maxSessionsPerUser = 512;
  long adminReserveSessions = 8;
  long loginDelayMs = 500;
  long loginDelayMaxMs = 4000;
  long maxDiscoveredQors = 64;
  long discoveredQorSeconds = 1800;
  long rudpPerSender = 2;
  long rudpTransfers = 32;
};

struct TQOR_RUDP_SERVICE_DELETER {
  void operator()(TQOR_RUDP_SERVICE* p) const;
};

// Per server.
struct TQOR_GUARD_STATE {
  TQOR_GUARD_SETTINGS settings;
  long preLogin = 0;
  std::unordered_map<std::string, long> preLoginByAddress;
  long buffered = 0;
  struct Failures {
    long count = 0;
    int64_t untilMs = 0;
    int64_t lastMs = 0;
  };
  std::unordered_map<std::string, Failures> failedAddresses;
  // Sessions that hold bytes of unfinished frames (for the shares of MaxBufferedBytes).
  long buffering = 0;
  // Connections closed to make room for newer ones of their address, for the line a second.
  long evicted = 0;
  int64_t evictedLoggedMs = 0;
  // Sessions whose next message waits for the end of a login delay.
  std::vector<TQOR_SESSION*> held;
  struct Drops {
    long count = 0;
    int64_t windowMs = 0;
    std::string last;
  };
  std::unordered_map<std::string, Drops> drops;
  int64_t dropsFlushedMs = 0;
  time_t discoveredSweep = 0;
  std::unique_ptr<TQOR_RUDP_SERVICE, TQOR_RUDP_SERVICE_DELETER> rudp;
};

// The settings above.
void TQOR_ReadGuardSettings(HTQOR q);
// Monotonic milliseconds.
int64_t TQOR_NowMs();

// A connection accepted on a client listener, before it gets a session: false when it is
// refused (no room is left), *why says so. To make room for it the oldest connection of its
// address that has not logged in is closed when the address has its share, or the oldest
// of all when connections before login hold their share of the table or it is full.
bool TQOR_GuardAccept(HTQOR q, HTIPC fresh, std::string* why);
// The session of an accepted connection: counted, its frames bounded to login size.
void TQOR_GuardAdded(HTQOR q, TQOR_SESSION* s, HTIPC ipc);
// Once logged in a session leaves the count and takes frames of any allowed size.
void TQOR_GuardLoggedIn(HTQOR q, TQOR_SESSION* s);
void TQOR_GuardRemoved(HTQOR q, TQOR_SESSION* s);
// After a read: the session's unfinished frame bytes go into the total. When the total
// passed MaxBufferedBytes, the sessions holding more than their share go: false when this
// is one (the caller drops it); others are marked bad.
bool TQOR_GuardBuffered(HTQOR q, TQOR_SESSION* s);

// Failed logins: a failure from an address delays the next login answer to that address
// (a correct login from another address never waits for it); the delay doubles with each
// failure in a row up to the maximum. The time until which a login from the session's
// address must wait (0: none).
int64_t TQOR_LoginWaitUntil(HTQOR q, const TQOR_SESSION* s, const std::string& name);
void TQOR_LoginFailed(HTQOR q, const TQOR_SESSION* s, const std::string& name);
void TQOR_LoginSucceeded(HTQOR q, const TQOR_SESSION* s, const std::string& name);
// Holds the session's messages until untilMs; whether a session is held now.
void TQOR_HoldSession(HTQOR q, TQOR_SESSION* s, int64_t untilMs);
bool TQOR_SessionHeld(const TQOR_SESSION* s);
// Gives held sessions whose delay ended back to the service loop.
void TQOR_ReleaseHeldSessions(HTQOR q);

// A log line that any peer can cause (a dropped connection, a datagram): the first of a
// source in a second is written at once, the rest of that second as one line with their
// count ("%ld more of <source> in the last second; the last: <text>").
void TQOR_LogDrop(HTQOR q, const std::string& source, const std::string& text);
void TQOR_FlushDropLog(HTQOR q, bool all);

// The reliable-UDP receiver of an enumeration listener slot (made on first use; NULL for a
// slot without a listener), and the timers of all of them, run once a pass.
TRELIABLEUDP_RECEIVER* TQOR_DatagramReceiver(HTQOR q, long slot);
void TQOR_TickDatagramReceivers(HTQOR q);
// No held session, no drop lines waiting for their window and no reliable-UDP transfer
// kept: nothing of the guard falls due within a second.
bool TQOR_GuardQuiet(HTQOR q);

// The dotted address of a connect-string address text ("" when it has none).
std::string TQOR_AddressOf(HTIPC h, int selector);

// The QOR-to-QOR login proves the shared secret without sending it: the side that logs in
// sends a fresh nonce, the other answers with its own nonce and its proof over both, and
// the first then proves itself over both and its name. Proofs are HMAC-SHA256 keyed by the
// secret (case folded, as the secret compares).
bool TQOR_NewNonce(unsigned char out[TQOR_NONCE_BYTES]);
void TQOR_LoginProof(const std::string& secret, const char* role, const unsigned char* loginNonce,
                     const unsigned char* answerNonce, const std::string& name, unsigned char out[TQOR_PROOF_BYTES]);
bool TQOR_SameProof(const unsigned char* a, const unsigned char* b);
std::string TQOR_Hex(const unsigned char* bytes, size_t n);
// False unless text holds exactly 2n hex digits.
bool TQOR_Unhex(const std::string& text, unsigned char* out, size_t n);
inline constexpr const char* TQOR_PROOF_ANSWER = "answer";
inline constexpr const char* TQOR_PROOF_LOGIN = "login";
// The text of a 96 that carries a challenge (return code 1): "CHALLENGE,<nonce>,<proof>".
inline constexpr const char* TQOR_CHALLENGE_WORD = "CHALLENGE";
inline constexpr int32_t TQOR_CHALLENGE_RC = 1;
