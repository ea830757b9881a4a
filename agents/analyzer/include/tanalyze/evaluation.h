#pragma once
// Rule evaluation: each result set of a collection entry is evaluated against the entry's
// rule slots. The WHERE clause gives one result per row (uni-row rules: one for the result),
// each tracked row key keeps a ring of {time stamp, result} samples, and the CONDITION
// decides when an event goes to the object ALERTER (message 340 through
// TSESS_SendAlertEvent, its answer awaited):
//   notify type 1  a plain event; the key starts afresh after it
//   notify type 2  a set event; it stands (the key "raised") until its reset test holds
//   notify type 3  the reset of a set event: the text "<EVENTID>:  Condition Reset" and the
//                  command id of its set event
// The event's object is the entity's name (QOR.ENTITY), and for a multi-row rule a point and
// the row key with "^" for every "." in it. Its text is the rule's MESSAGE and its keys the
// rule's DATA, both with their @placeholders@ filled from the result.
//
// Tests: count mode (n OF m) holds when at least n of the m newest samples of the key hit; a
// key has only the samples it was given (a new key's empty places are no samples). Time mode
// (FOR d) holds when the newest samples hit without a break over at least d seconds of their
// time stamps. A raised key whose row is missing from a result gets a sample of the reset
// value at that result's time stamp. A failed send changes nothing: the next result tests
// again.
#include <cstdint>
#include <string>

#include "tanalyze/analyzer.h"

// Evaluates one slot on the newest result of data with its row results (count of them: 1
// for a uni-row rule), raising and resetting events for the entity name. 0, or -1 when the
// per-pass table cannot be had (11101550 "Could not allocate 'was_matched' array", left on
// the status stack); 11101900 "The restab is out-of-sync" is pushed when the key table's
// count does not match its entries.
int TANALYZE_EvaluateRules(TANALYZE* analyzer, HTDATA data, TANALYZE_RULESLOT* slot, const int32_t* results,
                           long count, const char* entityName);

// Fills the placeholders of text into *out from the newest result of data: "@COLUMN@" is the
// cell of the row whose key is rowKey (empty when NULL), "@KEY.COLUMN@" the cell of the row
// KEY (a point inside double quotes does not split; double quotes around either part go).
// A cell that is not there gives "NULL"; values are cut to 127 characters, contents of
// placeholders to 63, the output to 1,023; at most 64 placeholders; "@@" ends the search.
// parmList 1 (a DATA text, which the alerter reads as a parameter list): a value with an
// unbalanced brace or an unpaired double quote has every "{" turned into "(", "}" into ")"
// and '"' into "'", and a value that holds ";", "=", ",", "{" or "}" where the text is not
// already inside braces is put in braces, so that no value can add, end or change a
// parameter. A NULL text gives an empty output. 0.
int TANALYZE_ExpandText(const char* text, HTDATA data, const char* rowKey, std::string* out, int parmList = 0);

// The key with every "." replaced by "^".
std::string TANALYZE_KeyToObjectName(const std::string& key);
