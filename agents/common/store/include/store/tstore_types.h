#pragma once
// The types a writer hands to the data store: its definition, its key fields and the
// progress record of a long operation (the conversion of an old-format store).
//
// These are in-memory structures of the caller; the files hold them re-encoded field by
// field (see TSTORE_MakeRegistry and the old-format reader).
#include <cstdint>

// Store types.
inline constexpr long TSTORE_TYPE_NONE = 0;      // no type could be determined
inline constexpr long TSTORE_TYPE_OLD = 1;       // the older format: opened by converting it
inline constexpr long TSTORE_TYPE_STANDARD = 4;  // catalog id "TSTORE2"

// Key field kinds.
inline constexpr int32_t TKEYFIELD_COLUMN = 1;  // a column's value in the first row of its block
inline constexpr int32_t TKEYFIELD_TIME = 2;    // the result's time stamp

// One key field (16 bytes in the files): every key field gives each partition one key
// index file. value1 and value2 are kept, not interpreted (writers set 1 and 1).
struct TKEYFIELD {
  int32_t kind;
  int32_t column;  // column number for TKEYFIELD_COLUMN; 0 for the time key
  int32_t value1;
  int32_t value2;
};

// The definition given to TSTORE_Create. Texts are NUL-padded; a text that fills its
// field is taken whole.
struct TSTOREDEF {
  char sourceName[64];         // entity or agent whose data the store holds
  char storeName[32];          // TSTORE_GetStoreName answers it
  char collectionName[32];
  int32_t storeType;           // must be TSTORE_TYPE_STANDARD
  char path[128];              // directory and base name of every file of the store
  char refreshInterval[16];    // kept
  char partitionInterval[16];  // how long a partition stays current ("1 DAY", "2 weeks" ...)
  char overdueTimeout[16];     // kept
  int32_t partitionsToRetain;  // the current partition included
  int32_t enabled;             // kept
  int32_t keepOpen;            // kept
  int32_t spare[2];            // kept
  TKEYFIELD* keyFields;
  int32_t keyFieldCount;       // at least 1
};

// Progress of a long store operation, passed to TSTORE_Open. Each routine is called with
// the record itself and a code: start(-100) before anything else; status(-1) when the
// operation starts, status(-4) when it failed and then status(-2) at its end; progress
// with the percentage done, at most once per reportInterval seconds. A progress routine
// answering -2 aborts the operation. A reportInterval of 0 or less switches all of it off.
struct TSTORE_DELAYCALLBACK {
  int32_t reportInterval;
  void* userData;
  int (*progress)(TSTORE_DELAYCALLBACK* record, long percent);
  int (*status)(TSTORE_DELAYCALLBACK* record, long code);
  int (*start)(TSTORE_DELAYCALLBACK* record, long code);
};
