/*
 * Runs the dialog that creates or edits an event handler and manages the actions listed under it.
 * OnInitDialog loads the actions from the server into a list the dialog owns, and the tree's nodes
 * point into that list, so the nodes must go before the actions do. Editors and menu commands
 * change the actions, and AfterAction then rebuilds the tree. In insert mode the handler is
 * created by OK or by the first Insert, which also switches the dialog to edit mode. The command,
 * owner and session must be set before the dialog opens.
 */
#include "vzkmon/event_handler_dlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "vzk/ui/cursor.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/message.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/action_data_mask.h"
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/alert_event_action.h"
#include "vzkmon/alert_event_handler.h"
#include "vzkmon/tarn_lists.h"
#include "vzkmon/entity.h"
#include "vzkmon/tree_item_list.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;
using vzk::ui::kStyleDropDownList;
using vzk::ui::kStyleGroup;
using vzk::ui::kStyleSort;
using vzk::ui::kStyleVScroll;

// The wildcards * and ? are allowed, but the dot is not: CreateHandler joins server, entity and
// event id with dots, and a dot typed inside a part would blur where the name splits.
constexpr const char* kBoxChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_*?";
constexpr const char* kAlerterAgent = "ALERTER";
constexpr int kServerMax = 127, kEntityMax = 31, kEventIdMax = 31;

vzk::ui::DialogDef EventHandlerTable() {
  vzk::tctree::TcTree::RegisterWindowClass();
  vzk::ui::DialogDef d;
  d.id = kTarnEventHandlerDialogId;
  d.caption = "Event Handlers";
  d.cx = 290;
  d.cy = 250;
  // Builds a label and its Yes and No buttons. The group style sits on Yes alone, so each pair
  // forms its own radio group and Yes has index 0 when the data exchange reads it.
  auto question = [](int label, int yes, int no, const char* text, int y) {
    return std::vector<ControlDef>{{label, ControlKind::kStatic, text, 7, y + 1, 170, 8},
                                   {yes, ControlKind::kRadioButton, "Yes", 190, y, 32, 10, kStyleGroup},
                                   {no, ControlKind::kRadioButton, "No", 228, y, 32, 10}};
  };
  d.controls = {
      {kIdcEhServerLabel, ControlKind::kStatic, "Server:", 7, 9, 40, 8},
      {kIdcEhServer, ControlKind::kComboBox, "", 50, 7, 150, 80, kStyleSort | kStyleVScroll},
      {kIdcEhRefreshServers, ControlKind::kPushButton, "Refresh Servers", 206, 6, 77, 14},
      {kIdcEhEntityLabel, ControlKind::kStatic, "Entity:", 7, 27, 40, 8},
      {kIdcEhEntity, ControlKind::kComboBox, "", 50, 25, 150, 80, kStyleSort | kStyleVScroll},
      {kIdcEhRefreshEntities, ControlKind::kPushButton, "Refresh Entities", 206, 24, 77, 14},
      {kIdcEhEventIdLabel, ControlKind::kStatic, "Event ID:", 7, 45, 40, 8},
      {kIdcEhEventId, ControlKind::kComboBox, "", 50, 43, 150, 80, kStyleSort | kStyleVScroll},
      {kIdcEhRefreshEventIds, ControlKind::kPushButton, "Refresh Event IDs", 206, 42, 77, 14},
      {kIdcEhPriorityLabel, ControlKind::kStatic, "Priority:", 7, 63, 40, 8},
      {kIdcEhPriority, ControlKind::kEdit, "", 50, 61, 50, 12, kStyleVScroll},
  };
  for (const auto& q : {question(kIdcEhLogLabel, kIdcEhLogYes, kIdcEhLogNo, "Record this event in the Event Log?", 78),
                        question(kIdcEhIncidentLabel, kIdcEhIncidentYes, kIdcEhIncidentNo,
                                 "Open an incident for this event?", 91),
                        question(kIdcEhDupsLabel, kIdcEhDupsYes, kIdcEhDupsNo,
                                 "Open new incidents for duplicate events?", 104),
                        question(kIdcEhCloseLabel, kIdcEhCloseYes, kIdcEhCloseNo,
                                 "Close incident after last action completes?", 117)})
    d.controls.insert(d.controls.end(), q.begin(), q.end());
  const std::vector<ControlDef> rest = {
      {kIdcEhRemoveLabel, ControlKind::kStatic, "Remove incident from display", 7, 134, 104, 8},
      {kIdcEhDisplayTime, ControlKind::kEdit, "", 112, 132, 44, 12, kStyleVScroll},
      {kIdcEhDisplayUnit, ControlKind::kComboBox, "", 160, 132, 52, 60, kStyleDropDownList | kStyleVScroll},
      {kIdcEhAfterLabel, ControlKind::kStatic, "after closing.", 216, 134, 60, 8},
      {kIdcEhActions, ControlKind::kGroupBox, "Actions:", 7, 149, 276, 77},
      {kIdcEhHeadId, ControlKind::kStatic, "ID", 16, 161, 12, 8},
      {kIdcEhHeadType, ControlKind::kStatic, "Type", 36, 161, 40, 8},
      {kIdcEhHeadData, ControlKind::kStatic, "Data", 92, 161, 40, 8},
      ControlDef::Custom(kIdcEhTree, "TCTREE", 13, 171, 208, 51, 0x2400),
      {kIdcEhInsert, ControlKind::kPushButton, "Insert", 226, 171, 50, 14},
      {kIdcEhEdit, ControlKind::kPushButton, "Edit", 226, 189, 50, 14},
      {kIdcEhDelete, ControlKind::kPushButton, "Delete", 226, 207, 50, 14},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 176, 231, 50, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 233, 231, 50, 14},
  };
  d.controls.insert(d.controls.end(), rest.begin(), rest.end());
  return d;
}

