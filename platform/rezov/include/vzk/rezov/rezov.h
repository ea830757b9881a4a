#pragma once
// Buffer-to-buffer compression, checksums and enciphering for message payloads.
//
// Compression is zlib deflate, the checksum zlib's CRC-32, the cipher AES-256 in counter
// mode keyed by PBKDF2-HMAC-SHA256 from the password. The check value that enciphering
// hands back is the per-block nonce; deciphering verifies the CRC of the result, so a wrong
// password or damaged bytes fail there. State (password, derived key) is per thread.
#include <cstdint>

inline constexpr int32_t CX_ERR_FAILED = -14;      // compression or expansion failed
inline constexpr int32_t CX_ERR_NOT_SMALLER = -16; // the data did not shrink
inline constexpr uint16_t CX_FAILED_BIT = 0x8000;  // set in 16-bit results on failure

// Prepares the kit for this thread; 0.
int cxInit();
// Starts a buffer session; CX_FAILED_BIT set when cxInit was not called.
uint16_t cxBuf2BufInit();
// Compresses length bytes of src into dst (room for length bytes): the count written,
// CX_ERR_NOT_SMALLER when the result would not be shorter, CX_ERR_FAILED on error.
int32_t cxBuf2BufCompress(const unsigned char* src, unsigned char* dst, int32_t length);
// Expands storedLength bytes of src into dst (room for workLength bytes). Gives workLength,
// or CX_ERR_FAILED when the bytes are damaged or do not expand to exactly workLength.
int32_t cxBuf2BufExpand(const unsigned char* src, unsigned char* dst, int32_t workLength,
                        int32_t storedLength);
// CRC-32 (the zlib/IEEE polynomial) of the bytes.
uint32_t cxBufCRC32(const unsigned char* buf, int32_t length);
// Sets the password for the following encipher and decipher calls; -1 for NULL.
int cxSetPassword(const char* password);
// Enciphers in place; gives the check value that cxBufDecrypt needs. When it fails (no
// password, cipher error) the bytes are zeroed and cxLastStatus() gives CX_ERR_FAILED.
uint32_t cxBufEncrypt(unsigned char* buf, int32_t length, uint32_t crc);
// 0, or CX_ERR_FAILED when the last cxBufEncrypt of this thread failed.
int cxLastStatus();
// Deciphers in place and verifies the CRC; CX_FAILED_BIT set on failure.
uint16_t cxBufDecrypt(unsigned char* buf, int32_t length, uint32_t crc, uint32_t check);
// Ends the buffer session.
void cxBuf2BufClose();
// Releases the kit for this thread.
void cxCleanup();
