#pragma once
// The file layer's calls into the write recorder (test builds); nothing in other builds.
#include <sys/types.h>

#include <cstddef>

namespace vzk::os::events {

#ifdef VZK_WRITE_RECORDER
void Opened(int fd, const char* path, bool created);
void Closed(int fd);
// kind: a RecordedOp::Kind
void Op(int fd, int kind, off_t off, const void* data, size_t len);
void PathOp(const char* path, int kind);
// Where a test asked for it, the process dies here (having written, when it asked for
// that, what a kill inside the write leaves: its bytes up to the first page's end).
void BeforeWrite(int fd, const void* buf, size_t n, off_t off);
#else
inline void Opened(int, const char*, bool) {}
inline void Closed(int) {}
inline void Op(int, int, off_t, const void*, size_t) {}
inline void PathOp(const char*, int) {}
inline void BeforeWrite(int, const void*, size_t, off_t) {}
#endif

}  // namespace vzk::os::events
