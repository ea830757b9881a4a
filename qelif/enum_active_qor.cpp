// TQEL_EnumActiveQor: the QORs that answer the enumeration request within 2 seconds.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bad_pointer.h"
#include "export_frame.h"
#include "qelif.h"
#include "tmsg/enum.h"
#include "tsl/result.h"

namespace {

constexpr long kEnumWaitMs = 2000;

std::string Field(const unsigned char* row, long offset, size_t width) {
  const char* p = reinterpret_cast<const char*>(row + offset);
  return std::string(p, strnlen(p, width));
}

// "name domain serial connectstring" of each row.
std::vector<std::string> Lines(const TRESULT* result) {
  std::vector<std::string> lines;
  const TDATABLOCK* block = CONST_TRESULT_getBlockBySlot(result, 0);
  if (block == nullptr || tsl::BlockRowLength(block) != TSESS_QORINFO_ROW) return lines;
  const unsigned char* rows = tsl::BlockRows(block);
  for (int32_t i = 0; i < tsl::BlockRowCount(block); ++i) {
    const unsigned char* row = rows + static_cast<size_t>(i) * TSESS_QORINFO_ROW;
    lines.push_back(Field(row, TSESS_QORINFO_NAME, 32) + " " + Field(row, TSESS_QORINFO_DOMAIN, 32) + " " +
                    Field(row, TSESS_QORINFO_SERIAL, 16) + " " + Field(row, TSESS_QORINFO_CONNECT, 64));
  }
  return lines;
}

// Each line with its NUL while it fits whole, then an empty line when there is room, so a
// caller never reads past what was written.
void WriteLines(const std::vector<std::string>& lines, char* buffer, int32_t bufferSize) {
  size_t used = 0;
  const size_t size = static_cast<size_t>(bufferSize > 0 ? bufferSize : 0);
  int leftOut = 0;
  for (const std::string& line : lines) {
    if (used + line.size() + 1 > size) {
      ++leftOut;
      continue;
    }
    std::memcpy(buffer + used, line.c_str(), line.size() + 1);
    used += line.size() + 1;
  }
  if (used < size) buffer[used] = '\0';
  if (leftOut > 0)
    qelif::Trace("TQEL_EnumActiveQor - %d line(s) did not fit into %ld bytes", leftOut, static_cast<long>(bufferSize));
}

int32_t Enumerate(char* buffer, int32_t bufferSize, const char* host) {
  if (qelif::IsBadPointer(buffer) || bufferSize < 1) {
    TQEL_SetError(-1, "Invalid QOR list buffer");
    return -1;
  }
  HTSESS s = TSESS_Allocate();
  if (qelif::IsBadPointer(s)) {
    const TSL_STATUS e = qelif::NewestStatusEntry();
    TQEL_SetError(e.rc, "Session allocation failed: %s", qelif::StatusEntryText(e).c_str());
    return -1;
  }
  TRESULT* result = nullptr;
  TDICT* dict = nullptr;
  long count = -1;
  if (TSESS_SendQorRequest(s, 1, qelif::IsBadPointer(host) ? nullptr : host) == 0)
    count = TSESS_EnumQors(s, &result, &dict, kEnumWaitMs);
  TSESS_Free(s);
  std::free(dict);
  if (count == 0) return 0;
  if (count < 0 || result == nullptr) {
    if (result != nullptr) TRESULT_destroy(result);
    const TSL_STATUS e = qelif::NewestStatusEntry();
    TQEL_SetError(e.rc != 0 ? e.rc : -1, "QOR enumeration failed: %s", qelif::StatusEntryText(e).c_str());
    return -1;
  }
  const std::vector<std::string> lines = Lines(result);
  TRESULT_destroy(result);
  WriteLines(lines, buffer, bufferSize);
  qelif::Trace("TQEL_EnumActiveQor - Enumerated!");
  return static_cast<int32_t>(count);
}

}  // namespace

int32_t TQEL_EnumActiveQor(char* buffer, int32_t bufferSize, const char* host, char* errorText) {
  qelif::ExportFrame frame("TQEL_EnumActiveQor");
  qelif::Trace("TQEL_EnumActiveQor In -- TimeoutSec %d", static_cast<int>(kEnumWaitMs));
  const int32_t rc =
      qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t { return Enumerate(buffer, bufferSize, host); });
  if (rc < 0) {
    qelif::CopyLastStatusText(errorText);
    qelif::Trace("TQEL_EnumActiveQor out (%s)!", qelif::LastStatusText().c_str());
  }
  return frame.Out(rc);
}
