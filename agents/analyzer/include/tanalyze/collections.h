#pragma once
// The analyzer's collections: every entry of the collection table owns one data object on
// the collection of its entity's agent (path "<entity path>.<collection>", option
// "refresh = <interval>", none when the interval is negative). Each result set that arrives
// is evaluated against the entry's rules (tanalyze/evaluation.h) once it is past the rules'
// SKIP counts. An entry whose agent answered with a failure status, released it, or went
// away (its RELEASE, or the server's for it) waits without a data object; every
// RETRYINTERVAL seconds the entries without one are opened again.
//
// Log lines: 11050010 "Starting collection for %s.%s - %ld" when an entry starts; 11050020
// when its server does not resolve; 11050030 "TDATA Open failed for %s" with "Open for %s will
// be placed in retry queue." (also on standard output); 11100030 "Will retry %s.%s every %ld
// secs" at the first failure status of a series (one whose open succeeds ends the series) and
// "Will retry %s every %ld secs" when the first retry of a series fails to open.
#include <cstdint>

#include "tanalyze/analyzer.h"

// Opens the entry's data object: 0, also when the open failed (the retry takes it up), or -1
// when the entity path has no point or its server does not resolve.
int TANALYZE_StartCollection(TANALYZE* analyzer, TANALYZE_COLLENTRY* entry);

// The notification of an analyzer data object (TDATA_CALLBACK): 1 the dictionary (the
// entry's agent address is taken, its failures forgotten), 2 a new result (counted and
// evaluated), 4 a status (one with a negative code closes the entry for the retry), 5
// released by its agent (closed for the retry). Other objects and codes are passed over.
void TANALYZE_DataCallback(HTDATA data, long code);

// One pass of the entry's rules over the newest result of its data object: every slot in use
// whose SKIP count is below the entry's result count has its WHERE clause evaluated (uni-row
// rules on the first row) and its condition tested (tanalyze/evaluation.h); the row keys
// are read once for all of them. 0, or -1 when a slot's evaluation failed (the others are
// still evaluated; the status is on the stack).
int TANALYZE_EvaluateEntry(TANALYZE* analyzer, TANALYZE_COLLENTRY* entry);

// The retry of an idle pass: every RETRYINTERVAL seconds (the first time one RETRYINTERVAL
// after the first pass) the entries without a data object are opened again. 0; unused is not
// read.
int TANALYZE_ProcessDispatchQueue(TANALYZE* analyzer, long unused);

// A RELEASE from the sender: every entry fed by that sender (the same first word of its
// address, and the same second word unless the sender's is 0) is closed, its agent dropped
// from the session's agent table, and waits for the retry. 0.
int TANALYZE_ReleaseAgent(TANALYZE* analyzer, const TMSG_TRIPLE* sender);

// The analyzer's message handler in the agent frame: messages of its data objects go to the
// data-object layer (and so to TANALYZE_DataCallback), a command whose first word is RELEASE
// (or a beginning of it of three letters or more, any case) to TANALYZE_ReleaseAgent. 1 when
// it took the message (it is freed), 0 for every other message (left to the frame's common
// answer).
int TANALYZE_HandleMessage(TANALYZE* analyzer, TIPC_MSG* msg);
