/*
 * Models one analyzer rule as a tree item and carries its commands to the server and back into the
 * tree. DoCommand picks the action: Edit first reloads the rule through ListFromServer and takes
 * its perform and condition texts apart for the dialog, and the dialog in turn calls
 * CreateOnServer or AlterOnServer. Those two build their command from the item's members, so the
 * members have to be set before the call. Commands that change a rule go through RunRuleCommand,
 * and delete, rename and copy touch the owner list only after the server has accepted.
 */
#include "vzkmon/analyzer_rule.h"

#include <strings.h>

#include <array>

#include "vzk/ui/frame.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/analyzer_rule_dlg.h"
#include "vzkmon/entity.h"
#include "vzkmon/items_to_free.h"
#include "vzkmon/menu_resource.h"
#include "vzkmon/rename_rule_dlg.h"
#include "vzkmon/rule_applied_list_dlg.h"
#include "vzkmon/tc_tree.h"
#include "vzkmon/tree_item_list.h"

VZK_IMPLEMENT_SERIAL(CTarnAnalyzerRule, Object, 0)

namespace {

// The largest limit goes with create and alter, whose text carries the whole definition; the
// smaller ones go with commands that hold little more than names.
constexpr size_t kDefinitionBuffer = 2048;
constexpr size_t kNameBuffer = 512;
constexpr size_t kListBuffer = 256;
constexpr int32_t kTreeKindRules = 8;

struct BitmapRow {
  const char* type;
  uint16_t idSet, idClear;
  int pairSet, pairClear;
};
// The Set numbers are for a standard rule, the Clear numbers for any other; ALL has the same in
// both. TarnRuleBitmap skips the ALL row unless it is asked for.
constexpr std::array<BitmapRow, 6> kBitmaps = {{{"SYBASE", 804, 805, 6, 1},
                                                {"NUV", 964, 963, 10, 5},
                                                {"VUV", 990, 989, 11, 12},
                                                {"ORACLE", 802, 803, 7, 2},
                                                {"MSSQLSERVER", 962, 961, 8, 3},
                                                {"ALL", 826, 826, 0, 0}}};

// Splits at every single blank: two blanks in a row give an empty word.
std::vector<std::string> Words(const std::string& text) {
  // Starting with one empty word keeps back() valid for the first character and means that w[0]
  // exists even for an empty text.
  std::vector<std::string> out(1);
  for (const char c : text) {
    if (c == ' ') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

bool IsTrueFalse(const std::string& w) { return w == "TRUE" || w == "FALSE"; }

// One part of a condition from word k: its TRUE/FALSE word and its occurrence or time form.
bool ParsePart(const std::vector<std::string>& w, size_t k, std::string* tf, std::string* kind, std::string* forV,
               std::string* ofV, std::string* unit) {
  // Words past the end read as empty, so a text cut short needs no length tests: TRUE alone ends
  // with an empty unit and is refused.
  auto at = [&](size_t i) { return i < w.size() ? w[i] : std::string(); };
  *tf = at(k);
  std::string unitWord;
  // The place of the keyword tells the forms apart: TRUE FOR 5 MINUTES has FOR right after the
  // truth word, TRUE 3 OF 5 has OF two words on, and TRUE 5 MINUTES has neither.
  if (at(k + 1) == "FOR") {
    *forV = at(k + 2);
    unitWord = at(k + 3);
  } else if (at(k + 2) == "OF") {
    *forV = at(k + 1);
    *ofV = at(k + 3);
    *kind = "Occurence";
    return true;
  } else {
    *forV = at(k + 1);
    unitWord = at(k + 2);
  }
  // The first three letters settle the unit, so SEC, SECOND and SECONDS all give Seconds, the
  // spelling the dialog's combos hold. The words have to be in upper case.
  if (unitWord.rfind("SEC", 0) == 0) *unit = "Seconds";
  else if (unitWord.rfind("MIN", 0) == 0) *unit = "Minutes";
  else if (unitWord.rfind("HOU", 0) == 0) *unit = "Hours";
  else return false;
  *kind = "Time";
  return true;
}

// A clause of the command ends at its ";": one inside a value would start clauses of its own.
std::string ClauseRefusal(const std::string& field, const std::string& value) {
  // Taken as unsigned so that bytes from 0x80 up, such as those of UTF-8 text, do not turn
  // negative where char is signed and pass for control characters below 0x20. An empty result
  // means the value is accepted.
  for (const unsigned char c : value)
    if (c < 0x20 || c == 0x7F) return field + " is not valid: it holds a control character.";
  if (value.find(';') != std::string::npos) return field + " is not valid: it may not hold ';'.";
  return {};
}

}  // namespace

// Finds the entity type without regard to case: Oracle and ORACLE both give 802 and pair 7 for a
// standard rule, 803 and pair 2 otherwise. An unknown type, or ALL when withAll is false, gives
// false and leaves both outputs untouched.
bool TarnRuleBitmap(const std::string& entType, int stdRule, bool withAll, uint16_t* bitmapId, int* pairIndex) {
  for (const BitmapRow& r : kBitmaps) {
    if (!withAll && std::string(r.type) == "ALL") continue;
    if (strcasecmp(entType.c_str(), r.type) != 0) continue;
    *bitmapId = stdRule != 0 ? r.idSet : r.idClear;
    *pairIndex = stdRule != 0 ? r.pairSet : r.pairClear;
    return true;
  }
  return false;
}

// Builds the Rule popup twice from one lambda. The two differ only in that the fixed menu shows
// Delete and Rename greyed; Insert, Edit and Copy stay available in both.
void TarnRegisterRuleMenus() {
  using vzk::ui::MenuDef;
  auto menu = [](bool fixed) {
    MenuDef del = MenuDef::Item("Delete", kTarnCmdDelete);
    MenuDef ren = MenuDef::Item("Rename", kTarnCmdRename);
    del.grayed = fixed;
    ren.grayed = fixed;
    MenuDef top;
    top.items = {MenuDef::Popup("Rule", {MenuDef::Item("Insert", kTarnCmdInsert),
                                         MenuDef::Item("Edit", kTarnCmdEditProperties), del, ren,
                                         MenuDef::Item("Copy", kTarnCmdCopy)})};
    return top;
  };
  SetMenuResource(kTarnRuleMenu, menu(false));
  SetMenuResource(kTarnRuleMenuFixed, menu(true));
}

CTarnAnalyzerRule::CTarnAnalyzerRule() = default;

// The strings go through the setters rather than straight into the members, so that the names and
// the parameter flag are stored in upper case as with any later assignment. The editable and
// standard flags are not arguments; RenameOrCopy and the dialog's OkInsert set them afterwards.
CTarnAnalyzerRule::CTarnAnalyzerRule(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                                     HTSESS session, intptr_t sessionTag, int32_t timeout,
                                     vzk::tctree::TcTree* treeWindow, CTarnCTreeItem* parent, intptr_t userData,
                                     const std::string& aqorName, const std::string& agentName,
                                     const std::string& description, const std::string& hasParms, int32_t applied,
                                     int32_t status, int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, treeWindow, parent, userData,
                     bitmapIndex) {
  SetAQorName(aqorName);
  SetAgentName(agentName);
  SetDescription(description);
  SetHasParms(hasParms);
  applied_ = applied;
  status_ = status;
}

// Differs from the constructor above only in the tree argument, which goes on to the matching base
// constructor.
CTarnAnalyzerRule::CTarnAnalyzerRule(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                                     HTSESS session, intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree,
                                     CTarnCTreeItem* parent, intptr_t userData, const std::string& aqorName,
                                     const std::string& agentName, const std::string& description,
                                     const std::string& hasParms, int32_t applied, int32_t status,
                                     int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, tree, parent, userData,
                     bitmapIndex) {
  SetAQorName(aqorName);
  SetAgentName(agentName);
  SetDescription(description);
  SetHasParms(hasParms);
  applied_ = applied;
  status_ = status;
}

CTarnAnalyzerRule::~CTarnAnalyzerRule() = default;

// Like the setters below, stores the value and returns 1. Those for the QOR, agent, entity type,
// collection and parameter flag turn it into upper case, which is why ListFromServer can test the
// flag against "Y" alone; free texts such as the description and the where clause are kept as
// given.
int CTarnAnalyzerRule::SetAQorName(const std::string& v) {
  aqorName_ = CTarnUpper(v);
  return 1;
}
int CTarnAnalyzerRule::SetAgentName(const std::string& v) {
  agentName_ = CTarnUpper(v);
  return 1;
}
int CTarnAnalyzerRule::SetDescription(const std::string& v) {
  description_ = v;
  return 1;
}
int CTarnAnalyzerRule::SetData(const std::string& v) {
  data_ = v;
  return 1;
}
int CTarnAnalyzerRule::SetEntType(const std::string& v) {
  entType_ = CTarnUpper(v);
  return 1;
}
int CTarnAnalyzerRule::SetHasParms(const std::string& v) {
  hasParms_ = CTarnUpper(v);
  return 1;
}
int CTarnAnalyzerRule::SetCollection(const std::string& v) {
  collection_ = CTarnUpper(v);
  return 1;
}
int CTarnAnalyzerRule::SetWhere(const std::string& v) {
  where_ = v;
  return 1;
}
int CTarnAnalyzerRule::SetPerform(const std::string& v) {
  perform_ = v;
  return 1;
}
int CTarnAnalyzerRule::SetCondition(const std::string& v) {
  condition_ = v;
  return 1;
}
// Unlike the collection and the entity type, the event ID keeps the case it came in.
int CTarnAnalyzerRule::SetEventID(const std::string& v) {
  eventId_ = v;
  return 1;
}
int CTarnAnalyzerRule::SetMessage(const std::string& v) {
  message_ = v;
  return 1;
}
int CTarnAnalyzerRule::SetApplied(int32_t v) {
  applied_ = v;
  return 1;
}
int CTarnAnalyzerRule::SetStatus(int32_t v) {
  status_ = v;
  return 1;
}
int CTarnAnalyzerRule::SetEditable(int32_t v) {
  editable_ = v;
  return 1;
}
int CTarnAnalyzerRule::SetStdRule(int32_t v) {
  stdRule_ = v;
  return 1;
}
// Takes ownership and destroys the list held before, so pointers into that list end here. The
// dialog's OkEdit therefore takes the old list out first when it may have to put it back.
int CTarnAnalyzerRule::SetParmList(std::unique_ptr<CTarnAnalyzerRuleParmList> list) {
  parmList_ = std::move(list);
  return 1;
}

// Two tabs make three columns, matching the two tab stops set along with this text; the last
// column holds just a blank.
std::string CTarnAnalyzerRule::DisplayTextOf(const std::string& name, const std::string& description) {
  return name + "\t" + description + "\t ";
}

// The text is made from the members as they are now, so a later change of the description does not
// show until this is called again.
void CTarnAnalyzerRule::SetRuleDisplay(int32_t firstStop) {
  SetDisplayText(DisplayTextOf(GetName(), description_));
  const int32_t stops[2] = {firstStop, 1200};
  SetTabStops(2, 9, stops);
}

// ---- command texts ----

std::string CTarnAnalyzerRule::DefinitionText(const char* head, bool alter) const {
  // Clauses are joined by semicolons: rule R1 for ORACLE starts as create rule
  // R1;enttype=ORACLE;description='d' and ends with ;message='m';StdRule=0; when it is not
  // standard. Nothing is escaped, so a quote or brace inside an enclosed value would end it early;
  // that is why DefinitionValues hands each value on with its kind of enclosure.
  std::string t = head + GetName();
  t += ";enttype=" + entType_;
  t += ";description='" + description_ + "'";
  // Empty data leaves the clause out altogether, and DefinitionValues likewise lists the data only
  // when there is some.
  if (!data_.empty()) t += ";data={" + data_ + "}";
  const bool parms = parmList_ != nullptr && !parmList_->IsEmpty();
  if (parms) {
    // Parameters A with default 5 and B with an empty default give ;declare A={5}, B={}. Names and
    // defaults are sent, current values are not.
    t += ";declare ";
    for (int i = 0; i < parmList_->GetCount(); ++i) {
      const CTarnAnalyzerRuleParm* p = parmList_->GetAt(i);
      if (i > 0) t += ", ";
      t += p->GetParmName() + "={" + p->GetDefVal() + "}";
    }
  } else if (alter) {
    // An alter without parameters says so outright, while a create just has no such clause.
    t += ";nodeclare";
  }
  t += ";collection " + collection_;
  t += ";where " + where_;
  t += ";perform " + perform_;
  t += ";condition " + condition_;
  t += ";eventid " + eventId_;
  t += ";message='" + message_ + "';";
  t += stdRule_ != 0 ? "StdRule=1;" : "StdRule=0;";
  return t;
}

std::string CTarnAnalyzerRule::CreateText() const { return DefinitionText("create rule ", false); }
std::string CTarnAnalyzerRule::AlterText() const { return DefinitionText("alter rule ", true); }

// Common path of create, alter, delete, rename and copy. It builds the three failure messages from
// what and fail, and returns the result of TarnRunCommand, which the callers treat as failure when
// it is 0.
int CTarnAnalyzerRule::RunRuleCommand(const std::string& command, size_t limit, const char* what, const char* fail,
                                      const std::vector<CTarnCheckedValue>& values) {
  CTarnCommandRequest q;
  q.session = GetSession();
  q.timeoutMs = GetTimeout();
  q.target = Target();
  q.kind = CTarnTargetKind::kAgent;
  q.command = command;
  q.limit = limit;
  q.texts = {std::string("Error sending '") + what + "' message to server",
             std::string("Error retrieving '") + what + "' status from server", fail};
  q.values = values;
  // The QOR and agent names belong to each of these commands, so they are put in front here and
  // callers list only what their own text holds.
  q.values.insert(q.values.begin(), {{"The QOR name", aqorName_, CTarnValueKind::kName},
                                     {"The agent name", agentName_, CTarnValueKind::kName}});
  q.owner = AttachTreeWnd();
  return TarnRunCommand(q);
}

// ---- exchanges ----

namespace {

// Lists what DefinitionText writes, each with the form it is written in. Where, perform and
// condition are absent because they stand bare, without quotes or braces; CreateOnServer and
// AlterOnServer put those through ClauseRefusal instead.
std::vector<CTarnCheckedValue> DefinitionValues(const CTarnAnalyzerRule& r) {
  std::vector<CTarnCheckedValue> v = {
      {"The rule name", r.GetName(), CTarnValueKind::kName},
      {"The entity type", r.GetEntType(), CTarnValueKind::kName},
      {"The description", r.GetDescription(), CTarnValueKind::kSingleQuoted},
      {"The collection", r.GetCollection(), CTarnValueKind::kName},
      {"The event ID", r.GetEventID(), CTarnValueKind::kName},
      {"The message", r.GetMessage(), CTarnValueKind::kSingleQuoted},
  };
  if (!r.GetData().empty()) v.push_back({"The data", r.GetData(), CTarnValueKind::kBraced});
  if (const CTarnAnalyzerRuleParmList* list = r.GetParmList()) {
    for (int i = 0; i < list->GetCount(); ++i) {
      v.push_back({"The parameter name", list->GetAt(i)->GetParmName(), CTarnValueKind::kName});
      v.push_back({"The default value of " + list->GetAt(i)->GetParmName(), list->GetAt(i)->GetDefVal(),
                   CTarnValueKind::kBraced});
    }
  }
  return v;
}

}  // namespace

// Refuses before anything is sent when the name is empty or one of the three bare clauses is not
// acceptable; the first refusal is shown to the user and gives 0. The command reflects the members
// at the moment of the call.
int CTarnAnalyzerRule::CreateOnServer() {
  if (GetName().empty()) {
    TarnShowFailure(AttachTreeWnd(), "Rule name must be specified");
    return 0;
  }
  for (const auto& [field, value] : {std::pair<const char*, const std::string*>{"The where clause", &where_},
                                     {"The perform text", &perform_}, {"The condition", &condition_}}) {
    if (const std::string why = ClauseRefusal(field, *value); !why.empty()) {
      TarnShowFailure(AttachTreeWnd(), why);
      return 0;
    }
  }
  return RunRuleCommand(CreateText(), kDefinitionBuffer, "Create Rule", "Error creating Rule on server.",
                        DefinitionValues(*this));
}

// Makes the same checks as CreateOnServer but sends the alter form, which repeats the whole
// definition rather than just the changed clauses. The dialog's OkEdit puts the new values into
// the members before this call and takes them back if it gives 0.
int CTarnAnalyzerRule::AlterOnServer() {
  if (GetName().empty()) {
    TarnShowFailure(AttachTreeWnd(), "Rule name must be specified");
    return 0;
  }
  for (const auto& [field, value] : {std::pair<const char*, const std::string*>{"The where clause", &where_},
                                     {"The perform text", &perform_}, {"The condition", &condition_}}) {
    if (const std::string why = ClauseRefusal(field, *value); !why.empty()) {
      TarnShowFailure(AttachTreeWnd(), why);
      return 0;
    }
  }
  return RunRuleCommand(AlterText(), kDefinitionBuffer, "Alter Rule", "Error altering rule on server.",
                        DefinitionValues(*this));
}

// Deletes the rule on the server alone; taking the item out of the tree is left to ConfirmDelete.
int CTarnAnalyzerRule::DeleteOnServer() {
  if (GetName().empty()) {
    TarnShowFailure(AttachTreeWnd(), "Rule must be specified");
    return 0;
  }
  return RunRuleCommand("delete rule " + GetName(), kNameBuffer, "Delete Rule", "Error deleting rule on server.",
                        {{"The rule name", GetName(), CTarnValueKind::kName}});
}

// Tells the server only: this item keeps its old name, and RenameOrCopy puts a new item in its
// place. The new name is sent as given, so turning it into upper case is the caller's part.
int CTarnAnalyzerRule::RenameOnServer(const std::string& newName) {
  if (newName.empty()) {
    TarnShowFailure(AttachTreeWnd(), "Rule must be specified");
    return 0;
  }
  return RunRuleCommand("rename rule " + GetName() + " to " + newName, kNameBuffer, "Rename Rule",
                        "Error renaming rule on server.",
                        {{"The rule name", GetName(), CTarnValueKind::kName},
                         {"The new name", newName, CTarnValueKind::kName}});
}

// Differs from RenameOnServer in the verb and the messages alone.
int CTarnAnalyzerRule::CopyOnServer(const std::string& newName) {
  if (newName.empty()) {
    TarnShowFailure(AttachTreeWnd(), "Rule must be specified");
    return 0;
  }
  return RunRuleCommand("copy rule " + GetName() + " to " + newName, kNameBuffer, "Copy Rule",
                        "Error copying rule on server.",
                        {{"The rule name", GetName(), CTarnValueKind::kName},
                         {"The new name", newName, CTarnValueKind::kName}});
}

// Reloads this item from the server, overwriting its members with the row that comes back, and its
// parameters when the row says there are any. Gives 0 when a name is missing, the listing fails or
// the parameters cannot be read; a result with an empty block still counts as success.
int CTarnAnalyzerRule::ListFromServer() {
  QWidget* owner = AttachTreeWnd();
  if (GetName().empty()) {
    TarnShowFailure(owner, "Rule must be specified");
    return 0;
  }
  if (aqorName_.empty()) {
    TarnShowFailure(owner, "AQor must be specified");
    return 0;
  }
  if (agentName_.empty()) {
    TarnShowFailure(owner, "Agent must be specified");
    return 0;
  }
  CTarnListRequest q;
  q.session = GetSession();
  q.timeoutMs = GetTimeout();
  q.target = Target();
  q.command = "list rule rule = " + GetName();
  q.limit = kListBuffer;
  q.values = {{"The QOR name", aqorName_, CTarnValueKind::kName},
              {"The agent name", agentName_, CTarnValueKind::kName},
              {"The rule name", GetName(), CTarnValueKind::kName}};
  CTarnListRun run;
  if (!TarnRunList(q, CTarnTargetKind::kAgent, "Error listing rule!", &run, owner)) return 0;
  // These serve as positions in the columns below, so both have to keep the same order: kWhere is
  // 6 and Where is the seventh entry. A column added to one alone would shift later values into
  // the wrong members.
  enum { kName, kDesc, kData, kType, kParms, kColl, kWhere, kPerform, kCond, kEvent, kMsg, kApplied, kStatus,
         kEditable, kStd };
  const std::vector<CTarnColumnSpec> columns = {
      {"RuleName", kTarnColumnText},   {"Description", kTarnColumnText}, {"Data", kTarnColumnText},
      {"EntType", kTarnColumnText},    {"Parms?", kTarnColumnText},      {"Collection", kTarnColumnText},
      {"Where", kTarnColumnText},      {"Perform", kTarnColumnText},     {"Condition", kTarnColumnText},
      {"EventID", kTarnColumnText},    {"Message", kTarnColumnText},     {"Applied", kTarnColumnLong},
      {"Status", kTarnColumnLong},     {"Editable", kTarnColumnLong},    {"StdRule", kTarnColumnLong, true}};
  bool parmsFailed = false;
  const CTarnReadOutcome read = TarnReadRows(run.result, columns, [&](const CTarnRowView& row) {
    SetDescription(row.Text(kDesc));
    SetData(row.Text(kData));
    SetEntType(row.Text(kType));
    SetHasParms(row.Text(kParms));
    SetCollection(row.Text(kColl));
    // The analyzer keeps the character after WHERE, the blank this item's commands put there:
    // taken back with the clause, it would gain one more blank with every alter.
    std::string w = row.Text(kWhere);
    // With two blanks before the text, the first other character is at 2, so two characters go; a
    // text of blanks alone is emptied.
    w.erase(0, w.find_first_not_of(' ') == std::string::npos ? w.size() : w.find_first_not_of(' '));
    SetWhere(w);
    SetPerform(row.Text(kPerform));
    SetCondition(row.Text(kCond));
    SetEventID(row.Text(kEvent));
    SetMessage(row.Text(kMsg));
    SetApplied(row.Long(kApplied));
    SetStatus(row.Long(kStatus));
    SetEditable(row.Long(kEditable));
    // StdRule may be missing from a row, and the rule then counts as not standard.
    SetStdRule(row.Has(kStd) ? row.Long(kStd) : 0);
    SetDisplayText(DisplayTextOf(row.Text(kName), description_));
    const int32_t stops[2] = {220, 1200};
    SetTabStops(2, 9, stops);
    // A second exchange runs from inside the row handler. When it fails, returning false stops the
    // reading and parmsFailed carries the reason out of the lambda, so that the whole listing
    // counts as failed.
    if (hasParms_ == "Y" && ListParmsFromServer() == 0) {
      parmsFailed = true;
      return false;
    }
    return true;
  });
  if (parmsFailed) return 0;
  return read.end == CTarnReadEnd::kRead || read.end == CTarnReadEnd::kEmptyBlock ? 1 : 0;
}

int CTarnAnalyzerRule::ListParmsFromServer() {
  // The old list goes before the request, so a failure leaves the rule without parameters instead
  // of with outdated ones. Pointers into the old list end here.
  parmList_.reset();
  CTarnListRequest q;
  q.session = GetSession();
  q.timeoutMs = GetTimeout();
  q.target = Target();
  q.command = "list parms rule=" + GetName() + ";";
  q.limit = kListBuffer;
  q.values = {{"The QOR name", aqorName_, CTarnValueKind::kName},
              {"The agent name", agentName_, CTarnValueKind::kName},
              {"The rule name", GetName(), CTarnValueKind::kName}};
  CTarnListRun run;
  if (!TarnRunList(q, CTarnTargetKind::kAgent, "Error listing parms!", &run, AttachTreeWnd())) return 0;
  // Rows are collected in a list of their own and handed over only when the reading ended well, so
  // parmList_ does not get half a listing.
  auto list = std::make_unique<CTarnAnalyzerRuleParmList>(1);
  const CTarnReadOutcome read = TarnReadRows(
      run.result,
      {{"RuleName", kTarnColumnText}, {"ParmName", kTarnColumnText}, {"DefVal", kTarnColumnText},
       {"CurrVal", kTarnColumnText}},
      [&](const CTarnRowView& row) {
        list->AddSorted(std::make_unique<CTarnAnalyzerRuleParm>(aqorName_, agentName_, row.Text(0), row.Text(1),
                                                                row.Text(2), row.Text(3), GetSession(),
                                                                GetSessionTag(), GetTimeout()));
        return true;
      });
  if (read.end != CTarnReadEnd::kRead && read.end != CTarnReadEnd::kEmptyBlock) return 0;
  parmList_ = std::move(list);
  return 1;
}

// ---- text forms ----

int CTarnAnalyzerRule::SplitPerformText(const std::string& perform, std::string* first, std::string* value,
                                        std::string* unit) {
  // At least two blanks are needed: in "X 30 Minutes" they stand at 1 and 4, which gives the value
  // 30 and the unit Minutes. A third blank ends the unit, and the rest is dropped. Clearing first
  // means that all three outputs are empty when the result is 0.
  first->clear();
  value->clear();
  unit->clear();
  if (perform.empty()) return 0;
  const size_t b1 = perform.find(' ');
  if (b1 == std::string::npos) return 0;
  const size_t b2 = perform.find(' ', b1 + 1);
  if (b2 == std::string::npos) return 0;
  *first = perform.substr(0, b1);
  *value = perform.substr(b1 + 1, b2 - b1 - 1);
  const size_t b3 = perform.find(' ', b2 + 1);
  *unit = perform.substr(b2 + 1, b3 == std::string::npos ? std::string::npos : b3 - b2 - 1);
  return 1;
}

int CTarnAnalyzerRule::ParseConditionText(const std::string& condition, int32_t* mode, CTarnConditionFields* f) {
  *f = CTarnConditionFields{};
  *mode = -1;
  // Mode stays -1 and the fields stay at their defaults unless the whole text parses. Mode 0 is a
  // bare condition, 1 a SET part alone and 2 a SET part with a RESET part, the same numbers the
  // dialog uses for its mode buttons.
  if (condition.empty()) return 0;
  const std::vector<std::string> w = Words(CTarnUpper(condition));
  int32_t m = 0;
  size_t setAt = 0;
  size_t resetAt = 0;
  if (IsTrueFalse(w[0])) {
    m = 0;
  } else {
    if (w[0] != "SET" || w.size() < 2 || !IsTrueFalse(w[1])) return 0;
    setAt = 1;
    m = 1;
    // In SET TRUE 3 OF 5 RESET FALSE FOR 10 MINUTES, setAt is 1 and RESET is word 5, so resetAt is
    // 6, the word FALSE. Zero can stand for no RESET because i + 1 is at least 1; of several, the
    // last one counts.
    for (size_t i = 0; i < w.size(); ++i)
      if (w[i] == "RESET") resetAt = i + 1;
    if (resetAt != 0) {
      if (resetAt >= w.size() || !IsTrueFalse(w[resetAt])) return 0;
      m = 2;
    }
  }
  // Parsed into a local first, so that a failure in the reset part does not leave the caller with
  // half a condition.
  CTarnConditionFields out;
  if (!ParsePart(w, setAt, &out.setTrueFalse, &out.setKind, &out.setFor, &out.setOf, &out.setUnit)) return 0;
  if (m == 2 &&
      !ParsePart(w, resetAt, &out.resetTrueFalse, &out.resetKind, &out.resetFor, &out.resetOf, &out.resetUnit))
    return 0;
  *f = out;
  *mode = m;
  return 1;
}

// The static forms work on any text, so the dialog can also take apart what a rule held before
// editing; this one and the next apply them to the members.
int CTarnAnalyzerRule::SplitPerform(std::string* first, std::string* value, std::string* unit) const {
  return SplitPerformText(perform_, first, value, unit);
}

int CTarnAnalyzerRule::ParseCondition(int32_t* mode, CTarnConditionFields* fields) const {
  return ParseConditionText(condition_, mode, fields);
}

// ---- page commands ----

int CTarnAnalyzerRule::DoCommand(uint32_t commandId, const std::vector<std::string>* typeList,
                                 const CTarnRuleCollections& collections) {
  // The result is that of the chosen action, with 0 also for a command this item does not know. A
  // 1 does not prove a change, as a cancelled rename gives it too.
  switch (commandId) {
    case kTarnCmdInsert: return InsertNew(typeList, collections);
    case kTarnCmdDelete: return ConfirmDelete();
    case kTarnCmdEditProperties: return Edit(typeList, collections);
    case kTarnCmdRename: return Rename();
    case kTarnCmdCopy: return Copy();
    case kTarnCmdListApplied: return ShowAppliedList();
    default: return 0;
  }
}

namespace {

bool GiveLists(CTarnAnalyzerRuleDlg& dlg, const std::vector<std::string>* typeList,
               const CTarnRuleCollections& c) {
  // The slots are 0 Oracle, 1 Sybase, 2 MsSqlServer, 3 NUV and 4 VUV. One setter that refuses is
  // enough to keep the dialog from opening.
  if (dlg.SetTypeList(typeList) == 0) return false;
  if (dlg.SetOracleCollections(c.flag[0], c.list[0]) == 0) return false;
  if (dlg.SetSybaseCollections(c.flag[1], c.list[1]) == 0) return false;
  if (dlg.SetMsSqlServerCollections(c.flag[2], c.list[2]) == 0) return false;
  if (dlg.SetNuvCollections(c.flag[3], c.list[3]) == 0) return false;
  return dlg.SetVuvCollections(c.flag[4], c.list[4]) != 0;
}

}  // namespace

// Opens the dialog with this item as context only: session, QOR, agent and user data come from it,
// while the rule to edit stays null. The result of DoModal is not looked at, so 1 means that the
// dialog was shown, not that a rule was made.
int CTarnAnalyzerRule::InsertNew(const std::vector<std::string>* typeList, const CTarnRuleCollections& collections) {
  CTarnAnalyzerRuleDlg dlg(AttachTreeWnd());
  dlg.SetCommand(kTarnCmdInsert);
  dlg.type = "Oracle";
  dlg.performUnit = "Seconds";
  dlg.cond.setTrueFalse = dlg.cond.resetTrueFalse = "TRUE";
  dlg.cond.setKind = dlg.cond.resetKind = "Occurence";
  dlg.cond.setUnit = dlg.cond.resetUnit = "Seconds";
  dlg.conditionMode = 0;
  dlg.stdRule = 0;
  dlg.SetEditRule(nullptr);
  dlg.SetContextRule(this);
  if (!GiveLists(dlg, typeList, collections)) return 0;
  dlg.DoModal();
  return 1;
}

// Lists the rule again first, so that the dialog starts from the server's values. A perform or
// condition text that cannot be taken apart stops the edit, since there would be nothing to put
// into its fields.
int CTarnAnalyzerRule::Edit(const std::vector<std::string>* typeList, const CTarnRuleCollections& collections) {
  if (ListFromServer() == 0) return 0;
  std::string first, value, unit;
  if (SplitPerform(&first, &value, &unit) == 0) return 0;
  int32_t mode = -1;
  CTarnConditionFields fields;
  if (ParseCondition(&mode, &fields) == 0) return 0;
  CTarnAnalyzerRuleDlg dlg(AttachTreeWnd());
  dlg.SetCommand(kTarnCmdEditProperties);
  dlg.ruleName = GetName();
  dlg.type = entType_;
  dlg.eventId = eventId_;
  dlg.collection = collection_;
  dlg.description = description_;
  dlg.data = data_;
  dlg.message = message_;
  dlg.where = where_;
  dlg.performValue = value;
  dlg.performUnit = unit;
  dlg.conditionMode = mode;
  dlg.cond = fields;
  dlg.stdRule = stdRule_;
  // Here the item is both the rule being edited and the context, so parameters looked up under the
  // context's name are its own.
  dlg.SetEditRule(this);
  dlg.SetContextRule(this);
  if (!GiveLists(dlg, typeList, collections)) return 0;
  dlg.DoModal();
  return 1;
}

// Deletes on the server first and only then takes the item out of its list. Any answer but Yes, or
// a failed delete, gives 0 and leaves the tree as it is.
int CTarnAnalyzerRule::ConfirmDelete() {
  const int answer = vzk::ui::MessageBox(AttachTreeWnd(), "OK to delete " + GetName() + "?", "",
                                         vzk::ui::kMbYesNo | vzk::ui::kMbIconExclamation);
  if (answer != vzk::ui::kIdYes || DeleteOnServer() == 0) return 0;
  CTarnCTreeItemList* owner = GetOwnerList();
  if (owner == nullptr) return 1;
  vzk::tctree::TcTree* tree = GetTreeWindow();
  // RemoveItem hands back this very object, whose method is still running, so the pointer has to
  // be held rather than dropped here.
  std::unique_ptr<CTarnCTreeItem> self = owner->RemoveItem(this, 1);
  // Taking the list out of the tree and putting it back makes the tree show the list as it now
  // stands.
  owner->RemoveFromTree(tree, nullptr, 0);
  owner->InsertIntoTree(tree, nullptr, 0);
  // Freed by the tree's host once this command has returned.
  CTarnItemsToFree::Post(std::move(self));
  return 1;
}

// Shared by Rename and Copy. Neither changes this item's name: a new item joins the owner list,
// and for a rename the old one then leaves it. A cancelled dialog, an empty name and a failed
// command all end with 1 and an unchanged list.
int CTarnAnalyzerRule::RenameOrCopy(bool rename) {
  CTarnRenameRuleDlg dlg;
  dlg.SetCommand(rename ? kTarnCmdRename : kTarnCmdCopy);
  dlg.SetRule(this);
  dlg.titleText = rename ? "Rename Analyzer Rule" : "Copy Analyzer Rule";
  dlg.nameText = GetName();
  dlg.toText = "to";
  dlg.newName.clear();
  if (dlg.DoModal() != vzk::ui::kIdOk || dlg.newName.empty()) return 1;
  // Names are kept and sent in upper case: the analyzer stores the rule as the item names it.
  const std::string newName = CTarnUpper(dlg.newName);
  if ((rename ? RenameOnServer(newName) : CopyOnServer(newName)) == 0) return 1;
  uint16_t bitmapId = 0;
  int32_t pair = GetBitmapIndex();
  int tablePair = 0;
  // The tree turns the pair from the table into an index of its own. Without a tree, or for a type
  // not in the table, the new item takes over this item's index.
  if (TarnRuleBitmap(entType_, stdRule_, false, &bitmapId, &tablePair) && GetTCTree() != nullptr)
    pair = GetTCTree()->GetBitmapIndex(kTreeKindRules, tablePair);
  // The new item gets what the tree shows and what addresses the server. Where, perform, condition
  // and the like are not carried over; Edit loads them with ListFromServer.
  auto item = std::make_unique<CTarnAnalyzerRule>(newName, bitmapId, bitmapId, kTarnRuleMenu, GetSession(),
                                                  GetSessionTag(), GetTimeout(), GetTreeWindow(), nullptr,
                                                  GetUserData(), aqorName_, agentName_, description_, hasParms_, 0,
                                                  status_, pair);
  item->SetTCTree(GetTCTree());
  // A copy can be edited even when its source cannot, while a renamed rule keeps its state.
  item->SetEditable(rename ? editable_ : 1);
  item->SetStdRule(stdRule_);
  item->SetRuleDisplay(220);
  CTarnCTreeItemList* owner = GetOwnerList();
  if (owner == nullptr) return 1;
  vzk::tctree::TcTree* tree = GetTreeWindow();
  owner->AddItem(std::move(item), 0, 1);
  std::unique_ptr<CTarnCTreeItem> old;
  // From here the local pointer, not the list, owns this object, which keeps it alive for the
  // lines that follow.
  if (rename) old = owner->RemoveItem(this, 1);
  owner->RemoveFromTree(tree, nullptr, 0);
  owner->InsertIntoTree(tree, nullptr, 0);
  if (old != nullptr) CTarnItemsToFree::Post(std::move(old));
  return 1;
}

int CTarnAnalyzerRule::Rename() { return RenameOrCopy(true); }
int CTarnAnalyzerRule::Copy() { return RenameOrCopy(false); }

int CTarnAnalyzerRule::ShowAppliedList() {
  CTarnRuleAppliedListDlg dlg;
  dlg.DoModal();
  return 1;
}
