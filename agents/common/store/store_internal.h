#pragma once
// What the files of the data-store library share: little-endian fields at explicit
// offsets, status pushes of the store's two modules, the store's file locks and the
// lock time-out setting.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tsl/bytes.h"
#include "tsl/status.h"
#include "tsl/tfile.h"

namespace tstore {

// ---- Fields of the files: 32-bit little-endian whatever the host (tsl/bytes.h) ----

// A fixed-width NUL-padded text field: at most width bytes of text (a text that fills the
// field has no NUL).
inline void PutText(unsigned char* p, size_t width, const char* text) {
  std::memset(p, 0, width);
  if (text != nullptr) std::memcpy(p, text, strnlen(text, width));
}
inline std::string GetText(const unsigned char* p, size_t width) {
  const char* c = reinterpret_cast<const char*>(p);
  return std::string(c, strnlen(c, width));
}

// Byte positions in the files are 32-bit: nothing may end beyond this.
inline constexpr int64_t kMaxFilePosition = INT32_MAX;

// ---- Status ----

inline constexpr long kStoreModule = 23;
inline constexpr long kKeyIndexModule = 28;

constexpr long Loc(long module, long function, long site) {
  return module * 1000000L + function * 1000L + site;
}

template <class... A>
void Fail(long module, long function, long site, const char* fmt, const A&... a) {
  TSL_PushStatus(Loc(module, function, site), -1, 0, fmt, a...);
}

// Runs body; an allocation failure inside it is reported and gives failValue, so that
// nothing is thrown across the library's functions.
template <class R, class F>
R Guard(long module, long function, R failValue, F&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    Fail(module, function, 999, "Could not allocate memory.");
    return failValue;
  }
}

// ---- Locks ----
//
// Every file of a store is locked as a whole through its own TFILE: the region of the
// data (all 32-bit positions) plus one gate byte behind it. Writers take the region
// exclusively, readers share it. A writer that finds the region busy also takes the gate,
// and readers wait while the gate is held, so that a steady stream of readers cannot keep
// a writer out. Waits retry with a short back-off up to the lock time-out.

inline constexpr long kLockRegionLength = INT32_MAX;  // positions 0 .. 2^31 - 2
inline constexpr long kLockGate = INT32_MAX;           // the byte behind them

// The lock time-out in seconds; 30 unless set, by TSTORE_SetLockTimeout or for a whole
// process by VZK_STORE_LOCK_TIMEOUT.
long LockTimeout();

// Waits for the lock; false after pushing the timed-out or failed lock text.
bool LockFile(TFILE* file, bool write, const std::string& name);
// false after pushing the failure.
bool UnlockFile(TFILE* file, bool write, const std::string& name);
// Releases what TFILE_create_locked took (the file from its start to the end).
bool UnlockCreated(TFILE* file, const std::string& name);

// ---- Points where the tests may stop a process ----
void FaultPoint(const char* name);

// ---- Small file helpers ----

// Reads exactly n bytes at off; false (nothing pushed) when fewer came.
inline bool ReadExactly(TFILE* f, long off, void* buf, size_t n) {
  return TFILE_read_at(f, off, buf, n) == static_cast<long>(n);
}

struct FileCloser {
  void operator()(TFILE* f) const {
    if (f != nullptr) TFILE_close(f);
  }
};

}  // namespace tstore
