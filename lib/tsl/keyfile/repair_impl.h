#pragma once
// Helpers shared by the check and the rebuilds.
#include "engine.h"
#include "tsl/keyfile/repair.h"

namespace tsl::kf {

// 0 when a stored leaf entry can be copied (index 1 to 20, a key that fits, data length
// 0 to 255), else -30.
int CopyableEntry(const FileState& f, const uint8_t* e);
// Adds a stored leaf entry as it is, inside a write phase; an entry equal in index, key,
// record pointer and piece to one present is passed over.
int AddRawEntry(KFCB* fcb, const uint8_t* e);
// Whether the file holds an entry equal to a stored one (0), or -30 when it cannot tell.
int HoldsRawEntry(FileState& f, const uint8_t* e, bool* held);
// The header's key types as a definition list of indexes 1 to 15 (no segment lists).
void DefsFromHeader(const Header& h, KINDEXDEF out[16]);
// Gives the new file the old file's key types of every index, also 16 to 20.
int CopyKeyTypes(KFCB* fcb, const Header& old);

// The nodes of the file's last committed state: those below the header's high-water mark,
// when the header holds together (its roots and free list below it); otherwise every node
// the file holds (INT32_MAX), as a rebuild of a broken header must read them all.
int32_t CommittedNodes(const FileState& f);
// The first node at or past the high-water mark that is not all zeros (the writes of a
// phase that never committed), or -1; -2 when the file cannot be read.
int32_t FirstUncommittedNode(FileState& f);

// The order of a leaf level: strictly increasing (index, key, record pointer), and the
// pieces of one run 0, 1, 2 ... closed by a marked last piece.
class EntryOrder {
 public:
  explicit EntryOrder(FileState& f) : f_(f) {}
  // Whether e may follow the entries tested so far.
  bool Fits(const uint8_t* e);
  // Takes e as the latest entry.
  void Accept(const uint8_t* e);
  // Forget the open run: the next entry must start a record after the last one closed.
  void BackToRecordEnd();
  bool InRun() const { return have_ && !LastPiece(prev_[kEntPiece]); }
  const uint8_t* Prev() const { return have_ ? prev_ : nullptr; }

 private:
  int Compare(const uint8_t* e, const uint8_t* with);  // by index, key, record pointer
  FileState& f_;
  bool have_ = false;     // prev_ holds an entry
  bool haveEnd_ = false;  // end_ holds the last entry that closed a record
  uint8_t prev_[256] = {};
  uint8_t end_[256] = {};
};

}  // namespace tsl::kf
