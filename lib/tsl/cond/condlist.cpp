/*
 * Builds, copies, evaluates and prints condition lists: a list holds when one of its expressions
 * holds, and an expression holds when all its conditions do. The create functions for conditions
 * pass through NewCond, which checks name, type, operator and values before it allocates.
 * Expressions and lists store copies of what they are given, so callers keep ownership of their
 * arguments and free them themselves. Printing goes from list to expression to condition to value
 * and gives the text form that TCONDLIST_fromString hands to the parser. Failures push a status,
 * often one at each level they pass through, and come back as null, -1, 0 or an empty string.
 */
#include "tsl/cond/condlist.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "cond_text.h"
#include "tsl/cond/condparse.h"
#include "tsl/status.h"

// Deleting the structure alone does not free the conditions; TCONDEXPR_destroy does that before it
// lets the list go.
struct TCONDEXPR {
  TLIST* conds = nullptr;  // TCOND copies, owned
};

// As with TCONDEXPR, the items are freed by the destroy function, not by a destructor.
struct TCONDLIST {
  TLIST* exprs = nullptr;  // TCONDEXPR objects, owned
};

namespace {

using tsl::cond::IsDigit;
using tsl::cond::IsLetter;
using tsl::cond::IsParmChar;
using tsl::cond::IsStringChar;

// These numbers become part of the status codes that Push builds, so renumbering an entry changes
// the codes that callers see.
enum Fn {
  kListCreate = 101, kListFromString = 102, kListDestroy = 103, kListAddCondition = 104,
  kListAddExpression = 105, kListAppendList = 106, kListEvaluate = 107, kListConstBegin = 108,
  kListConstEnd = 109, kListToString = 110,
  kExprCreate = 151, kExprDestroy = 152, kExprAddCondition = 153, kExprDup = 154,
  kExprConstBegin = 155, kExprConstEnd = 156,
  kCondCreate = 201, kCondCreateWithText = 202, kCondCreateRange = 203,
  kCondCreateTimeRange = 204, kCondDestroy = 205, kCondDup = 206, kCondToString = 207,
  kCondGetName = 208, kCondGetOperator = 209, kCondGetValue = 210, kCondGetType = 211,
  kCondGetRangeStart = 212, kCondGetRangeEnd = 213, kCondValueToString = 214,
};

// The status code joins a fixed base, the function number and the place inside the function:
// kCondCreate (201) at site 50 gives 27201050. A site must stay below 1000, or it would run into
// the function number. The arguments are passed on as they are, which is why callers cast int32_t
// fields to long for %ld.
template <class... A>
void Push(int fn, int site, const char* fmt, const A&... a) {
  TSL_PushStatus(27000000L + fn * 1000L + site, -1, 0, fmt, a...);
}

// Walks a list's items through its constant iterators.
template <class F>
bool ForEach(const TLIST* list, F&& f) {
  // The result is true for an empty list, and false when an iterator could not be made or the
  // callback stopped the walk. A caller that stops early on purpose therefore has to keep its
  // answer in a captured variable.
  TLISTITER* it = TLIST_constBegin(list);
  TLISTITER* end = TLIST_constEnd(list);
  bool ok = it && end;
  if (ok)
    for (; !it->equals(it, end); it->next(it))
      if (!f(it->get(it))) {
        ok = false;
        break;
      }
  if (it) it->destroy(it);
  if (end) end->destroy(end);
  return ok;
}

// The checks pass the limit plus one, so that a result above the limit means "too long" without
// searching further for the end. The printing code passes the limit itself and so never reads
// beyond it.
size_t BoundedLength(const char* text, size_t width) { return strnlen(text, width); }

// Accepts "wday" or "a_1", and refuses an empty name, "2nd" and "a-b". The parser has to find the
// name again between square brackets, so the characters are restricted before a condition is made.
bool CheckName(int fn, const char* name) {
  const size_t len = BoundedLength(name, TCOND_NAME_MAX + 1);
  if (len > size_t(TCOND_NAME_MAX)) {
    // The name may have no terminator within the range looked at, so the message gets a bounded
    // copy with the first TCOND_NAME_MAX + 1 characters.
    Push(fn, 200, "Condition name is too long: %s", std::string(name, len).c_str());
    return false;
  }
  bool ok = len > 0 && IsLetter(static_cast<unsigned char>(name[0]));
  for (size_t i = 1; ok && i < len; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    ok = IsLetter(c) || IsDigit(c) || c == '_';
  }
  if (!ok) Push(fn, 210, "Condition name is not a letter followed by letters, digits or underscores: %s", name);
  return ok;
}

// A parameter is printed between two "@" signs, so "@" is refused inside one but allowed in a
// string: "a@b" passes as a string and fails as a parameter. Blanks, quotes, brackets, braces and
// bytes from 0x7F up fail in both. An empty text passes.
bool CheckText(int fn, const char* text, bool parm) {
  const size_t len = BoundedLength(text, TCOND_VALUE_MAX + 1);
  if (len > size_t(TCOND_VALUE_MAX)) {
    Push(fn, 300, "Condition value is too long: %s", std::string(text, len).c_str());
    return false;
  }
  for (size_t i = 0; i < len; ++i) {
    // The cast keeps bytes above 0x7F from turning negative where char is signed.
    const auto c = static_cast<unsigned char>(text[i]);
    if (!(parm ? IsParmChar(c) : IsStringChar(c))) {
      Push(fn, 310, "Condition value cannot be written in a condition text: %s", text);
      return false;
    }
  }
  return true;
}

// Derives the type that the value's kind calls for and compares it with the declared one at the
// end: a number under TCOND_TYPE_STRING is refused with site 360. For a single condition only the
// start value comes through here; for a range both ends do.
bool CheckValue(int fn, const char* name, long type, const TCONDVALUE& v) {
  long wanted = 0;
  switch (v.kind) {
    case TCOND_KIND_NUMBER:
      wanted = TCOND_TYPE_INT;
      break;
    case TCOND_KIND_STRING:
      if (!CheckText(fn, v.data.text, false)) return false;
      wanted = TCOND_TYPE_STRING;
      break;
    case TCOND_KIND_TIME: {
      const TCONDTIME& t = v.data.time;
      // One parameter part is enough to refuse the mark. A whole value can still be a parameter
      // through TCOND_KIND_PARM.
      if (t.weekdayIsParm || t.minuteIsParm) {
        Push(fn, 320, "Condition time mark with a parameter cannot be written in a condition text.");
        return false;
      }
      // The number is an index into kWeekdayWords, which has ten entries: 0 to 6 for the days,
      // then 7 to 9 for Everyday, Weekdays and Weekend.
      if (t.weekday.number < 0 || t.weekday.number > 9) {
        Push(fn, 330, "Unknown weekday number: %ld", long(t.weekday.number));
        return false;
      }
      if (t.minute.number < 0) {
        Push(fn, 340, "Negative minute %ld cannot be written in a condition text.", long(t.minute.number));
        return false;
      }
      wanted = TCOND_TYPE_TIME;
      break;
    }
    // This case returns directly and skips the type comparison below.
    case TCOND_KIND_PARM:
      // A parameter stands for a value of any type until it is filled in.
      return CheckText(fn, v.data.text, true);
    default:
      Push(fn, 350, "Unknown condition value kind %ld.", long(v.kind));
      return false;
  }
  if (wanted != type) {
    Push(fn, 360, "Variable (%s) and value types do not match.", name);
    return false;
  }
  return true;
}

// A condition is only made when its text form reads back as the same condition.
bool CheckCondition(int fn, const char* name, long type, long op, const TCONDVALUEREC& rec) {
  // The name is checked first because later messages print it with %s and rely on its being
  // terminated.
  if (!CheckName(fn, name)) return false;
  // The limits also protect TCOND_toString, which uses type and operator as table indexes.
  if (type < TCOND_TYPE_INT || type > TCOND_TYPE_TIME) {
    Push(fn, 400, "Unknown condition primitive type %ld.", type);
    return false;
  }
  if (op < TCOND_OP_EQ || op > TCOND_OP_IN) {
    Push(fn, 410, "Unknown condition operator %ld.", op);
    return false;
  }
  if (rec.form != TCOND_FORM_SINGLE && rec.form != TCOND_FORM_RANGE) {
    Push(fn, 420, "Unknown condition value form %ld.", long(rec.form));
    return false;
  }
  // "in" needs two ends to compare with, so a single value is refused.
  if (op == TCOND_OP_IN && rec.form == TCOND_FORM_SINGLE) {
    Push(fn, 430, "IN_RANGE op given on non-range values for variable %s.", name);
    return false;
  }
  if (!CheckValue(fn, name, type, rec.start)) return false;
  // The end value is looked at only for a range; in a single condition its content is ignored.
  if (rec.form == TCOND_FORM_RANGE) {
    if (!CheckValue(fn, name, type, rec.end)) return false;
    if (rec.start.kind != rec.end.kind && rec.start.kind != TCOND_KIND_PARM &&
        rec.end.kind != TCOND_KIND_PARM) {
      Push(fn, 440, "Types of range values do not match.");
      return false;
    }
  }
  return true;
}

// Nothing is allocated until the checks have passed. The fn argument is the number of the public
// function, so a status names the call the user made and not this helper.
TCOND* NewCond(int fn, const char* name, long type, long op, const TCONDVALUEREC& rec) {
  if (!CheckCondition(fn, name, type, op, rec)) return nullptr;
  auto* c = new (std::nothrow) TCOND{};
  if (!c) {
    Push(fn, 100, "Could not allocate %u bytes for a structure.", unsigned(sizeof(TCOND)));
    return nullptr;
  }
  // The structure starts zeroed and the name was checked to be at most TCOND_NAME_MAX long, so the
  // copy needs no terminator of its own.
  std::memcpy(c->name, name, BoundedLength(name, TCOND_NAME_MAX));
  c->type = static_cast<int32_t>(type);
  c->op = static_cast<int32_t>(op);
  c->value = rec;
  return c;
}

// Adds one value to the end of the text: 480 for a number, "set" in double quotes for a string,
// <Mon,480> for a time mark and @name@ for a parameter. When a step fails, the parts already
// appended stay in out, so the caller has to discard or repair it.
bool AppendValueText(TString* out, const TCONDVALUE& v) {
  char buf[32];
  switch (v.kind) {
    case TCOND_KIND_NUMBER:
      std::snprintf(buf, sizeof buf, "%d", int(v.data.number));
      if (TString_append(out, buf) != 0) {
        Push(kCondValueToString, 100, "Could not append number value to condition string.");
        return false;
      }
      return true;
    case TCOND_KIND_STRING:
      if (TString_append(out, "\"") != 0 ||
          TString_appendSubstr(out, v.data.text, long(BoundedLength(v.data.text, TCOND_VALUE_MAX))) != 0 ||
          TString_append(out, "\"") != 0) {
        Push(kCondValueToString, 200, "Could not append string value to condition string.");
        return false;
      }
      return true;
    case TCOND_KIND_TIME: {
      const TCONDTIME& t = v.data.time;
      if (TString_append(out, "<") != 0) {
        Push(kCondValueToString, 300, "Could not append open time mark to condition string.");
        return false;
      }
      // NewCond lets no time mark with a parameter through, but TCOND_valueToString accepts a
      // value straight from its caller, so this branch can still be reached.
      if (t.weekdayIsParm == 1) {
        if (TString_appendSubstr(out, t.weekday.parm,
                                 long(BoundedLength(t.weekday.parm, TCOND_TIME_PARM_MAX))) != 0) {
          Push(kCondValueToString, 310, "Could not append weekday parm value to condition string.");
          return false;
        }
      } else {
        // Checked again before the table is indexed, since a value given to TCOND_valueToString
        // has not passed CheckValue.
        if (t.weekday.number < 0 || t.weekday.number > 9) {
          Push(kCondValueToString, 320, "Unknown weekday number: %ld", long(t.weekday.number));
          return false;
        }
        if (TString_append(out, tsl::cond::kWeekdayWords[t.weekday.number]) != 0) {
          Push(kCondValueToString, 330, "Could not append weekday string value to condition string.");
          return false;
        }
      }
      if (TString_append(out, ",") != 0) {
        Push(kCondValueToString, 340, "Could not append comma to condition string.");
        return false;
      }
      if (t.minuteIsParm == 1) {
        if (TString_appendSubstr(out, t.minute.parm,
                                 long(BoundedLength(t.minute.parm, TCOND_TIME_PARM_MAX))) != 0) {
          Push(kCondValueToString, 350, "Could not append minute parm value to condition string.");
          return false;
        }
      } else {
        std::snprintf(buf, sizeof buf, "%d", int(t.minute.number));
        if (TString_append(out, buf) != 0) {
          Push(kCondValueToString, 360, "Could not append minute numerical value to condition string.");
          return false;
        }
      }
      if (TString_append(out, ">") != 0) {
        Push(kCondValueToString, 370, "Could not append close time mark to condition string.");
        return false;
      }
      return true;
    }
    case TCOND_KIND_PARM:
      if (TString_append(out, "@") != 0 ||
          TString_appendSubstr(out, v.data.text, long(BoundedLength(v.data.text, TCOND_VALUE_MAX))) != 0 ||
          TString_append(out, "@") != 0) {
        Push(kCondValueToString, 400, "Could not append parm value to condition string.");
        return false;
      }
      return true;
    default:
      return false;
  }
}

// Both tables are indexed by the constant minus one, so their order must follow TCOND_TYPE_INT to
// TCOND_TYPE_TIME and TCOND_OP_EQ to TCOND_OP_IN. The words are part of the text form that the
// parser reads.
const char* const kTypeWords[] = {"{int}", "{string}", "{time}"};
const char* const kOperatorWords[] = {"=", "!=", ">", ">=", "<", "<=", "in"};

}  // namespace