std::string Trimmed(const std::string& s) {
  const char* blanks = " \t\r\n";
  const size_t b = s.find_first_not_of(blanks);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// A server or entity with a wildcard stands for all of them.
std::string AnyIfWild(const std::string& s) { return s.find_first_of("*?") != std::string::npos ? "*" : s; }

// "5 Minutes" as amount and unit; both empty without a blank.
void SplitTime(const std::string& t, std::string* amount, std::string* unit) {
  // Cuts at the first blank and skips further ones, so "5   Minutes" still gives "5" and
  // "Minutes"; "5 " gives the amount with an empty unit.
  const size_t blank = t.find(' ');
  if (blank == std::string::npos) {
    amount->clear();
    unit->clear();
    return;
  }
  *amount = t.substr(0, blank);
  const size_t u = t.find_first_not_of(' ', blank);
  *unit = u == std::string::npos ? std::string() : t.substr(u);
}

// Type starts 30 and Data 120 after the start of the id; ShowAction and AlignColumns must use the
// same stops, or the heads drift from their columns.
constexpr int32_t kTabStops[3] = {30, 120, 1200};

// Both bitmap ids get the same picture, chosen by the run-when state: pair 1 takes bitmap B, and
// other pairs take A. The display text is built here from the action's current fields, so this
// must run again after an edit.
void ShowAction(CTarnAlertEventAction* a, const CTarnTCTree& tree) {
  const int pair = TarnAlertEventActionBitmapPair(a->GetRunWhen());
  const uint16_t bitmap = pair == 1 ? kTarnAlertEventActionBitmapB : kTarnAlertEventActionBitmapA;
  a->SetBitmapIdA(bitmap);
  a->SetBitmapIdB(bitmap);
  a->SetBitmapIndex(tree.GetBitmapIndex(kTarnAlertEventActionTreeKind, pair));
  a->SetDisplayText(CTarnEventHandlerDlg::ActionLine(*a));
  a->SetTabStops(3, 9, kTabStops);
}

}  // namespace

CTarnEventHandlerDlg::CTarnEventHandlerDlg(QWidget* parent) : vzk::ui::Dialog(EventHandlerTable(), parent) {
  using vzk::ui::ControlNotify;
  OnNotify(kIdcEhServer, ControlNotify::kDropDown, [this] { OnDropServers(); });
  OnNotify(kIdcEhEntity, ControlNotify::kDropDown, [this] { OnDropEntities(); });
  OnNotify(kIdcEhEventId, ControlNotify::kDropDown, [this] { OnDropEventIds(); });
  OnCommand(kIdcEhRefreshServers, [this] { OnRefreshServers(); });
  OnCommand(kIdcEhRefreshEntities, [this] { OnRefreshEntities(); });
  OnCommand(kIdcEhRefreshEventIds, [this] { OnRefreshEventIds(); });
  for (int id : {kIdcEhServer, kIdcEhEntity, kIdcEhEventId, kIdcEhDisplayUnit}) {
    // A combo box can change by typing or by picking from its list, and both must mark the dialog
    // as modified, or OK would send nothing.
    OnNotify(id, ControlNotify::kChanged, [this] { Modified(); });
    OnNotify(id, ControlNotify::kSelChange, [this] { Modified(); });
  }
  for (int id : {kIdcEhPriority, kIdcEhDisplayTime}) OnNotify(id, ControlNotify::kChanged, [this] { Modified(); });
  // Relies on the button ids running on from the first Yes to the last No, with the labels of the
  // later questions between them. The labels are skipped because they are no buttons.
  for (int id = kIdcEhLogYes; id <= kIdcEhCloseNo; ++id)
    if (id != kIdcEhIncidentLabel && id != kIdcEhDupsLabel && id != kIdcEhCloseLabel)
      OnCommand(id, [this] { Modified(); });
  OnCommand(kIdcEhInsert, [this] { OnInsert(); });
  OnCommand(kIdcEhEdit, [this] { OnEdit(); });
  OnCommand(kIdcEhDelete, [this] { OnDelete(); });
  using vzk::tctree::kTcNotifyOpen;
  using vzk::tctree::kTcNotifyRightButton;
  using vzk::tctree::kTcNotifySelect;
  for (uint32_t msg : {kTcNotifySelect, kTcNotifyOpen, kTcNotifyRightButton})
    vzk::ui::SetMessageHandler(this, msg, [this, msg](intptr_t, intptr_t l) { return OnTreeNotify(msg, l); });
  // The commands of an action's context menu go to the action whose menu it was.
  OnCommandRange(kTarnCmdInsert, kTarnCmdEditProperties, [this](uint32_t id) {
    if (id != kTarnCmdInsert && id != kTarnCmdDelete && id != kTarnCmdEditProperties) return;
    // The node that was clicked comes before the selected one, since the menu belongs to it.
    // ActionOf gives null for a node that does not lead to a listed action.
    CTarnAlertEventAction* a = treeWindow_ != nullptr ? ActionOf(treeWindow_->NotifiedNode()) : nullptr;
    if (a == nullptr) a = SelectedAction();
    if (a == nullptr) return;
    if (id == kTarnCmdInsert) {
      if (!KeyGiven()) return;
      a->OnCommand(id);
      AfterAction(a);
    } else if (id == kTarnCmdEditProperties) {
      a->OnCommand(id);
      AfterAction(a);
    } else if (a->OnCommand(id) != 0) {
      // Only a completed delete redraws, and it passes no current item because the action is out
      // of the list by then.
      AfterAction(nullptr);
    }
  });
}

