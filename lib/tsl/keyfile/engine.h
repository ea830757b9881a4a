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
  int pins = 0;
  bool offsValid = false;
  // The node as the file holds it, kept when a commit put it there, so that the next
  // commit finds what changed without reading the file (shadowValid).
  std::unique_ptr<uint8_t[]> shadow;
  bool shadowValid = false;
  // A file opened exclusive keeps its committed nodes here, out of the file, until the
  // next checkpoint (the log holds their changes): such a buffer is never reused, and its
  // shadow is the node as the last commit left it. heldPages: the pages of the node that
  // the checkpoint puts into the log whole and then in place.
  bool held = false;
  uint8_t heldPages = 0;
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
int NodeWrite(FileState& f, Buf* b);               // hands a changed node to its change; -30
// A dirty buffer the pool lets go of: into the log (a file with one), else in place; -8.
int BufWrite(FileState& f, Buf* b);
// The dirty buffers of f.
void PoolDirtyBuffers(FileState& f, std::vector<Buf*>* out);
// A shadow for b (allocated when it has none and the bound allows): false when there is none.
bool PoolEnsureShadow(Buf* b);
// b holds a committed change of its node that the file does not (pages: those it changed).
void PoolHold(FileState& f, Buf* b, uint32_t pages);
// The held buffers of f, by node.
void PoolHeldBuffers(FileState& f, std::vector<Buf*>* out);
// How many nodes a file may hold out of the file before a checkpoint is due.
int PoolHeldLimit();
// The buffer that holds node n of f, if one does (its place in the recency list stays).
Buf* PoolPeek(FileState& f, int32_t n);
// Node n of f changed to node: into a dirty buffer of the pool.
int PoolPut(FileState& f, int32_t n, const uint8_t* node);
// The file's bytes of b's node when the pool knows them, else null.
const uint8_t* PoolShadow(const Buf* b);
// b's node is what the file now holds (kept for as many buffers as a bound allows); a
// valid shadow differs from it only in the bytes [from, to).
void PoolKeepShadow(Buf* b, int from, int to);
// clrbcb. keepHeld: held buffers stay, back to the node as their last commit left it
// (their shadow), where a phase that failed leaves them.
void PoolForgetFile(FileState& f, bool keepHeld = false);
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

// ---- Redo log ----------------------------------------------------------------------------
// The image file beside the keyed file is this engine's own redo log (redo_log.cpp): each
// change goes into it first, with one sync, and then into the keyed file in place (a file
// opened exclusive keeps the nodes of small changes in the pool until the checkpoint); a
// checkpoint syncs the keyed file and starts the log again.
inline constexpr int64_t kFrameStart = 4096;  // the log's header has the first page to itself

// A change's node and header images as the log holds them (roll-forward, check, rebuild).
struct LogContents {
  Header hdr;                                   // the header of the last committed change
  uint8_t rawHdr[kHeaderSize] = {};
  std::vector<int32_t> order;                   // the nodes it holds, in the order first met
  std::vector<std::vector<uint8_t>> images;     // node -> its image (empty: none)
  // Where the last committed frame ends in the log, its generation, number and checksum.
  uint64_t epoch = 0;
  int64_t end = 0;
  uint64_t seq = 0, chain = 0;
  bool Has(int32_t n) const { return n >= 0 && size_t(n) < images.size() && !images[size_t(n)].empty(); }
};

// One edit of a node or header image: at `at`, `removed` bytes give way to `inserted` bytes.
struct LogEdit {
  int at, removed, inserted;
  const uint8_t* bytes;
};

