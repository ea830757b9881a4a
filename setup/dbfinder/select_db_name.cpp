/*
 * Lets the user pick a database name from a list or type one, ping it, and store it as the
 * connection name in the wizard data. Reaching the page forward refills the lists from the ping
 * entries. A list choice is copied into the matching edit, and both Ping and Next read the edits
 * alone. For Sybase, a pair of lists and edits replaces the single ones, and the optional second
 * name is joined to the first.
 */
#include "dbfinder/select_db_name.h"

#include <QComboBox>
#include <QLineEdit>
#include <cstring>

#include "dbfinder/combo_items.h"
#include "dbfinder/messages.h"
#include "dbfinder/name_item_delegate.h"
#include "dbfinder/names_list.h"
#include "dbfinder/pictures.h"
#include "dbfinder/transparent_bitmap.h"
#include "dbfinder/wizard_dlg.h"
#include "vzk/ui/cursor.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"

namespace dbfinder {

namespace {

using vzk::ui::ControlKind;

// Longest name that is pinged or stored; the cut counts bytes of the std::string.
constexpr size_t kNameChars = 64;

// The single-name controls and the Sybase ones overlap at the same coordinates, so just one of the
// two sets may be visible at a time. SetMode sees to that.
vzk::ui::DialogDef Table() {
  constexpr uint32_t kCombo = vzk::ui::kStyleSort | vzk::ui::kStyleVScroll;
  return PageTemplate(
      kIddSelectName, 309, 170,
      {
          {kIdcSelectMode, ControlKind::kRadioButton, "", 20, 40, 270, 10, vzk::ui::kStyleGroup},
          {kIdcNameList, ControlKind::kComboBox, "", 34, 54, 150, 80, kCombo},
          {kIdcSqlList, ControlKind::kComboBox, "", 34, 54, 110, 80, kCombo},
          {kIdcMsList, ControlKind::kComboBox, "", 150, 54, 110, 80, kCombo},
          {kIdcEnterMode, ControlKind::kRadioButton, "", 20, 76, 270, 10},
          {kIdcNameEdit, ControlKind::kEdit, "", 34, 90, 150, 12},
          {kIdcNamePing, ControlKind::kPushButton, "Ping", 190, 89, 36, 14},
          {kIdcSqlEdit, ControlKind::kEdit, "", 34, 90, 80, 12},
          {kIdcSqlPing, ControlKind::kPushButton, "Ping", 116, 89, 28, 14},
          {kIdcMsEdit, ControlKind::kEdit, "", 150, 90, 80, 12},
          {kIdcMsPing, ControlKind::kPushButton, "Ping", 232, 89, 28, 14},
          {kIdcColourNote, ControlKind::kStatic,
           "Green:  Names are pinged successfully   Red:  Names are pinged unsuccessfully", 20, 140, 270, 10},
          TransparentBitmap(kIdcSelectBitmap, 250, 106, 30, 30),
      });
}

bool IsSybase(const CWizardData& d) { return d.type == kTypeSybase; }

}  // namespace

CSelectDBName::CSelectDBName(CWizardDlg& wizard) : CWizardPage(wizard, Table(), 178) {
  using vzk::ui::ControlNotify;
  OnNotify(kIdcSelectMode, ControlNotify::kClicked, [this] { SetMode(true); });
  OnNotify(kIdcEnterMode, ControlNotify::kClicked, [this] { SetMode(false); });
  // Each list is tied to its own edit. Picking an entry and changing the list's text both copy the
  // text over, so the edit holds the name in either mode.
  for (auto [list, edit] : {std::pair{kIdcNameList, kIdcNameEdit}, std::pair{kIdcSqlList, kIdcSqlEdit},
                            std::pair{kIdcMsList, kIdcMsEdit}}) {
    OnNotify(list, ControlNotify::kSelChange, [this, list, edit] { ListToEdit(list, edit); });
    OnNotify(list, ControlNotify::kChanged, [this, list, edit] { ListToEdit(list, edit); });
  }
  OnNotify(kIdcNamePing, ControlNotify::kClicked, [this] { OnPing(kIdcNameEdit); });
  OnNotify(kIdcSqlPing, ControlNotify::kClicked, [this] { OnPing(kIdcSqlEdit); });
  OnNotify(kIdcMsPing, ControlNotify::kClicked, [this] { OnPing(kIdcMsEdit); });
}

void CSelectDBName::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcNameEdit, connectionName);
  dx.Text(kIdcSqlEdit, sqlServer);
  dx.Text(kIdcMsEdit, msServer);
  dx.MaxChars(kIdcMsEdit, msServer, static_cast<int>(kNameChars));
}