// Conditions.

TCOND* TCOND_create(const char* name, long type, long op, const TCONDVALUEREC* value) {
  if (!name || !value) {
    Push(kCondCreate, 50, "Invalid function arguments. %p, %p, %p", name,
         static_cast<const void*>(value), nullptr);
    return nullptr;
  }
  return NewCond(kCondCreate, name, type, op, *value);
}

TCOND* TCOND_createWithText(const char* name, long op, const char* text) {
  if (!name || !text) {
    // Picks whichever argument is null, the name first, so the message shows the one at fault.
    Push(kCondCreateWithText, 50, "Invalid function argument. %p", name ? text : name);
    return nullptr;
  }
  const size_t len = BoundedLength(text, TCOND_TEXT_VALUE_MAX + 1);
  if (len > size_t(TCOND_TEXT_VALUE_MAX)) {
    // A bad name is reported before an overlong value, the same order that CheckCondition uses.
    if (!CheckName(kCondCreateWithText, name)) return nullptr;
    Push(kCondCreateWithText, 300, "Condition value is too long: %s", text);
    return nullptr;
  }
  TCONDVALUEREC rec{};
  rec.form = TCOND_FORM_SINGLE;
  rec.start.kind = TCOND_KIND_STRING;
  std::memcpy(rec.start.data.text, text, len);
  return NewCond(kCondCreateWithText, name, TCOND_TYPE_STRING, op, rec);
}

