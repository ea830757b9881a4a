#pragma once
// What every export shares: the thread layer started, library lock 3 held for the whole
// call, the status reset, the opening and closing trace lines, and nothing thrown.
#include <cstdint>
#include <new>

#include "last_status.h"
#include "trace.h"

namespace qelif {

inline constexpr int kLibraryLock = 3;

// Starts the thread layer when it is not started (the load normally did it).
void EnsureStarted();

class ExportFrame {
 public:
  enum class Status { Reset, Keep };
  // Starts, takes the lock and (unless told to keep it) resets the status. The opening
  // trace line is the caller's, because some name their parameters.
  explicit ExportFrame(const char* name, Status status = Status::Reset);
  ~ExportFrame();
  ExportFrame(const ExportFrame&) = delete;
  ExportFrame& operator=(const ExportFrame&) = delete;

  const char* name() const { return name_; }
  void In() const { Trace("%s In", name_); }
  // Writes the closing line while the lock is still held, so one call's lines stay together.
  int32_t Out(int32_t result) const {
    Trace("%s Out (%ld)", name_, static_cast<long>(result));
    return result;
  }
  template <class T>
  T* OutPointer(T* result) const {
    Trace("%s Out (%p)", name_, static_cast<const void*>(result));
    return result;
  }

 private:
  const char* name_;
};

// Runs body; an exception (memory ran out) becomes a recorded failure and the value given.
template <class R, class F>
R Guarded(const char* name, R failure, F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    TQEL_SetError(-1, "%s: out of memory", name);
  } catch (...) {
    TQEL_SetError(-1, "%s: unexpected failure", name);
  }
  return failure;
}

}  // namespace qelif
