#pragma once
// The keyed-file engine: one B-tree file of up to 20 indexes of key entries with data.
//
// Every call takes the caller's file control block (KFCB) and answers a result code:
// 0 success, -1 not found or end, 1 and 2 positioned find results, other negative codes
// for argument, format and file errors. The engine records nothing on the status stack;
// its callers report. One thread at a time may use the engine in a process.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tsl::kf {
struct FileState;
}

// Result codes.
inline constexpr int KF_OK = 0;
inline constexpr int KF_NOTFOUND = -1;
inline constexpr int KF_BADARG = -2;
inline constexpr int KF_NOTOPEN = -3;
inline constexpr int KF_NONODE = -4;
inline constexpr int KF_NOTKEYFILE = -5;
inline constexpr int KF_WRITEFAIL = -8;
inline constexpr int KF_SHORTREAD = -9;
inline constexpr int KF_BADPIECES = -12;
inline constexpr int KF_DELETED = -16;
inline constexpr int KF_BADINDEXNUM = -27;
inline constexpr int KF_NOROOM = -28;
inline constexpr int KF_EXISTS = -29;
inline constexpr int KF_DAMAGED = -30;
inline constexpr int KF_BADFREE = -31;
inline constexpr int KF_BADFORMAT = -32;
inline constexpr int KF_READONLY = -33;
inline constexpr int KF_NOMEMORY = -34;
inline constexpr int KF_BADKEYTYPE = -35;
inline constexpr int KF_NOTEMPTY = -36;
inline constexpr int KF_BADSEGMENTS = -37;
inline constexpr int KF_DAMAGEMARK = -40;
inline constexpr int KF_BADNODE = -43;
inline constexpr int KF_NOOPENPHASE = -101;
inline constexpr int KF_NOPHASE = -102;
inline constexpr int KF_NOSLOT = -109;
inline constexpr int KF_LOCKEDBYOTHER = -104;
inline constexpr int KF_LOCKEDBYME = -105;
inline constexpr int KF_NOTLOCKED = -106;
inline constexpr int KF_MUSTLOCK = -107;

inline constexpr int KF_MAXKEY = 242;       // longest key value in bytes
inline constexpr int KF_MAXINDEX = 20;
inline constexpr int KF_MAXPIECES = 128;
inline constexpr int KF_MINBUFFERS = 10;    // the node buffer pool never has fewer

// One segment of a segmented index (key type 8). A list ends with type 31.
struct KSEGMENT {
  uint8_t type;        // key type of the segment: 0 to 20 but not 8 or 11 to 15
  int32_t field;       // record field it is built from (for the record layer)
  uint8_t maxLen;      // 0 means 242
  uint8_t descending;  // non-zero: this segment sorts in descending order
};
inline constexpr uint8_t KSEG_END = 31;

// One index definition; a list ends with index 0 (at most 20 elements).
struct KINDEXDEF {
  uint8_t index;             // 1 to 15
  uint8_t keyType;           // 0 to 20
  const KSEGMENT* segments;  // for key type 8, else nullptr
};

// The file control block: one per open file, owned by the caller. The fields before
// the signature carry results out of the calls; the rest is the engine's.
struct KFCB {
  KFCB();
  ~KFCB();  // closes the file when it is still open
  KFCB(const KFCB&) = delete;
  KFCB& operator=(const KFCB&) = delete;

  int32_t index = 0;         // index of the last call
  int32_t recptr = 0;        // record pointer of the entry reached (or the value of
                             // cnextrec / cgetcnt)
  uint8_t pieceByte = 0;     // piece byte of the entry reached
  int32_t dataLen = 0;       // data bytes of the entry reached, or stored custom length
  int32_t placed = 0;        // bytes placed into the caller's buffer
  int32_t totalLen = 0;      // the record's total data length after a read of data
  int32_t lastResult = 0;
  int32_t osError = 0;       // errno of the last failed system call
  int32_t curKeyLen = 0;     // length of the key value in curEntry
  uint8_t curEntry[256] = {};  // key value of the entry reached (the caller's order),
                               // followed by its piece's data at curDataPos
  int32_t curDataPos = 0;

