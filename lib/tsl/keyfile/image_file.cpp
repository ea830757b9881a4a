// The image file: before-images of the nodes that a change overwrites in place, so that
// a writer killed in the middle of a change leaves a way back to the state before it.
//
// A change (from the first write after the file last held all it was told, to the point
// where it holds all of it again) opens its images by writing the header area: the
// header of the file before the change, the word 13245 at 1010 and the change's tag.
// Before a node that the file had before the change is overwritten, the pieces of it that
// the write changes and that no earlier record of the change holds go into the next
// record (tag, node number, checksum, update counter, piece mask, the pieces in order).
// The write of that record returns before the node is touched, so a process
// killed at any moment leaves either the node as it was or its image whole. When the
// change is written and synced, the word at 1010 becomes 0. A header area that still
// holds 13245 marks a change that never finished: the records up to the first that is
// not whole are put back, the nodes past the old high-water mark become zeros, and the
// old header is written.
#include <pthread.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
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
constexpr int64_t kKeptImageBytes = int64_t{4} << 20;
constexpr int kRecNode = 8, kRecSum = 12, kRecCounter = 20, kRecMask = 24, kRecImage = 32;

void St64(uint8_t* p, uint64_t v) {
  St32(p, uint32_t(v));
  St32(p + 4, uint32_t(v >> 32));
}

uint64_t Mix(uint64_t h, uint64_t w) {
  h = (h ^ w) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

// Tells a whole record or header area from one a killed write left half new. Four lanes,
// so that the sum of a record costs little beside its write.
uint64_t Sum(const uint8_t* p, size_t n, uint64_t seed) {
  uint64_t h[4] = {seed, seed ^ 1, seed ^ 2, seed ^ 3}, w[4];
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    std::memcpy(w, p + i, 32);
    for (int k = 0; k < 4; ++k) h[k] = Mix(h[k], w[k]);
  }
  for (; i < n; ++i) h[0] = Mix(h[0], p[i]);
  return Mix(Mix(Mix(Mix(h[0], h[1]), h[2]), h[3]), n);
}

uint64_t AreaSum(const uint8_t* a) {
  return Sum(a, kMarkAt, 0x696d616765ull) ^ Sum(a + kTagAt, 8, 1);
}

int RecordLength(uint16_t mask) { return kRecImage + std::popcount(mask) * kImagePiece; }

uint64_t RecordSum(const uint8_t* r, uint64_t tag) {
  const uint16_t mask = Ld16(r + kRecMask);
  const uint64_t seed = tag ^ Ld32u(r + kRecNode) ^ (uint64_t(Ld32u(r + kRecCounter)) << 32) ^ (uint64_t(mask) << 16);
  return Sum(r + kRecImage, size_t(RecordLength(mask) - kRecImage), seed);
}

// A change's tag: random for each process, then counted, so that a change needs no
// system call for it.
struct TagSource {
  uint64_t seed = 0, serial = 0;
  bool seeded = false;
};
TagSource g_tags;

uint64_t NewTag() {
  if (!g_tags.seeded) {
    static const bool once = [] {
      // A forked child draws its own.
      pthread_atfork(nullptr, nullptr, [] { g_tags.seeded = false; });
      return true;
    }();
    (void)once;
    uint64_t r = 0;
    if (getrandom(&r, sizeof r, GRND_NONBLOCK) != sizeof r) {
      timespec ts{};
      clock_gettime(CLOCK_MONOTONIC, &ts);
      r = Mix(uint64_t(ts.tv_nsec) ^ (uint64_t(ts.tv_sec) << 30), g_tags.seed);
    }
    g_tags.seed = Mix(r, uint64_t(getpid()));
    g_tags.seeded = true;
  }
  const uint64_t t = Mix(g_tags.seed, ++g_tags.serial);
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
  // The file must be one the change could have left: a change only adds nodes and raises
  // the counter from the one before it. Another file put in this one's place (a rebuild
  // renamed over it) is not given images that were never its own.
  const Header& now = f.hdr;
  if (now.hwm < h.hwm || now.nodesPresent < h.nodesPresent ||
      uint32_t(now.updCount) - (uint32_t(h.updCount) - 1u) >= (1u << 30))
    return false;
  *counter = h.updCount;
  *tag = Ld64u(a + kTagAt);
  *base = h;
  return true;
}

