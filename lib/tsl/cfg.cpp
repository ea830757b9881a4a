// The configuration database over the keyed-file record layer.
//
// Each entry is one record {Parent, Name, Type, Size, Value}; index 1 holds Parent with
// duplicates, so the siblings of one parent come out of it in record-number order.
#include "tsl/cfg.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cfg_internal.h"
#include "tsl/bytes.h"
#include "tsl/status.h"
#include "tsl/strings.h"
#include "tsl/times.h"

namespace {

// Keeps a tree of named, typed values as flat records and serves reads, writes, listings and
// deletes by parent path and name. A call normalises the path to upper case and looks the entry up
// with Find, which leaves the record current in the handle's buffers for the step that follows.
// Find works through a per-handle cache of sibling tables, whose answers hold only for the file
// generation they were confirmed at. Changes run inside a WriterLock, which holds that generation
// still, and keep the cache in step through NoteAdded and NoteDeleted.
int g_openHandles = 0;

// The types an entry can be stored with. T_ANY is not among them, so a write refuses it, while
// TSL_CfgRead admits it separately.
bool ValidType(long type) {
  return type == T_LONG || type == T_DOUBLE || type == T_UCHAR || type == T_STRING || type == T_BLOB ||
         type == T_KEY;
}

// Its own inverse, so the write path and the read path both use it. On a little-endian host it
// changes nothing.
double ToLE64(double v) { return TSL_BigEndian() ? TSL_EndSwap8(v) : v; }

// Splits "A/B/C" into ("A/B", "C"); no "/" gives ("", path).
void SplitLast(const std::string& path, std::string& head, std::string& last) {
  auto p = path.rfind('/');
  if (p == std::string::npos) {
    head.clear();
    last = path;
  } else {
    head = path.substr(0, p);
    last = path.substr(p + 1);
  }
}

}  // namespace

// A hash of 0 marks an empty slot, so a name that really hashes to 0 is given 1 instead.
uint64_t ChildTable::Hash(std::string_view name) {
  uint64_t h = std::hash<std::string_view>{}(name);
  return h == 0 ? 1 : h;
}

// Returns the slot holding the name, or the empty slot where its run ends. It needs at least one
// empty slot to stop and a capacity that is a power of two for the mask, so callers make sure that
// the table exists first.
size_t ChildTable::Probe(std::string_view name, uint64_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.hash == 0) return i;
    if (s.hash == hash && s.len == name.size() && std::memcmp(arena_.data() + s.off, name.data(), name.size()) == 0)
      return i;
  }
}

// Compares no names and does not touch count_: the caller must know that the name is absent and
// keep the count itself.
ChildTable::Slot& ChildTable::Place(uint64_t hash, uint32_t off, uint32_t len, Child child) {
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i].hash != 0) i = (i + 1) & mask;
  slots_[i] = Slot{hash, off, len, child};
  return slots_[i];
}

void ChildTable::Settle() {
  if (pending_.empty()) return;
  // At most half full: probes for absent names (every new entry) stay short.
  const size_t total = count_ + pending_.size();
  // Capacity starts at 16 and doubles: 9 pending names in a new table need 18 slots, so it becomes
  // 32.
  size_t capacity = slots_.empty() ? 16 : slots_.size();
  while (total * 2 > capacity) capacity *= 2;
  if (capacity != slots_.size()) Rebuild(capacity);
  // Listed names are all different and none is in the slots: each goes to the first
  // empty slot of its run.
  for (const Pending& p : pending_)
    Place(Hash(std::string_view(arena_).substr(p.off, p.len)), p.off, p.len, p.child);
  count_ = total;
  pending_.clear();
}

// bound_ is the greatest name added so far, so anything above it is absent without hashing. The
// pointer returned goes into the slot array, and a later Insert, Erase or Settle may invalidate
// it.
ChildTable::Child* ChildTable::Find(std::string_view name) {
  if (name > bound_) return nullptr;
  Settle();
  if (count_ == 0) return nullptr;
  Slot& s = slots_[Probe(name, Hash(name))];
  return s.hash != 0 ? &s.child : nullptr;
}

bool ChildTable::Insert(std::string_view name, Child child) {
  // Names arriving in ascending order are only listed, which makes loading a sorted set cheap; the
  // slots are filled at the first lookup that needs them. After A, B, C a second B is not above
  // the bound, so it takes the slower way below and is reported as a duplicate.
  if (name > bound_) {
    pending_.push_back(Pending{static_cast<uint32_t>(arena_.size()), static_cast<uint32_t>(name.size()), child});
    arena_.append(name);
    bound_.assign(name);
    return true;
  }
  Settle();
  // Grows before probing, because Rebuild moves the slots and would invalidate the reference taken
  // below.
  if ((count_ + 1) * 2 > slots_.size()) Rebuild(slots_.empty() ? 16 : slots_.size() * 2);
  const uint64_t h = Hash(name);
  Slot& s = slots_[Probe(name, h)];
  if (s.hash != 0) return false;
  s = Slot{h, static_cast<uint32_t>(arena_.size()), static_cast<uint32_t>(name.size()), child};
  arena_.append(name);
  ++count_;
  return true;
}