CTarnEventHandlerDlg::~CTarnEventHandlerDlg() {
  ReleaseTree();
  actions_.reset();
}

// The control's nodes point at the actions: they go first, and the actions forget them.
void CTarnEventHandlerDlg::ReleaseTree() {
  // OK, Cancel and the destructor each come through here, so it can run twice for one dialog. The
  // null tests cover a dialog that never got its tree or its list.
  if (treeWindow_ != nullptr && actions_ != nullptr) actions_->RemoveFromTree(treeWindow_, nullptr, 0);
  tree_.ResetTree();
  currentNode_ = nullptr;
}

void CTarnEventHandlerDlg::OnCancel() {
  ReleaseTree();
  vzk::ui::Dialog::OnCancel();
}

int CTarnEventHandlerDlg::SetCommand(uint32_t command) {
  command_ = command;
  return 1;
}
int CTarnEventHandlerDlg::SetEventHandler(CTarnAlertEventHandler* handler) {
  handler_ = handler;
  return 1;
}
int CTarnEventHandlerDlg::SetOwnerItem(CTarnAlertEventHandler* owner) {
  owner_ = owner;
  return 1;
}
int CTarnEventHandlerDlg::SetSession(HTSESS session, intptr_t sessionWord, int32_t timeout) {
  session_ = session;
  sessionWord_ = sessionWord;
  timeout_ = timeout;
  // Loaded actions carry the old session, so they are dropped. This frees them without touching
  // the tree, hence the call belongs before the dialog opens.
  actions_.reset();
  return 1;
}

std::string CTarnEventHandlerDlg::ActionLine(const CTarnAlertEventAction& a) {
  return TarnEventActionLine(a.GetSequence(), a.GetType(), a.GetData());
}

// Moves the values in both directions. A radio member holds an index, 0 for Yes and 1 for No,
// which is the reverse of the 1 and 0 the handler's values use.
void CTarnEventHandlerDlg::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.ComboText(kIdcEhServer, m_strServer);
  dx.MaxChars(kIdcEhServer, m_strServer, kServerMax);
  dx.ComboText(kIdcEhEntity, m_strEntity);
  dx.MaxChars(kIdcEhEntity, m_strEntity, kEntityMax);
  dx.ComboText(kIdcEhEventId, m_strEventID);
  dx.MaxChars(kIdcEhEventId, m_strEventID, kEventIdMax);
  dx.Int(kIdcEhPriority, m_nPriority);
  dx.Radio(kIdcEhLogYes, m_nLog);
  dx.Radio(kIdcEhIncidentYes, m_nOpenIncident);
  dx.Radio(kIdcEhDupsYes, m_nNewIncOnDups);
  dx.Radio(kIdcEhCloseYes, m_nCloseAfterLastAction);
  dx.Text(kIdcEhDisplayTime, m_strDisplayTime);
  dx.ComboText(kIdcEhDisplayUnit, m_strDisplayTimeUnit);
}

bool CTarnEventHandlerDlg::OnInitDialog() {
  vzk::ui::Dialog::OnInitDialog();
  // The user data is taken to be a pointer to the lists, which the dialog uses but does not free.
  // It may be null, and the drop-down and refresh handlers test for that.
  lists_ = owner_ != nullptr ? reinterpret_cast<CTarnCLists*>(owner_->GetUserData()) : nullptr;
  treeWindow_ = dynamic_cast<vzk::tctree::TcTree*>(Item(kIdcEhTree));
  // A tree or an action list that fails leaves the tree empty; the fields are still set up
  // in full, so that OK never sends what the operator could not see or type.
  if (treeWindow_ == nullptr || tree_.Init(treeWindow_, kTarnAlertEventActionTreeKind) == 0) {
    treeWindow_ = nullptr;
    actions_ = std::make_unique<CTarnCTreeItemList>(nullptr);
    TarnShowFailure(this, kTextEhTreeInit);
  } else if (LoadActions() != 0) {
    treeWindow_->SetColumnNames({"ID", "Type", "Data"});
    ShowActions(nullptr);
  }
  SetUpFields();
  // Comes last because filling the boxes above can raise the same change notices as the operator's
  // typing.
  modified_ = 0;
  return true;
}

