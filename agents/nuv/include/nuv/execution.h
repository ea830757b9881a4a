#pragma once
// Running an attachment: its object executed at most once per dispatch pass (COLLDATA's pass
// time), the rows read into a data block (inverted when the definition asks), merged and
// derived by the attachment's own sort/merge state, extended by the blocks of the joined
// collections, and, given a session, delivered to the attached user.
//
// Status locations: module 10, function 35.
#include "nuv/collector.h"

// Runs the attachment. With a session the result is delivered to the attachment's address:
// the dictionary message (300, the object's send dictionary) on the first result or when
// bit 1 of the delivery flags asks, then the result message (320, the result blocks, the
// pass time as its value), neither when bit 0 is set; the last delivery becomes the pass
// time. Join attachments are run without a session (nullptr). 0, or -1 with entries on the
// status stack (for the dispatch step to send to the user).
int TNUV_RunAttachment(COLLDATA* data, HTSESS session, long attachment);
