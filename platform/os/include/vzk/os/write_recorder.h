#pragma once
// For tests (built only with them): every change the file layer makes to the files under
// one folder, in the order it was made, with the bytes written, so that a test can build
// from it the files a power cut at any moment could have left.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vzk::os {

struct RecordedOp {
  enum class Kind {
    Create,   // the file was made (its name is durable only after a SyncFolder)
    Write,    // data at off
    SetSize,  // the file's length became off (a truncation or a growth over zeros)
    Sync,     // SyncFile returned: what was written to the file before is on the disk
    Delete,   // the name was removed
    SyncFolder,  // SyncFolder returned for the folder path
  };
  Kind kind;
  std::string path;  // the file's path as it was opened (the folder for SyncFolder)
  off_t off = 0;
  std::vector<uint8_t> data;
};

// Whether this build has the recorder; without it a WriteRecorder records nothing.
bool WriteRecorderBuilt();

// Records while it lives (one at a time in a process), the ops on paths that begin with
// the folder given.
class WriteRecorder {
 public:
  explicit WriteRecorder(std::string folder);
  ~WriteRecorder();
  WriteRecorder(const WriteRecorder&) = delete;
  WriteRecorder& operator=(const WriteRecorder&) = delete;
  // How many ops have been recorded so far.
  size_t Count() const;
  // The ops so far (the recording goes on).
  std::vector<RecordedOp> Ops() const;
  // The process is killed (SIGKILL) at its n-th write (from 1) to a file in the folder:
  // right before it (the write never happens), or with firstPage once the bytes up to the
  // end of the first page it touches are written, as a kill that lands inside a write of
  // several pages leaves it.
  void KillAtWrite(size_t n, bool firstPage = false);
};

}  // namespace vzk::os