  // Record layer (records.h).
  void* recBuf = nullptr;    // record buffer given at open
  int32_t recBufSize = 0;
  uint8_t recId = 0;         // record id byte
  int32_t curRec = -1;       // current record number, -1 none
  int32_t lockRec = -1;      // locked record number, -1 none
  bool checkFlag = true;     // descriptor lists are checked
  int32_t presetRec = -1;    // record number set aside for the next add, -1 none

  // Check and rebuild (repair.h).
  int32_t stopFlag = 0;      // a progress callback sets it to stop the work; it becomes the result
  int32_t checkCode = 0;     // first inconsistency bcheck found (-201 to -214), 0 none
  int32_t checkNode = -1;    // the node it was found in

  char sig_[8] = {};
  char state_ = 0;  // 'O' open, 'C' closed
  std::unique_ptr<tsl::kf::FileState> st_;
};

using KNEXTREPFN = int (*)(KFCB* fcb, int index, const void* data, int32_t len);

// Engine start-up hook.
int initkeyfile();

// Open, create, close (mode 'E' exclusive, 'S' shared, 'D' shared with others reading
// only; access 1 read only, 2 read and write; format 1).
int bopen(KFCB* fcb, const char* file, char mode, int access, const KINDEXDEF* defs);
int bcreate(KFCB* fcb, const char* file, char mode, int format, const KINDEXDEF* defs);
int copen(KFCB* fcb, const char* file);
int ccreate(KFCB* fcb, const char* file);
int mclose(KFCB* fcb);
int cchgndx(KFCB* fcb, const KINDEXDEF* defs);

// The node buffer pool of the process. cibufnum sets its least size (at least
// KF_MINBUFFERS buffers of one node each); the pool grows from there as far as the files
// it serves are big, up to the ceiling that cibufmax sets (by default the environment's
// VZK_KEYFILE_POOL_MAX, else 8,192 buffers: 128 MiB).
int cibufnum(int count);
void cibufmax(int count);
int initbcb(KFCB* fcb);
int endbcb(KFCB* fcb);

// File mode 0 to 4: when changed nodes and the header reach the disk.
int csetfile(KFCB* fcb, int mode);
int cflush(KFCB* fcb);

// Key entries.
int cunqadd(KFCB* fcb, int index, const void* key, int32_t recptr, const void* data, int32_t len);
int cdupadd(KFCB* fcb, int index, const void* key, int32_t recptr, const void* data, int32_t len);
int cchange(KFCB* fcb, int index, const void* key, int32_t recptr, const void* data, int32_t len);
int csave(KFCB* fcb, int index, const void* key, int32_t recptr, const void* data, int32_t len);
int cfind(KFCB* fcb, int index, const void* key, int32_t recptr, void* data, int32_t room);
int cdelete(KFCB* fcb, int index, const void* key, int32_t recptr);
int cnext(KFCB* fcb, int index, void* data, int32_t room);
int cprev(KFCB* fcb, int index, void* data, int32_t room);
int cnextrep(KFCB* fcb, int index, void* data, int32_t room, KNEXTREPFN callback);
int cfirst(KFCB* fcb, int index, void* data, int32_t room);
int clast(KFCB* fcb, int index, void* data, int32_t room);
int cgetcur(KFCB* fcb, int index, void* data, int32_t room);
int cdelcur(KFCB* fcb, int index);
int cchgcur(KFCB* fcb, int index, const void* data, int32_t len);

// Header values.
int cnextrec(KFCB* fcb);
int csetrec(KFCB* fcb, int32_t number);
int cgetcnt(KFCB* fcb);
int csetcnt(KFCB* fcb, int32_t count);
int cgetcust(KFCB* fcb, void* buffer, int32_t room);
int csetcust(KFCB* fcb, const void* data, int32_t len);

// Key locks of an index (in an exclusive file only this process's marks).
int msetlock(KFCB* fcb, int index);
int mclrlock(KFCB* fcb, int index);
int mtstlock(KFCB* fcb, int index);

// Give an index a tree of its own (tree 1 to 20).
int addroot(KFCB* fcb, int index, int tree);

// Handle checks: 'O' open, 'C' closed, 'I' not a handle.
char checkpsp(const KFCB* fcb);
int cipspsize(size_t size);
