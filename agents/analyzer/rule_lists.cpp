// The LIST statements of the RULE language: result objects (310) of rule definitions,
// applied rules and parameters, and the list of entities (300 + 320).
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rule_command_internal.h"
#include "tsl/bytes.h"
#include "tsl/clock.h"
#include "tsl/result.h"

namespace tanalyze {
namespace {

// Answers the LIST statements by reading configuration databases into rows and packing these as a
// column dictionary followed by one fixed-width data block. The rule handlers open a database,
// gather Row values through DefinitionRow or ParmRows, sort them where several rules are listed,
// and hand them to ResultReply with a column list. That one list drives both Dictionary and
// Result, so offsets and bytes agree. Rule definitions come from an expert module's database,
// while what is applied to an entity comes from a->cfg. The entity list has its own columns and
// hand-laid row, and fills the caller's two vectors instead of a reply.
enum Col {
  kRuleName,
  kDescription,
  kEntType,
  kParms,
  kCollection,
  kWhere,
  kPerform,
  kCondition,
  kEventId,
  kMessage,
  kApplied,
  kStatus,
  kEditable,
  kData,
  kStdRule,
  kParmName,
  kCurrVal,
  kDefVal,
  kColumns
};

// The size is what a cell occupies in the row, including a string's terminating zero, so 32 holds
// at most 31 bytes of text. The width goes into the dictionary only and has no effect on the row
// layout.
struct ColumnDef {
  const char* name;
  const char* label;
  long type;
  long size;
  long width;
};

// Indexed by Col, so the entries must stand in the order of the enum. A TSL_TYPE_LONG column needs
// size 4, because Result writes it with Store32 and then advances by the size.
constexpr ColumnDef kDefs[kColumns] = {
    {"RuleName", "Rule Name", TSL_TYPE_STRING, 32, 20},     {"Description", "Description", TSL_TYPE_STRING, 128, 32},
    {"EntType", "Entity Type", TSL_TYPE_STRING, 16, 16},    {"Parms?", "Parms?", TSL_TYPE_STRING, 4, 8},
    {"Collection", "Collection", TSL_TYPE_STRING, 32, 20},  {"Where", "Where", TSL_TYPE_STRING, 256, 64},
    {"Perform", "Perform", TSL_TYPE_STRING, 128, 32},       {"Condition", "Condition", TSL_TYPE_STRING, 128, 32},
    {"EventID", "EventID", TSL_TYPE_STRING, 32, 20},        {"Message", "Message", TSL_TYPE_STRING, 256, 64},
    {"Applied", "Applied", TSL_TYPE_LONG, 4, 8},            {"Status", "Status", TSL_TYPE_LONG, 4, 8},
    {"Editable", "Editable", TSL_TYPE_LONG, 4, 8},          {"Data", "Data", TSL_TYPE_STRING, 256, 64},
    {"StdRule", "StdRule", TSL_TYPE_LONG, 4, 8},            {"ParmName", "Parm Name", TSL_TYPE_STRING, 32, 20},
    {"CurrVal", "Current Value", TSL_TYPE_STRING, 128, 32}, {"DefVal", "Default Value", TSL_TYPE_STRING, 128, 32},
};

const std::vector<Col> kDescribeCols = {kRuleName, kDescription, kEntType, kParms,    kCollection,
                                        kWhere,    kPerform,     kCondition, kEventId, kMessage,
                                        kApplied,  kStatus,      kEditable, kData,    kStdRule};
// The order here is the order in the row. These eight columns start at 0, 32, 160, 176, 180, 184,
// 188 and 192, which makes a row of 196 bytes.
const std::vector<Col> kListCols = {kRuleName, kDescription, kEntType, kParms, kApplied, kStatus, kEditable, kStdRule};
const std::vector<Col> kEntityCols = {kRuleName, kDescription, kParms, kApplied, kStatus, kStdRule};
const std::vector<Col> kParmCols = {kParmName, kRuleName, kCurrVal, kDefVal};

// Cells are indexed by Col, not by their place in a column list, so a row may hold more than the
// list sends. The column's type decides whether text or number is read.
struct Row {
  std::string text[kColumns];
  int32_t number[kColumns] = {};
};

std::vector<unsigned char> Dictionary(const std::vector<Col>& cols) {
  std::vector<unsigned char> d(tsl::DictSize(static_cast<long>(cols.size())), 0);
  tsl::Store32(d.data(), 0, static_cast<int32_t>(cols.size()));
  tsl::Store32(d.data(), 12, 1);  // one data block
  // Columns are packed without padding: each starts where the sizes before it end, exactly as
  // Result advances through a row.
  long offset = 0;
  for (size_t i = 0; i < cols.size(); ++i) {
    const ColumnDef& c = kDefs[cols[i]];
    TSL_SetDictCol(tsl::DictColumn(reinterpret_cast<TDICT*>(d.data()), static_cast<long>(i)), c.type, 0, 0, c.size,
                   c.width, 0, 0, offset, c.name, c.label, 0);
    offset += c.size;
  }
  return d;
}

// A result object of one block holding the rows.
std::vector<unsigned char> Result(const std::vector<Col>& cols, const std::vector<Row>& rows) {
  size_t rowLength = 0;
  for (Col c : cols) rowLength += static_cast<size_t>(kDefs[c].size);
  const int32_t now = static_cast<int32_t>(TSL_ClockNow());
  // The zero fill matters: it terminates the strings, which are copied without their zero, and
  // leaves unset cells empty. With no rows only the two headers remain.
  std::vector<unsigned char> r(tsl::kResultHeaderSize + tsl::kBlockHeaderSize + rowLength * rows.size(), 0);
  tsl::Store32(r.data(), 0, 1);
  tsl::Store32(r.data(), 4, now);
  tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(r.data() + tsl::kResultHeaderSize), 0,
                      static_cast<long>(rows.size()), static_cast<long>(rowLength), now, 0);
  size_t at = tsl::kResultHeaderSize + tsl::kBlockHeaderSize;
  for (const Row& row : rows) {
    for (Col c : cols) {
      const ColumnDef& d = kDefs[c];
      if (d.type == TSL_TYPE_LONG) {
        tsl::Store32(r.data(), at, row.number[c]);
      } else {
        // Cut to the column, which keeps its terminating zero.
        const std::string& t = row.text[c];
        std::memcpy(r.data() + at, t.data(), std::min(t.size(), static_cast<size_t>(d.size - 1)));
      }
      at += static_cast<size_t>(d.size);
    }
  }
  return r;
}

// Lays out the reply as a 4-byte integer, the dictionary and the result. The integer is stored
// before the result is appended, so it counts itself plus the dictionary and is also the offset at
// which the result begins.
int ResultReply(TANALYZE_REPLY* reply, const std::vector<Col>& cols, const std::vector<Row>& rows) {
  const std::vector<unsigned char> d = Dictionary(cols);
  const std::vector<unsigned char> r = Result(cols, rows);
  reply->type = TMSG_TYPE_RESULTDICT;
  reply->data.assign(4, 0);
  reply->data.insert(reply->data.end(), d.begin(), d.end());
  tsl::Store32(reply->data.data(), 0, static_cast<int32_t>(reply->data.size()));
  reply->data.insert(reply->data.end(), r.begin(), r.end());
  return 0;
}

// A value that can't be read comes back as an empty string, so callers can't tell it from one
// stored empty.
std::string Text(HCFG h, const std::string& key, const char* name) {
  std::string t;
  if (!ReadText(h, key, name, t)) return {};
  return t;
}

// The definition's cells of a row.
Row DefinitionRow(HCFG h, const std::string& rule) {
  const std::string key = std::string(kRules) + "/" + rule;
  Row r;
  r.text[kRuleName] = rule;
  r.text[kDescription] = Text(h, key, "DESCRIPTION");
  std::string type;
  r.text[kEntType] = ReadText(h, key, "ENTTYPE", type) ? type : "ALL";
  // Only the presence of a DECLARE text counts here; it is not parsed.
  r.text[kParms] = Text(h, key, "DECLARE").empty() ? "N" : "Y";
  r.text[kCollection] = Text(h, key, "COLLECTION");
  r.text[kWhere] = Text(h, key, "WHERE");
  r.text[kPerform] = Text(h, key, "PERFORM");
  r.text[kCondition] = Text(h, key, "CONDITION");
  r.text[kEventId] = Text(h, key, "EVENTID");
  r.text[kMessage] = Text(h, key, "MESSAGE");
  r.text[kData] = Text(h, key, "DATA");
  // Applied and Status are placeholders for lists that concern no entity; TANALYZE_RuleListEntity
  // overwrites both.
  r.number[kApplied] = 0;
  r.number[kStatus] = 1;
  r.number[kEditable] = ReadLong(h, key, "EDITABLE", 0);
  r.number[kStdRule] = ReadLong(h, key, "STDRULE", 0);
  return r;
}

// The rule names under ANALYZER/RULES (a name list of at most 10,240 bytes).
std::vector<std::string> RuleNames(HCFG h) {
  std::vector<char> buffer(10240, '\0');
  const long n = TSL_CfgBldNameList(h, kRules, T_KEY, static_cast<long>(buffer.size()), buffer.data());
  TSL_ResetStatus(0);
  std::vector<std::string> names;
  if (n <= 0) return names;
  const size_t end = std::min(static_cast<size_t>(n), buffer.size());
  // Names stand one after another, each ended by a zero, and an empty name ends the list. With
  // "A", zero, "BC", zero, zero, the names start at 0 and 2, and the zero at 5 stops the loop.
  // Both the loop and strnlen are bounded by end, so a last name without its zero can't run past
  // the buffer.
  for (size_t i = 0; i < end && buffer[i] != '\0';) {
    const size_t len = strnlen(buffer.data() + i, end - i);
    names.emplace_back(buffer.data() + i, len);
    i += len + 1;
  }
  return names;
}

// Ignores case and is stable: rows with equal names keep the order in which they were gathered,
// for instance that of a->experts when two modules define the same rule.
void SortBy(std::vector<Row>& rows, Col c) {
  std::stable_sort(rows.begin(), rows.end(),
                   [c](const Row& x, const Row& y) { return strcasecmp(x.text[c].c_str(), y.text[c].c_str()) < 0; });
}

// Ties a parameter list to its scope, so early returns and loop turns free it. unique_ptr doesn't
// call the deleter for a null pointer.
struct ParmDeleter {
  void operator()(TPARMLIST* p) const { TSL_ParmFree(p); }
};
using Parms = std::unique_ptr<TPARMLIST, ParmDeleter>;

std::string Value(const TPARMLIST* list, long i, long size) {
  std::vector<char> b(static_cast<size_t>(size), '\0');
  if (TSL_ParmGetValByIdx(list, i, 0, b.data(), size) < 0) return {};
  return b.data();
}

// One row a parameter of the definition's DECLARE, CurrVal from the applied one.
void ParmRows(HCFG h, const std::string& rule, const TPARMLIST* applied, std::vector<Row>& rows) {
  std::string text = Text(h, std::string(kRules) + "/" + rule, "DECLARE");
  if (text.size() > 2047) text.resize(2047);
  if (text.empty()) return;
  // A text that yields no list adds no rows and is not reported as an error.
  Parms list(TSL_ParmAlloc(text.c_str()));
  if (list == nullptr) return;
  for (long i = 0; i < TSL_ParmGetParmCount(list.get()); ++i) {
    char name[64] = {};
    TSL_ParmGetParmName(list.get(), i, name, sizeof name);
    Row r;
    r.text[kParmName] = name;
    r.text[kRuleName] = rule;
    r.text[kDefVal] = Value(list.get(), i, 129);
    // Matched by name, since the applied list may hold other parameters or another order. Without
    // a match CurrVal stays empty, and applied parameters that the definition doesn't declare are
    // not listed.
    if (applied != nullptr) {
      const long at = TSL_ParmFindParmIdx(applied, name);
      if (at >= 0) r.text[kCurrVal] = Value(applied, at, 129);
    }
    rows.push_back(r);
  }
  TSL_ResetStatus(0);
}

// Reads the entity's own copy of the declarations from a->cfg, not the module's defaults. For a
// rule that isn't applied the text is empty; ParmRows accepts a null list as well as one without
// the name.
Parms AppliedParms(TANALYZE* a, const std::string& path, const std::string& rule) {
  const std::string text = Text(a->cfg, "ENTITIES/" + EntityName(path) + "/RULES/" + rule, "DECLARE");
  TSL_ResetStatus(0);
  return Parms(TSL_ParmAlloc(text.c_str()));
}

}  // namespace
}  // namespace tanalyze