// Appends the record of the pieces in mask of a node's old bytes.
void AddRecord(std::vector<uint8_t>& out, uint64_t tag, int32_t node, int32_t counter, uint16_t mask,
               const uint8_t* old) {
  const size_t at = out.size();
  out.resize(at + size_t(RecordLength(mask)), 0);
  uint8_t* r = out.data() + at;
  St64(r, tag);
  St32(r + kRecNode, node);
  St32(r + kRecCounter, counter);
  St16(r + kRecMask, mask);
  uint8_t* to = r + kRecImage;
  for (int p = 0; p < kImagePieces; ++p) {
    if ((mask >> p & 1) == 0) continue;
    std::memcpy(to, old + p * kImagePiece, kImagePiece);
    to += kImagePiece;
  }
  St64(r + kRecSum, RecordSum(r, tag));
}

uint16_t SavedMask(const ImageState& s, int32_t n) {
  if (!s.active || size_t(n) >= s.saved.size() || uint32_t(s.saved[size_t(n)] >> 32) != s.epoch) return 0;
  return uint16_t(s.saved[size_t(n)]);
}

void NoteSaved(ImageState& s, int32_t n, uint16_t mask) {
  if (s.saved.size() <= size_t(n)) s.saved.resize(size_t(n) + 1, 0);
  s.saved[size_t(n)] = (uint64_t(s.epoch) << 32) | SavedMask(s, n) | mask;
}

// Opens the change's images: the header area, and the first record when there is one.
int Begin(FileState& f, int32_t node, uint16_t mask, const uint8_t* old) {
  ImageState& s = f.img;
  if (imgopen(f, true) != 0) return KF_WRITEFAIL;
  s.tag = NewTag();
  if (++s.epoch == 0) s.epoch = 1;
  s.counter = NextCounter(s.base.updCount);
  std::vector<uint8_t> buf(size_t(kArea), 0);
  Header h = s.base;
  h.updCount = s.counter;
  EncodeHeader(h, buf.data());
  St16(buf.data() + kMarkAt, kDamageWord);
  St64(buf.data() + kTagAt, s.tag);
  St32(buf.data() + kAreaSumAt, uint32_t(AreaSum(buf.data())));
  if (mask != 0) AddRecord(buf, s.tag, node, s.counter, mask, old);
  if (vzk::os::WriteAt(s.fd, buf.data(), buf.size(), 0) != 0) return KF_WRITEFAIL;
  s.active = true;
  s.end = int64_t(buf.size());
  if (mask != 0) NoteSaved(s, node, mask);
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
  return SavedMask(s, n) != 0xFFFF;
}

int ImageBeforeNode(FileState& f, int32_t n) {
  const ImageState& s = f.img;
  // Even a node the last finished change did not have opens the images: taking the
  // change back then clears it.
  if (!s.enabled || f.opening || s.active || (n >= 0 && n < s.base.hwm)) return 0;
  return Begin(f, -1, 0, nullptr);
}

int ImageSave(FileState& f, int32_t n, const uint8_t* old, const uint8_t* now) {
  ImageState& s = f.img;
  uint16_t mask = 0;
  const uint16_t saved = SavedMask(s, n);
  for (int p = 0; p < kImagePieces; ++p)
    if ((saved >> p & 1) == 0 && std::memcmp(old + p * kImagePiece, now + p * kImagePiece, kImagePiece) != 0)
      mask = uint16_t(mask | 1u << p);
  if (mask == 0) return 0;  // the write leaves the node's old bytes as they are
  if (!s.active) return Begin(f, n, mask, old);
  std::vector<uint8_t> r;
  AddRecord(r, s.tag, n, s.counter, mask, old);
  if (vzk::os::WriteAt(s.fd, r.data(), r.size(), off_t(s.end)) != 0) return KF_WRITEFAIL;
  s.end += int64_t(r.size());
  NoteSaved(s, n, mask);
  return 0;
}

