#pragma once
// The older store format, which is only read: TSTORE_Open converts such a store into the
// current format (TSTORE_Convert, tstore.h).
//
// All numbers 32-bit little-endian; partition numbers NNN in file names have at least
// three digits.
//   catalog       PATH.cat      {current partition, total records, 0}, then one entry of
//                               {partition, time of its first record, of its last} per
//                               closed partition
//   data file     PATH_NNN.dat  0, "TARNDAT" and a NUL, the first 320 bytes of the store
//                               definition (TSTOREDEF up to its key fields), -1, -1, 0,
//                               dictionary offset (356), dictionary size, offset of the
//                               first record, the dictionary; then the records: a length
//                               word and a result (TRESULT) of that length
//   index file    PATH_NNN.idx  {time of the first record or -1, of the last or -1,
//                               records}, then {time, offset of the record's length word
//                               in the data file, 0} per record
#include <cstdint>
#include <vector>

#include "store/tstore_types.h"

struct TDICT;

inline constexpr long TSTORE_OLD_HEAD_SIZE = 356;
inline constexpr long TSTORE_OLD_DEFINITION_SIZE = 320;

struct TSTORE_OLDHEADER {
  int32_t byteOrder;
  char id[8];
  TSTOREDEF definition;  // without key fields
  int32_t reserved[3];
  int32_t dictOffset;
  int32_t dictSize;
  int32_t firstRecord;
};

// Reads the head of an old data file. 0, or -1 ("TSTORE_OLDSTD_GetHeader: unable to open
// Data file %s!", "TSTORE_OLDSTD_GetHeader: fread failure!").
int TSTORE_OLDSTD_GetHeader(const char* dataFile, TSTORE_OLDHEADER* out);
// Reads the dictionary at the offset and of the size the head gives, checked against its
// column count and the file. 0 or -1.
int TSTORE_OLDSTD_GetDictionary(const char* dataFile, std::vector<unsigned char>* out);