bool CSelectDBName::OnInitDialog() {
  if (auto* b = dynamic_cast<CTransparentBitmap*>(Item(kIdcSelectBitmap))) {
    b->SetTransparentColor(kSilver);
    b->SetBitmap(LoadPicture(kBitmapList));
  }
  for (int id : {kIdcNameList, kIdcSqlList, kIdcMsList})
    if (auto* c = ItemAs<QComboBox>(id)) c->setItemDelegate(new CNameItemDelegate(c));
  const bool r = CWizardPage::OnInitDialog();
  CheckButton(kIdcSelectMode, 1);
  SetMode(true);
  return r;
}

bool CSelectDBName::SelectMode() const { return IsButtonChecked(kIdcSelectMode) == 1; }

// The database type decides which set of controls shows, and the mode decides whether its lists or
// its edits take input. The Ping buttons are not disabled here, so a name chosen from a list can
// be pinged too.
void CSelectDBName::SetMode(bool select) {
  const bool sybase = IsSybase(Data());
  for (int id : {kIdcNameList, kIdcNameEdit, kIdcNamePing}) ShowItem(id, !sybase);
  for (int id : {kIdcSqlList, kIdcSqlEdit, kIdcSqlPing, kIdcMsList, kIdcMsEdit, kIdcMsPing}) ShowItem(id, sybase);
  if (sybase) {
    EnableItem(kIdcSqlList, select);
    EnableItem(kIdcMsList, select);
    EnableItem(kIdcSqlEdit, !select);
    EnableItem(kIdcMsEdit, !select);
  } else {
    EnableItem(kIdcNameList, select);
    EnableItem(kIdcNameEdit, !select);
  }
}

void CSelectDBName::AddName(const std::string& name, const QColor& colour) {
  const QString text = QString::fromStdString(name);
  auto add = [&](int id) {
    auto* list = ItemAs<QComboBox>(id);
    // AddSorted returns the row where the text landed, and the colour must go to that row, not to
    // the last one.
    list->setItemData(AddSorted(list, text), colour, kNameColorRole);
  };
  if (!IsSybase(Data())) {
    add(kIdcNameList);
    return;
  }
  add(kIdcSqlList);
  // A monitor server's name has its mark after its first character.
  for (const char* mark : {"_MS", "_ms", "_MON", "_mon"}) {
    // The search starts at index 1, so "SYB_MS" goes into both lists but "_MS1" into the first
    // only. The break keeps a name with two marks, such as "A_MS_MON", from being added twice.
    if (name.find(mark, 1) != std::string::npos) {
      add(kIdcMsList);
      break;
    }
  }
}

bool CSelectDBName::OnSetActive() {
  PostButtons(vzk::ui::kWizBack | vzk::ui::kWizNext);
  CWizardData& d = Data();
  // Coming back from a later page skips this block, so the lists and the typed names stay as they
  // were.
  if (ReachedForward()) {
    for (int id : {kIdcNameList, kIdcSqlList, kIdcMsList}) ItemAs<QComboBox>(id)->clear();
    if (IsSybase(d)) {
      auto* ms = ItemAs<QComboBox>(kIdcMsList);
      ms->addItem(QString());  // no MS server
      // The list was just cleared, so the blank entry is at row 0. Names must be added after this,
      // as sorting may move rows.
      ms->setItemData(0, kNameBlack, kNameColorRole);
    }
    // Stays true until an entry marked B turns up, so an empty list shows the colour note as well.
    bool allPinged = true;
    for (const std::string& entry : NamesEntries(d)) {
      const NameEntry e = SplitEntry(entry);
      QColor colour;
      switch (e.letter) {
        case 'G': colour = kNameGreen; break;
        case 'R': colour = kNameRed; break;
        case 'B':
          colour = kNameBlack;
          allPinged = false;
          break;
        // An entry with another letter is left out of the lists altogether.
        default: continue;
      }
      AddName(e.name, colour);
    }
    if (IsSybase(d)) {
      SetItemText(kIdcSelectMode, "Select an SQL Server from the 1st list and optionally an MS Server from the 2nd list:");
      SetItemText(kIdcEnterMode, "Enter an SQL Server into the 1st box and optionally an MS Server into the 2nd box:");
    } else {
      SetItemText(kIdcSelectMode, "Select a database connection name from the list:");
      SetItemText(kIdcEnterMode, "Enter a database connection name into the box below:");
    }
    // The database type can differ from the last visit, so the visible set is chosen again while
    // the radio buttons keep their mode.
    SetMode(SelectMode());
    ShowItem(kIdcColourNote, allPinged);
    for (int id : {kIdcNameList, kIdcSqlList, kIdcMsList}) {
      auto* c = ItemAs<QComboBox>(id);
      // Qt makes the first item added to an empty combo box the current one, so the choice is
      // cleared after the filling.
      c->setCurrentIndex(-1);
      c->setEditText(QString());
    }
    // Cleared after the lists, because a change in a list copies its text into its edit.
    for (int id : {kIdcNameEdit, kIdcSqlEdit, kIdcMsEdit}) SetItemText(id, "");
  }
  UpdateData(true);
  return true;
}

