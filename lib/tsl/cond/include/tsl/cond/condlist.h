#pragma once
// Condition lists: alternatives (expressions) of conjunctions of conditions, each naming a
// variable, its value type, an operator and a value or a range. The list walks itself and
// asks the caller's test whether each condition holds.
//
// Text form: conditions joined by "&", expressions by ";", no blanks, for example
// [wday]{int}in[1..5]&[min]{int}in[480..1020];[state]{string}=["set"]
//
// A condition is only made when its text form can be read back by TCONDLIST_parse, so that
// every stored list survives a round trip: its name must be a letter followed by letters,
// digits and "_"; string and parameter values may hold printable ASCII other than the
// blank, the apostrophe, the double quote, brackets and braces (and "@" in a parameter);
// time marks must hold a weekday number of 0 to 9 and a minute of 0 or more, not
// parameter texts; the value kinds must suit the type, and "in" needs a range.
#include <cstdint>

#include "tsl/cond/tlist.h"
#include "tsl/tstring.h"

inline constexpr int TCOND_NAME_MAX = 64;
inline constexpr int TCOND_VALUE_MAX = 259;
inline constexpr int TCOND_TEXT_VALUE_MAX = 256;  // for TCOND_createWithText
inline constexpr int TCOND_TIME_PARM_MAX = 67;

// Operators.
inline constexpr long TCOND_OP_EQ = 1;
inline constexpr long TCOND_OP_NE = 2;
inline constexpr long TCOND_OP_GT = 3;
inline constexpr long TCOND_OP_GE = 4;
inline constexpr long TCOND_OP_LT = 5;
inline constexpr long TCOND_OP_LE = 6;
inline constexpr long TCOND_OP_IN = 7;

// Types: {int}, {string}, {time}.
inline constexpr long TCOND_TYPE_INT = 1;
inline constexpr long TCOND_TYPE_STRING = 2;
inline constexpr long TCOND_TYPE_TIME = 3;

// Value kinds.
inline constexpr int32_t TCOND_KIND_NUMBER = 1;
inline constexpr int32_t TCOND_KIND_STRING = 2;
inline constexpr int32_t TCOND_KIND_TIME = 3;
inline constexpr int32_t TCOND_KIND_PARM = 4;

// Value forms.
inline constexpr int32_t TCOND_FORM_SINGLE = 1;
inline constexpr int32_t TCOND_FORM_RANGE = 2;

// A weekday (0 "Sun" to 6 "Sat", 7 "Everyday", 8 "Weekdays", 9 "Weekend") and a minute,
// each a number or, when its flag is 1, a parameter text.
struct TCONDTIME {
  union {
    int32_t number;
    char parm[TCOND_TIME_PARM_MAX + 1];
  } weekday;
  union {
    int32_t number;
    char parm[TCOND_TIME_PARM_MAX + 1];
  } minute;
  int32_t weekdayIsParm;
  int32_t minuteIsParm;
};

struct TCONDVALUE {
  union {
    int32_t number;                   // kind 1
    char text[TCOND_VALUE_MAX + 1];   // kinds 2 and 4
    TCONDTIME time;                   // kind 3
  } data;
  int32_t kind;
};

// The value record: copied as one piece and handed as one piece to the caller's test.
struct TCONDVALUEREC {
  TCONDVALUE start;
  TCONDVALUE end;  // unused for a single value
  int32_t form;
};

struct TCOND {
  char name[TCOND_NAME_MAX + 1];
  int32_t op;
  TCONDVALUEREC value;
  int32_t type;
};

struct TCONDEXPR;
struct TCONDLIST;

// name, operator, value record, type, the two caller words → nonzero when it holds.
using TCOND_TESTFN = int (*)(const char* name, long op, TCONDVALUEREC value, long type,
                             intptr_t word1, intptr_t word2);

TCONDLIST* TCONDLIST_create();
TCONDLIST* TCONDLIST_fromString(const char* text);
int TCONDLIST_destroy(TCONDLIST* list);
int TCONDLIST_addCondition(TCONDLIST* list, const TCOND* cond);
int TCONDLIST_addExpression(TCONDLIST* list, const TCONDEXPR* expr);
int TCONDLIST_appendList(TCONDLIST* list, const TCONDLIST* other);
int TCONDLIST_evaluate(const TCONDLIST* list, TCOND_TESTFN test, intptr_t word1, intptr_t word2);
TLISTITER* TCONDLIST_constBegin(const TCONDLIST* list);  // items are TCONDEXPR*
TLISTITER* TCONDLIST_constEnd(const TCONDLIST* list);
TString* TCONDLIST_toString(const TCONDLIST* list);

TCONDEXPR* TCONDEXPR_create();
int TCONDEXPR_destroy(TCONDEXPR* expr);
int TCONDEXPR_addCondition(TCONDEXPR* expr, const TCOND* cond);
TCONDEXPR* TCONDEXPR_dup(const TCONDEXPR* expr);
TLISTITER* TCONDEXPR_constBegin(const TCONDEXPR* expr);  // items are TCOND*
TLISTITER* TCONDEXPR_constEnd(const TCONDEXPR* expr);

TCOND* TCOND_create(const char* name, long type, long op, const TCONDVALUEREC* value);
TCOND* TCOND_createWithText(const char* name, long op, const char* text);
TCOND* TCOND_createRange(const char* name, long type, const TCONDVALUE* start, const TCONDVALUE* end);
TCOND* TCOND_createTimeRange(const TCONDVALUE* start, const TCONDVALUE* end);
int TCOND_destroy(TCOND* cond);
TCOND* TCOND_dup(const TCOND* cond);
TString* TCOND_toString(const TCOND* cond);
const char* TCOND_getName(const TCOND* cond);
long TCOND_getOperator(const TCOND* cond);
// The start value's text for string and parameter values; an empty text otherwise.
const char* TCOND_getValue(const TCOND* cond);
long TCOND_getType(const TCOND* cond);
const TCONDVALUE* TCOND_getRangeStart(const TCOND* cond);
const TCONDVALUE* TCOND_getRangeEnd(const TCOND* cond);
int TCOND_valueToString(TString* out, const TCONDVALUE* value);
