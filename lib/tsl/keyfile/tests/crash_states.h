#pragma once
// The files a power cut could leave, built from a recording of the writes and syncs a
// workload made (vzk::os::WriteRecorder). At a cut after the first p operations, each
// file holds everything written to it up to its last sync before the cut, and then any
// of the later writes, each of them whole, missing or torn (any of its 512-byte sectors
// there, the others not); a length change after the last sync is there or not; a file
// made after the last sync of its folder may not be there at all.
#include <sys/types.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "vzk/os/write_recorder.h"

namespace kftest {

struct FileBytes {
  bool exists = false;
  std::vector<uint8_t> bytes;
};
using Disk = std::map<std::string, FileBytes>;

class CrashStates {
 public:
  using Op = vzk::os::RecordedOp;
  using Kind = Op::Kind;
  static constexpr size_t kSector = 512;

  CrashStates(Disk base, std::vector<Op> ops) : base_(std::move(base)), ops_(std::move(ops)) {
    // For each operation, the first later sync that makes it durable.
    synced_.assign(ops_.size(), ops_.size() + 1);
    std::map<std::string, size_t> next;  // file or folder -> its next sync, going back
    for (size_t i = ops_.size(); i-- > 0;) {
      const Op& op = ops_[i];
      if (op.kind == Kind::Sync || op.kind == Kind::SyncFolder) {
        next[(op.kind == Kind::SyncFolder ? "dir:" : "file:") + op.path] = i;
        synced_[i] = i;
        continue;
      }
      const auto it = next.find(op.kind == Kind::Create ? "dir:" + Folder(op.path) : "file:" + op.path);
      if (it != next.end()) synced_[i] = it->second;
    }
  }

  const std::vector<Op>& Ops() const { return ops_; }

  // The cuts worth checking: right before each sync (the writes since the one before may
  // each be there or not), and after the last operation. A cut anywhere else gives a
  // subset of the states of the next one.
  std::vector<size_t> Cuts() const {
    std::vector<size_t> cuts;
    for (size_t i = 0; i < ops_.size(); ++i)
      if (ops_[i].kind == Kind::Sync || ops_[i].kind == Kind::SyncFolder) cuts.push_back(i);
    cuts.push_back(ops_.size());
    return cuts;
  }

  // How many states a cut allows, as a power of two: a write of k sectors after its
  // file's last sync can leave any subset of them.
  double Log2States(size_t cut) const {
    double bits = 0;
    for (size_t i = 0; i < cut; ++i)
      if (!Durable(i, cut)) bits += ops_[i].kind == Kind::Write ? double(Sectors(ops_[i])) : 1.0;
    return bits;
  }

  enum class Pick { None, All, Random };
  // The files at a cut: the later operations none of them, all of them whole, or each at
  // random (whole, missing or torn).
  Disk Build(size_t cut, Pick pick, std::mt19937& rng) const {
    Disk d = base_;
    std::map<std::string, bool> made;  // files made at the cut: whether they are there
    for (size_t i = 0; i < cut; ++i) {
      const Op& op = ops_[i];
      const bool durable = Durable(i, cut);
      const auto chance = [&] { return std::uniform_int_distribution<int>(0, 2)(rng); };
      if (op.kind == Kind::Create) {
        const bool there = durable || pick == Pick::All || (pick == Pick::Random && chance() != 0);
        made[op.path] = there;
        d[op.path] = FileBytes{there, {}};
        continue;
      }
      if (op.kind != Kind::Write && op.kind != Kind::SetSize) continue;
      FileBytes& f = d[op.path];
      if (!f.exists && made.count(op.path) && !made[op.path]) continue;  // its name never reached the disk
      f.exists = true;
      int how = durable ? 1 : pick == Pick::All ? 1 : pick == Pick::None ? 0 : chance();
      if (op.kind == Kind::SetSize) {
        if (how != 0) f.bytes.resize(size_t(op.off), 0);
        continue;
      }
      if (how == 0) continue;
      const size_t from = size_t(op.off), to = from + op.data.size();
      for (size_t s = from / kSector * kSector; s < to; s += kSector) {
        if (how == 2 && std::uniform_int_distribution<int>(0, 1)(rng) == 0) continue;  // torn: this sector stays
        const size_t a = std::max(s, from), b = std::min(s + kSector, to);
        if (f.bytes.size() < b) f.bytes.resize(b, 0);
        std::copy(op.data.begin() + long(a - from), op.data.begin() + long(b - from), f.bytes.begin() + long(a));
      }
    }
    return d;
  }

 private:
  static size_t Sectors(const Op& op) {
    if (op.data.empty()) return 0;
    const size_t from = size_t(op.off) / kSector, to = (size_t(op.off) + op.data.size() - 1) / kSector;
    return to - from + 1;
  }

  static std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
  }

  // Whether operation i is on the disk at the cut whatever happened after: a sync of its
  // file (of its folder, for a file made) came after it and before the cut.
  bool Durable(size_t i, size_t cut) const { return synced_[i] < cut || synced_[i] == i; }

  Disk base_;
  std::vector<Op> ops_;
  std::vector<size_t> synced_;
};

}  // namespace kftest