void CTarnEventHandlerDlg::SetUpFields() {
  QComboBox* boxes[] = {ItemAs<QComboBox>(kIdcEhServer), ItemAs<QComboBox>(kIdcEhEntity),
                        ItemAs<QComboBox>(kIdcEhEventId)};
  CTarnNameEdit* edits[] = {&serverEdit_, &entityEdit_, &eventIdEdit_};
  const int limits[] = {kServerMax, kEntityMax, kEventIdMax};
  for (int i = 0; i < 3; ++i) {
    if (boxes[i] == nullptr || boxes[i]->lineEdit() == nullptr) continue;
    edits[i]->Attach(boxes[i]->lineEdit());
    edits[i]->SetAllowedChars(kBoxChars);
    boxes[i]->lineEdit()->setMaxLength(limits[i]);
  }
  priorityEdit_.Attach(kIdcEhPriority, this, true);
  priorityEdit_.SetRange(0, 2147483647);
  displayTimeEdit_.Attach(kIdcEhDisplayTime, this, true);
  displayTimeEdit_.SetRange(0, 2147483647);
  // Ten digits are just enough for the upper bound 2147483647; the display time is capped at
  // eight, so 99999999 is the largest that can be typed.
  if (auto* e = ItemAs<QLineEdit>(kIdcEhPriority)) e->setMaxLength(10);
  if (auto* e = ItemAs<QLineEdit>(kIdcEhDisplayTime)) e->setMaxLength(8);
  if (auto* unit = ItemAs<QComboBox>(kIdcEhDisplayUnit)) {
    unit->clear();
    for (const char* u : {"Seconds", "Minutes", "Hours", "Days"}) unit->addItem(u);
    // The match ignores case, so a stored "minutes" selects "Minutes". A unit that is not among
    // the four gives index -1 and leaves the box unselected.
    unit->setCurrentIndex(unit->findText(QString::fromStdString(m_strDisplayTimeUnit), Qt::MatchFixedString));
  }
  if (command_ == kTarnCmdEditProperties) LockKey();
}

void CTarnEventHandlerDlg::LockKey() {
  // Disables the run of consecutive ids from the server box to the last refresh button. The key
  // names the handler on the server, and the edit path in OnOK sets only the other values.
  for (int id = kIdcEhServer; id <= kIdcEhRefreshEventIds; ++id) EnableItem(id, false);
}

// Returns 1 with an empty list in insert mode or without an owner, as there is nothing to ask the
// server for. Otherwise the rows go into a separate list that replaces actions_ only once the
// reply has been read in full, so a failure never leaves half a list on show.
int CTarnEventHandlerDlg::LoadActions() {
  actions_ = std::make_unique<CTarnCTreeItemList>(nullptr);
  if (command_ == kTarnCmdInsert || owner_ == nullptr) return 1;
  CTarnListRequest q;
  q.session = session_;
  q.timeoutMs = timeout_;
  q.target = owner_->GetAQorName() + "." + owner_->GetAgentName();
  // With the mask PROD.DISK and the event id E7 this reads "list eventactions for PROD.DISK.E7".
  q.command = "list eventactions for " + owner_->GetObjectMask() + "." + owner_->GetEventID();
  q.limit = 256;
  q.values = {{"The server name", owner_->GetAQorName(), CTarnValueKind::kName},
              {"The agent name", owner_->GetAgentName(), CTarnValueKind::kName},
              {"The object mask", owner_->GetObjectMask(), CTarnValueKind::kWord},
              {"The event id", owner_->GetEventID(), CTarnValueKind::kWord}};
  CTarnListRun run;
  if (!TarnRunList(q, CTarnTargetKind::kAgent, kTextEhListActions, &run, this)) return 0;
  // Must stay in the order of the columns below, because the rows are read by these positions.
  enum {
    kMask, kEvent, kSeq, kType, kData, kFormat, kDelay, kRepeatInt, kRepeatCount, kRetryInt, kRetryCount,
    kRepeatFlag, kUseTemplate, kAction, kRunWhen, kInclude, kExclude
  };
  const std::vector<CTarnColumnSpec> columns = {
      {"ObjMask", kTarnColumnText},     {"EventID", kTarnColumnText},       {"Seq", kTarnColumnText},
      {"Type", kTarnColumnText},        {"Data", kTarnColumnText},          {"Format", kTarnColumnText},
      {"TimeDelay", kTarnColumnText},   {"RepeatInt", kTarnColumnText},     {"RepeatCount", kTarnColumnLong},
      {"RetryInt", kTarnColumnText},    {"RetryCount", kTarnColumnLong},    {"RepeatFlag", kTarnColumnLong},
      {"UseTemplate", kTarnColumnLong}, {"Action", kTarnColumnText},        {"RunWhen", kTarnColumnLong, true},
      {"Include", kTarnColumnText, true}, {"Exclude", kTarnColumnText, true}};
  int32_t version[4] = {};
  owner_->GetVersion(version);
  auto list = std::make_unique<CTarnCTreeItemList>(nullptr);
  const CTarnReadOutcome read = TarnReadRows(run.result, columns, [&](const CTarnRowView& row) {
    CTarnActionSettings s;
    s.type = row.Text(kType);
    s.data = row.Text(kData);
    s.format = row.Text(kFormat);
    SplitTime(row.Text(kDelay), &s.timeDelay, &s.timeDelayUnit);
    SplitTime(row.Text(kRepeatInt), &s.repeatInterval, &s.repeatIntervalUnit);
    s.repeatCount = row.Long(kRepeatCount);
    SplitTime(row.Text(kRetryInt), &s.retryInterval, &s.retryIntervalUnit);
    s.retryCount = row.Long(kRetryCount);
    s.repeatOnDups = row.Long(kRepeatFlag);
    // The last three columns are optional: a reply without them gives run-when 0 and empty include
    // and exclude texts.
    s.runWhen = row.Has(kRunWhen) ? row.Long(kRunWhen) : 0;
    s.include = row.Has(kInclude) ? row.Text(kInclude) : std::string();
    s.exclude = row.Has(kExclude) ? row.Text(kExclude) : std::string();
    const CTarnAlertEventAction::Key key{row.Text(kMask), row.Text(kEvent), row.Text(kSeq),
                                         row.Long(kUseTemplate), row.Text(kAction)};
    const int pair = TarnAlertEventActionBitmapPair(s.runWhen);
    const uint16_t bitmap = pair == 1 ? kTarnAlertEventActionBitmapB : kTarnAlertEventActionBitmapA;
    auto a = std::make_unique<CTarnAlertEventAction>(
        key.objectMask + "." + key.eventId + "." + key.sequence, bitmap, bitmap, kTarnAlertEventActionMenu,
        session_, sessionWord_, timeout_, &tree_, nullptr, owner_->GetAQorName(), owner_->GetAgentName(), key, s,
        tree_.GetBitmapIndex(kTarnAlertEventActionTreeKind, pair));
    a->SetVersion(version[0], version[1], version[2], version[3]);
    ShowAction(a.get(), tree_);
    list->AddItem(std::move(a), 0, 0);
    return true;
  });
  // An empty block is a valid answer, a handler with no actions; any other end of the read counts
  // as failure.
  if (read.end != CTarnReadEnd::kRead && read.end != CTarnReadEnd::kEmptyBlock) {
    TarnShowFailure(this, std::string(kTextEhListActions) +
                              "\nThe alerter's list does not hold the columns of event actions as they were asked.");
    return 0;
  }
  actions_ = std::move(list);
  return 1;
}