using namespace tanalyze;

// An unknown rule gives a valid result with no rows rather than an error, unlike
// TANALYZE_ParmListRule. RuleName repeats the spelling used in the command.
int TANALYZE_RuleDescribe(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply) {
  std::vector<Row> rows;
  Db db;
  if (FindDefinition(a, cmd->ruleName, false, db, nullptr) == 0) rows.push_back(DefinitionRow(db.h, cmd->ruleName));
  return ResultReply(reply, kDescribeCols, rows);
}

int TANALYZE_RuleListAll(TANALYZE* a, const TRULECMD*, TANALYZE_REPLY* reply) {
  std::vector<Row> rows;
  for (const TANALYZE_EXPERTMODULE& m : a->experts) {
    Db db(OpenExisting(m.cfgFile, true));
    TSL_ResetStatus(0);
    // A module whose database can't be opened is left out, and the others are still listed.
    if (db.h == nullptr) continue;
    for (const std::string& rule : RuleNames(db.h)) rows.push_back(DefinitionRow(db.h, rule));
  }
  SortBy(rows, kRuleName);
  return ResultReply(reply, kListCols, rows);
}

int TANALYZE_RuleListEntity(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply) {
  std::string path;
  // CheckPath gets the reply itself, so a failure returns at once without writing another message
  // over it.
  if (CheckPath(a, cmd->secondName, path, reply) != 0) return -1;
  Db db(TANALYZE_FindExpertModule(a, path.c_str()));
  TSL_ResetStatus(0);
  if (db.h == nullptr) return Reply(reply, -1, Format("Unable to open config file for Entity %s!", path, "", 0));
  const std::string applied = "ENTITIES/" + EntityName(path) + "/RULES";
  std::vector<Row> rows;
  // Goes through all rules the entity's module defines, applied or not. An applied rule no longer
  // defined there would not appear.
  for (const std::string& rule : RuleNames(db.h)) {
    Row r = DefinitionRow(db.h, rule);
    const bool isApplied = KeyExists(a->cfg, applied, rule);
    r.number[kApplied] = isApplied ? 1 : 0;
    // Status is read only for an applied rule and is 0 if ACTIVE is missing, so Applied 1 with
    // Status 0 is a normal combination.
    r.number[kStatus] = isApplied ? ReadLong(a->cfg, applied + "/" + rule, "ACTIVE", 0) : 0;
    rows.push_back(r);
  }
  SortBy(rows, kRuleName);
  return ResultReply(reply, kEntityCols, rows);
}