// The operator is not a parameter, because a range made here is compared with TCOND_OP_IN. Both
// ends are copied into the record, so the caller's values may go away afterwards.
TCOND* TCOND_createRange(const char* name, long type, const TCONDVALUE* start, const TCONDVALUE* end) {
  if (!name || !start || !end) {
    Push(kCondCreateRange, 50, "Invalid function arguments. %p, %p, %p", name,
         static_cast<const void*>(start), static_cast<const void*>(end));
    return nullptr;
  }
  TCONDVALUEREC rec{};
  rec.start = *start;
  rec.end = *end;
  rec.form = TCOND_FORM_RANGE;
  return NewCond(kCondCreateRange, name, type, TCOND_OP_IN, rec);
}

TCOND* TCOND_createTimeRange(const TCONDVALUE* start, const TCONDVALUE* end) {
  if (!start || !end) {
    Push(kCondCreateTimeRange, 50, "Invalid function arguments. %p, %p",
         static_cast<const void*>(start), static_cast<const void*>(end));
    return nullptr;
  }
  TCONDVALUEREC rec{};
  rec.start = *start;
  rec.end = *end;
  rec.form = TCOND_FORM_RANGE;
  // Name and type are fixed, so each end has to be a time mark or a parameter. Monday minute 480
  // to Friday minute 1020 prints as [time]{time}in[<Mon,480>..<Fri,1020>].
  return NewCond(kCondCreateTimeRange, "time", TCOND_TYPE_TIME, TCOND_OP_IN, rec);
}

