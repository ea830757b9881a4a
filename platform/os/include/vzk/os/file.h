#pragma once
// Plain file access for the engines above: open/create/close, positioned reads and
// writes, size, truncate, sync, and the share modes of an open.
//
// A share mode says what other opens of the same file may do while this one is open.
// Linux has no such check, so it is kept with open-file-description locks on a few
// spare bytes of the file (see ShareLockOffset): every open holds shared locks that say
// which access it has and which access it refuses to others, and an open whose access
// another refuses, or that refuses an access another has, fails with EBUSY. The locks
// go away with the descriptor, also when the process dies.
#include <cstddef>
#include <sys/types.h>

namespace vzk::os {

enum class FileAccess { Read = 1, ReadWrite = 2 };

// 'E': nobody else may open the file; 'S': others may read and write; 'D': others may
// only read.
enum class ShareMode : char { Exclusive = 'E', Shared = 'S', SharedReadOnly = 'D' };

// Where the five share-lock bytes of a file lie. Any offset works, also past the end of
// the file; a format with spare header bytes passes those so that the bytes never hold
// data another lock user cares about.
inline constexpr off_t kDefaultShareLockOffset = off_t{1} << 62;
inline constexpr off_t kShareLockBytes = 5;

struct FileOpenSpec {
  FileAccess access = FileAccess::ReadWrite;
  ShareMode share = ShareMode::Exclusive;
  off_t shareLockOffset = kDefaultShareLockOffset;
  mode_t createMode = 0600;  // for CreateFileNew only
};

// Create a new file (fails with EEXIST when it exists). Returns 0 and the descriptor,
// or the errno.
int CreateFileNew(const char* path, const FileOpenSpec& spec, int* fd);

// Open an existing file. A read-only open still gets a read/write descriptor when the
// file's permissions allow, because exclusive byte locks need one (as a read handle may
// lock on the system whose behaviour this keeps); the caller must not write through it.
// Returns 0 and the descriptor; EBUSY when the share modes conflict; else the errno.
int OpenFileExisting(const char* path, const FileOpenSpec& spec, int* fd);

int CloseFile(int fd);  // 0 or the errno

// Reads up to n bytes at off; *got tells how many came (fewer only at the end of file).
int ReadAt(int fd, void* buf, size_t n, off_t off, size_t* got);
// Writes all n bytes at off; 0 or the errno (EIO for a write that stopped short).
int WriteAt(int fd, const void* buf, size_t n, off_t off);

// Makes [off, off + n) hold zero bytes with its disk space taken, so that later writes
// there cannot fail for want of room: bytes past the end of the file are allocated
// without being written, bytes before it are overwritten with zeros. 0 or the errno.
int ReserveZeroed(int fd, off_t off, size_t n);
// Takes the disk space of [off, off + n) without changing the file's length, so that the
// file can later grow over it without running out of room. 0, EOPNOTSUPP where the file
// system cannot, or the errno.
int ReserveRoom(int fd, off_t off, size_t n);
// Lengthens the file to size bytes (zeros) when it is shorter; never shortens it.
int GrowFile(int fd, off_t size);

int FileSize(int fd, off_t* size);
int TruncateFile(int fd, off_t size);
int SyncFile(int fd);
// Makes the names in a folder durable (a file just made there, one removed); 0 or the errno.
int SyncFolder(const char* path);
int DeleteFile(const char* path);
bool FileExists(const char* path);

}  // namespace vzk::os
