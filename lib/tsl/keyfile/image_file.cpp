// The image file: before-images of the nodes that a change overwrites in place, so that
// a writer killed in the middle of a change leaves a way back to the state before it.
//
// A change (from the first write after the file last held all it was told, to the point
// where it holds all of it again) opens its images by writing the header area: the
// header of the file before the change, the word 13245 at 1010 and the change's tag.
// Before a node that the file had before the change is overwritten for the first time,
// its old bytes go into the next record (tag, node number, checksum, update counter, the
// node). The write of that record returns before the node is touched, so a process
// killed at any moment leaves either the node as it was or its image whole. When the
// change is written and synced, the word at 1010 becomes 0. A header area that still
// holds 13245 marks a change that never finished: the records up to the first that is
// not whole are put back, the nodes past the old high-water mark become zeros, and the
// old header is written.
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine.h"
#include "vzk/os/file.h"

namespace tsl::kf {
namespace {

constexpr int kArea = kHeaderArea;
constexpr int kMarkAt = 1010;
constexpr int kTagAt = 1012;
constexpr int kAreaSumAt = 1020;
constexpr int kRecNode = 8, kRecSum = 12, kRecCounter = 20, kRecImage = 24;

void St64(uint8_t* p, uint64_t v) {
  St32(p, uint32_t(v));
  St32(p + 4, uint32_t(v >> 32));
}

uint64_t Mix(uint64_t h, uint64_t w) {
  h = (h ^ w) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

// Tells a whole record or header area from one a killed write left half new.
uint64_t Sum(const uint8_t* p, size_t n, uint64_t seed) {
  uint64_t h = seed, w;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::memcpy(&w, p + i, 8);
    h = Mix(h, w);
  }
  for (; i < n; ++i) h = Mix(h, p[i]);
  return Mix(h, n);
}

uint64_t AreaSum(const uint8_t* a) {
  return Sum(a, kMarkAt, 0x696d616765ull) ^ Sum(a + kTagAt, 8, 1);
}

uint64_t RecordSum(const uint8_t* r, uint64_t tag) {
  return Sum(r + kRecImage, kNodeSize, tag ^ Ld32u(r + kRecNode) ^ (uint64_t(Ld32u(r + kRecCounter)) << 32));
}

uint64_t NewTag() {
  uint64_t t = 0;
  if (getrandom(&t, sizeof t, GRND_NONBLOCK) != sizeof t) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    static uint64_t serial = 0;
    t = Mix(Mix(uint64_t(ts.tv_nsec) ^ (uint64_t(ts.tv_sec) << 30), uint64_t(getpid())), ++serial);
  }
  return t != 0 ? t : 1;
}

int32_t NextCounter(int32_t u) { return u + 1 == 0 ? 1 : u + 1; }

// The header a state of the file may be taken back to: its trees and free list lie below
// its high-water mark.
bool SaneBase(const Header& h) {
  if (h.hwm < 1 || h.hwm > h.nodesPresent || h.root0 < 0 || h.root0 >= h.hwm || h.freeHead < -1 ||
      h.freeHead >= h.hwm || h.levels0 < 1 || h.levels0 >= kMaxLevels)
    return false;
  for (int i = 0; i < 20; ++i)
    if (h.treeLevels[i] > 0 && (h.treeRoot[i] <= 0 || h.treeRoot[i] >= h.hwm)) return false;
  return true;
}

// A header area of an unfinished change: its base header, tag and counter.
bool ReadArea(FileState& f, Header* base, uint64_t* tag, int32_t* counter) {
  uint8_t a[kArea];
  size_t got = 0;
  if (f.img.fd < 0 || vzk::os::ReadAt(f.img.fd, a, kArea, 0, &got) != 0 || got != size_t(kArea)) return false;
  if (Ld16(a + kMarkAt) != kDamageWord) return false;
  if (Ld32u(a + kAreaSumAt) != uint32_t(AreaSum(a))) return false;
  Header h;
  if (DecodeHeader(a, &h) != 0 || !SaneBase(h)) return false;
  *counter = h.updCount;
  *tag = Ld64u(a + kTagAt);
  *base = h;
  return true;
}

void FillRecord(uint8_t* r, uint64_t tag, int32_t node, int32_t counter, const uint8_t* old) {
  St64(r, tag);
  St32(r + kRecNode, node);
  St32(r + kRecCounter, counter);
  std::memcpy(r + kRecImage, old, kNodeSize);
  St64(r + kRecSum, RecordSum(r, tag));
}

// Opens the change's images: the header area, and the first record when there is one.
int Begin(FileState& f, int32_t node, const uint8_t* old) {
  ImageState& s = f.img;
  if (imgopen(f, true) != 0) return KF_WRITEFAIL;
  s.tag = NewTag();
  if (++s.epoch == 0) s.epoch = 1;
  s.counter = NextCounter(s.base.updCount);
  std::vector<uint8_t> buf(size_t(kArea) + (old != nullptr ? kImageRecord : 0));
  Header h = s.base;
  h.updCount = s.counter;
  EncodeHeader(h, buf.data());
  St16(buf.data() + kMarkAt, kDamageWord);
  St64(buf.data() + kTagAt, s.tag);
  St32(buf.data() + kAreaSumAt, uint32_t(AreaSum(buf.data())));
  if (old != nullptr) FillRecord(buf.data() + kArea, s.tag, node, s.counter, old);
  if (vzk::os::WriteAt(s.fd, buf.data(), buf.size(), 0) != 0) return KF_WRITEFAIL;
  s.active = true;
  s.records = old != nullptr ? 1 : 0;
  if (s.saved.size() < size_t(s.base.hwm)) s.saved.resize(size_t(s.base.hwm), 0);
  if (old != nullptr) s.saved[size_t(node)] = s.epoch;
  return 0;
}

// The handle forgets what it knew of the file: it holds what the file now holds.
void Refreshed(FileState& f, const Header& h) {
  PoolForgetFile(f);
  f.hdr = h;
  f.hdrDirty = false;
  f.updSeen = h.updCount;
  if (f.nodeBuf.size() < size_t(h.nodesPresent)) f.nodeBuf.resize(size_t(h.nodesPresent), -1);
  f.pathTree = -1;
  f.lastLeaf = -1;
  f.lastIndex = 0;
  f.splitNodes.clear();
  f.phaseWrites = false;
  f.owedFrom = -1;
  f.roomEnd = NodeOffset(h.nodesPresent);
  f.extended = false;
  for (Cursor& c : f.cursors)
    if (c.present) c.stale = true;
}

}  // namespace

