// Reading the complete lines that a log file gained since its last scan.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <cstring>

#include "nuv/os_driver.h"

namespace {

bool ReadAt(int fd, char* to, size_t n, int64_t at) {
  while (n > 0) {
    const ssize_t got = ::pread(fd, to, n, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    to += got;
    n -= static_cast<size_t>(got);
    at += got;
  }
  return true;
}

}  // namespace

int64_t TNUV_ReadLogLines(int fd, int64_t position, int64_t size, long maxRead, TNUV_LOGLINES& out) {
  out.text.reset();
  out.pieces.clear();
  out.lines.clear();
  if (position < 0) position = 0;
  if (size <= position) return position;
  int64_t start = position;
  bool aligned = true;  // start is at the beginning of a line
  if (maxRead > 0 && maxRead < size - position) {
    start = size - maxRead;
    aligned = false;
  }
  // With a cut start, the byte in front tells whether start begins a line.
  const int64_t from = aligned ? start : start - 1;
  const size_t n = static_cast<size_t>(size - from);
  // Not cleared first: the read fills every byte.
  out.text = std::make_unique_for_overwrite<char[]>(n);
  if (!ReadAt(fd, out.text.get(), n, from)) {
    const int e = errno;
    out.text.reset();
    errno = e;
    return -1;
  }
  char* const base = out.text.get();
  char* p = base;
  char* const end = base + n;
  if (!aligned) {
    char* lf = static_cast<char*>(std::memchr(p, '\n', n));
    if (lf == nullptr) return position;  // no line begins inside the bytes allowed
    p = lf + 1;
  }
  // Each LF (and a CR in front of it) becomes the NUL that ends its line, in place.
  while (p < end) {
    char* lf = static_cast<char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (lf == nullptr) break;  // a line still being written: the next scan reads it whole
    char* stop = lf;
    if (stop > p && stop[-1] == '\r') --stop;
    *stop = '\0';
    const size_t len = static_cast<size_t>(stop - p);
    if (len <= TNUV_LOGLINE_MAX) {
      out.lines.push_back(p);
    } else {
      for (size_t at = 0; at < len; at += TNUV_LOGLINE_MAX) {
        out.pieces.emplace_back(p + at, std::min(TNUV_LOGLINE_MAX, len - at));
        out.lines.push_back(out.pieces.back().c_str());
      }
    }
    p = lf + 1;
  }
  return from + (p - base);
}