int TCOND_destroy(TCOND* cond) {
  if (!cond) {
    Push(kCondDestroy, 50, "Invalid function argument. %p", static_cast<void*>(cond));
    return -1;
  }
  delete cond;
  return 0;
}

// A plain member copy is enough and the checks are not run again; the copy is the caller's to
// destroy.
TCOND* TCOND_dup(const TCOND* cond) {
  if (!cond) {
    Push(kCondDup, 50, "Invalid function argument. %p", static_cast<const void*>(cond));
    return nullptr;
  }
  auto* c = new (std::nothrow) TCOND(*cond);
  if (!c) Push(kCondDup, 100, "Could not allocate %u bytes for a structure.", unsigned(sizeof(TCOND)));
  return c;
}

// Appends to a string the caller already has, so the text that was there before is kept.
int TCOND_valueToString(TString* out, const TCONDVALUE* value) {
  if (!out || !value) {
    Push(kCondValueToString, 50, "Invalid function arguments. %p, %p", static_cast<void*>(out),
         static_cast<const void*>(value));
    return -1;
  }
  return AppendValueText(out, *value) ? 0 : -1;
}

// Builds the parts in the order name, type, operator, value, for example [wday]{int}in[1..5]. The
// smart pointer frees the unfinished string on each early return, and release at the end hands it
// to the caller.
TString* TCOND_toString(const TCOND* cond) {
  if (!cond) {
    Push(kCondToString, 50, "Invalid function argument. %p", static_cast<const void*>(cond));
    return nullptr;
  }
  tsl::TStringPtr s(TString_new(128));
  if (!s) {
    Push(kCondToString, 100, "Could not create string object.");
    return nullptr;
  }
  TString* out = s.get();
  if (TString_append(out, "[") != 0 ||
      TString_appendSubstr(out, cond->name, long(BoundedLength(cond->name, TCOND_NAME_MAX))) != 0 ||
      TString_append(out, "]") != 0) {
    Push(kCondToString, 200, "Could not add condition name to string.");
    return nullptr;
  }
  // Guards the table lookup below; a type outside the range would read past kTypeWords.
  if (cond->type < TCOND_TYPE_INT || cond->type > TCOND_TYPE_TIME) {
    Push(kCondToString, 300, "Unknown condition primitive type %ld.", long(cond->type));
    return nullptr;
  }
  if (TString_append(out, kTypeWords[cond->type - 1]) != 0) {
    Push(kCondToString, 310, "Could not add condition primitive type to string.");
    return nullptr;
  }
  if (cond->op < TCOND_OP_EQ || cond->op > TCOND_OP_IN) {
    Push(kCondToString, 400, "Unknown condition operator %ld.", long(cond->op));
    return nullptr;
  }
  if (TString_append(out, kOperatorWords[cond->op - 1]) != 0) {
    Push(kCondToString, 410, "Could not add condition operator to string.");
    return nullptr;
  }
  if (TString_append(out, "[") != 0) {
    Push(kCondToString, 500, "Could not add open bracket around condition value to string.");
    return nullptr;
  }
  const TCONDVALUEREC& v = cond->value;
  if (v.form == TCOND_FORM_SINGLE) {
    if (TCOND_valueToString(out, &v.start) != 0) {
      Push(kCondToString, 600, "Could not add single value to condition string.");
      return nullptr;
    }
  } else if (v.form == TCOND_FORM_RANGE) {
    // The two dots part the ends of a range, so the start value must be complete before they are
    // added.
    if (TCOND_valueToString(out, &v.start) != 0 || TString_append(out, "..") != 0) {
      Push(kCondToString, 610, "Could not add range start value to condition string.");
      return nullptr;
    }
    if (TCOND_valueToString(out, &v.end) != 0) {
      Push(kCondToString, 620, "Could not add range end value to condition string.");
      return nullptr;
    }
  } else {
    Push(kCondToString, 630, "Could not add range end value to condition string.");
    return nullptr;
  }
  if (TString_append(out, "]") != 0) {
    Push(kCondToString, 700, "Could not add close bracket around condition value to string.");
    return nullptr;
  }
  return s.release();
}

