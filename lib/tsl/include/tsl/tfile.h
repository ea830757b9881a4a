#pragma once
// Files shared by several processes of the system, with byte-range locks that wait up to a
// per-file time-out. Every failure is pushed on the status stack (module 30).
//
// The locks are advisory on Linux: they keep out every process that locks through TFILE,
// not a program that writes the file without asking. They belong to the TFILE that took
// them, so a second TFILE of the same file, even in the same process, is kept out too.
#include <cstddef>

struct TFILE;  // owned by the caller between open and close

// Open flags.
inline constexpr long TFILE_FLAG_BINARY = 0;
inline constexpr long TFILE_FLAG_TEXT = 2;
inline constexpr long TFILE_FLAG_APPEND = 4;  // text files only

// lastOperation values.
inline constexpr long TFILE_OP_READ = 0;
inline constexpr long TFILE_OP_WRITE = 1;
inline constexpr long TFILE_OP_NONE = 2;  // after the open, a seek or a flush

TFILE* TFILE_open_for_locking(const char* path, long flags, long lockTimeout);
// Creates the file or empties an existing one, holding a write lock on the whole file.
TFILE* TFILE_create_locked(const char* path, long flags, long lockTimeout);
int TFILE_close(TFILE* file);

int TFILE_seek(TFILE* file, long offset, long whence);
int TFILE_rewind(TFILE* file);
long TFILE_tell(TFILE* file);
size_t TFILE_read(TFILE* file, void* buffer, size_t size, size_t count);
size_t TFILE_write(TFILE* file, const void* buffer, size_t size, size_t count);
char* TFILE_gets(TFILE* file, char* buffer, int size);
long TFILE_printf(TFILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
int TFILE_flush(TFILE* file);
int TFILE_is_eof(TFILE* file);
long TFILE_size(TFILE* file);
int TFILE_truncate(TFILE* file, long size);

int TFILE_set_lock_timeout(TFILE* file, long seconds);
long TFILE_get_lock_timeout(TFILE* file);

// Length 0 means from offset to the end of the file. Each moves the position to offset.
int TFILE_write_lock(TFILE* file, long offset, long length);
int TFILE_write_unlock(TFILE* file, long offset, long length);
int TFILE_read_lock(TFILE* file, long offset, long length);
int TFILE_read_unlock(TFILE* file, long offset, long length);

// The shared kind, for files that many processes read and one changes at a time: it keeps
// out write locks (and read locks, which exclude everything) but lets other shared locks
// in. It waits as the others do.
int TFILE_shared_lock(TFILE* file, long offset, long length);
int TFILE_shared_unlock(TFILE* file, long offset, long length);

// Lock kinds of the single attempts below.
inline constexpr long TFILE_LOCK_EXCLUSIVE = 1;  // what read and write locks take
inline constexpr long TFILE_LOCK_SHARED = 2;

// One attempt without waiting: 0 when taken, 1 when another open holds a conflicting lock
// (nothing pushed), -1 on any other failure. The position is not moved.
int TFILE_try_lock(TFILE* file, long kind, long offset, long length);
// 1 when another open holds a lock that one of the kind would conflict with now, 0 when
// not, -1 on failure. Takes nothing.
int TFILE_lock_conflicts(TFILE* file, long kind, long offset, long length);

// Transfers at an offset that leave the position and the read/write alternation alone.
// read_at answers the bytes read (fewer only at the end of the file) or -1; write_at
// answers 0 when all were written, else -1.
long TFILE_read_at(TFILE* file, long offset, void* buffer, size_t size);
int TFILE_write_at(TFILE* file, long offset, const void* buffer, size_t size);

// 1 while the object's path still names the file it has open, 0 once the path was
// removed or another file was renamed over it, -1 on failure.
int TFILE_is_current(TFILE* file);

int TFILE_exists(const char* path);
int TFILE_remove(const char* path);
// Replaces newPath when it exists.
int TFILE_rename(const char* oldPath, const char* newPath);