bool ChildTable::Erase(std::string_view name) {
  if (name > bound_) return false;
  Settle();
  if (count_ == 0) return false;
  size_t hole = Probe(name, Hash(name));
  if (slots_[hole].hash == 0) return false;
  // The name's bytes stay in the arena for now and are only counted as dead.
  deadBytes_ += slots_[hole].len;
  // Backward shift: later slots of the run move up unless their home lies after the hole.
  const size_t mask = slots_.size() - 1;
  for (size_t j = (hole + 1) & mask; slots_[j].hash != 0; j = (j + 1) & mask) {
    const size_t home = slots_[j].hash & mask;
    // Tells whether the slot's home lies between the hole and the slot, counted around the end.
    // With the hole at 3 and a slot at 5, home 4 stays and home 3 moves. With the hole at 15 and a
    // slot at 0 of 16, home 15 moves. Moving the wrong one, or leaving a gap, would make Probe
    // stop before it reaches a name that is present.
    const bool stays = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
    if (!stays) {
      slots_[hole] = slots_[j];
      hole = j;
    }
  }
  slots_[hole] = Slot{};
  --count_;
  // Compacts the arena once more than half of it is dead, but not for a few bytes, so that the
  // cost of copying is spread over many deletions.
  if (deadBytes_ > 4096 && deadBytes_ * 2 > arena_.size()) Rebuild(slots_.size());
  return true;
}

// Copies the live names into a new arena and places their slots anew. Stored hashes are reused, so
// no name is hashed again.
void ChildTable::Rebuild(size_t capacity) {
  std::vector<Slot> old = std::move(slots_);
  std::string oldArena = std::move(arena_);
  slots_.assign(capacity, Slot{});
  arena_.clear();
  arena_.reserve(oldArena.size() - deadBytes_);
  deadBytes_ = 0;
  for (const Slot& s : old) {
    if (s.hash == 0) continue;
    Place(s.hash, static_cast<uint32_t>(arena_.size()), s.len, s.child);
    arena_.append(oldArena, s.off, s.len);
  }
  // Pending entries refer to the arena by offset too and must follow their names into the new one.
  for (Pending& p : pending_) {
    const auto off = static_cast<uint32_t>(arena_.size());
    arena_.append(oldArena, p.off, p.len);
    p.off = off;
  }
}

