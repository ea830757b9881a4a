#pragma once
// The process-wide status stack: every failure is recorded here before its code returns.
#include <cstdint>
#include <cstdio>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "tsl/format.h"

struct TSL_STATUS {
  int32_t location;  // module * 1,000,000 + function * 1,000 + site
  int32_t rc;
  int32_t errorNo;   // 0 when the text was given directly
  char text[128];    // NUL-terminated, at most 127 characters
};
static_assert(sizeof(TSL_STATUS) == 140, "TSL_STATUS is a wire layout of 140 bytes");

inline constexpr int TSL_STATUS_MAX = 20;
inline constexpr int TSL_STATUS_TEXT_MAX = 127;

namespace tsl {

int PushStatusArgs(long location, long rc, long errorNo, std::span<const FmtArg> args);
int FillStatusArgs(TSL_STATUS* entry, long location, long rc, long errorNo,
                   std::span<const FmtArg> args);

// The text rules of a push: with errorNo 0, args[0] is the format (or the integer -1 for
// no text); otherwise the errors.txt message for errorNo, or "Unknown Error Code".
std::string StatusText(long errorNo, std::span<const FmtArg> args);

// The errors.txt message for errorNo with its escapes converted and formatted with args.
// Returns false when the file cannot be read or holds no line for the number.
bool ErrorMessageText(long errorNo, std::span<const FmtArg> args, std::string& out);

// The raw message of errors.txt for errorNo (after the number and the blanks), or false.
bool LookupErrorMessage(long errorNo, std::string& message);

// Pushes an entry as it stands (location, return code, error number and text), as a
// status that arrived from elsewhere is passed on: its text is not made again.
int PushStatusEntry(const TSL_STATUS& entry);

// Copies the bounded text into a status entry's 128-byte field.
void SetStatusText(TSL_STATUS& entry, std::string_view text);

// The entries, newest first (for the log writer and the session layer).
std::vector<TSL_STATUS> StatusEntries();

}  // namespace tsl

template <class... A>
int TSL_PushStatus(long location, long rc, long errorNo, const A&... a) {
  const tsl::FmtArg args[sizeof...(A) + 1] = {tsl::MakeFmtArg(a)...};
  return tsl::PushStatusArgs(location, rc, errorNo, std::span(args, sizeof...(A)));
}

namespace tsl {

// Runs fn and gives its result; when memory runs out inside it, pushes "Out of memory in
// %s" (function) at location and gives failure instead, so that no exception leaves a
// plain-function interface.
template <class R, class F>
R NoThrow(long location, const char* function, R failure, F&& fn) noexcept {
  try {
    return fn();
  } catch (const std::bad_alloc&) {
    try {
      TSL_PushStatus(location, -1, 0, "Out of memory in %s", function);
    } catch (...) {
    }
    return failure;
  }
}

}  // namespace tsl

template <class... A>
int TSL_FillStatus(TSL_STATUS* entry, long location, long rc, long errorNo, const A&... a) {
  const tsl::FmtArg args[sizeof...(A) + 1] = {tsl::MakeFmtArg(a)...};
  return tsl::FillStatusArgs(entry, location, rc, errorNo, std::span(args, sizeof...(A)));
}

int TSL_ResetStatus(int freeStorage);
int TSL_PrintStatus(FILE* out);
int TSL_GetLastStatus(TSL_STATUS* out);
long TSL_GetStatusCount();

// Where errors.txt is read from: by default the folder of the running program, which in the
// installation tree is bin/. NULL restores the default.
void TSL_SetErrorsFile(const char* path);
std::string TSL_GetErrorsFile();
