#pragma once
// Joins of a collection object: the layout of each join in the master's send dictionary
// (by row number or by keys; ALL or an output list; free names "_0", "_1" …), and the join
// blocks appended to an attachment's result.
//
// Limits: at most 4 keys, 32 output columns, and 16 blocks in a result. A join beyond them
// is refused (at attach when the definition shows it, else at its first run), and a layout
// is built whole or not at all: after a failure nothing of it is kept and the next run
// tries again.
//
// Status locations: module 10, function 35 (with the execution) and 36 (at attach).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "nuv/collector.h"
#include "tsl/result.h"

// Builds the layout of the object's join j the first time (extending the object's send
// dictionary), then the join's blocks, appended to the attachment's result blocks. runDict
// is the master's run dictionary (the merge dictionary with a merge). 0 or -1.
int TNUV_BuildJoin(COLLDATA* data, long attachment, size_t join, const TDICT* runDict);

// At attach, the limits that the definitions show before the joins run: the keys and
// output columns named, the columns of an ALL output and the blocks the joins would make
// (as far as the join objects' dictionaries tell). joinAttachments: one per join; merged:
// the master attachment merges (two blocks of its own). 0 or -1.
int TNUV_CheckJoins(COLLDATA* data, long object, const std::vector<int32_t>& joinAttachments, bool merged);
