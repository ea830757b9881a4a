#pragma once
// The transaction log of a keyed file, its mirror, and the check and rebuild of damaged
// files.
//
// A transaction keeps a chain of log nodes inside the file: every key entry added or
// deleted, the beginning and end of every write phase and the nodes written. The check
// walks the leaves and moves entries that are out of order into a second file; the
// verifier reports the first inconsistency without changing anything; the rebuilds
// make a fresh file from every leaf of an old one, or copy the records of a record file.
#include <cstdint>

#include "tsl/keyfile/keyfile.h"
#include "tsl/keyfile/records.h"

// Result codes.
inline constexpr int KF_BUILDOPEN = -10;     // the old file cannot be opened
inline constexpr int KF_BUILDCREATE = -11;   // the new file cannot be created
inline constexpr int KF_BADENTRIES = -13;    // the check moved bad entries
inline constexpr int KF_TXMODE = -41;        // a transaction needs file mode 4
inline constexpr int KF_NODLIST = -42;       // the descriptor callback gave no list
inline constexpr int KF_LOGOTHER = -111;     // the log belongs to a live process
inline constexpr int KF_LOGENTRIES = -112;   // a log with entries, or one whose owner is gone
inline constexpr int KF_LOGEMPTY = -113;     // this handle's log, still empty
inline constexpr int KF_NOLOG = -114;
inline constexpr int KF_BADLOG = -115;       // a log cannot be replayed

// Check failure codes of bcheck (fcb->checkCode, with fcb->checkNode).
inline constexpr int KF_CK_ROOT = -201;
inline constexpr int KF_CK_FREEBYTES = -202;
inline constexpr int KF_CK_ENTRIES = -203;
inline constexpr int KF_CK_SIBLINGS = -204;
inline constexpr int KF_CK_RIGHT = -205;
inline constexpr int KF_CK_LEFT = -206;
inline constexpr int KF_CK_DATALEN = -207;
inline constexpr int KF_CK_CHILD = -208;
inline constexpr int KF_CK_LEVEL = -209;
inline constexpr int KF_CK_ENTRY = -210;
inline constexpr int KF_CK_READ = -211;
inline constexpr int KF_CK_FREENODE = -212;
inline constexpr int KF_CK_HEADER = -213;
inline constexpr int KF_CK_ORDER = -214;

// Log entry types.
inline constexpr int KF_LOG_ADDED = 1;
inline constexpr int KF_LOG_DELETED = 2;
inline constexpr int KF_LOG_ENDED = 3;
inline constexpr int KF_LOG_BEGIN = 4;
inline constexpr int KF_LOG_END = 5;
inline constexpr int KF_LOG_NODE = 6;

// Called with the file and a running count before each node is read; it stops the work
// by setting fcb->stopFlag, which then becomes the result.
using KPROGRESSFN = void (*)(KFCB* fcb, int32_t count);
// Gives the descriptor list of a record by its id byte (files of several layouts).
using KDLISTFN = const fielddesc* (*)(KFCB* oldFile, uint8_t recId, int32_t number);

// Transactions (file mode 4). type 1 logs key changes and written nodes, 2 written nodes
// only, 3 key changes only; a mirror (types 1 and 2) is kept equal to the file.
int transbeg(KFCB* fcb, int type, KFCB* mirror);
int translog(KFCB* fcb, int type, const void* payload, int n);
int transtst(KFCB* fcb);
int transmirror(KFCB* fcb);
int transread(KFCB* fcb, uint8_t* node, int32_t n);        // node: 16,384 bytes
int transwrte(KFCB* fcb, const uint8_t* node, int32_t n);

// Check and repair a closed file; entries taken out go into a new file badFile.
int ccheck(const char* file, const char* badFile);
int _ccheck(const char* file, const char* badFile, const KINDEXDEF* defs, KPROGRESSFN progress);
// Verify an open file: 0 sound, -1 with fcb->checkCode and fcb->checkNode set.
int bcheck(KFCB* fcb);
int _bcheck(KFCB* fcb, KPROGRESSFN progress);
// Rebuild newFile (which must not exist) from every leaf of oldFile.
int cbuild(const char* oldFile, const char* newFile, const KINDEXDEF* defs);
// Rebuild into the open file fcb (format 1 to 3), carrying the old file's log over; the
// new file is closed at the end.
int bbuild(const char* oldFile, KFCB* fcb, int format);
int _bbuild(const char* oldFile, KFCB* fcb, int format, KPROGRESSFN progress);
// Copy the records of a record file; the number of records copied or a negative code.
int dbuild(KFCB* oldFcb, KFCB* newFcb, void* recordBuffer, int32_t bufferSize, const fielddesc* dlist,
           KDLISTFN descriptors);
int chkbuilddlist(KFCB* fcb, const fielddesc* dlist);
int civerifyrec(KFCB* fcb, const uint8_t* image, const fielddesc* dlist, int32_t size);
