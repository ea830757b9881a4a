// The last status of the exports, and the two exports that read it.
#include "last_status.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "bad_pointer.h"
#include "export_frame.h"
#include "qelif.h"
#include "trace.h"

namespace {

// Exports touch the last status inside the library lock; the home-path export does not
// take it, so the storage has a guard of its own.
std::mutex g_mutex;
int32_t g_number = 0;
char g_text[qelif::kLastStatusText] = {};

void Store(long number, const char* text) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_number = static_cast<int32_t>(number);
  if (text != nullptr) {
    std::memset(g_text, 0, sizeof g_text);
    std::memcpy(g_text, text, strnlen(text, sizeof g_text - 1));
  }
}

}  // namespace

void TQEL_SetError(long number, const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  Store(number, buffer);
  qelif::Trace("TQEL_SetError - %s", qelif::LastStatusText().c_str());
}

void TQEL_SetErrorNumber(long number) { Store(number, nullptr); }

namespace qelif {

void ResetStatus() {
  {
    std::lock_guard<std::mutex> g(g_mutex);
    g_number = 0;
    std::memset(g_text, 0, sizeof g_text);
  }
  // The stack is created by its first push; an empty entry creates it.
  if (TSL_ResetStatus(0) != 0) {
    TSL_PushStatus(0, 0, 0, "");
    TSL_ResetStatus(0);
  }
}

int32_t LastStatusNo() {
  std::lock_guard<std::mutex> g(g_mutex);
  return g_number;
}

std::string LastStatusText() {
  std::lock_guard<std::mutex> g(g_mutex);
  return std::string(g_text, strnlen(g_text, sizeof g_text));
}

void CopyLastStatusText(char* errorText) {
  if (IsBadPointer(errorText)) return;
  // Through the export, as the caller would read it.
  const char* text = TQEL_GetLastStatusMsg();
  std::memcpy(errorText, text, strnlen(text, kLastStatusText - 1) + 1);
}

TSL_STATUS NewestStatusEntry() {
  TSL_STATUS entry{};
  TSL_GetLastStatus(&entry);
  return entry;
}

std::string StatusEntryText(const TSL_STATUS& entry) {
  return std::string(entry.text, strnlen(entry.text, sizeof entry.text));
}

bool SendTimedOut() {
  // The socket layer's sites where a frame's waits for room ran out (its prefix, its payload).
  constexpr int32_t kFrameWaitsRanOut = 3155030, kPayloadWaitsRanOut = 3155060;
  for (const TSL_STATUS& e : tsl::StatusEntries()) {
    if (e.location == kFrameWaitsRanOut || e.location == kPayloadWaitsRanOut) return true;
  }
  return false;
}

}  // namespace qelif

int32_t TQEL_GetLastStatusNo(void) {
  qelif::ExportFrame frame("TQEL_GetLastStatusNo", qelif::ExportFrame::Status::Keep);
  qelif::Trace("TQEL_GetLastStatusNo In/Out");
  return qelif::LastStatusNo();
}

const char* TQEL_GetLastStatusMsg(void) {
  qelif::ExportFrame frame("TQEL_GetLastStatusMsg", qelif::ExportFrame::Status::Keep);
  qelif::Trace("TQEL_GetLastStatusMsg In/Out");
  return g_text;
}