// Takes the nodes out, refreshes every action's line and puts them back, so node pointers from
// before must not be used again. The node of current is therefore asked for only after the insert,
// and the first line stands in when current is null or not in the list.
void CTarnEventHandlerDlg::ShowActions(CTarnCTreeItem* current) {
  if (treeWindow_ == nullptr || actions_ == nullptr) return;
  actions_->RemoveFromTree(treeWindow_, nullptr, 0);
  for (CTarnCTreeItem* item : *actions_)
    if (auto* a = dynamic_cast<CTarnAlertEventAction*>(item)) ShowAction(a, tree_);
  actions_->InsertIntoTree(treeWindow_, nullptr, 0);
  AlignColumns();
  vzk::tctree::TcNode* node = current != nullptr && actions_->Contains(current) ? current->GetNode() : nullptr;
  if (node == nullptr) node = treeWindow_->FirstNode();
  if (node != nullptr) {
    treeWindow_->MakeCurrent(node);
    treeWindow_->Mark(node, true);
  }
  currentNode_ = node;
}

// The control measures its tab stops from its left edge, the lines' stops count from where
// a line's text begins (after the open button and the picture): the control gets them moved
// by that much, so that the sequence shows, and the column heads stand over their columns.
void CTarnEventHandlerDlg::AlignColumns() {
  if (treeWindow_ == nullptr || treeWindow_->FirstNode() == nullptr) return;
  // With an indentation of 20 and icons 16 wide the text starts at 20 + 16 + 6 = 42, so the stops
  // become 72, 162 and 1242 and the heads line up with 42, 72 and 162.
  const int lead = TextStart();
  const int stops[3] = {lead + kTabStops[0], lead + kTabStops[1], lead + kTabStops[2]};
  treeWindow_->SetTabStops(-1, 3, 9, stops);
  const QPoint origin = treeWindow_->viewport()->mapTo(this, QPoint(0, 0));
  const int heads[3] = {kIdcEhHeadId, kIdcEhHeadType, kIdcEhHeadData};
  const int at[3] = {lead, lead + kTabStops[0], lead + kTabStops[1]};
  for (int i = 0; i < 3; ++i)
    if (QWidget* w = Item(heads[i])) w->move(origin.x() + at[i] + 2, w->y());
}

int CTarnEventHandlerDlg::TextStart() const {
  if (treeWindow_ == nullptr) return 0;
  return (treeWindow_->rootIsDecorated() ? treeWindow_->indentation() : 0) + treeWindow_->iconSize().width() + 6;
}

CTarnAlertEventAction* CTarnEventHandlerDlg::ActionOf(vzk::tctree::TcNode* node) const {
  if (node == nullptr || treeWindow_ == nullptr || actions_ == nullptr) return nullptr;
  auto* item = static_cast<CTarnCTreeItem*>(treeWindow_->UserPointer(node));
  // The pointer is looked up in the list before the cast, because dynamic_cast reads the object
  // and must not meet one already freed.
  if (item == nullptr || !actions_->Contains(item)) return nullptr;
  return dynamic_cast<CTarnAlertEventAction*>(item);
}

CTarnAlertEventAction* CTarnEventHandlerDlg::SelectedAction() const {
  return treeWindow_ != nullptr ? ActionOf(treeWindow_->CurrentNode()) : nullptr;
}

// Notices for nodes without a listed action are ignored. Opening a line edits it at once; a right
// click selects the line first and then shows its menu, whose choice arrives through the command
// range set up in the constructor.
intptr_t CTarnEventHandlerDlg::OnTreeNotify(uint32_t msg, intptr_t lParam) {
  const auto* rec = reinterpret_cast<const vzk::tctree::TcNotification*>(lParam);
  vzk::tctree::TcNode* node = vzk::tctree::TcTree::NodeOf(rec);
  CTarnAlertEventAction* a = ActionOf(node);
  if (a == nullptr) return 0;
  currentNode_ = node;
  if (msg == vzk::tctree::kTcNotifyOpen) {
    a->Edit();
    AfterAction(a);
  } else if (msg == vzk::tctree::kTcNotifyRightButton) {
    treeWindow_->MakeCurrent(node);
    treeWindow_->Mark(node, true);
    a->ShowContextMenu(node, rec, this, rec != nullptr ? rec->text : "");
  }
  return 0;
}