namespace tsl::cfg {

// The letters a to z are changed by arithmetic, whatever the locale. Bytes from 0x80 up go through
// toupper and so depend on the process's locale.
std::string Upper(std::string s) {
  for (auto& c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z')
      c = static_cast<char>(u - ('a' - 'A'));
    else if (u >= 0x80)
      c = static_cast<char>(toupper(u));
  }
  return s;
}

// Null gives the root, which is the empty string. With dropSlash "/a/b" becomes "A/B"; only one
// slash in the very first position is dropped, so blanks before a longer path are kept.
std::string NormParent(const char* parent, bool dropSlash) {
  if (parent == nullptr) return "";
  // A parent whose first token (blanks and tabs around it) is "/" alone is the root.
  const char* t = parent;
  while (*t == ' ' || *t == '\t') ++t;
  if (t[0] == '/' && (t[1] == 0 || t[1] == ' ' || t[1] == '\t')) return "";
  if (dropSlash && parent[0] == '/') ++parent;
  return Upper(parent);
}

std::string ChildPath(const std::string& parent, const std::string& name) {
  return parent.empty() ? name : parent + "/" + name;
}

// The descriptors point into the handle's own buffers. The value buffer must have its final size
// before this runs, and the handle must stay where it is afterwards.
void BindRecord(TCFG* h) {
  h->desc[0] = {'S', 0, 'D', static_cast<uint16_t>(kFieldSize), 1, h->parent};
  h->desc[1] = {'S', 'N', 'N', static_cast<uint16_t>(kFieldSize), 0, h->name};
  h->desc[2] = {'L', 'N', 'N', 4, 0, &h->type};
  h->desc[3] = {'L', 'N', 'N', 4, 0, &h->size};
  h->desc[4] = {'B', 'N', 'N', static_cast<uint16_t>(TSL_CFG_MAXVALUE), 0, h->value.data()};
  h->desc[5] = {'E', 'N', 'N', 0, 0, nullptr};
}

int ReadCurrent(TCFG* h) {
  std::memset(h->parent, 0, sizeof h->parent);
  std::memset(h->name, 0, sizeof h->name);
  h->type = 0;
  h->size = 0;
  // A write leaves this at the length of the value it stored, so it is set back to the full width
  // before each read.
  h->desc[4].size = static_cast<uint16_t>(TSL_CFG_MAXVALUE);
  int rc = cidread(&h->fcb, h->desc);
  if (rc != 0) return rc;
  h->parent[kFieldSize - 1] = 0;
  h->name[kFieldSize - 1] = 0;
  // Callers index and copy from the value buffer by this size, so whatever the file holds it is
  // forced into the buffer's range.
  if (h->size < 0) h->size = 0;
  if (h->size > TSL_CFG_MAXVALUE) h->size = static_cast<int32_t>(TSL_CFG_MAXVALUE);
  return 0;
}

namespace {

// Whether a stored field holds text, compared without case. Stored names and parents are
// upper case already (every write upper-cases them), so the bytes are compared first and
// the case-blind comparison only runs when they differ.
bool SameText(const char* field, const std::string& text) {
  const size_t n = strnlen(field, kFieldSize);
  if (n != text.size()) return false;
  return std::memcmp(field, text.data(), n) == 0 || TSL_strcmpi(field, text.c_str()) == 0;
}

bool IsEntry(const TCFG* h, const std::string& parent, const std::string& name) {
  return SameText(h->parent, parent) && SameText(h->name, name);
}

// The upper-case form of a stored name, without a copy when it is upper case already.
std::string_view UpperName(const char* field, std::string& scratch) {
  // The result refers either to the record buffer or to scratch, so it is valid only until the
  // next read or the next call with the same scratch.
  const size_t n = strnlen(field, kFieldSize);
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    if ((c >= 'a' && c <= 'z') || c >= 0x80) {
      scratch = Upper(std::string(field, n));
      return scratch;
    }
  }
  return std::string_view(field, n);
}

// Beyond this many names the cache starts again empty: it is a help, not a copy.
constexpr size_t kCacheNamesMax = 1u << 20;

// Walks every sibling under parent, keeping their numbers; the first record with the
// name (the lowest number: duplicates come out in record-number order) is the entry.
int WalkFind(TCFG* h, const std::string& parent, const std::string& name) {
  int rc = cidfind(&h->fcb, 1, parent.c_str(), 0, 1);
  if (rc == -1) {
    ChildTable none;  // no children at all
    // An empty table is worth keeping: later lookups under this parent can answer "absent" without
    // a walk.
    none.confirmed = h->siblings.gen;
    h->siblings.Keep(parent, std::move(none));
    return 1;
  }
  // The value 1 means "not there" to callers, so a positive code from the engine is turned into
  // -1.
  if (rc != 0) return rc < 0 ? rc : -1;
  ChildTable seen;
  bool dup = false;
  int32_t found = -1;
  std::string scratch;
  for (;;) {
    rc = ReadCurrent(h);
    if (rc != 0) return rc;
    if (!SameText(h->parent, parent)) break;
    const int32_t recno = h->fcb.curRec;
    if (found < 0 && SameText(h->name, name)) found = recno;
    // A table holds one record for each name. When the file has duplicates under this parent,
    // nothing is cached for it and each lookup walks again.
    if (!dup && !seen.Insert(UpperName(h->name, scratch), SiblingCache::Child{recno, h->type})) dup = true;
    rc = dseq(&h->fcb, 1, 1);  // next
    if (rc == -1) break;
    if (rc != 0) return rc;
  }
  if (!dup) {
    if (h->siblings.names + seen.size() > kCacheNamesMax) h->siblings.Clear();
    seen.confirmed = h->siblings.gen;
    h->siblings.Keep(parent, std::move(seen));
  }
  if (found < 0) return 1;
  // The walk has left the last record read in the buffers, so the entry found is read again to
  // make it current.
  h->fcb.curRec = found;
  rc = ReadCurrent(h);
  if (rc != 0) return rc;
  return IsEntry(h, parent, name) ? 0 : -1;
}

// Ends a read phase that the engine began for us.
struct ReadPhase {
  // Remembers whether the phase really began, so that the destructor ends only what this object
  // started.
  explicit ReadPhase(TCFG* h) : h_(h), held_(mbegread(&h->fcb) == 0) {}
  ~ReadPhase() {
    if (held_) mendread(&h_->fcb);
  }
  TCFG* h_;
  bool held_;
};

// The cache brought in line with the file's generation; false when it cannot be told.
bool SyncGeneration(TCFG* h) {
  // Inside a writer lock no other process can change the file, so the generation read when the
  // lock was taken still stands.
  if (h->genHeld) return true;
  uint32_t gen = 0;
  if (mgetgen(&h->fcb, &gen) != 0) return false;
  // Another process changed the file: what the tables hold turns into hints.
  h->siblings.gen = gen;
  return true;
}

int FindInPhase(TCFG* h, const std::string& parent, const std::string& name) {
  if (!SyncGeneration(h)) {
    h->siblings.Clear();
    return WalkFind(h, parent, name);
  }
  if (ChildTable* kids = h->siblings.Of(parent)) {
    SiblingCache::Child* n = kids->Find(name);
    if (n == nullptr) {
      // A table confirmed at this generation is complete, so a missing name is really missing. An
      // older table cannot show that.
      if (kids->confirmed == h->siblings.gen) return 1;
      return WalkFind(h, parent, name);  // maybe added by another process
    }
    // Even a hit is only a hint: the record number may have been reused, so the record is read and
    // compared before it is believed. A mismatch discards the whole table.
    h->fcb.curRec = n->recno;
    if (ReadCurrent(h) == 0 && IsEntry(h, parent, name)) {
      n->type = h->type;
      return 0;
    }
    h->siblings.Forget(parent);
  }
  return WalkFind(h, parent, name);
}

}  // namespace

// Gives 0 when the entry is found and loaded into the handle, 1 when it is absent, and otherwise
// an engine error.
int Find(TCFG* h, const std::string& parent, const std::string& name) {
  if (h->genHeld) return FindInPhase(h, parent, name);
  // One read phase: what the cache says is checked against the file as it stands.
  ReadPhase phase(h);
  if (!phase.held_) {
    // Without a read phase the file could change between checking the cache and reading the
    // record, so the cache is dropped and the file walked.
    h->siblings.Clear();
    return WalkFind(h, parent, name);
  }
  return FindInPhase(h, parent, name);
}

// True only when the current cache proves that the entry is a KEY. False means "not known", so the
// caller must look it up.
bool KnownKey(TCFG* h, const std::string& parent, const std::string& name) {
  if (!h->genHeld) {
    uint32_t gen = 0;
    if (mgetgen(&h->fcb, &gen) != 0 || gen != h->siblings.gen) return false;
  }
  ChildTable* kids = h->siblings.Of(parent);
  if (kids == nullptr || kids->confirmed != h->siblings.gen) return false;
  SiblingCache::Child* n = kids->Find(name);
  return n != nullptr && n->type == T_KEY;
}

