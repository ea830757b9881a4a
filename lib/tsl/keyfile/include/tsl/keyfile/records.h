#pragma once
// Multi-field records over a keyed file.
//
// A record is a row of typed fields described by a field descriptor list; key fields
// are entered into their indexes (1 to 15) with the record number as record pointer,
// and the record image is kept in index 19 under its record number. Index 18 holds the
// free record numbers. Every call answers 0 or a negative code (see the KF_ codes in
// keyfile.h and the record codes below); cidfind also answers 2 and 3.
#include <cstdint>

#include "tsl/keyfile/keyfile.h"

// One field of a record. A list ends with an element whose type is 'E'.
struct fielddesc {
  char type;         // 'B','D','F','H','I','L','M','S','U','X', or 'E' (end)
  uint8_t keyType;   // key type of the field's index 0 to 20, 'S' for 0, or 'N' no key
  char keyKind;      // 'D' duplicates allowed, 'U' unique, 'N' no key
  uint16_t size;     // buffer size in bytes; for 'B' the value's length (set on read)
  uint16_t index;    // index number 1 to 15, 0 when the field is no key
  void* buffer;      // the caller's value
};

// Record-layer result codes beyond the engine's.
inline constexpr int KF_BADSTEP = -2;
inline constexpr int KF_NORECNUM = -4;
inline constexpr int KF_NOFIELD = -14;
inline constexpr int KF_NOCURRENT = -16;
inline constexpr int KF_IMAGEMISSING = -18;
inline constexpr int KF_DLISTCHANGED = -20;
inline constexpr int KF_BADCHECKSUM = -21;
inline constexpr int KF_BADFTYPE = -22;
inline constexpr int KF_KEYTYPEDIFFERS = -23;
inline constexpr int KF_BADKEYKIND = -24;
inline constexpr int KF_BADFSIZE = -25;
inline constexpr int KF_TOOLONG = -26;
inline constexpr int KF_BADFINDEX = -27;
inline constexpr int KF_IMAGETOOBIG = -28;

inline constexpr int KF_RECINDEX = 19;   // record images
inline constexpr int KF_FREEINDEX = 18;  // free record numbers
inline constexpr int KF_MAXFIELDSIZE = 31232;

// cidfind modes.
inline constexpr int KF_FIND_EQ = 1;
inline constexpr int KF_FIND_GT = 2;
inline constexpr int KF_FIND_GE = 3;
inline constexpr int KF_FIND_LT = 4;
inline constexpr int KF_FIND_LE = 5;
// dseq steps.
inline constexpr int KF_SEQ_NEXT = 1;
inline constexpr int KF_SEQ_PREV = 2;
inline constexpr int KF_SEQ_FIRST = 3;
inline constexpr int KF_SEQ_LAST = 4;

// Create (mode 'E' or 'S', format 1 to 3) or open (access 1 read-only, 2 read/write)
// a record file. The record buffer holds record images; it must stay valid until the
// close. indexDefs may be NULL.
int dbcreate(KFCB* fcb, const char* fileName, void* recordBuffer, int32_t bufferSize, char mode,
             int format, const KINDEXDEF* indexDefs);
int mdbopen(KFCB* fcb, const char* fileName, void* recordBuffer, int32_t bufferSize, char mode,
            int access, const KINDEXDEF* indexDefs);
int cidclose(KFCB* fcb);
int dmclose(KFCB* fcb);

// Records: add (becomes current), replace and delete the current record.
int dadd(KFCB* fcb, const fielddesc* dlist);
int dupdate(KFCB* fcb, const fielddesc* dlist);
int ddelete(KFCB* fcb, const fielddesc* dlist);

// Lock, unlock and test the lock of the current record.
int msetrec(KFCB* fcb);
int mclrrec(KFCB* fcb);
int mtstrec(KFCB* fcb);

// An outer read or write phase around several calls, so that they see and change the
// file as one step among processes (phases nest; only the outermost locks). A write
// phase needs read/write access. 0 or the phase's failure.
int mbegread(KFCB* fcb);
int mendread(KFCB* fcb);
int mbegwrit(KFCB* fcb);
int mendwrit(KFCB* fcb);
// A write phase for many changes: in file modes 1 to 3 the header and the nodes are
// written once, at the end of the batch, instead of at every change, and while no other
// file has nodes in the pool the pool holds more of them for the batch. mendbatch writes
// them, restores the file mode and the pool and ends the phase; 0 or the first failure.
int mbegbatch(KFCB* fcb);
int mendbatch(KFCB* fcb);
// Ends the batch's phase as mendbatch does and begins the next one, keeping the batch's
// pool (and what it holds of the file) for it; 0 or the first failure. *begun tells
// whether the next phase began.
int mcutbatch(KFCB* fcb, bool* begun);
// A number that changes whenever this handle drops what it buffered of the file because
// another process changed it or a phase failed (checked in a read phase); 0, or the
// phase's failure.
int mgetgen(KFCB* fcb, uint32_t* gen);
// The file's update counter as a read phase sees it: it changes with every change of the
// file, by this handle or by another process; 0, or the phase's failure.
int mgetupd(KFCB* fcb, uint32_t* counter);

// Read the current record into the buffers of dlist.
int cidread(KFCB* fcb, fielddesc* dlist);
// Position on a record by a key of one index (modes above).
int cidfind(KFCB* fcb, int index, const void* key, int keyType, int mode);
// Step through an index (steps above).
int dseq(KFCB* fcb, int index, int step);
// The record id byte of the current record into fcb->recId.
int dgetid(KFCB* fcb);
// The record count into fcb->recptr.
int dgetcnt(KFCB* fcb);

// The key value of one field as its index stores it (position in dlist, or, when
// negative, the first field of the index). keyOut needs KF_MAXKEY + 2 bytes.
int dsetkey(KFCB* fcb, int index, const fielddesc* dlist, int position, void* keyOut);
int bldsegkey(KFCB* fcb, const fielddesc* dlist, int position, void* keyOut);