void CSelectDBName::ListToEdit(int list, int edit) {
  SetItemText(edit, ItemText(list));
  UpdateData(true);
}

void CSelectDBName::OnPing(int edit) {
  const std::string text = ItemText(edit);
  if (text.empty()) {
    Box(this, "There is no name entered.", vzk::ui::kMbIconStop);
    return;
  }
  PingOneName(text.substr(0, kNameChars));
}

void CSelectDBName::PingOneName(const std::string& name) {
  CWizardData& d = Data();
  // Failure is the starting answer: for a type outside the range below no ping is made and the R
  // stands.
  std::string entry = name + " R";
  {
    // The wait cursor lives only in this block, so it is gone before the message box opens.
    vzk::ui::WaitCursor wait;
    if (d.type >= kTypeSybase && d.type <= kTypeMssql) {
      char errorText[400] = {};
      PingName(name, TypeName(d.type), d.connection, &entry, errorText);
    }
  }
  Log("Ping of " + name + ": " + entry);
  // The result is the entry's last character: "PROD G" is a success, and anything else, an empty
  // entry included, a failure.
  Box(this, !entry.empty() && entry.back() == 'G' ? "Ping succeeded!" : "Ping failed!", vzk::ui::kMbIconInformation);
}

// Returns -1 after a message when the required name is missing, before any name is stored, and 0
// once the names are in the wizard data.
int CSelectDBName::OnWizardNext() {
  SetForward(1);
  CWizardData& d = Data();
  const bool select = SelectMode();
  if (!IsSybase(d)) {
    const std::string name = ItemText(kIdcNameEdit);
    if (name.empty()) {
      Box(this, select ? "Please select a database connection name from the list!" : "Please enter a database connection name!",
          vzk::ui::kMbIconStop);
      return -1;
    }
    SetField(d.connectionName, name.substr(0, kNameChars));
  } else {
    const std::string sql = ItemText(kIdcSqlEdit);
    if (sql.empty()) {
      Box(this, select ? "Please select a SQL Server name from the list!" : "Please enter a SQL Server name!",
          vzk::ui::kMbIconStop);
      return -1;
    }
    SetField(d.connectionName, sql.substr(0, kNameChars));
    const std::string ms = ItemText(kIdcMsEdit);
    // Reset first, so that a flag from an earlier visit does not outlast a removed MS name.
    d.msFlag = 0;
    // A blank anywhere drops the MS name but does not stop the wizard: the SQL Server name set
    // above stays as the whole connection name.
    if (ms.find(' ') != std::string::npos) {
      SetField(d.msServerName, "");
      SetItemText(kIdcMsEdit, "");
      Box(this, "There is a blank space in the MS name. Therefore, the name will be ignored.",
          vzk::ui::kMbIconExclamation);
    } else if (!ms.empty()) {
      SetField(d.msServerName, ms.substr(0, kNameChars));
      // "SYB" and "SYB_MS" give "SYB/SYB_MS". Each part is cut on its own, so the joined text can
      // reach 129 characters.
      SetField(d.connectionName, sql.substr(0, kNameChars) + "/" + ms.substr(0, kNameChars));
      d.msFlag = 1;
    }
  }
  Log("Connection name: \"" + Field(d.connectionName) + "\"");
  UpdateData(true);
  return 0;
}

}  // namespace dbfinder
