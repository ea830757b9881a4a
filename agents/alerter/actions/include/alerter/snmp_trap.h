#pragma once
// SNMPv1 traps (RFC 1157) for the SNMPTRAP action: a BER encoder (X.690, definite lengths)
// for the few types a trap needs, a list of variable bindings, and the trap itself, written
// as one datagram to a UDP socket that the caller has connected to the management station.
//
// Value types (the number is the tag written): 2 INTEGER (32-bit, signed), 4 OCTET STRING,
// 5 NULL, 6 OBJECT IDENTIFIER, 64 IpAddress (dotted text), 65 Counter, 66 Gauge, 67 TimeTicks
// ("%dd %d:%d:%d.%d" or a plain number of hundredths), 71 tag 0x47. Counter, Gauge, TimeTicks
// and 0x47 are unsigned 32-bit: values of 2^31 and more get a leading 0x00 byte. A binding
// whose value text is empty is written as NULL whatever its type.
//
// Object ids: decimal numbers separated by any non-digit, one leading "." skipped, at most
// 128 numbers; the first two are joined as 40 x first + second and written in base 128 like
// the others.
//
// Failure texts are pushed on the status stack with location 0 by TSNMP_sendTrap; the BER
// steps only keep their text as the last encoding error (BER_lastError).
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* TSNMP_DEFAULT_COMMUNITY = "public";
inline constexpr const char* TSNMP_DEFAULT_ENTERPRISE = "1.3.6.1.4.1.1";
inline constexpr const char* TSNMP_DEFAULT_VAR_OBJECTID = "1.3.6.1.4.1";
inline constexpr long TSNMP_BUFFER_SIZE = 2024;
inline constexpr long TSNMP_DEFAULT_PORT = 162;

struct TSNMP_VARBINDLIST;

TSNMP_VARBINDLIST* TSNMP_newVarBindList();
// Copies the texts (NULL or empty object id: "1.3.6.1.4.1"; NULL value: empty). 0 or -1.
int TSNMP_addVarBind(TSNMP_VARBINDLIST* list, const char* objectId, int32_t type, const char* value);
int TSNMP_freeVarBindList(TSNMP_VARBINDLIST* list);

// Encodes the trap (time stamp: now x 100 - timeBase kept to 32 bits, 0 when timeBase is 0)
// and sends it in one datagram on the connected UDP socket. The agent address is the first
// IPv4 address of this host's name, or the socket's local address when the name does not
// resolve. 0 when the whole datagram was sent, else -1 with the reason on the status stack.
int TSNMP_sendTrap(int socketFd, const char* community, const char* enterprise, int32_t genericTrap,
                   int32_t specificTrap, int64_t timeBase, const TSNMP_VARBINDLIST* list);
// The datagram TSNMP_sendTrap would send, for the given agent address (4 bytes, network
// order) and time stamp. 0, or -1 with the reason on the status stack.
int TSNMP_encodeTrap(const char* community, const char* enterprise, int32_t genericTrap, int32_t specificTrap,
                     uint32_t timeStamp, const unsigned char agentAddress[4], const TSNMP_VARBINDLIST* list,
                     std::vector<unsigned char>* out);

// The encoder's steps. Each writes at pos, never at or past end, adds what it wrote to
// *count, and returns the position after it; NULL on failure (a NULL pos is passed on).
// A step that would not fit fails with "Trap does not fit its buffer".
unsigned char* BER_encodeLength(unsigned char* pos, const unsigned char* end, long* count, long length);
// A signed 32-bit value (tag 2), or an unsigned one (tags 65, 66, 67, 71).
unsigned char* BER_encodeInteger(unsigned char* pos, const unsigned char* end, long* count, unsigned char tag,
                                 int64_t value);
unsigned char* BER_encodeObjectId(unsigned char* pos, const unsigned char* end, long* count, const char* text);
unsigned char* BER_encodeOctetString(unsigned char* pos, const unsigned char* end, long* count, unsigned char tag,
                                     const unsigned char* bytes, long length);
unsigned char* BER_encodeNull(unsigned char* pos, const unsigned char* end, long* count);
// The numbers of an object-id text. 0, or -1 for more than 128 numbers or a number above
// 2^32 - 1.
int BER_parseObjectId(const char* text, std::vector<uint32_t>* numbers);
// The text of the last failed encoding step.
std::string BER_lastError();