bool ImageWants(const FileState& f, int32_t n) {
  const ImageState& s = f.img;
  if (!s.enabled || f.opening || n < 0 || n >= s.base.hwm) return false;
  return !s.active || size_t(n) >= s.saved.size() || s.saved[size_t(n)] != s.epoch;
}

int ImageBeforeNode(FileState& f, int32_t n) {
  const ImageState& s = f.img;
  // Even a node the last finished change did not have opens the images: taking the
  // change back then clears it.
  if (!s.enabled || f.opening || s.active || (n >= 0 && n < s.base.hwm)) return 0;
  return Begin(f, -1, nullptr);
}

int ImageSave(FileState& f, int32_t n, const uint8_t* old) {
  ImageState& s = f.img;
  if (!s.active) return Begin(f, n, old);
  std::vector<uint8_t> r(kImageRecord);
  FillRecord(r.data(), s.tag, n, s.counter, old);
  if (vzk::os::WriteAt(s.fd, r.data(), r.size(), off_t(kArea + s.records * kImageRecord)) != 0) return KF_WRITEFAIL;
  ++s.records;
  if (s.saved.size() <= size_t(n)) s.saved.resize(size_t(n) + 1, 0);
  s.saved[size_t(n)] = s.epoch;
  return 0;
}

int ImageBeforeHeader(FileState& f) {
  const ImageState& s = f.img;
  // A header write that ends what a change writes needs no images: one small write of
  // the file's first page is there whole or not at all.
  if (!s.enabled || f.opening || s.active || s.lastWrite) return 0;
  return Begin(f, -1, nullptr);
}

bool HeaderDiffers(const FileState& f) {
  uint8_t now[kHeaderSize];
  EncodeHeader(f.hdr, now);
  return std::memcmp(now + 4, f.diskHdr.data() + 4, kHeaderSize - 4) != 0;
}

void ImageFinish(FileState& f) {
  ImageState& s = f.img;
  if (!s.active || PoolHasDirty(f) || HeaderDiffers(f)) return;
  const uint8_t zero[2] = {0, 0};
  // When the word cannot be cleared the images stay: they still lead back to a state the
  // file held, and the change goes on until a later end clears it.
  if (vzk::os::WriteAt(s.fd, zero, 2, kMarkAt) != 0) return;
  s.active = false;
  s.base = f.hdr;
}