struct LogState {
  bool enabled = false;       // an opened file: its changes go through the log
  bool autoRecover = true;    // committed changes found are rolled forward at once (not for repairs)
  int fd = -1;                // the log, -1 not open
  const volatile uint8_t* view = nullptr;  // its first page, mapped (shared files read its header there)
  bool hot = false;           // it holds committed changes that may not all be in the file
  bool failed = false;        // a change committed to the log did not all reach the file
  bool applying = false;      // the writes now go to the file in place (a commit's, a roll-forward's)
  bool hdrHeld = false;       // the committed header is in the log only, not yet in the file
  // The log's current generation, as this handle knows it.
  uint64_t epoch = 0;
  int64_t end = kFrameStart;  // where the frame after the last committed one goes
  uint64_t seq = 0;           // frames of the generation so far
  uint64_t chain = 0;         // the checksum of the last one
  uint32_t commits = 0;       // changes of the generation
  uint64_t baseSum = 0;       // checksum of the file's header when the generation began
  bool durable = false;       // one of them was synced: the checkpoint syncs the file
  bool unlogged = false;      // changes were made outside the log since it began
  int64_t room = 0;           // bytes of the log file written (frames overwrite within)
  int32_t appliedCounter = 0; // the update counter of the last change put in place (shared)
  // The file pages of each node whose bytes the log holds in this generation: based[n] is
  // the generation (gen) above its low 8 bits, the pages in them.
  uint32_t gen = 1;
  std::vector<uint64_t> based;
  uint32_t hdrBased = 0;
  // The change under way: node images that left the pool before it committed lie in part
  // frames past `end`, up to tailEnd.
  int64_t tailEnd = kFrameStart;
  uint64_t tailSeq = 0, tailChain = 0;
  std::vector<int64_t> spilledAt;  // node -> offset of its image in the log, -1 none
  std::vector<int32_t> spilled;    // those nodes, in order
  std::vector<uint8_t> frame;      // the frame being built
  // Scratch of a commit, kept with the file rather than per thread: a thread-local object
  // with a destructor would keep a module that links this code from ever being unloaded.
  std::vector<LogEdit> edits;
  std::vector<uint8_t> oldImage;
  uint32_t frameEntries = 0;
  // Nodes held in the pool out of the file until the checkpoint (exclusive files).
  std::vector<int32_t> heldNodes;
  int heldCount = 0;
  // Frames of the generation hold bytes that change the file's own: rolled forward over
  // the file a checkpoint wrote, they would be wrong, so the next generation's header
  // reaches the disk before frames of its own overwrite them.
  bool overFile = false;
};

// ---- File state --------------------------------------------------------------------
struct FileState {
  int fd = -1;
  const volatile uint8_t* hdrView = nullptr;  // the file's first page, mapped (shared files)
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
  bool closing = false;  // the phase that ends is a close's: a checkpoint follows its change
  bool internalCall = false;
  int readNest = 0, writeNest = 0;
  bool writeStarted = false, damageWritten = false;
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

  std::unique_ptr<TxState> tx;
  LogState log;
};

inline FileState& F(KFCB* fcb) { return *fcb->st_; }

// ---- OS layer ----------------------------------------------------------------------
int mexlcreate(FileState& f, const char* path);
int mexlopen(FileState& f, const char* path);
int mshropen(FileState& f, const char* path);
int mexlclose(FileState& f);
// The file's first page as the system's cache holds it, mapped, so that a phase finds the
// update counter unchanged without a system call; null when it cannot be mapped.
const volatile uint8_t* hdrview(FileState& f);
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
// once the deadline has passed); brief for a writer waiting for readers.
int64_t LockWaitWindow();
bool LockBackoff(int64_t attempt, int64_t deadline, bool brief = false);
void setpsp(KFCB* fcb, char state);

// ---- Header and node allocation ----------------------------------------------------
int hdrread(FileState& f, Header* h);
int hdrwrte(FileState& f, const Header& h);
int32_t updread(FileState& f);
int hdrupdte(FileState& f);
int HeaderUpdated(FileState& f);  // write now in modes 1-3, else mark dirty
// Node n as the handle's change holds it: the file's bytes, or the image that a change
// under way put into the log or the pool.
int diskread(FileState& f, uint8_t* node, int32_t n);
// Node n for the file: in place while a change is put there (or the file keeps no log),
// else into the change under way.
int diskwrte(FileState& f, const uint8_t* node, int32_t n);
// Writes the pages in mask (bit i: the i-th file page the node spans) of node n in place.
int WriteNodePages(FileState& f, const uint8_t* node, int32_t n, uint32_t mask);
// The same in one write, from the first of those pages to the last.
int WriteNodeSpan(FileState& f, const uint8_t* node, int32_t n, uint32_t mask);
// The pages of node n, at its place in the file, whose bytes differ between old and now.
uint32_t ChangedPages(int32_t n, const uint8_t* old, const uint8_t* now);
inline constexpr uint32_t kAllPages = 0x1F;  // a node spans at most five pages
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

