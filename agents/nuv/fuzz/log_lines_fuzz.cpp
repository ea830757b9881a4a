// The log-line reader over fuzzed file contents, saved positions and read bounds: every
// line lies in the file, holds no LF, keeps to the line limit, and the
// next position follows a line end (or stays) within the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "nuv/os_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int64_t position = data[0] | (data[1] << 8);
  const long maxRead = data[2] | (data[3] << 8);
  data += 4;
  size -= 4;
  const int fd = ::memfd_create("log", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  TNUV_LOGLINES lines;
  const int64_t next = TNUV_ReadLogLines(fd, position, static_cast<int64_t>(size), maxRead, lines);
  ::close(fd);
  const auto end = static_cast<int64_t>(size);
  if (position >= end) {
    if (next != position || !lines.lines.empty()) std::abort();
    return 0;
  }
  if (next < position || next > end) std::abort();
  if (next > position && next < end && data[next - 1] != '\n') std::abort();
  size_t bytes = 0;
  for (const char* l : lines.lines) {
    const size_t n = std::strlen(l);
    if (n > TNUV_LOGLINE_MAX || std::memchr(l, '\n', n) != nullptr) std::abort();
    bytes += n;
  }
  if (bytes > static_cast<size_t>(next - position)) std::abort();
  return 0;
}