// The pointer leads into the condition itself and is valid only as long as the condition lives. A
// null argument gives an empty string, so that callers can compare the result without a check.
const char* TCOND_getName(const TCOND* cond) {
  if (!cond) {
    Push(kCondGetName, 50, "Invalid function argument. %p", static_cast<const void*>(cond));
    return "";
  }
  return cond->name;
}

long TCOND_getOperator(const TCOND* cond) {
  if (!cond) {
    Push(kCondGetOperator, 50, "Invalid function argument. %p", static_cast<const void*>(cond));
    return 0;
  }
  return cond->op;
}

const char* TCOND_getValue(const TCOND* cond) {
  if (!cond) {
    Push(kCondGetValue, 50, "Invalid function argument. %p", static_cast<const void*>(cond));
    return "";
  }
  const TCONDVALUE& v = cond->value.start;
  // Only these two kinds hold their value in data.text; numbers and time marks give an empty
  // string. A parameter comes back without its "@" signs, so the caller has to look at the kind to
  // tell it from a string.
  if (v.kind != TCOND_KIND_STRING && v.kind != TCOND_KIND_PARM) return "";
  // Made by this family, the text always ends within its field.
  return v.data.text;
}

long TCOND_getType(const TCOND* cond) {
  if (!cond) {
    Push(kCondGetType, 50, "Invalid function argument. %p", static_cast<const void*>(cond));
    return 0;
  }
  return cond->type;
}

