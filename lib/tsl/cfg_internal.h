#pragma once
// What lies behind an HCFG, shared by the configuration sources.
#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tsl/cfg.h"
#include "tsl/keyfile/records.h"

inline constexpr int kFieldSize = 240;  // Parent and Name fields, NUL included

// What the handle learned of the file's siblings: for each parent walked, the record
// number of each child name, so that an entry is read by its number instead of by a
// walk over all its siblings. Only a hint for a found entry (the record read is checked
// against parent and name); an absent name is trusted only while the engine reports no
// change by another process. A parent whose walk met one name twice is not kept.
struct SiblingCache {
  struct Child {
    int32_t recno;
    int32_t type;
  };
  uint32_t gen = 0;
  size_t names = 0;
  std::unordered_map<std::string, std::unordered_map<std::string, Child>> byParent;
  void Clear() {
    byParent.clear();
    names = 0;
  }
};

namespace tsl::cfg {
class WriteBatch;
}

struct TCFG {
  fielddesc desc[6];
  char parent[kFieldSize] = {};
  char name[kFieldSize] = {};
  int32_t type = 0;
  int32_t size = 0;
  std::vector<unsigned char> value;  // TSL_CFG_MAXVALUE bytes
  unsigned char recbuf[32768] = {};
  KFCB fcb;
  std::string path;
  bool readOnly = false;
  bool shared = false;  // opened in share mode 'S'
  SiblingCache siblings;
  tsl::cfg::WriteBatch* batch = nullptr;  // a load in progress
};

namespace tsl::cfg {

// One engine write phase around a whole find-then-change, so that two processes never
// add the same entry twice, never interleave a subtree delete with an add below it, and
// so that the file reaches the disk once per change instead of once per engine call.
// Read-only handles take none (their writes fail with the engine's own code).
class WriterLock {
 public:
  explicit WriterLock(TCFG* h);
  ~WriterLock();
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;
  bool ok() const { return held_ || h_->readOnly; }
  int code() const { return rc_; }
  // Ends the phase now: 0, or the failure to write the phase's changes out.
  int End();

 private:
  TCFG* h_;
  bool held_ = false;
  int rc_ = 0;
};

// Many writes (a load) in few write phases: the file reaches the disk once per batch. A
// batch is cut after so many writes or so much time, so that other processes sharing the
// file wait no longer than that.
class WriteBatch {
 public:
  explicit WriteBatch(TCFG* h);
  ~WriteBatch();
  WriteBatch(const WriteBatch&) = delete;
  WriteBatch& operator=(const WriteBatch&) = delete;
  // After each write: 0, or the failure to write out the batch that ended.
  int Tick();
  int End();

 private:
  void Begin();
  TCFG* h_;
  bool held_ = false;
  int count_ = 0;
  std::chrono::steady_clock::time_point start_;
};

// Sibling cache upkeep after this handle's own changes.
void NoteAdded(TCFG* h, const std::string& parent, const std::string& name, int32_t recno, int32_t type);
// Whether the cache, checked against the file, knows the entry to be a KEY.
bool KnownKey(TCFG* h, const std::string& parent, const std::string& name);
void NoteDeleted(TCFG* h, const std::string& parent, const std::string& name);

std::string Upper(std::string s);
// Upper-cased; "/" as the first token is the root; dropSlash drops one leading "/".
std::string NormParent(const char* parent, bool dropSlash);
std::string ChildPath(const std::string& parent, const std::string& name);
bool CheckLengths(const std::string& parent, const std::string& name, long location);
void BindRecord(TCFG* h);
// Reads the current record into the handle's buffers; 0 or the engine's code.
int ReadCurrent(TCFG* h);
// Positions on the entry: 0 found (its record read into the handle), 1 absent, < 0 error.
int Find(TCFG* h, const std::string& parent, const std::string& name);
int ListChildren(TCFG* h, const std::string& parent, long type, std::vector<std::string>& out);

}  // namespace tsl::cfg