// After an editor ran: every action's line and picture as it stands now.
void CTarnEventHandlerDlg::AfterAction(CTarnCTreeItem* current) { ShowActions(current); }

// Tests the members, not the controls, so it judges what the last UpdateData(true) took over. Only
// the first missing part is reported, in the order server, entity, event id.
bool CTarnEventHandlerDlg::KeyGiven() {
  const char* missing = m_strServer.empty()   ? kTextEhNoServer
                        : m_strEntity.empty() ? kTextEhNoEntity
                        : m_strEventID.empty() ? kTextEhNoEventId
                                               : nullptr;
  if (missing == nullptr) return true;
  TarnShowFailure(this, missing);
  return false;
}

// The owner supplies the tree, the session and the agent names, so without one nothing is created.
// PROD, DISK and E7 give the mask PROD.DISK and the name PROD.DISK.E7. False means that the list
// was left unchanged.
bool CTarnEventHandlerDlg::CreateHandler() {
  if (!KeyGiven()) return false;
  const std::string mask = m_strServer + "." + m_strEntity;
  const std::string name = mask + "." + m_strEventID;
  CTarnTCTree* tree = owner_ != nullptr ? owner_->GetTCTree() : nullptr;
  if (tree == nullptr) return false;
  CTarnEventHandlerValues v;
  v.priority = m_nPriority;
  // Radio index 0 is Yes and becomes 1; any other index, including one that means no button is
  // chosen, becomes 0.
  v.log = m_nLog == 0 ? 1 : 0;
  v.openIncident = m_nOpenIncident == 0 ? 1 : 0;
  v.newIncOnDups = m_nNewIncOnDups == 0 ? 1 : 0;
  v.closeAfterLastAction = m_nCloseAfterLastAction == 0 ? 1 : 0;
  v.displayTime = m_strDisplayTime;
  v.displayTimeUnit = m_strDisplayTimeUnit;
  auto h = std::make_unique<CTarnAlertEventHandler>(
      name, kTarnAlertEventHandlerBitmapA, kTarnAlertEventHandlerBitmapB, kTarnAlertEventHandlerMenu,
      owner_->GetSession(), owner_->GetSessionTag(), owner_->GetTimeout(), tree, nullptr, owner_->GetUserData(),
      owner_->GetAQorName(), owner_->GetAgentName(), mask, m_strEventID, v, 0,
      tree->GetBitmapIndex(kTarnAlertEventHandlerTreeKind, 0));
  int32_t version[4] = {};
  owner_->GetVersion(version);
  h->SetVersion(version[0], version[1], version[2], version[3]);
  // The server comes first: a refusal destroys the new item here, and the list never shows a
  // handler that was not created.
  if (h->CreateOnServer() == 0) return false;
  // The raw pointer is taken before the move, since h is empty afterwards; the object then belongs
  // to the sibling list, or to created_ when the owner is in no list.
  handler_ = h.get();
  if (CTarnCTreeItemList* siblings = owner_->GetOwnerList()) siblings->AddItem(std::move(h), 1, 0);
  else created_ = std::move(h);
  return true;
}

void CTarnEventHandlerDlg::OnOK() {
  // Nothing was changed, so nothing is sent, yet the fields must still pass the data exchange
  // before the dialog closes.
  if (modified_ == 0) {
    if (!UpdateData(true)) return;
    ReleaseTree();
    return EndDialog(vzk::ui::kIdOk);
  }
  if (!UpdateData(true)) return;
  if (command_ == kTarnCmdInsert) {
    if (!CreateHandler()) return;
  } else if (command_ == kTarnCmdEditProperties && handler_ != nullptr) {
    // The new values are built in a copy and compared, so an edit that ends where it began sends
    // nothing. AlterOnServer takes no arguments, which is why the handler's own values are set
    // first and put back when the server refuses.
    CTarnEventHandlerValues v = handler_->Values();
    const CTarnEventHandlerValues old = v;
    v.priority = m_nPriority;
    v.log = m_nLog == 0 ? 1 : 0;
    v.openIncident = m_nOpenIncident == 0 ? 1 : 0;
    v.newIncOnDups = m_nNewIncOnDups == 0 ? 1 : 0;
    v.closeAfterLastAction = m_nCloseAfterLastAction == 0 ? 1 : 0;
    v.displayTime = m_strDisplayTime;
    v.displayTimeUnit = m_strDisplayTimeUnit;
    if (!(v == old)) {
      handler_->SetValues(v);
      if (handler_->AlterOnServer() == 0) handler_->SetValues(old);
    }
  }
  modified_ = 0;
  ReleaseTree();
  EndDialog(vzk::ui::kIdOk);
}

void CTarnEventHandlerDlg::FinishBox(int id, const std::string& text) {
  auto* box = ItemAs<QComboBox>(id);
  if (box == nullptr) return;
  const QString t = QString::fromStdString(text);
  // The box gets the wildcard and the operator's own text when the list lacks them. Sorting moves
  // the entries, so the index is looked up afterwards. A list of BETA and ALPHA with the text
  // "beta" ends as *, ALPHA, BETA, with BETA selected since the matching ignores case.
  if (box->findText("*", Qt::MatchFixedString) < 0) box->addItem("*");
  if (!text.empty() && box->findText(t, Qt::MatchFixedString) < 0) box->addItem(t);
  box->model()->sort(0);
  const int at = text.empty() ? -1 : box->findText(t, Qt::MatchFixedString);
  if (at >= 0) box->setCurrentIndex(at);
  else box->setEditText(t);
}