// Call it after the record has been added. With no table for the parent there is nothing to
// update; a name already in the table means that it no longer matches the file, and it is dropped.
void NoteAdded(TCFG* h, const std::string& parent, const std::string& name, int32_t recno, int32_t type) {
  ChildTable* kids = h->siblings.Of(parent);
  if (kids == nullptr) return;
  if (kids->Insert(name, SiblingCache::Child{recno, type}))
    ++h->siblings.names;
  else
    h->siblings.Forget(parent);
}

void NoteDeleted(TCFG* h, const std::string& parent, const std::string& name) {
  if (ChildTable* kids = h->siblings.Of(parent); kids != nullptr && kids->Erase(name)) --h->siblings.names;
  // The children's table of the deleted entry goes too, and with it the note that this path is a
  // KEY.
  h->siblings.Forget(ChildPath(parent, name));
}

// Names come out as stored, in record-number order. No children is a success with an empty list;
// after an error the list may hold part of them.
int ListChildren(TCFG* h, const std::string& parent, long type, std::vector<std::string>& out) {
  out.clear();
  int rc = cidfind(&h->fcb, 1, parent.c_str(), 0, 1);
  if (rc == -1) return 0;
  if (rc != 0) return rc < 0 ? rc : -1;
  for (;;) {
    rc = ReadCurrent(h);
    if (rc != 0) return rc;
    if (std::strlen(h->parent) != parent.size() || TSL_strcmpi(h->parent, parent.c_str()) != 0) return 0;
    if (type == T_ANY || h->type == type) out.emplace_back(h->name);
    rc = dseq(&h->fcb, 1, 1);
    if (rc == -1) return 0;
    if (rc != 0) return rc;
  }
}

// Locks can nest on one handle, as when a subtree delete calls TSL_CfgDeleteEntry. The earlier
// state of genHeld is kept so that the inner lock does not clear it for the outer one.
WriterLock::WriterLock(TCFG* h) : h_(h), genWasHeld_(h->genHeld) {
  if (h_->readOnly) return;
  rc_ = mbegwrit(&h_->fcb);
  held_ = rc_ == 0;
  // If the generation cannot be read, genHeld stays false and each lookup tries for itself.
  if (held_ && !h_->genHeld) h_->genHeld = SyncGeneration(h_);
}

WriterLock::~WriterLock() { End(); }

namespace {
// Others wait for a batch of a shared file; an exclusive one only bounds what a crash
// in the middle of a load takes back.
constexpr int kBatchWritesShared = 8192;
// A shared batch is cut after 8192 writes or about 50 ms, an exclusive one after 1048576 writes or
// about 250 ms, whichever comes first.
constexpr auto kBatchTimeShared = std::chrono::milliseconds(50);
constexpr int kBatchWritesExclusive = 1 << 20;  // the time bounds it first
constexpr auto kBatchTimeExclusive = std::chrono::milliseconds(250);
}  // namespace

WriteBatch::WriteBatch(TCFG* h) : h_(h) {
  // Only the first batch on a handle registers itself, and the destructor removes only its own
  // registration, so an inner batch leaves the outer one in place.
  if (h_->batch == nullptr) h_->batch = this;
  Begin();
}

WriteBatch::~WriteBatch() {
  // The result is lost here. A caller that must know whether the last writes got through calls End
  // itself first.
  End();
  if (h_->batch == this) h_->batch = nullptr;
}

void WriteBatch::Begin() {
  count_ = 0;
  start_ = std::chrono::steady_clock::now();
  held_ = !h_->readOnly && mbegbatch(&h_->fcb) == 0;
}

int WriteBatch::End() {
  if (!held_) return 0;
  held_ = false;
  return mendbatch(&h_->fcb);
}

// Call once for each write. It returns 0 while the batch may go on: in a shared file the clock is
// read at writes 32, 64 and so on, and write 8192 cuts the batch whatever the time.
int WriteBatch::Tick() {
  const int most = h_->shared ? kBatchWritesShared : kBatchWritesExclusive;
  const auto longest = h_->shared ? kBatchTimeShared : kBatchTimeExclusive;
  // The clock is looked at every few writes only; one write takes microseconds.
  if (++count_ < most && (count_ % 32 != 0 || std::chrono::steady_clock::now() - start_ < longest)) return 0;
  // The batch could not be started before, so a new start is tried at this interval instead of at
  // each write.
  if (!held_) {
    Begin();
    return 0;
  }
  count_ = 0;
  start_ = std::chrono::steady_clock::now();
  // The engine reports through held_ whether a batch is still open after the cut, which End relies
  // on.
  int rc = mcutbatch(&h_->fcb, &held_);
  return rc;
}

int WriterLock::End() {
  // Makes a second call harmless: callers end the lock explicitly to see the result, and the
  // destructor then finds nothing left to do.
  if (!held_) return 0;
  held_ = false;
  h_->genHeld = genWasHeld_;
  return mendwrit(&h_->fcb);
}

}  // namespace tsl::cfg

using namespace tsl::cfg;

