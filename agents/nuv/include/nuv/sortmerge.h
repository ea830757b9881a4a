#pragma once
// The continuing history of one attachment: each new result is matched with the previous
// one (by position or by its key columns), every row carries a merge status, and derived
// columns compute deltas, rates, averages, totals and performance-counter values from one
// result to the next.
//
// The merge dictionary is the input dictionary, then MERGESTATUS, then one DOUBLE column per
// derived column; its block count is 2. A merge gives two blocks: the merged data (id 0)
// and block 1 (id 1: per row the merge status, then the derived values).
//
// Status locations: module 6, functions 1 (create), 2 (merge), 7 and 8 (derivations).
#include <cstdint>

#include "nuvlang/colldef.h"
#include "tsl/result.h"

struct TSORTMERGE;

// The merge status of a row: 1 new in this result, n > 1 seen in n results in a row,
// -1 gone and kept once more.
inline constexpr long TSORTMERGE_DELETED = -1;

// Function codes of the derivation words; the hundreds give the number of state slots.
inline constexpr long TSORTMERGE_FN_NONE = 0, TSORTMERGE_FN_ADD = 5, TSORTMERGE_FN_SUBTRACT = 6,
                      TSORTMERGE_FN_MULTIPLY = 7, TSORTMERGE_FN_DIVIDE = 8, TSORTMERGE_FN_SUMCOLUMN = 9,
                      TSORTMERGE_FN_DELTA = 101, TSORTMERGE_FN_AVERAGEOBSERVED = 102, TSORTMERGE_FN_MAX = 103,
                      TSORTMERGE_FN_RATE = 104, TSORTMERGE_FN_TOTAL = 105, TSORTMERGE_FN_INTERVALVALUE = 106,
                      TSORTMERGE_FN_INTERVALVALUETOTAL = 107, TSORTMERGE_FN_DELTASTART = 108,
                      TSORTMERGE_FN_AVERAGERATEOBSERVED = 201, TSORTMERGE_FN_PERFINTERVALVALUE = 301;

// The code of a function word (any case; "+", "-", "*", "/" too), or -1 with a status entry.
long TSORTMERGE_FunctionCode(const char* word);

// A new state over a copy of dict, or null with a status entry. The derivations are
// checked here: a column that would take more values than were pushed, leave none, or need
// more than 19 is refused.
TSORTMERGE* TSORTMERGE_Create(const TDICT* dict, const TNUV_MERGEDEF* def);

// Merges the new block (whose rows need not be in key order) and derives; 0 or -1 (the
// previous history is then kept).
int TSORTMERGE_Merge(TSORTMERGE* state, const TDATABLOCK* block);

// The merge dictionary's length; *dict receives it (owned by the state).
long TSORTMERGE_GetDict(TSORTMERGE* state, TDICT** dict);

// 2; blocks[0] the merged data, blocks[1] block 1 (owned by the state, valid until the next
// merge). Both are null before the first merge.
long TSORTMERGE_GetResult(TSORTMERGE* state, TDATABLOCK* blocks[2]);

// 1 when the last merge added, dropped or moved rows.
long TSORTMERGE_Changed(const TSORTMERGE* state);

// Sharing one merge among attachments with the same history: merging the same block into
// two states gives the same bytes when both are alike. A state's lineage is 0 before its
// first merge, then a number that only the states copied from it share.
uint64_t TSORTMERGE_Lineage(const TSORTMERGE* state);

// 1 when both were made from the same dictionary and definition, else 0.
int TSORTMERGE_SameDefinition(const TSORTMERGE* a, const TSORTMERGE* b);

// Gives `to` the history, last result and lineage of `from` (same definition); 0 or -1 with
// a status entry (to is then as before).
int TSORTMERGE_CopyHistory(TSORTMERGE* to, const TSORTMERGE* from);

// TSL_SetDictRowID on the merge dictionary; 0 for a null state.
int TSORTMERGE_SetRowID(TSORTMERGE* state, const char* rowId);

// Frees the state and clears the pointer; 0.
int TSORTMERGE_Destroy(TSORTMERGE** state);
