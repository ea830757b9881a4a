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
void BeforeWrite(int fd);  // where a test asked for it, the process dies here
#else
inline void Opened(int, const char*, bool) {}
inline void Closed(int) {}
inline void Op(int, int, off_t, const void*, size_t) {}
inline void PathOp(const char*, int) {}
inline void BeforeWrite(int) {}
#endif

}  // namespace vzk::os::events
