#pragma once
// Packed payloads (payload method 1): compressed, checksummed and enciphered blocks with a
// 24-byte header of six 32-bit words in the writer's byte order:
//   byte-order flag, check value, CRC-32, unpacked length, work length, stored length
// (stored length negative when the bytes are stored uncompressed).
#include <cstdint>

inline constexpr long TIPC_PACK_HEADER = 24;
inline constexpr long TIPC_PACK_MIN_WORK = 32;
inline constexpr const char* TIPC_DEFAULT_PAYLOAD_PASSWORD = "%j; Qv ?=^z+-!";

// Both give 0 with a new buffer that the caller frees with free(), or -1.
int TIPC_PackPayload(long method, const void* payload, long length, unsigned char** block,
                     long* blockLength);
int TIPC_UnpackPayload(long method, const unsigned char* block, long blockLength,
                       unsigned char** payload, long* length);
int TIPC_CompressEncipher(const void* payload, long length, unsigned char** block,
                          long* blockLength);
int TIPC_DecipherExpand(const unsigned char* block, long blockLength, unsigned char** payload,
                        long* length);
int32_t TIPC_SwapLong(int32_t v);

// The password both ends of a connection share; NULL restores the default. -1 for a text
// that is empty or longer than 127 characters.
int TIPC_SetPayloadPassword(const char* password);