const TCONDVALUE* TCOND_getRangeStart(const TCOND* cond) {
  if (!cond) {
    Push(kCondGetRangeStart, 50, "Invalid function argument. %p", static_cast<const void*>(cond));
    return nullptr;
  }
  // The form is not checked: for a single condition this is its only value.
  return &cond->value.start;
}

const TCONDVALUE* TCOND_getRangeEnd(const TCOND* cond) {
  if (!cond) {
    Push(kCondGetRangeEnd, 50, "Invalid function argument. %p", static_cast<const void*>(cond));
    return nullptr;
  }
  return &cond->value.end;
}

// Expressions.

TCONDEXPR* TCONDEXPR_create() {
  auto* e = new (std::nothrow) TCONDEXPR;
  if (!e) {
    Push(kExprCreate, 100, "Could not allocate %u bytes for a structure.", unsigned(sizeof(TCONDEXPR)));
    return nullptr;
  }
  e->conds = TLIST_create(nullptr, nullptr);
  if (!e->conds) {
    Push(kExprCreate, 200, "Could not create list of condition objects.");
    // There is no list to free yet, so a plain delete is enough here.
    delete e;
    return nullptr;
  }
  return e;
}

int TCONDEXPR_destroy(TCONDEXPR* expr) {
  if (!expr) {
    Push(kExprDestroy, 50, "Invalid function argument. %p", static_cast<void*>(expr));
    return -1;
  }
  // The conditions go first, while the list still leads to them; the list and the structure
  // follow.
  ForEach(expr->conds, [](void* c) {
    delete static_cast<TCOND*>(c);
    return true;
  });
  TLIST_destroy(expr->conds);
  delete expr;
  return 0;
}

// Adds a further requirement, since all conditions of an expression must hold. The stored object
// is a duplicate, so the caller still owns cond.
int TCONDEXPR_addCondition(TCONDEXPR* expr, const TCOND* cond) {
  if (!expr || !cond) {
    Push(kExprAddCondition, 50, "Invalid function arguments. %p, %p", static_cast<void*>(expr),
         static_cast<const void*>(cond));
    return -1;
  }
  TCOND* copy = TCOND_dup(cond);
  if (!copy || !TLIST_pushBack(expr->conds, copy)) {
    // The copy is not owned by the list when the push fails, so it is freed here; delete does
    // nothing if the duplication itself returned null.
    delete copy;
    Push(kExprAddCondition, 100, "Could not duplicate condition object.");
    return -1;
  }
  return 0;
}

TCONDEXPR* TCONDEXPR_dup(const TCONDEXPR* expr) {
  if (!expr) {
    Push(kExprDup, 50, "Invalid function argument. %p", static_cast<const void*>(expr));
    return nullptr;
  }
  TCONDEXPR* copy = TCONDEXPR_create();
  if (!copy) {
    Push(kExprDup, 100, "Could not create new condition expression object.");
    return nullptr;
  }
  // Each condition is duplicated in turn, so the two expressions share no conditions and keep the
  // same order.
  const bool ok = ForEach(expr->conds, [copy](void* c) {
    return TCONDEXPR_addCondition(copy, static_cast<TCOND*>(c)) == 0;
  });
  if (!ok) {
    Push(kExprDup, 200, "Could not add condition to condition expression.");
    // Frees the conditions copied so far together with the new expression.
    TCONDEXPR_destroy(copy);
    return nullptr;
  }
  return copy;
}