int TANALYZE_ParmListRule(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply) {
  Db db;
  if (FindDefinition(a, cmd->ruleName, false, db, nullptr) != 0) {
    return Reply(reply, -1, Format("Rule %s not found!", cmd->ruleName, "", 0));
  }
  std::vector<Row> rows;
  // No entity is involved, so the null list leaves CurrVal empty in each row.
  ParmRows(db.h, cmd->ruleName, nullptr, rows);
  return ResultReply(reply, kParmCols, rows);
}

int TANALYZE_ParmListRuleEntity(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply) {
  std::string path;
  if (CheckPath(a, cmd->secondName, path, reply) != 0) return -1;
  Db db(TANALYZE_FindExpertModule(a, path.c_str()));
  TSL_ResetStatus(0);
  if (db.h == nullptr) return Reply(reply, -1, Format("Unable to open config file for Entity %s!", path, "", 0));
  // The rule must be defined in this entity's module, but need not be applied: its parameters are
  // then listed with defaults and an empty CurrVal.
  if (!KeyExists(db.h, kRules, cmd->ruleName)) {
    return Reply(reply, -1, Format("Rule %s does not exist!", cmd->ruleName, "", 0));
  }
  const Parms applied = AppliedParms(a, path, cmd->ruleName);
  std::vector<Row> rows;
  ParmRows(db.h, cmd->ruleName, applied.get(), rows);
  return ResultReply(reply, kParmCols, rows);
}