namespace {

// Clearing an editable box also wipes its edit line, so the typed text is put back at once.
void Empty(QComboBox* box, const std::string& keep) {
  if (box == nullptr) return;
  box->clear();
  box->setEditText(QString::fromStdString(keep));
}

}  // namespace

void CTarnEventHandlerDlg::OnDropServers() {
  if (!UpdateData(true)) return;
  auto* box = ItemAs<QComboBox>(kIdcEhServer);
  Empty(box, m_strServer);
  const std::string qor = owner_ != nullptr ? owner_->GetAQorName() : std::string();
  CTarnCLQORList* l = lists_ != nullptr ? lists_->FindServerList(qor) : nullptr;
  // The server is asked only when no list is held yet, and the lookup is repeated because the
  // fetch's own result is not used. After that a null list means none could be had, while a load
  // result of 0 means the list exists but its load failed.
  if (l == nullptr && lists_ != nullptr) {
    vzk::ui::WaitCursor wait;
    lists_->GetServerList(session_, timeout_, qor);
    l = lists_->FindServerList(qor);
  }
  if (l == nullptr) TarnShowFailure(this, "Error retrieving list of servers!");
  else if (l->GetLoadResult() == 0) TarnShowFailure(this, "Error retrieving servers!");
  else l->FillComboBox(box);
  FinishBox(kIdcEhServer, m_strServer);
}

void CTarnEventHandlerDlg::OnDropEntities() {
  if (!UpdateData(true)) return;
  auto* box = ItemAs<QComboBox>(kIdcEhEntity);
  Empty(box, m_strEntity);
  const std::string server = Trimmed(m_strServer);
  if (server.empty()) return TarnShowFailure(this, "Server must be selected first for list of entities to be built!");
  // A server such as PR* is looked up under *, while the box keeps what was typed.
  const std::string qor = AnyIfWild(server);
  CTarnCLEntList* l = lists_ != nullptr ? lists_->FindEntityList(qor, kAlerterAgent) : nullptr;
  if (l == nullptr && lists_ != nullptr) {
    vzk::ui::WaitCursor wait;
    lists_->GetEntityList(session_, timeout_, qor, kAlerterAgent);
    l = lists_->FindEntityList(qor, kAlerterAgent);
  }
  if (l == nullptr) TarnShowFailure(this, "Error retrieving list of entities!");
  else if (l->GetLoadResult() == 0) TarnShowFailure(this, "Error retrieving entities!");
  else l->FillComboBox(box, 0, nullptr);
  FinishBox(kIdcEhEntity, m_strEntity);
}

void CTarnEventHandlerDlg::OnDropEventIds() {
  if (!UpdateData(true)) return;
  auto* box = ItemAs<QComboBox>(kIdcEhEventId);
  Empty(box, m_strEventID);
  const std::string server = Trimmed(m_strServer), entity = Trimmed(m_strEntity);
  if (server.empty()) return TarnShowFailure(this, "Server must be selected first for list of event ids to be built!");
  if (entity.empty()) return TarnShowFailure(this, "Entity must be selected first for list of event ids to be built!");
  const std::string qor = AnyIfWild(server), ent = AnyIfWild(entity);
  // Event id lists are looked up by server alone; the entity serves to narrow what the box shows.
  CTarnCLEventIDList* l = lists_ != nullptr ? lists_->FindEventIDList(qor) : nullptr;
  if (l == nullptr && lists_ != nullptr) {
    vzk::ui::WaitCursor wait;
    lists_->GetEventIDList(session_, timeout_, qor);
    l = lists_->FindEventIDList(qor);
  }
  if (l == nullptr) {
    TarnShowFailure(this, "Error retrieving list of event ids!");
  } else if (l->GetLoadResult() == 0) {
    TarnShowFailure(this, "Error retrieving event ids!");
  } else {
    // The event ids of the entity's type, when the alerter's entity list knows that type.
    std::string type;
    // No type is sought for the wildcard entity. lists_ can be used untested here because l was
    // found through it.
    if (ent != "*")
      if (CTarnCLEntList* ents = lists_->FindEntityList(qor, kAlerterAgent))
        if (const CTarnCLEnt* e = ents->FindByName(CTarnUpper(ent))) type = e->GetType();
    l->FillComboBox(box, type.empty() ? nullptr : &type);
  }
  FinishBox(kIdcEhEventId, m_strEventID);
}

namespace {

// The three outcomes of a Refresh: the reload's result, or -1 when no list could be made.
template <class L, class Find, class Refresh, class Get>
int Refreshed(CTarnCLists* lists, Find find, Refresh refresh, Get get) {
  // A held list is reloaded, a missing one is fetched for the first time, and the second find
  // picks up whatever list exists afterwards. Both the call's result and the list's load result
  // must be nonzero to give 1.
  if (lists == nullptr) return -1;
  vzk::ui::WaitCursor wait;
  const int r = find() != nullptr ? refresh() : get();
  L* l = find();
  if (l == nullptr) return -1;
  return r != 0 && l->GetLoadResult() != 0 ? 1 : 0;
}

}  // namespace