// The caller destroys the iterator after use, but the conditions it yields still belong to the
// expression.
TLISTITER* TCONDEXPR_constBegin(const TCONDEXPR* expr) {
  if (!expr) {
    Push(kExprConstBegin, 50, "Invalid function argument. %p", static_cast<const void*>(expr));
    return nullptr;
  }
  return TLIST_constBegin(expr->conds);
}

TLISTITER* TCONDEXPR_constEnd(const TCONDEXPR* expr) {
  if (!expr) {
    Push(kExprConstEnd, 50, "Invalid function argument. %p", static_cast<const void*>(expr));
    return nullptr;
  }
  return TLIST_constEnd(expr->conds);
}

// Lists.

TCONDLIST* TCONDLIST_create() {
  auto* l = new (std::nothrow) TCONDLIST;
  if (!l) {
    Push(kListCreate, 100, "Could not allocate %u bytes for a structure.", unsigned(sizeof(TCONDLIST)));
    return nullptr;
  }
  l->exprs = TLIST_create(nullptr, nullptr);
  if (!l->exprs) {
    Push(kListCreate, 200, "Could not create a condition expression list object.");
    delete l;
    return nullptr;
  }
  return l;
}

// The caller owns the resulting list and frees it with TCONDLIST_destroy.
TCONDLIST* TCONDLIST_fromString(const char* text) {
  if (!text) {
    Push(kListFromString, 50, "Invalid function argument. %p", text);
    return nullptr;
  }
  TCONDLIST* list = TCONDLIST_parse(text);
  if (!list) Push(kListFromString, 100, "Could not parse string representation of condition list.");
  return list;
}

int TCONDLIST_destroy(TCONDLIST* list) {
  if (!list) {
    Push(kListDestroy, 50, "Invalid function argument. %p", static_cast<void*>(list));
    return -1;
  }
  ForEach(list->exprs, [](void* e) {
    TCONDEXPR_destroy(static_cast<TCONDEXPR*>(e));
    return true;
  });
  TLIST_destroy(list->exprs);
  delete list;
  return 0;
}

// Wraps the condition in an expression of its own, which makes it an alternative: adding A and
// then B gives A;B. To require both, put them into one expression with TCONDEXPR_addCondition.
int TCONDLIST_addCondition(TCONDLIST* list, const TCOND* cond) {
  if (!list || !cond) {
    Push(kListAddCondition, 50, "Invalid function arguments. %p, %p", static_cast<void*>(list),
         static_cast<const void*>(cond));
    return -1;
  }
  TCONDEXPR* expr = TCONDEXPR_create();
  if (!expr) {
    Push(kListAddCondition, 100, "Could not create a new condition expression.");
    return -1;
  }
  if (TCONDEXPR_addCondition(expr, cond) != 0 || !TLIST_pushBack(list->exprs, expr)) {
    // Destroying the expression also frees the condition copy it may already hold.
    TCONDEXPR_destroy(expr);
    Push(kListAddCondition, 200, "Could not add condition to condition expression.");
    return -1;
  }
  return 0;
}

int TCONDLIST_addExpression(TCONDLIST* list, const TCONDEXPR* expr) {
  if (!list || !expr) {
    Push(kListAddExpression, 50, "Invalid function arguments. %p, %p", static_cast<void*>(list),
         static_cast<const void*>(expr));
    return -1;
  }
  // The list gets a deep copy, so later changes to expr do not reach it.
  TCONDEXPR* copy = TCONDEXPR_dup(expr);
  if (!copy || !TLIST_pushBack(list->exprs, copy)) {
    if (copy) TCONDEXPR_destroy(copy);
    Push(kListAddExpression, 100, "Could not dup condition expression.");
    return -1;
  }
  return 0;
}