// ---- Redo log (redo_log.cpp; the file itself in os_layer.cpp) --------------------------
// Opens the log when it exists (create: makes it, with the keyed file's permissions);
// 0, or -1 when there is none or it cannot be had.
int logopen(FileState& f, bool create);
// Its first page as the system's cache holds it, mapped; null when it cannot be (yet).
const volatile uint8_t* logview(FileState& f);
void logclose(FileState& f);
// At open: notes committed changes that the log holds and that may not be in the file
// and, in an exclusive file whose changes are rolled forward at once, rolls them forward.
// 0, or -40 when that cannot be done.
int LogAtOpen(FileState& f);
// A shared file's writer, at the beginning of its phase: learns what other processes put
// into the log since this handle last looked, and whether one died before its change was
// all in place (hot).
int LogJoin(FileState& f);
// After another process changed the file (a new update counter): whether it died before
// its change was all in place.
void LogPeek(FileState& f);
// 1 and the contents when the log holds committed changes of this file, else 0.
int LogLoad(FileState& f, LogContents* c);
// Node n as the last committed change left it.
int LogReadNode(FileState& f, const LogContents& c, int32_t n, uint8_t* node);
// Writes the contents in place, syncs the file and starts the log again; the handle's
// buffers are dropped. *changed (when given): whether the file held anything else before.
int LogApply(FileState& f, const LogContents& c, bool* changed = nullptr);
// Rolls forward what the log holds (LogLoad and LogApply).
int LogRecover(FileState& f);
// The change the handle holds (dirty nodes, nodes the pool let go, the header) into the
// log, synced when sync, then in place; a checkpoint follows when one is due. 0, or the
// failure: before the log has it nothing of the change is in the file; after, the change
// is rolled forward before the next phase.
int LogCommit(FileState& f, bool sync);
// A dirty buffer the pool lets go of before its change committed: its image goes into
// the log (unsynced) and is read from there until the change commits.
int LogSpill(FileState& f, int32_t n, const uint8_t* node);
// Node n when the change under way put it into the log (*found), else nothing.
int LogReadSpilled(FileState& f, int32_t n, uint8_t* node, bool* found);
// Forgets the change under way (a phase failed): the file in place never had any of it.
void LogAbandon(FileState& f);
// Syncs the file and starts the log again (at close, and when the log is long); unlogged:
// the new generation lets changes be made outside the log.
int LogCheckpoint(FileState& f, bool unlogged = false);
// At close, after a checkpoint: a log that a large change made long is cut back, unless
// other processes have the file open.
void LogTrim(FileState& f);
// Whether a phase has anything to commit (dirty nodes, nodes in the log, a header that
// differs from the file's in more than its update counter).
bool HeaderDiffers(const FileState& f);
// The checkpoint policy: every `commits` changes, or once the log passes `bytes`; and how
// many nodes new to the file a change needs for them to go in place before it commits.
void SetLogCheckpoint(uint32_t commits, int64_t bytes, int freshLeast);
// The changes of a generation without a setting: four times the nodes a file opened for
// itself may keep out of the file, so that in a large file the kept nodes bring the
// checkpoint, and in a small one its cost is spread over many changes (the log then holds
// some 2 MiB, less than SQLite's write-ahead log at its default checkpoint).
inline constexpr uint32_t kCheckpointCommits = 16384;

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
// Before the outermost phase's change commits: the nodes it wrote (types 1 and 2) and the
// phase's end.
int TxPhaseEnd(FileState& f);
int TxPhaseMirror(FileState& f);                // after it committed: the mirror follows
int TxKeyEntry(FileState& f, int type, const uint8_t* entry);  // 1 added, 2 deleted
int TxGrowMirror(FileState& f, int32_t n);      // the main file grew by zero node n
// Appends one entry inside a write phase (translog without its own phase).
int TxPut(FileState& f, int type, const uint8_t* payload, int n);

}  // namespace tsl::kf