int TANALYZE_ParmListEntity(TANALYZE* a, const TRULECMD* cmd, TANALYZE_REPLY* reply) {
  std::string path;
  if (CheckPath(a, cmd->secondName, path, reply) != 0) return -1;
  Db db(TANALYZE_FindExpertModule(a, path.c_str()));
  TSL_ResetStatus(0);
  if (db.h == nullptr) return Reply(reply, -1, Format("Unable to open config file for Entity %s!", path, "", 0));
  std::vector<Row> rows;
  for (const std::string& rule : RuleNames(db.h)) {
    const Parms applied = AppliedParms(a, path, rule);
    ParmRows(db.h, rule, applied.get(), rows);
  }
  // Sorting by parameter name mixes the rules, so RuleName is what tells equal parameter names
  // apart. These keep the order of RuleNames.
  SortBy(rows, kParmName);
  return ResultReply(reply, kParmCols, rows);
}

// Both vectors must be non-null, and their former contents are replaced. A database without
// entities gives a full dictionary and a result of zero rows, and the return value is still 0.
int TANALYZE_ListEntities(HCFG db, const char* serverName, std::vector<unsigned char>* dict,
                          std::vector<unsigned char>* result) {
  struct EntCol {
    const char* name;
    const char* label;
    long type;
    long size;
  };
  static constexpr EntCol kCols[] = {
      {"Type", "Type", TSL_TYPE_LONG, 4},
      {"QOR", "QOR", TSL_TYPE_STRING, 32},
      {"EntityID", "Entity ID", TSL_TYPE_STRING, 64},
      {"Remote", "Remote", TSL_TYPE_LONG, 4},
      {"Version", "Version", TSL_TYPE_STRING, 32},
      {"ConnectString", "Connect String", TSL_TYPE_STRING, 32},
      {"PublicUser", "Pub User", TSL_TYPE_STRING, 32},
      {"Attributes", "Attributes", TSL_TYPE_STRING, 32},
      {"StdRule", "StdRule", TSL_TYPE_LONG, 4},
      {"StdStore", "StdStore", TSL_TYPE_LONG, 4},
  };
  // The sum of the sizes in kCols. The literal offsets in the row loop (0, 4, 36, 100, 104, 136,
  // 168, 200, 232, 236) follow from the same sizes, so a changed column means changing all three
  // places.
  constexpr long kRowLength = 240;
  constexpr long n = static_cast<long>(std::size(kCols));
  dict->assign(tsl::DictSize(n), 0);
  tsl::Store32(dict->data(), 0, n);
  tsl::Store32(dict->data(), 12, 1);
  long offset = 0;
  for (long i = 0; i < n; ++i) {
    TSL_SetDictCol(tsl::DictColumn(reinterpret_cast<TDICT*>(dict->data()), i), kCols[i].type, 0, 0, kCols[i].size,
                   kCols[i].size, 0, 0, offset, kCols[i].name, kCols[i].label, 0);
    offset += kCols[i].size;
  }

  std::vector<char> names(static_cast<size_t>(TSL_CFG_MAXVALUE), '\0');
  const long got = TSL_CfgBldNameList(db, "ENTITIES", T_KEY, static_cast<long>(names.size()), names.data());
  TSL_ResetStatus(0);
  std::vector<std::string> entities;
  const size_t end = got > 0 ? std::min(static_cast<size_t>(got), names.size()) : 0;
  for (size_t i = 0; i < end && names[i] != '\0';) {
    const size_t len = strnlen(names.data() + i, end - i);
    entities.emplace_back(names.data() + i, len);
    i += len + 1;
  }
  const int32_t now = static_cast<int32_t>(TSL_ClockNow());
  result->assign(tsl::kResultHeaderSize + tsl::kBlockHeaderSize + kRowLength * entities.size(), 0);
  tsl::Store32(result->data(), 0, 1);
  tsl::Store32(result->data(), 4, now);
  tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(result->data() + tsl::kResultHeaderSize), 0,
                      static_cast<long>(entities.size()), kRowLength, now, 0);
  size_t row = tsl::kResultHeaderSize + tsl::kBlockHeaderSize;
  // Captures row by reference, so each call writes into the current row. It copies at most size -
  // 1 bytes, leaving the zero from the fill as terminator.
  auto text = [&](size_t at, size_t size, const std::string& t) {
    std::memcpy(result->data() + row + at, t.data(), std::min(t.size(), size - 1));
  };
  for (const std::string& e : entities) {
    const std::string key = "ENTITIES/" + e;
    // Splits at the first point only: "A.B.C" gives QOR "A" and EntityID "B.C". A name without a
    // point takes serverName as its QOR, or an empty one when that is null.
    const size_t point = e.find('.');
    tsl::Store32(result->data(), row + 0, ReadLong(db, key, "TYPE", 0));
    text(4, 32, point == std::string::npos ? std::string(serverName != nullptr ? serverName : "") : e.substr(0, point));
    text(36, 64, point == std::string::npos ? e : e.substr(point + 1));
    tsl::Store32(result->data(), row + 100, ReadLong(db, key, "REMOTE", 0));
    text(104, 32, Text(db, key, "VERSION"));
    text(136, 32, Text(db, key, "CONNECTSTRING"));
    text(168, 32, Text(db, key, "PUBLICUSERID"));
    text(200, 32, Text(db, key, "ATTRIBUTES"));
    tsl::Store32(result->data(), row + 232, ReadLong(db, key, "STDRULE", 0));
    tsl::Store32(result->data(), row + 236, ReadLong(db, key, "STDSTORE", 0));
    row += kRowLength;
  }
  TSL_ResetStatus(0);
  return 0;
}
