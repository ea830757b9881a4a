// Payload method 1: compress, checksum and encipher one payload into a packed block.
#include "tmsg/payload.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "byte_order.h"
#include "ipc_internal.h"
#include "tsl/bytes.h"
#include "tsl/times.h"
#include "vzk/rezov/rezov.h"

namespace {

std::mutex g_passwordMutex;
std::string g_password = TIPC_DEFAULT_PAYLOAD_PASSWORD;

std::string Password() {
  std::lock_guard<std::mutex> lock(g_passwordMutex);
  return g_password;
}

// Deflate never expands data more than about 1032 to 1; a block claiming more is refused
// before anything of that size is allocated.
constexpr int64_t kMaxExpansion = 1032;

struct KitSession {
  bool ok = false;
  KitSession() {
    cxInit();
    ok = (cxBuf2BufInit() & CX_FAILED_BIT) == 0;
  }
  ~KitSession() {
    cxBuf2BufClose();
    cxCleanup();
  }
};

}  // namespace

int32_t TIPC_SwapLong(int32_t v) { return TSL_EndSwap4(v); }

int TIPC_SetPayloadPassword(const char* password) {
  std::lock_guard<std::mutex> lock(g_passwordMutex);
  if (password == nullptr) {
    g_password = TIPC_DEFAULT_PAYLOAD_PASSWORD;
    return 0;
  }
  const size_t n = strnlen(password, 128);
  if (n == 0 || n > 127) return -1;
  g_password.assign(password, n);
  return 0;
}

int TIPC_CompressEncipher(const void* payload, long length, unsigned char** block,
                          long* blockLength) {
  if (block == nullptr || blockLength == nullptr) return -1;
  *block = nullptr;
  *blockLength = 0;
  if (length < 0 || length > INT32_MAX - 1024 || (payload == nullptr && length > 0)) return -1;
  KitSession kit;
  if (!kit.ok) return -1;
  const int32_t w = static_cast<int32_t>(length > TIPC_PACK_MIN_WORK ? length : TIPC_PACK_MIN_WORK);
  MallocBytes out(static_cast<unsigned char*>(std::calloc(1, static_cast<size_t>(TIPC_PACK_HEADER + w))));
  MallocBytes work(static_cast<unsigned char*>(std::calloc(1, static_cast<size_t>(w))));
  if (!out || !work) return -1;
  if (length > 0) std::memcpy(work.get(), payload, static_cast<size_t>(length));
  unsigned char* data = out.get() + TIPC_PACK_HEADER;
  int32_t stored = cxBuf2BufCompress(work.get(), data, w);
  bool uncompressed = false;
  if (stored == CX_ERR_FAILED) return -1;
  if (stored == CX_ERR_NOT_SMALLER || stored <= 0) {
    std::memcpy(data, work.get(), static_cast<size_t>(w));
    stored = w;
    uncompressed = true;
  }
  const uint32_t crc = cxBufCRC32(data, stored);
  if (cxSetPassword(Password().c_str()) != 0) return -1;
  const uint32_t check = cxBufEncrypt(data, stored, crc);
  if (cxLastStatus() != 0) return -1;
  unsigned char* hdr = out.get();
  tsl::Store32(hdr, 0, tmsg::kHostBigEndian ? 1 : 0);
  tsl::Store32(hdr, 4, static_cast<int32_t>(check));
  tsl::Store32(hdr, 8, static_cast<int32_t>(crc));
  tsl::Store32(hdr, 12, static_cast<int32_t>(length));
  tsl::Store32(hdr, 16, w);
  tsl::Store32(hdr, 20, uncompressed ? -stored : stored);
  *blockLength = TIPC_PACK_HEADER + stored;
  *block = out.release();
  return 0;
}

int TIPC_DecipherExpand(const unsigned char* block, long blockLength, unsigned char** payload,
                        long* length) {
  if (payload == nullptr || length == nullptr) return -1;
  *payload = nullptr;
  *length = 0;
  if (block == nullptr || blockLength < TIPC_PACK_HEADER) return -1;
  // The flag word is 0 from a little-endian writer and 1 from a big-endian one, each in the
  // writer's own order.
  bool writerBig;
  if (tsl::LoadLE32(block) == 0) {
    writerBig = false;
  } else if (tsl::LoadBE32(block) == 1) {
    writerBig = true;
  } else {
    return -1;
  }
  const uint32_t check = static_cast<uint32_t>(tsl::LoadOrdered32(block, 4, writerBig));
  const uint32_t crc = static_cast<uint32_t>(tsl::LoadOrdered32(block, 8, writerBig));
  const int64_t unpacked = tsl::LoadOrdered32(block, 12, writerBig);
  const int64_t w = tsl::LoadOrdered32(block, 16, writerBig);
  const int64_t storedWord = tsl::LoadOrdered32(block, 20, writerBig);
  const bool uncompressed = storedWord < 0;
  const int64_t s = uncompressed ? -storedWord : storedWord;

  // Every length is checked against the block before anything is deciphered or allocated.
  if (unpacked < 0 || w != (unpacked > TIPC_PACK_MIN_WORK ? unpacked : TIPC_PACK_MIN_WORK)) return -1;
  if (w > tmsg::MaxFrameLength()) return -1;
  if (s <= 0 || TIPC_PACK_HEADER + s != blockLength) return -1;
  if (uncompressed ? s != w : (s >= w || w > s * kMaxExpansion + 1024)) return -1;

  KitSession kit;
  if (!kit.ok) return -1;
  MallocBytes stored(static_cast<unsigned char*>(std::malloc(static_cast<size_t>(s))));
  if (!stored) return -1;
  std::memcpy(stored.get(), block + TIPC_PACK_HEADER, static_cast<size_t>(s));
  if (cxSetPassword(Password().c_str()) != 0) return -1;
  if ((cxBufDecrypt(stored.get(), static_cast<int32_t>(s), crc, check) & CX_FAILED_BIT) != 0) return -1;
  MallocBytes out;
  if (uncompressed) {
    out = std::move(stored);
  } else {
    out.reset(static_cast<unsigned char*>(std::malloc(static_cast<size_t>(w))));
    if (!out) return -1;
    if (cxBuf2BufExpand(stored.get(), out.get(), static_cast<int32_t>(w), static_cast<int32_t>(s)) !=
        static_cast<int32_t>(w)) {
      return -1;
    }
  }
  if (w > unpacked) std::memset(out.get() + unpacked, 0, static_cast<size_t>(w - unpacked));
  *payload = out.release();
  *length = static_cast<long>(unpacked);
  return 0;
}

int TIPC_PackPayload(long method, const void* payload, long length, unsigned char** block,
                     long* blockLength) {
  if (method != 1) return -1;
  return TIPC_CompressEncipher(payload, length, block, blockLength);
}

int TIPC_UnpackPayload(long method, const unsigned char* block, long blockLength,
                       unsigned char** payload, long* length) {
  if (method != 1) return -1;
  return TIPC_DecipherExpand(block, blockLength, payload, length);
}