int ImageBeforeHeader(FileState& f) {
  const ImageState& s = f.img;
  // A header write that ends what a change writes needs no images: one small write of
  // the file's first page is there whole or not at all.
  if (!s.enabled || f.opening || s.active || s.lastWrite) return 0;
  return Begin(f, -1, 0, nullptr);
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
  // The base of the next change is the header as the file holds it, its counter
  // included: a file written through for itself raises the counter in memory with every
  // change but writes its header only when something else in it changed, and images
  // whose counter runs ahead of the file's are not taken as its own.
  s.base = f.hdr;
  s.base.updCount = int32_t(Ld32u(f.diskHdr.data()));
  // A change of many nodes does not leave its images taking room on the disk.
  if (s.end > kKeptImageBytes) (void)vzk::os::TruncateFile(s.fd, kArea);
}

bool ImagePeekHot(FileState& f) {
  if (!f.img.enabled || imgopen(f, false) != 0) return false;
  // Most changes finished: their mark is read in memory.
  if (const volatile uint8_t* v = imgview(f); v != nullptr && (v[kMarkAt] | v[kMarkAt + 1] << 8) != kDamageWord)
    return false;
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
  std::array<int64_t, kImagePieces> none;
  none.fill(-1);
  c->pieceAt.assign(size_t(base.hwm), none);
  std::vector<uint8_t> r(size_t(RecordLength(0xFFFF)));
  for (int64_t at = kArea;;) {
    size_t got = 0;
    if (vzk::os::ReadAt(f.img.fd, r.data(), kRecImage, off_t(at), &got) != 0 || got != size_t(kRecImage)) break;
    const int32_t n = Ld32(r.data() + kRecNode);
    const uint16_t mask = Ld16(r.data() + kRecMask);
    const size_t len = size_t(RecordLength(mask));
    // The records of this change end at the first that is not its own or not whole.
    if (Ld64u(r.data()) != tag || Ld32(r.data() + kRecCounter) != counter || n < 0 || n >= base.hwm || mask == 0)
      break;
    if (vzk::os::ReadAt(f.img.fd, r.data() + kRecImage, len - kRecImage, off_t(at + kRecImage), &got) != 0 ||
        got != len - kRecImage || Ld64u(r.data() + kRecSum) != RecordSum(r.data(), tag))
      break;
    int64_t piece = at + kRecImage;
    for (int p = 0; p < kImagePieces; ++p) {
      if ((mask >> p & 1) == 0) continue;
      if (c->pieceAt[size_t(n)][size_t(p)] < 0) c->pieceAt[size_t(n)][size_t(p)] = piece;
      piece += kImagePiece;
    }
    at += int64_t(len);
  }
  return 1;
}

int ImageReadNode(FileState& f, const ImageContents& c, int32_t n, uint8_t* node) {
  if (n < 0 || size_t(n) >= c.pieceAt.size() || f.img.fd < 0) return -1;
  if (fileSeek(f, n, kNodeSize, kHeaderArea) != 0) return -1;
  // What lies past the file's end reads as the zeros it held before.
  const int64_t from = f.seekPos;
  if (int rc = ciread(f, node, kNodeSize); rc == -9) std::memset(node + (f.seekPos - from), 0, size_t(kNodeSize - (f.seekPos - from)));
  else if (rc != 0) return -1;
  for (int p = 0; p < kImagePieces; ++p) {
    const int64_t at = c.pieceAt[size_t(n)][size_t(p)];
    size_t got = 0;
    if (at >= 0 && (vzk::os::ReadAt(f.img.fd, node + p * kImagePiece, kImagePiece, off_t(at), &got) != 0 ||
                    got != size_t(kImagePiece)))
      return -1;
  }
  return 0;
}

int ImageRollBack(FileState& f, const ImageContents& c) {
  std::vector<uint8_t> piece(kImagePiece);
  for (size_t n = 0; n < c.pieceAt.size(); ++n) {
    for (int p = 0; p < kImagePieces; ++p) {
      const int64_t at = c.pieceAt[n][size_t(p)];
      if (at < 0) continue;
      size_t got = 0;
      if (vzk::os::ReadAt(f.img.fd, piece.data(), kImagePiece, off_t(at), &got) != 0 || got != size_t(kImagePiece))
        return KF_NONODE;
      if (fileSeek(f, int64_t(n), kNodeSize, kHeaderArea) != 0) return KF_WRITEFAIL;
      f.seekPos += p * kImagePiece;
      if (ciwrite(f, piece.data(), kImagePiece) != 0) return KF_WRITEFAIL;
    }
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
