#pragma once
// Record images: the bytes a multi-field record is stored as in index 19, their check
// values, the keys derived from a record, and the checks of descriptor lists.
//
// Image: descriptor check value (2), checksum of bytes 4.. (2), record id byte, then
// per stored field its 16-bit position in the descriptor list and its value, then FF FF.
#include <cstdint>

#include "tsl/keyfile/records.h"

uint16_t checkdlist(const fielddesc* dlist);
uint16_t chksumdata(const uint8_t* image, int32_t len);
// 0 when the stored checksum matches the signed or the unsigned byte sum, else -21.
int tstchksumdata(const uint8_t* image, int32_t len);

// The image length, or -1 when it does not fit the buffer.
int builddrec(KFCB* fcb, uint8_t* image, const fielddesc* dlist, uint8_t recId, int32_t bufSize);
// Unpack an image into the buffers of dlist: 0, -21 checksum, -20 check value/positions.
int putdrec(const uint8_t* image, fielddesc* dlist, KFCB* fcb, int32_t len);
// Clear the buffers; answers the number of elements before 'E'.
int nulldlist(fielddesc* dlist);

// Keys of a record (image lengths bound every walk over stored bytes).
int addkeys(KFCB* fcb, const uint8_t* image, int32_t recno, const fielddesc* dlist, int32_t len);
int delkeylist(KFCB* fcb, const uint8_t* image, int32_t recno, const fielddesc* dlist, int32_t len);
int chgkeylist(KFCB* fcb, const uint8_t* oldImage, int32_t recno, const fielddesc* dlist, int32_t len);
int rvchkeylist(KFCB* fcb, const uint8_t* oldImage, int32_t recno, const fielddesc* dlist, int32_t len,
                int lastPos);
// The segmented key of the field at pos built from an image's stored fields.
int crtsegkey(KFCB* fcb, const uint8_t* image, int32_t len, const fielddesc* dlist, int pos,
              uint8_t* keyOut);
// Rewrite the index-19 image of recno from dlist (through the record buffer).
int chgdlist(KFCB* fcb, const fielddesc* dlist, int32_t recno);

// Record numbers: take one (or -1), give one back.
int32_t getnextrec(KFCB* fcb);
int cputrec(KFCB* fcb, int32_t recno);

// Descriptor list checks before writing and before reading.
int chkrwdlist(KFCB* fcb, const fielddesc* dlist);
int chkrdlist(KFCB* fcb, const fielddesc* dlist);
int chkftype(char type);
int chkktype(KFCB* fcb, uint8_t keyType, int index);
int chkdflag(char keyKind);
int chkflen(const fielddesc& d);
int isindextype(uint8_t keyType);
int chkfindex(int index);