void CTarnEventHandlerDlg::OnRefreshServers() {
  if (!UpdateData(true)) return;
  Empty(ItemAs<QComboBox>(kIdcEhServer), m_strServer);
  const std::string qor = owner_ != nullptr ? owner_->GetAQorName() : std::string();
  const int r = Refreshed<CTarnCLQORList>(
      lists_, [&] { return lists_->FindServerList(qor); }, [&] { return lists_->RefreshServerList(qor); },
      [&] { return lists_->GetServerList(session_, timeout_, qor); });
  TarnShowFailure(this, r > 0 ? "Servers have been refreshed!" : r == 0 ? "Error refreshing servers!"
                                                                         : "Error refreshing list of servers!");
  // The box stays empty apart from its text; its entries come back at the next drop-down.
  SetItemText(kIdcEhServer, m_strServer);
}

void CTarnEventHandlerDlg::OnRefreshEntities() {
  if (!UpdateData(true)) return;
  Empty(ItemAs<QComboBox>(kIdcEhEntity), m_strEntity);
  const std::string server = Trimmed(m_strServer);
  if (server.empty())
    return TarnShowFailure(this, "Server must be selected first for list of entities to be refreshed!");
  const std::string qor = AnyIfWild(server);
  const int r = Refreshed<CTarnCLEntList>(
      lists_, [&] { return lists_->FindEntityList(qor, kAlerterAgent); },
      [&] { return lists_->RefreshEntityList(qor, kAlerterAgent); },
      [&] { return lists_->GetEntityList(session_, timeout_, qor, kAlerterAgent); });
  TarnShowFailure(this, r > 0 ? "Entities have been refreshed!" : r == 0 ? "Error refreshing entities!"
                                                                          : "Error refreshing list of entities!");
  SetItemText(kIdcEhEntity, m_strEntity);
}

void CTarnEventHandlerDlg::OnRefreshEventIds() {
  if (!UpdateData(true)) return;
  Empty(ItemAs<QComboBox>(kIdcEhEventId), m_strEventID);
  const std::string server = Trimmed(m_strServer), entity = Trimmed(m_strEntity);
  if (server.empty())
    return TarnShowFailure(this, "Server must be selected first for list of event ids to be refreshed!");
  if (entity.empty())
    return TarnShowFailure(this, "Entity must be selected first for list of event ids to be refreshed!");
  const std::string qor = AnyIfWild(server);
  const int r = Refreshed<CTarnCLEventIDList>(
      lists_, [&] { return lists_->FindEventIDList(qor); }, [&] { return lists_->RefreshEventIDList(qor); },
      [&] { return lists_->GetEventIDList(session_, timeout_, qor); });
  TarnShowFailure(this, r > 0 ? "Event ids have been refreshed!" : r == 0 ? "Error refreshing event ids!"
                                                                           : "Error refreshing list of event ids!");
  SetItemText(kIdcEhEventId, m_strEventID);
}

void CTarnEventHandlerDlg::OnInsert() {
  if (!UpdateData(true)) return;
  // An action needs a handler on the server, so in insert mode the operator is asked to create it
  // first. The dialog then becomes an editor of the new handler: its key is locked, later changes
  // go out as an alter, and the button reads Close because cancelling no longer undoes the
  // creation.
  if (command_ == kTarnCmdInsert) {
    if (vzk::ui::MessageBox(this, kTextEhInsertFirst, "", vzk::ui::kMbYesNo | vzk::ui::kMbIconQuestion) !=
        vzk::ui::kIdYes)
      return;
    if (!CreateHandler()) return;
    modified_ = 0;
    SetItemText(vzk::ui::kIdCancel, "Close");
    owner_ = handler_;
    command_ = kTarnCmdEditProperties;
    LockKey();
  }
  if (!KeyGiven() || actions_ == nullptr || owner_ == nullptr) return;
  // With a line selected, that action starts the insert; otherwise a temporary one does, set up
  // below with the same session, version and list.
  if (CTarnAlertEventAction* selected = SelectedAction()) {
    selected->InsertNew();
    return AfterAction(selected);
  }
  const CTarnAlertEventAction::Key key{
      handler_ != nullptr ? handler_->GetObjectMask() : m_strServer + "." + m_strEntity, m_strEventID, "", 0, ""};
  CTarnAlertEventAction temp("", kTarnAlertEventActionBitmapA, kTarnAlertEventActionBitmapA,
                             kTarnAlertEventActionMenu, session_, sessionWord_, timeout_, &tree_, nullptr,
                             owner_->GetAQorName(), owner_->GetAgentName(), key, CTarnActionSettings{},
                             tree_.GetBitmapIndex(kTarnAlertEventActionTreeKind, 0));
  int32_t version[4] = {};
  owner_->GetVersion(version);
  temp.SetVersion(version[0], version[1], version[2], version[3]);
  // The temporary action lives on the stack and is not added to the list itself; it only points at
  // actions_, so that its InsertNew can find the list a new action belongs to.
  temp.SetOwnerList(actions_.get());
  temp.InsertNew();
  AfterAction(nullptr);
}

void CTarnEventHandlerDlg::OnEdit() {
  UpdateData(true);
  // Edit's result is not examined: the tree is redrawn even when the editor was cancelled.
  if (CTarnAlertEventAction* a = SelectedAction()) {
    a->Edit();
    AfterAction(a);
  }
}

void CTarnEventHandlerDlg::OnDelete() {
  UpdateData(true);
  // A deleted action waits for 1927 out of the list; the first line left is selected.
  if (CTarnAlertEventAction* a = SelectedAction())
    if (a->ConfirmDelete() != 0) AfterAction(nullptr);
}