HCFG TSL_CfgOpen(const char* name, long flags) {
  // Failure is reported as this value and not as null, so callers test the result with
  // TSL_CfgBadHandle.
  HCFG bad = reinterpret_cast<HCFG>(-1);
  if (name == nullptr || *name == 0) {
    TSL_PushStatus(1020010, -1, 0, "No Filename Passed!");
    return bad;
  }
  std::unique_ptr<TCFG> h;
  try {
    h = std::make_unique<TCFG>();
    h->value.assign(TSL_CFG_MAXVALUE, 0);
  } catch (...) {
    TSL_PushStatus(1020020, -1, 0, "Unable to allocate TCFG structure!");
    return bad;
  }
  BindRecord(h.get());
  h->path = name;  // "/" stays the separator on this platform
  char mode = (flags & TSL_CFG_EXCLUSIVE) ? 'E' : 'S';
  int access = (flags & TSL_CFG_READWRITE) ? 2 : 1;
  int rc = mdbopen(&h->fcb, name, h->recbuf, sizeof h->recbuf, mode, access, nullptr);
  if (rc == -1) {
    // The file is created when the open gives -1, even if the caller asked only to read, and the
    // handle is then writable.
    rc = dbcreate(&h->fcb, name, h->recbuf, sizeof h->recbuf, mode, 1, nullptr);
    if (rc != 0) {
      TSL_PushStatus(1020040, -1, 0, "Error (%d) on create of %s!", rc, name);
      return bad;
    }
    access = 2;
  } else if (rc != 0) {
    TSL_PushStatus(1020050, -1, 0, "Error (%d) on open of %s!", rc, name);
    return bad;
  }
  h->readOnly = access == 1;
  h->shared = mode == 'S';
  ++g_openHandles;
  return h.release();
}

int TSL_CfgClose(HCFG h) {
  if (TSL_CfgBadHandle(h)) return 0;
  int rc = mclose(&h->fcb);
  if (rc != 0) TSL_PushStatus(1030010, rc, 0, "Error (%d) on file close!", rc);
  // The engine's buffers are shared by all handles and released with the last one. This comes
  // before the delete because the call still needs the handle's control block.
  if (--g_openHandles <= 0) {
    g_openHandles = 0;
    endbcb(&h->fcb);
  }
  delete h;
  return rc;
}

