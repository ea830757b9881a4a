#pragma once
// Text files that are rewritten whole while other processes use them. A rewrite goes to a
// temporary file in the same folder, is synced and renamed over the old file while the
// old file's write lock is held; so a crash leaves either file whole, and whoever waited
// for the old file's lock must find the new file at the path and lock that one instead.
#include <string>

#include "vzk/os/file_lock.h"

namespace tqor {

// Writes the file's whole-file temporary, syncs it and links it in at path unless a file
// is already there. 0 when the path holds a file afterwards, -1 otherwise.
int CreateFileWithContent(const std::string& path, const std::string& content);

// Writes content to a temporary file beside path, syncs it and renames it over path. 0 or -1.
int ReplaceFileWithContent(const std::string& path, const std::string& content);

// The whole-file lock of the file that a path names.
class LockedFile {
 public:
  enum Result { kOk = 0, kNoFile = -1, kTimedOut = -2, kFailed = -3 };

  LockedFile() = default;
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  ~LockedFile() { Close(); }

  // Opens the file at path and locks it whole, waiting up to timeoutSeconds in all. When
  // the path names another file once the lock is had (it was replaced meanwhile), the
  // lock is dropped and the file now at the path is tried.
  Result Open(const std::string& path, vzk::os::LockKind kind, long timeoutSeconds);

  int fd() const { return fd_; }
  bool ReadAll(std::string* text) const;
  // Appends line at the end, first ending a last line that lacks its line feed, and syncs.
  bool Append(const std::string& line) const;
  // Releases the lock; the descriptor stays open until Close.
  bool Unlock();
  // Closing drops a lock still held.
  void Close();

 private:
  int fd_ = -1;
};

}  // namespace tqor
