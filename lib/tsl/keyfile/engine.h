#pragma once
// Internal state and helpers of the keyed-file engine.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tsl/bytes.h"
#include "tsl/keyfile/keyfile.h"

namespace tsl::kf {

// ---- File layout -------------------------------------------------------------------
inline constexpr int kHeaderArea = 1024;
inline constexpr int kHeaderSize = 352;
inline constexpr int kNodeSize = 16384;
inline constexpr int kEntryStart = 18;
inline constexpr int kEntryArea = 16366;
inline constexpr int kHalfSplit = 8183;
inline constexpr int kMaxEntries = 2338;
inline constexpr int kMaxKeyStore = 244;  // a cursor keeps values shorter than 245 bytes
inline constexpr int kPieceRoom = 244;    // data bytes per piece: kPieceRoom - k
inline constexpr int kBufSlack = 256;     // room for one more entry before a split
inline constexpr int kShareSlots = 209;
inline constexpr int kShareByte0 = 353;
inline constexpr int kReadByte0 = 562;
inline constexpr int kLowLockByte = 771;
inline constexpr int kShareModeBytes = 981;  // spare bytes that carry the open's share mode
inline constexpr int kDamageOffset = 1010;
inline constexpr uint16_t kDamageWord = 13245;
inline constexpr int kMaxLevels = 20;

inline int64_t NodeOffset(int32_t n) { return kHeaderArea + int64_t{n} * kNodeSize; }

// ---- Little-endian fields ----------------------------------------------------------
inline uint16_t Ld16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline int16_t Ld16s(const uint8_t* p) { return int16_t(Ld16(p)); }
inline int32_t Ld32(const uint8_t* p) { return tsl::LoadLE32(p); }
inline uint32_t Ld32u(const uint8_t* p) { return uint32_t(Ld32(p)); }
inline uint64_t Ld64u(const uint8_t* p) { return uint64_t(Ld32u(p)) | (uint64_t(Ld32u(p + 4)) << 32); }
inline void St16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void St32(uint8_t* p, int32_t v) { tsl::StoreLE32(p, 0, v); }
inline void St32(uint8_t* p, uint32_t v) { St32(p, int32_t(v)); }
inline float LdFloat(const uint8_t* p) {
  uint32_t u = Ld32u(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
inline double LdDouble(const uint8_t* p) {
  uint64_t u = Ld64u(p);
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}

// ---- Node header -------------------------------------------------------------------
inline int32_t NLeft(const uint8_t* n) { return Ld32(n); }
inline int32_t NRight(const uint8_t* n) { return Ld32(n + 4); }
inline int32_t NPrevLink(const uint8_t* n) { return Ld32(n + 8); }
inline int NLevel(const uint8_t* n) { return Ld16s(n + 12); }
inline int NCount(const uint8_t* n) { return Ld16(n + 14); }
inline int NFree(const uint8_t* n) { return Ld16s(n + 16); }
inline void SetNLeft(uint8_t* n, int32_t v) { St32(n, v); }
inline void SetNRight(uint8_t* n, int32_t v) { St32(n + 4, v); }
inline void SetNPrevLink(uint8_t* n, int32_t v) { St32(n + 8, v); }
inline void SetNLevel(uint8_t* n, int v) { St16(n + 12, uint16_t(v)); }
inline void SetNCount(uint8_t* n, int v) { St16(n + 14, uint16_t(v)); }
inline void SetNFree(uint8_t* n, int v) { St16(n + 16, uint16_t(v)); }

// ---- Key entries -------------------------------------------------------------------
inline constexpr int kEntIndex = 1;
inline constexpr int kEntPiece = 2;
inline constexpr int kEntRecptr = 3;
inline constexpr int kEntKey = 7;
inline int EntSize(const uint8_t* e) { return e[0] + 1; }
inline int32_t EntRecptr(const uint8_t* e) { return Ld32(e + kEntRecptr); }
inline int PieceNo(uint8_t piece) { return piece & 0x7f; }
inline bool LastPiece(uint8_t piece) { return (piece & 0x80) != 0; }
// An index-node entry is L = k + 10 with the child in its last four bytes.
inline int32_t EntChild(const uint8_t* e) {
  int32_t c = Ld32(e + e[0] - 3);
  return c < 0 ? -1 : c;
}

// ---- Header ------------------------------------------------------------------------
struct Header {
  int32_t updCount = 1;
  int32_t byteOrder = 1;
  int32_t root0 = 0;
  int32_t levels0 = 1;
  int32_t hwm = 1;
  int32_t nextRec = 1;
  int32_t nodesPresent = 0;
  int32_t freeHead = -1;
  int32_t freeRecCount = 0;
  int32_t userCount = 0;
  int32_t custLen = 0;
  uint8_t cust[100] = {};
  uint8_t keyType[21] = {};  // indexes 0 to 20
  uint8_t treeMap[20] = {};  // tree of indexes 1 to 20
  uint8_t treeLevels[20] = {};
  int32_t treeRoot[20] = {};
  int32_t logHead = -1;
  int32_t keptHead = -1;
};
void EncodeHeader(const Header& h, uint8_t out[kHeaderSize]);
int DecodeHeader(const uint8_t in[kHeaderSize], Header* h);  // 0 or -5

// ---- Node buffer pool --------------------------------------------------------------
struct FileState;

struct Buf {
  FileState* owner = nullptr;
  int fd = -1;
  int32_t node = -1;
  bool dirty = false;
  int32_t stamp = 0;  // update counter at which the before-image was saved
  int pins = 0;
  bool offsValid = false;
  uint16_t offs[kMaxEntries + 2];
  alignas(8) uint8_t data[kNodeSize + kBufSlack];
};

// Keeps a buffer from being reused while a caller works on it.
class Pin {
 public:
  Pin() = default;
  explicit Pin(Buf* b) : b_(b) {
    if (b_) ++b_->pins;
  }
  Pin(const Pin&) = delete;
  Pin& operator=(const Pin&) = delete;
  Pin(Pin&& o) noexcept : b_(o.b_) { o.b_ = nullptr; }
  Pin& operator=(Pin&& o) noexcept {
    if (this != &o) {
      Reset();
      b_ = o.b_;
      o.b_ = nullptr;
    }
    return *this;
  }
  ~Pin() { Reset(); }
  void Reset() {
    if (b_) --b_->pins;
    b_ = nullptr;
  }
  Buf* get() const { return b_; }
  Buf* operator->() const { return b_; }
  explicit operator bool() const { return b_ != nullptr; }

 private:
  Buf* b_ = nullptr;
};

int PoolCreate();                   // 0, or 222 when memory runs out
int PoolRelease();                  // -1 while a buffer belongs to a file
bool PoolExists();
int PoolSetCount(int count);       // the floor, at least KF_MINBUFFERS; -1 while a buffer is in use
int PoolCount();
// The most buffers the pool grows to as the files it serves grow (never below the floor).
void PoolSetCeiling(int count);
int PoolSize();                    // the buffers there are now
// At least count buffers from now on (a batch's working room), whatever the ceiling.
void PoolReserve(int count);
int NodeRead(FileState& f, int32_t n, Pin* out);   // 0, -9, -1, -8 (write-back), -43
int NodeFresh(FileState& f, int32_t n, Pin* out);  // a zeroed buffer for node n, no read
int NodeWrite(FileState& f, Buf* b);               // by file mode; -30, -8
int BufWrite(FileState& f, Buf* b);                // write now; -8
int PoolFlushFile(FileState& f, bool release);     // bflush / clsbcb
int PoolFlushPhase(FileState& f);                  // the nodes a write phase of modes 2 and 3 held back
bool PoolHasDirty(FileState& f);                   // a changed node of f is still only in the pool
void PoolForgetFile(FileState& f);                 // clrbcb
void PoolDropNode(FileState& f, int32_t n);        // forget one node's buffer unwritten
// Node offsets of the entries of a buffer; false when the node is damaged.
bool EnsureOffsets(Buf* b);
inline void Touched(Buf* b) { b->offsValid = false; }
// Removes entry p of a node: the rest shift down, the freed bytes become zero and the
// entry offsets stay valid.
void kdel(Buf* b, int p);

// ---- Cursors -----------------------------------------------------------------------
struct Cursor {
  // What the adjustments after every insertion look at first, together; the key last.
  bool present = false;
  int keyLen = 0;
  int32_t recptr = 0;
  uint8_t piece = 0;
  int32_t pos = 0;
  int32_t node = -1;
  int32_t reached = -1;
  bool noCurrent = false;
  bool stale = false;  // the file changed since the position was taken: find it again
  int32_t seg = 0;
  uint8_t key[kMaxKeyStore] = {};
};

// A cursor copied with only the bytes of its key in use (the rest is never read), for
// putting it back when an add is refused.
struct CursorSnapshot {
  explicit CursorSnapshot(const Cursor& c)
      : present(c.present), keyLen(c.keyLen), recptr(c.recptr), piece(c.piece), pos(c.pos), node(c.node),
        reached(c.reached), noCurrent(c.noCurrent), stale(c.stale), seg(c.seg) {
    std::memcpy(key, c.key, size_t(std::clamp(keyLen, 0, kMaxKeyStore)));
  }
  void RestoreTo(Cursor& c) const {
    c.present = present;
    c.keyLen = keyLen;
    std::memcpy(c.key, key, size_t(std::clamp(keyLen, 0, kMaxKeyStore)));
    c.recptr = recptr;
    c.piece = piece;
    c.pos = pos;
    c.node = node;
    c.reached = reached;
    c.noCurrent = noCurrent;
    c.stale = stale;
    c.seg = seg;
  }
  bool present;
  int keyLen;
  int32_t recptr;
  uint8_t piece;
  int32_t pos, node, reached;
  bool noCurrent, stale;
  int32_t seg;
  uint8_t key[kMaxKeyStore];
};

struct Segment {
  uint8_t type;
  int32_t field;
  uint8_t maxLen;
  uint8_t desc;
};

// A probe of the full entry order.
struct Probe {
  int index;
  const uint8_t* key;  // file order
  int klen;
  int32_t recptr;
  uint8_t piece;
};

// ---- Transaction log ---------------------------------------------------------------
inline constexpr int kLogEntryHead = 14;  // bytes of a log entry before its payload

// The active transaction of a handle; FileState::tx is empty while no log is kept.
struct TxState {
  int type = 0;           // 1 key changes and nodes, 2 nodes only, 3 key changes only
  int32_t first = -1;     // first log node
  int32_t cur = -1;       // current log node, held in buf
  int pos = kEntryStart;  // write position in buf
  int32_t id = 0;         // update counter when the transaction began
  int32_t seq = 1;        // next sequence number
  KFCB* mirror = nullptr;
  int32_t phaseNode = -1;  // where the current write phase's entries begin
  int phasePos = kEntryStart;
  bool busy = false;             // an entry is being written
  std::vector<int32_t> pending;  // nodes written meanwhile, logged right after it
  std::vector<uint8_t> buf = std::vector<uint8_t>(kNodeSize);
};

// ---- Image file ------------------------------------------------------------------------
// Before-images of the nodes that a change overwrites in place, in the image file beside
// the keyed file: while a change is unfinished they are the way back to the state before
// it (image_file.cpp).
// A node's before-image is kept in pieces: only those that a change rewrites are saved.
inline constexpr int kImagePiece = 1024;
inline constexpr int kImagePieces = kNodeSize / kImagePiece;
static_assert(kImagePieces == 16, "a record's piece mask is 16 bits");

struct ImageState {
  bool enabled = false;      // an opened file, whose changes keep before-images
  bool autoRecover = true;   // an unfinished change found is taken back at once (not for repairs)
  int fd = -1;               // the image file, -1 not open
  const volatile uint8_t* view = nullptr;  // its header area, mapped (imgview)
  bool active = false;       // an unfinished change's images are in the image file
  bool hot = false;          // the image file holds a change that never finished, not yet taken back
  bool lastWrite = false;    // the next header write ends what the change writes
  uint64_t tag = 0;          // the change's mark on its records
  int32_t counter = 0;       // the update counter its records carry
  int64_t end = 0;           // where the change's next record goes
  uint32_t epoch = 0;
  Header base;               // the header of the file as the last finished change left it
  // node -> the epoch (high 32 bits) whose records hold the pieces of its before-image
  // in the mask (low 16 bits)
  std::vector<uint64_t> saved;
};

// What an image file of an unfinished change holds: the header before the change and,
// for each node it changed in place, where the first saved copy of each piece lies.
struct ImageContents {
  Header base;
  std::vector<std::array<int64_t, kImagePieces>> pieceAt;  // node -> offsets, -1 none (below base.hwm)
  bool Touched(size_t n) const {
    for (int64_t at : pieceAt[n])
      if (at >= 0) return true;
    return false;
  }
};

// ---- File state --------------------------------------------------------------------
struct FileState {
  int fd = -1;
  int64_t seekPos = 0;
  std::string name;
  char shareMode = 'E';
  int access = 2;
  int fileMode = 3;
  Header hdr;
  bool hdrDirty = false;
  std::array<uint8_t, kHeaderSize> diskHdr{};  // the header as the file holds it (last read or written)
  bool extended = false;
  // Growth: disk room is taken ahead up to roomEnd, and the file's length follows the
  // nodes present when the header is written; from owedFrom on (-1: nowhere) the file
  // is shorter than the nodes present, and what lies there reads as the zeros it is.
  int64_t roomEnd = 0;
  int64_t owedFrom = -1;
  bool flushNeeded = false;  // something was written since the last system flush
  bool unsynced = false;     // this handle wrote or grew the file since its last sync
  bool opening = false;
  bool internalCall = false;
  int readNest = 0, writeNest = 0;
  bool writeStarted = false, damageWritten = false;
  bool counterWritten = false;  // the header with this phase's update counter is in the file
  int deferred = 0;
  int lastError = 0;  // last-result field of the OS layer
  int osError = 0;
  // sharing among processes
  int shareSlot = -1;
  char fileLock = 'U';
  int readLockState = 1;
  int32_t updSeen = 0;
  // Raised whenever this handle gives up its buffered nodes (another writer changed the
  // file, or a phase failed): what a caller learned from the file before may be stale.
  uint32_t refreshGen = 0;
  int batchMode = -1;  // the file mode a batch (mbegbatch) set aside, -1 none

  std::array<std::vector<Segment>, 22> segs;
  std::array<char, 22> keyLock{};
  std::array<Cursor, 21> cursors;
  uint32_t cursorsPresent = 0;  // bit i: cursors[i] is present (set in xlockcuradr)

  // search state
  int findEdge = 0;
  int cmpWhole = 0, cmpValue = 0;
  int curTree = 0;
  int32_t path[kMaxLevels + 1] = {};
  int pathTree = -1;  // tree the path belongs to; -1 when a split made it stale
  int lastIndex = 0;
  int32_t lastLeaf = -1;
  int badIndex = 0;
  // The leaf that the last add of a key value went to, by a hash of index and value:
  // siblings added in turn under many parents go to their leaves without a descent.
  // Only good while the pool's nodes are trusted (refreshGen unchanged).
  struct LeafHint {
    uint64_t hash = 0;
    uint32_t gen = 0;
    int32_t node = -1;
    int tree = -1;
    int pos = 0;  // where the next add of the value would go if the leaf is unchanged
  };
  std::array<LeafHint, 512> leafHints{};

  std::vector<int32_t> nodeBuf;  // node number -> pool buffer, -1 when not in the pool
  int buffersHeld = 0;           // pool buffers that hold nodes of this file
  std::vector<int32_t> dirtyNodes;  // nodes whose buffers became dirty since the last flush
  bool phaseWrites = false;         // the write phase holds back nodes that file modes 2 and 3 write
  bool pagesOnly = false;           // node writes now are a change written through: changed pages only

  // Nodes that splits of this write phase made: written before the nodes they came from,
  // so that a writer killed half way leaves every entry in some leaf.
  std::vector<int32_t> splitNodes;
  std::unique_ptr<TxState> tx;
  ImageState img;
};

inline FileState& F(KFCB* fcb) { return *fcb->st_; }

// ---- OS layer ----------------------------------------------------------------------
int mexlcreate(FileState& f, const char* path);
int mexlopen(FileState& f, const char* path);
int mshropen(FileState& f, const char* path);
int mexlclose(FileState& f);
int mshrclose(FileState& f);
int ciunlink(const char* path);
int fileSeek(FileState& f, int64_t n, int64_t size, int64_t base);
int ciread(FileState& f, void* buf, int n);
int ciwrite(FileState& f, const void* buf, int n);
int osbflush(FileState& f);
int upddisk(FileState& f);
int isnetfh(FileState& f);
int mtstos();
int lockbyte(FileState& f, int64_t offset);
int tlockbyte(FileState& f, int64_t offset);
int unlockbyte(FileState& f, int64_t offset, int64_t length = 1);
int tstlockbyte(FileState& f, int64_t offset);
// Takes all read bytes and the file lock byte in one try, without waiting: 0 or -1.
int tryallwrite(FileState& f);
int cireadlock(FileState& f, int flag);
int cireadunlock(FileState& f);
// Bounded lock waits: a deadline LockWaitMs() from now, and one pause of a wait (false
// once the deadline has passed).
int64_t LockWaitWindow();
bool LockBackoff(int64_t attempt, int64_t deadline);
void setpsp(KFCB* fcb, char state);

// ---- Header and node allocation ----------------------------------------------------
int hdrread(FileState& f, Header* h);
int hdrwrte(FileState& f, const Header& h);
int32_t updread(FileState& f);
int hdrupdte(FileState& f);
// hdrupdte for the header write that ends a change: when no node is left to write, it
// needs no images.
int hdrlast(FileState& f);
int HeaderUpdated(FileState& f);  // write now in modes 1-3, else mark dirty
int diskread(FileState& f, uint8_t* node, int32_t n);
// The bytes a node held before a write, when they were read.
struct OldNode {
  uint8_t bytes[kNodeSize];
  int got = -1;  // the read's result
  bool have = false;
};
// Saves the before-image of node n that writing node over it needs (o: the bytes read).
int SaveNodeImage(FileState& f, const uint8_t* node, int32_t n, OldNode* o);
// Writes node n; saved: SaveNodeImage was called for this write already.
int diskwrte(FileState& f, const uint8_t* node, int32_t n, OldNode* saved = nullptr);
int ciextend(FileState& f, int levels);
int readwrt(FileState& f);  // 0, -40 when the damage marker is set, or the read's code
int setwrit(FileState& f);
int clrwrit(FileState& f);
int gtnwnde(FileState& f, int32_t* n);
int sethfree(FileState& f, Buf* b, int32_t n);
void creatrt(uint8_t* node, int level);

// ---- Phases ------------------------------------------------------------------------
int strtread(FileState& f);
int endread(FileState& f);
int strtwrit(FileState& f);
int endwrit(FileState& f);
int strtopen(FileState& f);
int endopen(FileState& f);
int waitlowlock(FileState& f);
int strtbufs(FileState& f);

// ---- Image file (image_file.cpp) -----------------------------------------------------
// Opens the image file when it exists (create: makes it, with the keyed file's
// permissions); 0, or -1 when there is none or it cannot be had.
int imgopen(FileState& f, bool create);
// Its header area as the system's cache holds it, mapped, so that whether a change is under
// way is seen without a system call; null when it cannot be mapped (yet).
const volatile uint8_t* imgview(FileState& f);
// Closes it; remove: deletes it too, unless it holds an unfinished change.
void imgclose(FileState& f, bool remove);
// At open: notes an unfinished change that the image file holds and, in an exclusive file
// whose changes are taken back at once, takes it back. 0, or -40 when it cannot be.
int ImageAtOpen(FileState& f);
// Whether the image file holds an unfinished change (the header area alone).
bool ImagePeekHot(FileState& f);
// 1 and the contents when the image file holds an unfinished change, else 0.
int ImageLoad(FileState& f, ImageContents* c);
// Node n as it was before the unfinished change: the file's bytes under its saved pieces.
int ImageReadNode(FileState& f, const ImageContents& c, int32_t n, uint8_t* node);
// Puts the file back as the unfinished change found it: the before-images in place, the
// nodes past its high-water mark zeros, its header (with a new update counter); the
// handle's buffers are dropped. 0 or a write failure.
int ImageRollBack(FileState& f, const ImageContents& c);
// Takes back the unfinished change the image file holds (ImageLoad and ImageRollBack).
int ImageRecover(FileState& f);
// Hooks of the node and header writes: the before-image of node n is saved first when the
// last finished change had it (the pieces that the write changes and that are not saved
// yet); a header write opens the change's images.
bool ImageWants(const FileState& f, int32_t n);
int ImageSave(FileState& f, int32_t n, const uint8_t* old, const uint8_t* now);
int ImageBeforeNode(FileState& f, int32_t n);  // a node that needs no before-image
int ImageBeforeHeader(FileState& f);
// Whether the header in memory differs from the file's in more than its update counter.
bool HeaderDiffers(const FileState& f);
// After the outermost write phase, when the file holds the whole change: the change is
// finished and its images no longer needed.
void ImageFinish(FileState& f);
// After a failed phase: takes back what the change wrote.
void ImageTakeBack(FileState& f);

// ---- Key types ---------------------------------------------------------------------
inline int KeyTypeOf(const FileState& f, int index) {
  return (index >= 0 && index <= 20) ? (f.hdr.keyType[index] & 31) : -1;
}
bool ValidKeyType(int t);
// Stored length of a value of the index's type, reading at most `avail` bytes
// (0 when the value does not fit or the type is invalid).
int KeyLenBounded(const FileState& f, int index, const uint8_t* v, int avail);
int cikeylen(const FileState& f, int index, const uint8_t* v);
int cikeycmp(FileState& f, int index, int type, const uint8_t* stored, int slen,
             const uint8_t* probe, int plen);
int incrkeyval(FileState& f, int index, int type, uint8_t* value, int* len);
void KeyToFile(const FileState& f, int index, const uint8_t* in, uint8_t* out, int len);
void KeyToNative(const FileState& f, int index, const uint8_t* in, uint8_t* out, int len);
// Compare an entry with a probe in the full entry order; sets f.cmpValue.
int cikeytest(FileState& f, const uint8_t* e, const Probe& p);

// ---- Trees, search and cursors -----------------------------------------------------
int gtroot(const FileState& f, int index, int32_t* root, int* levels, int* tree);
void ptroot(FileState& f, int tree, int32_t root);
inline void TreeRootLevels(const FileState& f, int tree, int32_t* root, int* levels) {
  *root = tree == 0 ? f.hdr.root0 : f.hdr.treeRoot[tree - 1];
  *levels = tree == 0 ? f.hdr.levels0 : f.hdr.treeLevels[tree - 1];
}
void ptlevels(FileState& f, int tree, int levels);
Cursor& xlockcuradr(FileState& f, int index);
// Find the leaf position of a probe. On success the leaf is pinned in *leaf and *pos is
// the first entry not less than the probe (or the count).
int treesrch(FileState& f, const Probe& p, Pin* leaf, int* pos);
// treesrch for an add of an entry of need bytes: a leaf that the probe falls strictly
// inside of (or past the end of, for the tree's last leaf) and that has room for the
// entry, known from an earlier add, is taken without a descent. The search path is then not known (pathTree -1); no split can follow.
int treesrchAdd(FileState& f, const Probe& p, int need, Pin* leaf, int* pos);
// True when the leaf of the probe's add hint shows the probe lying past the last entry
// of its tree; false when it does not or cannot tell.
bool PastTreeEnd(FileState& f, const Probe& p);
int findkey(KFCB* fcb, const Probe& p);  // 0, 1, 2, -1, or a negative failure
int nextkey(KFCB* fcb, int index);       // 0 or -1 (or a failure)
int prevkey(KFCB* fcb, int index);
int cicurkey(KFCB* fcb, int index);
void setnull(KFCB* fcb);
// keyLen: the entry's key length when the caller knows it (-1: found from the entry).
void SetCurrent(KFCB* fcb, const uint8_t* e, int type, int keyLen = -1);  // cmovedata
void SaveCursor(FileState& f, Cursor& c, const uint8_t* e, int32_t node, int pos, int keyLen = -1);
// Finds a stale cursor's place again by its saved entry.
void RefindCursor(FileState& f, int index);
int cigetdata(KFCB* fcb, int index, void* buf, int32_t room);
int EntryKeyLen(const FileState& f, const uint8_t* e);  // k of a leaf entry
void AdjustInsert(FileState& f, int index, int32_t node, int d);
void AdjustDelete(FileState& f, int index, int32_t node, int d);
void AdjustSplit(FileState& f, int32_t c, int b, int32_t e);

// ---- Insert and delete -------------------------------------------------------------
int addkey(KFCB* fcb, int mode, int index, const uint8_t* key, int klen, int32_t recptr,
           uint8_t piece, const uint8_t* data, int dlen);
int ___cadd(KFCB* fcb, int mode, int index, const void* key, int32_t recptr, const void* data,
            int32_t len);
int insrtkey(KFCB* fcb, Pin leaf, int pos, const uint8_t* entry, int keyLen = -1);
int PrepareKey(const FileState& f, int index, const void* key, uint8_t* out, int* klen);
int AddRootImpl(KFCB* fcb, int index, int tree);
int delkey(KFCB* fcb, int index, const uint8_t* key, int klen, int32_t recptr);
int delcur(KFCB* fcb, int index);

// ---- Opening for check and rebuild -------------------------------------------------
// Exclusive open that attaches defs when given (else only the header's key types) and,
// with passMarker, opens a file that a writer left in the middle of a write.
int RepairOpen(KFCB* fcb, const char* file, int access, const KINDEXDEF* defs, bool passMarker);

// ---- Transaction log hooks (txlog.cpp); each is called only when f.tx is set -------
int TxPhaseBegin(FileState& f);                 // outermost write phase began
int TxPhaseEnd(FileState& f);                   // its buffers are written
int TxKeyEntry(FileState& f, int type, const uint8_t* entry);  // 1 added, 2 deleted
int TxNodeWritten(FileState& f, int32_t n);     // a node other than a log node
int TxGrowMirror(FileState& f, int32_t n);      // the main file grew by zero node n
// Appends one entry inside a write phase (translog without its own phase).
int TxPut(FileState& f, int type, const uint8_t* payload, int n);

}  // namespace tsl::kf