int TCONDLIST_appendList(TCONDLIST* list, const TCONDLIST* other) {
  if (!list || !other) {
    Push(kListAppendList, 50, "Invalid function arguments. %p, %p", static_cast<void*>(list),
         static_cast<const void*>(other));
    return -1;
  }
  // Counted first, so that appending a list to itself copies it once.
  long left = TLIST_count(other->exprs);
  const bool ok = ForEach(other->exprs, [&](void* e) {
    // With a list of two appended to itself, left falls from 2 to 0 over the original expressions.
    // If the walk goes on to the new ones, they are passed over without another copy, so it comes
    // to an end.
    if (left-- <= 0) return true;
    // A failure here leaves the expressions already appended in the list.
    if (TCONDLIST_addExpression(list, static_cast<TCONDEXPR*>(e)) != 0) {
      Push(kListAppendList, 100, "Could not add condition expression to condition list.");
      return false;
    }
    return true;
  });
  return ok ? 0 : -1;
}

// Returns 1 as soon as one expression holds. An empty list gives 0, as do invalid arguments, so
// only the pushed status tells those two apart.
int TCONDLIST_evaluate(const TCONDLIST* list, TCOND_TESTFN test, intptr_t word1, intptr_t word2) {
  if (!list || !test) {
    Push(kListEvaluate, 50, "Invalid function arguments. %p, %p", static_cast<const void*>(list),
         reinterpret_cast<void*>(test));
    return 0;
  }
  bool holds = false;
  ForEach(list->exprs, [&](void* e) {
    // An expression without conditions keeps this value and therefore holds.
    bool all = true;
    ForEach(static_cast<TCONDEXPR*>(e)->conds, [&](void* item) {
      const auto* c = static_cast<const TCOND*>(item);
      // The two words are passed through untouched for the test function's own use. A result of 0
      // ends this expression, so its remaining conditions are not tested.
      all = test(c->name, c->op, c->value, c->type, word1, word2) != 0;
      return all;
    });
    holds = all;
    return !holds;  // the first expression that holds ends the walk
  });
  return holds ? 1 : 0;
}

// The items are TCONDEXPR pointers that the list keeps owning; the iterator itself is the caller's
// to destroy.
TLISTITER* TCONDLIST_constBegin(const TCONDLIST* list) {
  if (!list) {
    Push(kListConstBegin, 50, "Invalid function argument. %p", static_cast<const void*>(list));
    return nullptr;
  }
  return TLIST_constBegin(list->exprs);
}

TLISTITER* TCONDLIST_constEnd(const TCONDLIST* list) {
  if (!list) {
    Push(kListConstEnd, 50, "Invalid function argument. %p", static_cast<const void*>(list));
    return nullptr;
  }
  return TLIST_constEnd(list->exprs);
}

// Joins conditions with "&" and expressions with ";", so an expression of A and B followed by one
// of C reads A&B;C. An empty list gives an empty string object, not null.
TString* TCONDLIST_toString(const TCONDLIST* list) {
  if (!list) {
    Push(kListToString, 50, "Invalid function argument. %p", static_cast<const void*>(list));
    return nullptr;
  }
  tsl::TStringPtr s(TString_new(1024));
  if (!s) {
    Push(kListToString, 100, "Could not create string object.");
    return nullptr;
  }
  bool firstExpr = true;
  const bool ok = ForEach(list->exprs, [&](void* e) {
    // The separator goes before each expression except the first, so none is left over at the end.
    if (!firstExpr && TString_append(s.get(), ";") != 0) {
      Push(kListToString, 400, "Could not append a single character to condition list string.");
      return false;
    }
    firstExpr = false;
    bool firstCond = true;
    // Passing on the inner result makes one failed condition stop the outer walk too.
    return ForEach(static_cast<TCONDEXPR*>(e)->conds, [&](void* c) {
      if (!firstCond && TString_append(s.get(), "&") != 0) {
        Push(kListToString, 410, "Could not append a single character to condition list string.");
        return false;
      }
      firstCond = false;
      tsl::TStringPtr text(TCOND_toString(static_cast<TCOND*>(c)));
      if (!text) {
        Push(kListToString, 200, "Could not get string representation of condition object.");
        return false;
      }
      if (TString_appendTString(s.get(), text.get()) != 0) {
        Push(kListToString, 300, "Could not append condition string to condition list string.");
        return false;
      }
      return true;
    });
  });
  // If anything failed, the smart pointer frees the partial text, so the caller gets the complete
  // text or null.
  return ok ? s.release() : nullptr;
}