bool ImagePeekHot(FileState& f) {
  if (!f.img.enabled || imgopen(f, false) != 0) return false;
  Header h;
  uint64_t tag;
  int32_t counter;
  return ReadArea(f, &h, &tag, &counter);
}

int ImageLoad(FileState& f, ImageContents* c) {
  Header base;
  uint64_t tag;
  int32_t counter;
  if (!f.img.enabled || imgopen(f, false) != 0 || !ReadArea(f, &base, &tag, &counter)) return 0;
  c->base = base;
  c->recordOf.assign(size_t(base.hwm), -1);
  std::vector<uint8_t> r(kImageRecord);
  for (int64_t i = 0;; ++i) {
    size_t got = 0;
    if (vzk::os::ReadAt(f.img.fd, r.data(), r.size(), off_t(kArea + i * kImageRecord), &got) != 0 ||
        got != r.size())
      break;
    const int32_t n = Ld32(r.data() + kRecNode);
    // The records of this change end at the first that is not its own or not whole.
    if (Ld64u(r.data()) != tag || Ld32(r.data() + kRecCounter) != counter || n < 0 || n >= base.hwm ||
        Ld64u(r.data() + kRecSum) != RecordSum(r.data(), tag))
      break;
    if (c->recordOf[size_t(n)] < 0) c->recordOf[size_t(n)] = int32_t(i);
  }
  return 1;
}

int ImageReadNode(FileState& f, int32_t record, uint8_t* node) {
  size_t got = 0;
  const off_t at = off_t(kArea + int64_t{record} * kImageRecord + kRecImage);
  if (f.img.fd < 0 || vzk::os::ReadAt(f.img.fd, node, kNodeSize, at, &got) != 0 || got != size_t(kNodeSize))
    return -1;
  return 0;
}

int ImageRollBack(FileState& f, const ImageContents& c) {
  std::vector<uint8_t> node(kNodeSize);
  for (size_t n = 0; n < c.recordOf.size(); ++n) {
    if (c.recordOf[n] < 0) continue;
    if (ImageReadNode(f, c.recordOf[n], node.data()) != 0) return KF_NONODE;
    if (fileSeek(f, int64_t(n), kNodeSize, kHeaderArea) != 0 || ciwrite(f, node.data(), kNodeSize) != 0)
      return KF_WRITEFAIL;
  }
  // Nodes past the old high-water mark were the change's: zeros again, over the nodes the
  // old header counts.
  if (int e = vzk::os::TruncateFile(f.fd, off_t(NodeOffset(c.base.hwm))); e != 0) {
    f.osError = e;
    return KF_WRITEFAIL;
  }
  if (int e = vzk::os::GrowFile(f.fd, off_t(NodeOffset(c.base.nodesPresent))); e != 0) {
    f.osError = e;
    return KF_WRITEFAIL;
  }
  // A new update counter: other processes drop what they read of the unfinished change.
  Header h = c.base;
  h.updCount = NextCounter(updread(f));
  uint8_t raw[kHeaderSize];
  EncodeHeader(h, raw);
  if (fileSeek(f, 0, 0, 0) != 0 || ciwrite(f, raw, kHeaderSize) != 0) return KF_WRITEFAIL;
  if (vzk::os::SyncFile(f.fd) != 0) return KF_WRITEFAIL;
  f.unsynced = false;
  f.flushNeeded = false;
  const uint8_t zero[2] = {0, 0};
  if (vzk::os::WriteAt(f.img.fd, zero, 2, kMarkAt) != 0) return KF_WRITEFAIL;
  std::memcpy(f.diskHdr.data(), raw, kHeaderSize);
  Refreshed(f, h);
  f.img.active = false;
  f.img.hot = false;
  f.img.base = h;
  return 0;
}

int ImageRecover(FileState& f) {
  ImageContents c;
  if (ImageLoad(f, &c) != 1) {
    f.img.hot = false;
    return 0;
  }
  return ImageRollBack(f, c);
}

int ImageAtOpen(FileState& f) {
  f.img.enabled = true;
  f.img.base = f.hdr;
  if (!ImagePeekHot(f)) return 0;
  f.img.hot = true;
  // A shared file is put back in the first phase, which holds out the other processes;
  // repairs read the file through its images.
  if (!f.img.autoRecover || f.shareMode != 'E') return 0;
  return ImageRecover(f) == 0 ? 0 : KF_DAMAGEMARK;
}

void ImageTakeBack(FileState& f) {
  if (!f.img.active) return;
  // What fails to be taken back now is taken back before the next phase.
  f.img.hot = true;
  ImageRecover(f);
}

}  // namespace tsl::kf
