#pragma once
// The host pseudo tables of the OS data driver: their columns and their packed rows built
// from one snapshot of the host probes.
//
// Rows are packed in column order: strings zero-filled to their full size, LONG 4 bytes,
// DOUBLE 8 bytes, in host byte order, with no padding (so doubles sit at any offset).
#include <cstdint>
#include <span>
#include <vector>

#include "nuv/os_probes.h"
#include "tsl/result.h"

enum TNUV_OSTABLE { TNUV_OS_PROCESSES = 0, TNUV_OS_GLOBALSTATS, TNUV_OS_DEVIO, TNUV_OS_PROCESSORS, TNUV_OS_FILESYSTEM };

struct TNUV_OSCOLUMN {
  const char* name;
  int32_t type;  // TSL_TYPE_LONG, TSL_TYPE_DOUBLE or TSL_TYPE_STRING
  int32_t size;
  int32_t width;
  int32_t offset;
};

// The host table a name gives ("@PROCESSES", "@globalstats" … case ignored), or -1 for any
// other text (@SYSMON is no host table).
int TNUV_OSTableByName(const char* name);

// The columns of a table, in row order; empty for a table number out of range.
std::span<const TNUV_OSCOLUMN> TNUV_OSTableColumns(int table);
// Bytes per row (the last column's offset + size); 0 out of range.
int32_t TNUV_OSTableRowLength(int table);

// Fills a new dictionary (free it with free()) with the table's column records. 0, or -1.
int TNUV_OSTableDict(int table, TDICT** dict, unsigned* size);

// The rows of a table from a snapshot, replacing what rows held. The row count, or -1 for
// bad arguments or when memory runs out (status pushed).
long TNUV_OSTableRows(int table, const TNUV_OSSNAPSHOT* snapshot, std::vector<unsigned char>& rows);
