#pragma once
// What lies behind an HCFG, shared by the configuration sources.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tsl/cfg.h"
#include "tsl/keyfile/records.h"

inline constexpr int kFieldSize = 240;  // Parent and Name fields, NUL included

// The children of one parent that the handle knows: name -> record number and type.
// Open addressing over the names' hashes, the names themselves in one arena, so that a
// load of many siblings costs no allocation per name.
//
// Names beyond every name the table has held (a load in name order) are only listed,
// and go into the slots together at the next look-up that needs them: a name past that
// bound is known absent without a probe, and the slots' cache misses are paid in one
// tight loop instead of one per write.
class ChildTable {
 public:
  struct Child {
    int32_t recno;
    int32_t type;
  };
  Child* Find(std::string_view name);
  // False when the name is there already (nothing changed then).
  bool Insert(std::string_view name, Child child);
  bool Erase(std::string_view name);
  size_t size() const { return count_ + pending_.size(); }
  // The parent itself was seen to be a KEY (it stays one while its children are known:
  // a KEY is never changed into another type, and deleting it forgets this table).
  bool parentIsKey = false;
  // The file's generation when these names were last known to be all of the parent's
  // children. After another process changed the file they are hints: a name found is
  // read and checked, a name missing is looked for again.
  uint32_t confirmed = 0;

 private:
  struct Slot {
    uint64_t hash = 0;  // 0: empty
    uint32_t off = 0;
    uint32_t len = 0;
    Child child{};
  };
  struct Pending {
    uint32_t off, len;
    Child child;
  };
  static uint64_t Hash(std::string_view name);
  size_t Probe(std::string_view name, uint64_t hash) const;  // the slot, or an empty one
  void Rebuild(size_t capacity);
  void Settle();  // the listed names into the slots
  Slot& Place(uint64_t hash, uint32_t off, uint32_t len, Child child);
  std::vector<Slot> slots_;
  std::vector<Pending> pending_;
  std::string arena_;
  std::string bound_;  // not less than any name held since the table was made
  size_t count_ = 0;
  size_t deadBytes_ = 0;
};

// What the handle learned of the file's siblings: for each parent walked, the record
// number of each child name, so that an entry is read by its number instead of by a
// walk over all its siblings. Only a hint for a found entry (the record read is checked
// against parent and name); an absent name is trusted only while the engine reports no
// change by another process since the names were confirmed, so that another process's
// change costs a walk only to what reads a name the table lacks. A parent whose walk met
// one name twice is not kept.
struct SiblingCache {
  using Child = ChildTable::Child;
  uint32_t gen = 0;
  size_t names = 0;
  // The children of parent, or nullptr when its walk is not kept.
  ChildTable* Of(const std::string& parent) {
    // A write looks at its parent's parent and at its parent in turn: two remembered.
    if (recent_[0].table != nullptr && *recent_[0].parent == parent) return recent_[0].table;
    if (recent_[1].table != nullptr && *recent_[1].parent == parent) {
      std::swap(recent_[0], recent_[1]);  // the older one goes first out
      return recent_[0].table;
    }
    auto it = byParent_.find(parent);
    if (it == byParent_.end()) return nullptr;
    Remember(&it->first, &it->second);
    return &it->second;
  }
  ChildTable& Keep(const std::string& parent, ChildTable kids) {
    Forget(parent);
    names += kids.size();
    auto [it, fresh] = byParent_.emplace(parent, std::move(kids));
    (void)fresh;  // Forget made room
    Remember(&it->first, &it->second);
    return it->second;
  }
  void Forget(const std::string& parent) {
    auto it = byParent_.find(parent);
    if (it == byParent_.end()) return;
    names -= it->second.size();
    for (Recent& r : recent_)
      if (r.table == &it->second) r.table = nullptr;
    byParent_.erase(it);
  }
  void Clear() {
    byParent_.clear();
    for (Recent& r : recent_) r.table = nullptr;
    names = 0;
  }

 private:
  // Keys and tables of the map: its nodes stay where they are until erased.
  struct Recent {
    const std::string* parent = nullptr;
    ChildTable* table = nullptr;
  };
  void Remember(const std::string* parent, ChildTable* table) {
    recent_[1] = recent_[0];
    recent_[0] = Recent{parent, table};
  }
  std::unordered_map<std::string, ChildTable> byParent_;
  Recent recent_[2];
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
  // While a write phase of this handle lasts nobody else changes the file: siblings.gen
  // is then known to be the file's and look-ups need not ask the engine.
  bool genHeld = false;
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
  bool genWasHeld_ = false;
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