// Into a Parent or Name field, cut to the field's width.
static void CopyField(char (&field)[kFieldSize], const std::string& text) {
  const size_t n = std::min(text.size(), sizeof field - 1);
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

static long WriteLocked(HCFG h, const std::string& parent, const std::string& name, long type, long size,
                        const void* value) {
  // Ancestors, from the parent up: an existing KEY ends the walk, since its own ancestors
  // were made with it; anything else in the way stops the write.
  std::vector<std::string> missing;  // full paths, nearest first
  // A parent whose children this handle knows and that it found to be a KEY needs no walk.
  ChildTable* known = h->genHeld && !parent.empty() ? h->siblings.Of(parent) : nullptr;
  std::string path =
      known != nullptr && known->parentIsKey && known->confirmed == h->siblings.gen ? std::string() : parent;
  // Collects the ancestors that do not exist. For "A/B/C" with only A present, the list becomes
  // "A/B/C", "A/B" and the walk stops at A.
  while (!path.empty()) {
    std::string head, last;
    SplitLast(path, head, last);
    // A KEY this handle knows (and the file has not changed under it) needs no read.
    if (KnownKey(h, head, last)) break;
    int rc = Find(h, head, last);
    if (rc < 0) {
      TSL_PushStatus(1040060, -1, 0, "Error (%d) on read!", rc);
      return -1;
    }
    if (rc == 0) {
      if (h->type != T_KEY) {
        TSL_PushStatus(1040050, -8, 0, "Parent:%s,Name:%s not T_KEY!", head, last);
        return -8;
      }
      break;
    }
    missing.push_back(path);
    path = head;
  }

  // With an ancestor missing the entry cannot exist, so no lookup is needed. Otherwise this Find
  // also makes the entry current, which the replacement below depends on.
  int rc = missing.empty() ? Find(h, parent, name) : 1;
  if (missing.empty() && !parent.empty() && h->genHeld) {
    // The walk has just shown that the parent is a KEY, or that it was known to be one. Noting it
    // spares further writes under the same parent the walk for as long as the generation holds.
    if (ChildTable* kids = h->siblings.Of(parent)) kids->parentIsKey = true;
  }
  if (rc < 0) {
    TSL_PushStatus(1040060, -1, 0, "Error (%d) on read!", rc);
    return -1;
  }
  if (rc == 0) {
    // A KEY may have children that would be left hanging under a plain value. The other way round
    // is allowed, and a KEY written again is left as it is.
    if (h->type == T_KEY && type != T_KEY) {
      TSL_PushStatus(1040065, -1, 0, "Attempt to change key record to non-key!");
      return -1;
    }
    if (type == T_KEY) return 0;
  }

  int32_t stored = 0;
  // Runs only after the lookups are done, since each record read overwrites the same value, type
  // and size fields.
  auto fill = [&] {
    if (type == T_LONG) {
      // Numbers are stored little-endian so that the file does not depend on the host: 10 becomes
      // 0A 00 00 00. The size argument is ignored for them, and a null value stores 0.
      tsl::StoreLE32(h->value.data(), 0, value ? tsl::Load32(value) : 0);
      stored = 4;
    } else if (type == T_DOUBLE) {
      double v = 0;
      if (value) std::memcpy(&v, value, 8);
      v = ToLE64(v);
      std::memcpy(h->value.data(), &v, 8);
      stored = 8;
    } else if (type == T_KEY) {
      stored = 0;
    } else {
      stored = static_cast<int32_t>(size);
      if (stored > 0 && value) std::memcpy(h->value.data(), value, static_cast<size_t>(stored));
      // A null value with a size stores that many zero bytes, so nothing left over from an earlier
      // record gets into the file.
      if (stored > 0 && !value) std::memset(h->value.data(), 0, static_cast<size_t>(stored));
    }
    h->type = static_cast<int32_t>(type);
    h->size = stored;
    h->desc[4].size = static_cast<uint16_t>(stored);
  };

  if (rc == 0) {
    // Replace in place: the record keeps its number and its key, and the engine swaps the
    // image in one write phase, so a failure leaves the old value or the new one.
    int lrc = msetrec(&h->fcb);
    if (lrc != 0) {
      TSL_PushStatus(1040070, -1, 0, "Error(%d) locking record!", lrc);
      return -1;
    }
    fill();
    int urc = dupdate(&h->fcb, h->desc);
    // The record lock is released whether or not the update worked; the update's error is then
    // reported first.
    int crc = mclrrec(&h->fcb);
    if (urc != 0) {
      TSL_PushStatus(1040090, -1, 0, "Error(%d) adding record!", urc);
      return -1;
    }
    // KnownKey decides by the cached type, so it must follow the change.
    if (ChildTable* kids = h->siblings.Of(parent)) {
      if (SiblingCache::Child* n = kids->Find(name)) n->type = static_cast<int32_t>(type);
    }
    if (crc != 0) {
      std::printf("Error(%d) unlocking the record!\n", crc);
      TSL_PushStatus(1040100, -1, 0, "Error(%d) unlocking record!", crc);
      return -1;
    }
    return stored;
  }

  // New entry: the entry first, then the ancestors it lacks, nearest first, so that each
  // takes the next free record number in that order (and siblings list in that order).
  // All of it happens inside one write phase, so no reader sees the entry without them.
  CopyField(h->parent, parent);
  CopyField(h->name, name);
  h->size = 0;
  fill();
  int arc = dadd(&h->fcb, h->desc);
  if (arc != 0) {
    TSL_PushStatus(1040110, -1, 0, "Error(%d) adding record!", arc);
    TSL_PushStatus(1040110, -1, 0, "Parent(%s) Name(%s) Type (%d) Size(%d)", parent, name, type, stored);
    return -1;
  }
  // After the add, curRec is the new record's number, which a later lookup will go to directly.
  NoteAdded(h, parent, name, h->fcb.curRec, static_cast<int32_t>(type));
  // Writing X under "A/B" in an empty file adds X, then B under A, then A under the root.
  for (const std::string& path : missing) {
    std::string head, last;
    SplitLast(path, head, last);
    CopyField(h->parent, head);
    CopyField(h->name, last);
    // The buffers still describe the entry just added, so type, size and value length are all
    // reset for a KEY.
    h->type = static_cast<int32_t>(T_KEY);
    h->size = 0;
    h->desc[4].size = 0;
    arc = dadd(&h->fcb, h->desc);
    if (arc != 0) {
      TSL_PushStatus(1040110, -1, 0, "Error(%d) adding record!", arc);
      TSL_PushStatus(1040110, -1, 0, "Parent(%s) Name(%s) Type (%d) Size(%d)", head, last, T_KEY, 0);
      return -1;
    }
    NoteAdded(h, head, last, h->fcb.curRec, T_KEY);
  }
  return stored;
}

// Returns the number of bytes stored, which is 0 for a KEY, or a negative code: -8 when an
// ancestor is not a KEY, otherwise -1.
long TSL_CfgWrite(HCFG h, const char* parentIn, const char* nameIn, long type, long size, const void* value) {
  if (TSL_CfgBadHandle(h)) {
    TSL_PushStatus(1040010, -1, 0, "Invalid HCFG passed!");
    return -1;
  }
  if (!ValidType(type)) {
    TSL_PushStatus(1040020, -1, 0, "Invalid type (%ld) specified!", type);
    return -1;
  }
  // A negative size passes for T_LONG, T_DOUBLE and T_KEY because their stored length is fixed and
  // the size is not used.
  if (size > TSL_CFG_MAXVALUE || (size < 0 && type != T_LONG && type != T_DOUBLE && type != T_KEY)) {
    if (size > TSL_CFG_MAXVALUE) std::printf("Max size is %ld!\n", TSL_CFG_MAXVALUE);
    TSL_PushStatus(1040030, -1, 0, "Value size must be less than %ld. Specified %ld!", TSL_CFG_MAXVALUE, size);
    return -1;
  }
  if (nameIn == nullptr || *nameIn == 0) {
    TSL_PushStatus(1040040, -1, 0, "NULL or Null string passed as szName!");
    return -1;
  }
  std::string parent = NormParent(parentIn, true);
  std::string name = Upper(nameIn);
  // CopyField would cut a longer name silently, and the record would then not be found under the
  // name given. Ancestors are parts of the parent path, so this one check covers them as well.
  if (!CheckLengths(parent, name, 1040045)) return -1;
  WriterLock lock(h);
  if (!lock.ok()) {
    TSL_PushStatus(1040060, -1, 0, "Error (%d) on read!", lock.code());
    return -1;
  }
  long rc = WriteLocked(h, parent, name, type, size, value);
  // Ended by hand because the result counts: an error here turns a successful write into a
  // failure, while an earlier error is kept.
  int erc = lock.End();
  if (erc != 0 && rc >= 0) {
    // The change may not have reached the file.
    TSL_PushStatus(1040090, -1, 0, "Error(%d) adding record!", erc);
    return -1;
  }
  return rc;
}

namespace tsl::cfg {
bool CheckLengths(const std::string& parent, const std::string& name, long location) {
  if (parent.size() > static_cast<size_t>(TSL_CFG_MAXNAME) || name.size() > static_cast<size_t>(TSL_CFG_MAXNAME)) {
    TSL_PushStatus(location, -1, 0, "Parent or name longer than %ld characters!", TSL_CFG_MAXNAME);
    return false;
  }
  return true;
}
}  // namespace tsl::cfg

static long NameList(HCFG h, const std::string& parent, long type, long size, char* buffer) {
  std::vector<std::string> names;
  int rc = ListChildren(h, parent, type, names);
  if (rc != 0) {
    TSL_PushStatus(1080010, -1, 0, "Error (%d) on Read!", rc);
    return -1;
  }
  if (buffer && size > 0) std::memset(buffer, 0, static_cast<size_t>(size));
  if (names.empty()) return 0;
  // Without a buffer it returns the room needed: names "AB" and "C" take 3 + 2 bytes and one
  // closing NUL, so 6.
  if (!buffer) {
    long total = 1;
    for (auto& n : names) total += static_cast<long>(n.size()) + 1;
    return total;
  }
  long used = 0;
  // One byte is kept back for the NUL that ends the list; the buffer was cleared above, so it is
  // already there.
  long room = size - 1;
  for (auto& n : names) {
    long need = static_cast<long>(n.size()) + 1;
    if (need > room - used) {
      long part = std::max<long>(0, room - used);
      if (part > static_cast<long>(n.size())) part = static_cast<long>(n.size());
      if (part > 0) std::memcpy(buffer + used, n.data(), static_cast<size_t>(part));
      // A result above size tells the caller that the list was cut. With "AB", "C" and a size of
      // 5, "C" is copied without its own NUL and the result is 6.
      return size + 1;
    }
    std::memcpy(buffer + used, n.c_str(), static_cast<size_t>(need));
    used += need;
  }
  return used + 1;
}

long TSL_CfgBldNameList(HCFG h, const char* parent, long type, long size, char* buffer) {
  if (TSL_CfgBadHandle(h)) {
    TSL_PushStatus(1080010, -1, 0, "Error (%d) on Read!", -3);
    return -1;
  }
  return NameList(h, NormParent(parent, true), type, size, buffer);
}

long TSL_CfgRead(HCFG h, const char* parentIn, const char* nameIn, long type, long size, const void* def,
                 void* buffer, long* typeOut) {
  if (TSL_CfgBadHandle(h)) {
    TSL_PushStatus(1050010, -1, 0, "Invalid HCFG passed!");
    return -1;
  }
  if (!ValidType(type) && type != T_ANY) {
    TSL_PushStatus(1050020, -1, 0, "Invalid type (%ld) specified!", type);
    return -1;
  }
  if (size < 0) size = 0;
  std::string parent = NormParent(parentIn, true);
  std::string name = Upper(nameIn ? nameIn : "");
  // An empty name asks for the list of the parent's children instead of a value.
  if (name.empty()) {
    long rc = NameList(h, parent, type, size, static_cast<char*>(buffer));
    if (rc < 0) TSL_PushStatus(1050040, rc, 0, "Error on BldNameList");
    return rc;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  // A path too long to be stored cannot exist, so it counts as absent and the default applies.
  int rc = (parent.size() > static_cast<size_t>(TSL_CFG_MAXNAME) || name.size() > static_cast<size_t>(TSL_CFG_MAXNAME))
               ? 1
               : Find(h, parent, name);
  if (rc < 0) {
    TSL_PushStatus(1050050, -1, 0, "Error (%d) on Read", rc);
    // A read error is pushed as a status, but the caller still gets the default, or -3 if there is
    // none.
    rc = 1;
  }
  if (rc == 0) {
    // An entry of another type is reported as -8 even when a default was given: the default stands
    // in only for a value that could not be found or read.
    if (type != T_ANY && type != h->type) return -8;
    if (typeOut) *typeOut = h->type;
    long length = h->size;
    bool hasNul = h->type == T_STRING && h->size > 0 && h->value[static_cast<size_t>(h->size) - 1] == 0;
    // A string stored without its NUL counts one byte more, for the NUL added on the way out.
    // "ABC" stored in 3 bytes gives 4.
    if (h->type == T_STRING && !hasNul) length = h->size + 1;
    if (!out) return length;
    long n = std::min(size, length);
    if (n <= 0) return 0;
    if (h->type == T_LONG) {
      const int32_t v = tsl::LoadLE32(h->value.data());
      std::memcpy(out, &v, static_cast<size_t>(std::min<long>(n, 4)));
    } else if (h->type == T_DOUBLE) {
      double v;
      std::memcpy(&v, h->value.data(), 8);
      v = ToLE64(v);
      std::memcpy(out, &v, static_cast<size_t>(std::min<long>(n, 8)));
    } else if (h->type == T_STRING) {
      std::memcpy(out, h->value.data(), static_cast<size_t>(std::min<long>(n, h->size)));
      // The result is terminated even when cut: with room for 2 bytes, "ABC" comes back as "A".
      out[n - 1] = 0;
    } else {
      std::memcpy(out, h->value.data(), static_cast<size_t>(n));
    }
    return n;
  }
  if (!def) return -3;
  long n = 0;
  switch (type) {
    case T_LONG: n = 4; break;
    case T_DOUBLE: n = 8; break;
    case T_STRING: n = std::min<long>(static_cast<long>(std::strlen(static_cast<const char*>(def))) + 1, size); break;
    case T_UCHAR:
    // The default is copied over the full size, so for these types it must be at least as long as
    // the caller's buffer size says.
    case T_BLOB: n = size; break;
    default: return 0;
  }
  if (out) {
    long copy = std::min(n, size);
    if (copy > 0) {
      std::memcpy(out, def, static_cast<size_t>(copy));
      if (type == T_STRING) out[copy - 1] = 0;
    }
  }
  if (typeOut) *typeOut = type;
  return n;
}

// Gives 1 when deleted, 0 when there was no such entry and -1 on an error. It does not look for
// children, so protecting a KEY that has some is left to DeleteLocked.
long TSL_CfgDeleteEntry(HCFG h, const char* parentIn, const char* nameIn) {
  if (TSL_CfgBadHandle(h)) return -1;
  std::string parent = NormParent(parentIn, true);
  std::string name = Upper(nameIn ? nameIn : "");
  WriterLock lock(h);
  if (!lock.ok()) {
    TSL_PushStatus(1070010, -1, 0, "Error (%d) on Read", lock.code());
    return -1;
  }
  int rc = Find(h, parent, name);
  if (rc == 1) return 0;
  if (rc < 0) {
    TSL_PushStatus(1070010, -1, 0, "Error (%d) on Read", rc);
    return -1;
  }
  rc = msetrec(&h->fcb);
  if (rc != 0) {
    TSL_PushStatus(1070020, -1, 0, "Error (%d) locking record!", rc);
    return -1;
  }
  rc = ddelete(&h->fcb, h->desc);
  if (rc != 0) {
    // Frees the record lock when the record stays in the file.
    mclrrec(&h->fcb);
    TSL_PushStatus(1070030, -1, 0, "Error (%d) deleting record!", rc);
    return -1;
  }
  NoteDeleted(h, parent, name);
  rc = lock.End();
  if (rc != 0) {
    TSL_PushStatus(1070030, -1, 0, "Error (%d) deleting record!", rc);
    return -1;
  }
  return 1;
}

static long DeleteLocked(HCFG h, const std::string& parent, const std::string& name, long recursive) {
  // The outcome is the number of records deleted, 0 for a KEY with children when recursive is off,
  // or -3 when the entry is absent.
  int rc = Find(h, parent, name);
  if (rc == 1) return -3;
  if (rc < 0) {
    TSL_PushStatus(1060030, -1, 0, "Error (%d) on Read!", rc);
    return -1;
  }
  // Deletes by path and not by the current record, because deleting the children has moved the
  // handle to other records by the time the KEY's turn comes.
  auto deleteOne = [&]() -> long {
    long d = TSL_CfgDeleteEntry(h, parent.c_str(), name.c_str());
    if (d < 0) {
      TSL_PushStatus(1060060, d, 0, "Error (%ld) on DeleteEntry!", d);
      return d;
    }
    return d == 1 ? 1 : -3;
  };
  if (h->type != T_KEY) return deleteOne();
  std::string path = ChildPath(parent, name);
  std::vector<std::string> children;  // all of them, whatever their names' length
  // The names are collected before anything is deleted, since the recursion uses the same handle
  // and would lose a walk in progress.
  rc = ListChildren(h, path, T_ANY, children);
  if (rc != 0) {
    TSL_PushStatus(1060040, -1, 0, "Error (%ld) on BuildNameList!", static_cast<long>(rc));
    return -1;
  }
  if (children.empty()) return deleteOne();
  if (!recursive) return 0;
  long count = 0;
  // Children go before their KEY, so the remaining ones can still be reached by their path if a
  // deletion fails. A KEY with two plain values counts 2 + 1 = 3.
  for (auto& c : children) {
    long d = DeleteLocked(h, path, c, 1);
    if (d < 0) {
      TSL_PushStatus(1060050, d, 0, "Error (%ld) on Subtree Delete!", d);
      return d;
    }
    count += d;
  }
  long d = deleteOne();
  return d < 0 ? d : count + d;
}

long TSL_CfgDelete(HCFG h, const char* parentIn, const char* nameIn, long recursive) {
  if (TSL_CfgBadHandle(h)) {
    TSL_PushStatus(1060010, -1, 0, "Invalid HCFG passed!");
    return -1;
  }
  // The leading "/" is dropped as for reads and writes, so that every call addresses
  // the same entry by the same path.
  std::string parent = NormParent(parentIn, true);
  std::string name = Upper(nameIn ? nameIn : "");
  if (name.empty()) return -3;
  // Held over the whole subtree, so other processes do not get in between its deletions.
  WriterLock lock(h);
  if (!lock.ok()) {
    TSL_PushStatus(1060030, -1, 0, "Error (%d) on Read!", lock.code());
    return -1;
  }
  long rc = DeleteLocked(h, parent, name, recursive);
  int erc = lock.End();
  // Only a call that deleted something can lose it here; other results are returned unchanged.
  if (erc != 0 && rc > 0) {
    TSL_PushStatus(1060060, -1, 0, "Error (%ld) on DeleteEntry!", static_cast<long>(erc));
    return -1;
  }
  return rc;
}

int TSL_CfgChangeCounter(HCFG h, uint32_t* counter) {
  if (TSL_CfgBadHandle(h) || counter == nullptr) return -1;
  return mgetupd(&h->fcb, counter) == 0 ? 0 : -1;
}

int TSL_CfgSetTransLevel(HCFG h, long level) {
  if (TSL_CfgBadHandle(h)) return 0;
  // Flushes what is buffered before the file's mode changes. The results of both engine calls are
  // ignored, and the function returns 0 even for a bad handle.
  cflush(&h->fcb);
  csetfile(&h->fcb, static_cast<int>(level));
  return 0;
}
