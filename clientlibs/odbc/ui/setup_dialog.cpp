// The data-source set-up dialog 1001: name, description, login time-out, connect address
// typed or picked from the QOR list; OK writes the data source through the driver.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cstdio>

#include "odbc_dialogs.h"
#include "vzk/ui/dialog.h"
#include "vzk/ui/notifier.h"

namespace tarnodbcui {
namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

enum : int {
  kName = 400, kNameLabel = 401, kDescription = 404, kLoginTimeout = 407, kConnectString = 1011, kSearch = 1013,
  kQorList = 1007, kSearchTimeout = 1010, kErrorLine = 1012, kTranslator = 406, kSelect = 405, kOk = 1, kCancel = 2
};

vzk::ui::DialogDef SetupTemplate() {
  vzk::ui::DialogDef d;
  d.id = 1001;
  d.caption = "KESTRAVON ODBC Data Source Definition";
  d.cx = 262;
  d.cy = 232;
  d.controls = {
      {kNameLabel, ControlKind::kStatic, "Data Source &Name:", 8, 10, 70, 8},
      {kName, ControlKind::kEdit, "", 80, 8, 174, 12, vzk::ui::kStyleAutoHScroll},
      {-1, ControlKind::kStatic, "&Description:", 8, 26, 70, 8},
      {kDescription, ControlKind::kEdit, "", 80, 24, 174, 12, vzk::ui::kStyleAutoHScroll},
      {-1, ControlKind::kStatic, "&Login Timeout:", 8, 42, 70, 8},
      {kLoginTimeout, ControlKind::kEdit, "", 80, 40, 30, 12},
      {-1, ControlKind::kStatic, "Seconds", 114, 42, 40, 8},
      {-1, ControlKind::kGroupBox, "Type connect string or select from list", 6, 56, 250, 104},
      {-1, ControlKind::kStatic, "&Connect String:", 12, 70, 66, 8},
      {kConnectString, ControlKind::kEdit, "", 80, 68, 170, 12, vzk::ui::kStyleAutoHScroll},
      {kQorList, ControlKind::kListBox, "", 80, 84, 170, 52, vzk::ui::kStyleVScroll},
      {kSearch, ControlKind::kPushButton, "&Search Network", 12, 140, 66, 14},
      {-1, ControlKind::kStatic, "Search &Timeout:", 84, 143, 60, 8},
      {kSearchTimeout, ControlKind::kEdit, "", 146, 141, 30, 12},
      {-1, ControlKind::kStatic, "Seconds", 180, 143, 40, 8},
      {kErrorLine, ControlKind::kStatic, "ERROR", 8, 164, 246, 10, vzk::ui::kStyleCenter},
      {-1, ControlKind::kGroupBox, "Translator", 6, 176, 250, 28},
      {kTranslator, ControlKind::kStatic, "", 12, 188, 180, 10},
      {kSelect, ControlKind::kPushButton, "Select...", 198, 186, 52, 14},
      {kOk, ControlKind::kDefPushButton, "OK", 72, 212, 50, 14},
      {kCancel, ControlKind::kPushButton, "Cancel", 140, 212, 50, 14},
  };
  return d;
}

// Accepts the empty string, which lets a blank login time-out through. Signs, inner spaces and
// decimal points are refused.
bool AllDigits(const std::string& s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Edits the caller's TARNODBCUI_SETUP through values_, which must outlive the dialog. Nothing is
// written to it before OnOK; picking a row changes only the connect field, so Cancel leaves the
// struct untouched. qors_ holds the entries in list box order, and OnSelect relies on that match.
// A non-zero isDefault fixes the data source name: its field is disabled and OnOK does not store
// it.
class SetupDialog : public vzk::ui::Dialog {
 public:
  SetupDialog(QWidget* parent, TARNODBCUI_SETUP* values, TARNODBCUI_LOADQORS load, TARNODBCUI_FREEQORS free)
      : Dialog(SetupTemplate(), parent), values_(values), load_(load), free_(free) {
    OnNotify(kQorList, vzk::ui::ControlNotify::kSelChange, [this] { OnSelect(); });
    // Keeps OK disabled while the name is empty, as a data source that is not the default needs
    // one. The test is on the raw text, so a name of spaces enables it.
    OnNotify(kName, vzk::ui::ControlNotify::kChanged, [this] { EnableItem(kOk, !ItemText(kName).empty()); });
  }

 protected:
  bool OnInitDialog() override {
    CenterWindow(parentWidget());
    SetItemText(kErrorLine, "");
    SetItemText(kName, values_->dsn);
    SetItemText(kDescription, values_->description);
    SetItemText(kConnectString, values_->connect);
    SetItemText(kLoginTimeout, values_->loginTimeout);
    std::string translator = values_->translateName;
    // A translator DLL without a name still shows as "Unknown Translator"; the line stays blank
    // only when both are empty.
    if (translator.empty() && values_->translateDll[0] != '\0') translator = "Unknown Translator";
    SetItemText(kTranslator, translator);
    // Searches on opening only when no address is stored yet, and passes 0 as the time-out instead
    // of the 3000 ms default. An empty result here shows no message, unlike one from the Search
    // button.
    if (values_->connect[0] == '\0') Fill(LoadQors(load_, free_, 0));
    if (values_->isDefault != 0) {
      EnableItem(kName, false);
      EnableItem(kNameLabel, false);
    } else {
      // QLineEdit also cuts text already in the field to this length, so a longer stored name is
      // shortened on opening.
      ItemAs<QLineEdit>(kName)->setMaxLength(32);
    }
    ItemAs<QLineEdit>(kDescription)->setMaxLength(255);
    // Done after the name field is filled, so this settles the first state of OK. The default data
    // source can be confirmed even with an empty name.
    EnableItem(kOk, values_->isDefault != 0 || !ItemText(kName).empty());
    return true;
  }
  bool OnCommandId(uint32_t id) override {
    SetItemText(kErrorLine, "");
    if (id == kSearch) {
      // With true, a typed 0 means the default of 3000 ms, whereas the connect dialog passes 0 on.
      // An entry of "10" gives 10000.
      const long ms = SearchTimeout(ItemText(kSearchTimeout).substr(0, 31), true);
      Fill(LoadQors(load_, free_, ms));
      if (qors_.empty()) {
        SetItemText(kErrorLine, "!!! No QORs Found !!!");
        vzk::ui::MessageBeep();
      }
      return true;
    }
    if (id == kSelect) return true;
    return Dialog::OnCommandId(id);
  }
  // The login time-out is checked first, so a bad value returns before any field of values_
  // changes.
  void OnOK() override {
    const std::string timeout = Trim(ItemText(kLoginTimeout).substr(0, 255));
    if (!AllDigits(timeout)) {
      FocusItem(kLoginTimeout);
      SetItemText(kErrorLine, "!!! Invalid LoginTimeout !!!");
      vzk::ui::MessageBeep();
      return;
    }
    // snprintf cuts each text to its buffer and always terminates it. For the default data source,
    // dsn keeps the value the caller passed in.
    if (values_->isDefault == 0) std::snprintf(values_->dsn, sizeof values_->dsn, "%s", ItemText(kName).c_str());
    std::snprintf(values_->description, sizeof values_->description, "%s", ItemText(kDescription).c_str());
    std::snprintf(values_->connect, sizeof values_->connect, "%s", ItemText(kConnectString).c_str());
    std::snprintf(values_->loginTimeout, sizeof values_->loginTimeout, "%s", timeout.c_str());
    // Must follow the copies above: writeFn gets only the context, so the new values reach the
    // driver through the struct.
    values_->writeFn(values_->context);
    qors_.clear();
    EndDialog(1);
  }
  void OnCancel() override {
    qors_.clear();
    EndDialog(0);
  }

 private:
  // Takes the new entries into qors_ before rebuilding the list from them, so each row number
  // again matches its index. An empty vector just clears the list.
  void Fill(std::vector<Qor> qors) {
    qors_ = std::move(qors);
    QListWidget* list = ItemAs<QListWidget>(kQorList);
    list->clear();
    for (const Qor& q : qors_) list->addItem(QString::fromStdString(q.name + "  (" + q.address + ")"));
  }
  void OnSelect() {
    const int row = ItemAs<QListWidget>(kQorList)->currentRow();
    // A cleared list or lost selection gives row -1, which must not be used as an index.
    if (row < 0 || static_cast<size_t>(row) >= qors_.size()) return;
    SetItemText(kConnectString, qors_[static_cast<size_t>(row)].address);
  }

  TARNODBCUI_SETUP* values_;
  TARNODBCUI_LOADQORS load_;
  TARNODBCUI_FREEQORS free_;
  std::vector<Qor> qors_;
};

}  // namespace

// Returns 1 after OK, 0 on cancel and -1 for any negative DoModal result.
int RunSetupDialog(QWidget* parent, TARNODBCUI_SETUP* values, TARNODBCUI_LOADQORS load, TARNODBCUI_FREEQORS free) {
  SetupDialog d(parent, values, load, free);
  d.setObjectName("ODBCSETUP1001");
  const int rc = d.DoModal();
  return rc < 0 ? -1 : rc;
}

}  // namespace tarnodbcui
