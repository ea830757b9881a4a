// The connect dialog "EDRIVERCONNECT": connect address or a QOR from the list, user,
// password and login time-out; it connects through the driver and stays open on failure.
#include <QListWidget>

#include <cstdio>

#include "odbc_dialogs.h"
#include "vzk/ui/cursor.h"
#include "vzk/ui/dialog.h"
#include "vzk/ui/notifier.h"

namespace tarnodbcui {
namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

enum : int {
  kConnectString = 1011, kQorList = 1007, kSearch = 1013, kSearchTimeout = 1010, kUser = 1002, kPassword = 1004,
  kLoginTimeout = 407, kErrorLine = 1012, kConnect = 1, kCancel = 2
};

vzk::ui::DialogDef ConnectTemplate() {
  vzk::ui::DialogDef d;
  d.id = 100;
  d.caption = "Zelko Varnosk ODBC Connect...";
  d.cx = 250;
  d.cy = 186;
  d.controls = {
      {-1, ControlKind::kStatic, "Connect &String:", 8, 10, 66, 8},
      {kConnectString, ControlKind::kEdit, "", 76, 8, 166, 12, vzk::ui::kStyleAutoHScroll},
      {kQorList, ControlKind::kListBox, "", 76, 24, 166, 52, vzk::ui::kStyleVScroll},
      {kSearch, ControlKind::kPushButton, "&Search Network", 8, 80, 66, 14},
      {-1, ControlKind::kStatic, "Search &Timeout:", 80, 83, 60, 8},
      {kSearchTimeout, ControlKind::kEdit, "", 142, 81, 30, 12},
      {-1, ControlKind::kStatic, "&User ID:", 8, 104, 66, 8},
      {kUser, ControlKind::kEdit, "", 76, 102, 100, 12},
      {-1, ControlKind::kStatic, "&Password:", 8, 120, 66, 8},
      {kPassword, ControlKind::kEdit, "", 76, 118, 100, 12, vzk::ui::kStylePassword},
      {-1, ControlKind::kStatic, "Login &Timeout:", 8, 136, 66, 8},
      {kLoginTimeout, ControlKind::kEdit, "", 76, 134, 30, 12},
      {kErrorLine, ControlKind::kStatic, "ERROR", 8, 150, 234, 10, vzk::ui::kStyleCenter},
      {kConnect, ControlKind::kDefPushButton, "&Connect", 68, 166, 50, 14},
      {kCancel, ControlKind::kPushButton, "Cancel", 132, 166, 50, 14},
  };
  return d;
}

// Edits the caller's TARNODBCUI_CONNECT in place through values_, which is not copied, so the
// struct must outlive the dialog. qors_ mirrors the list box row for row: Search fills both in the
// same order, and OnSelect uses the row number as an index into qors_.
class ConnectDialog : public vzk::ui::Dialog {
 public:
  ConnectDialog(QWidget* parent, TARNODBCUI_CONNECT* values, TARNODBCUI_LOADQORS load, TARNODBCUI_FREEQORS free)
      : Dialog(ConnectTemplate(), parent), values_(values), load_(load), free_(free) {
    OnNotify(kQorList, vzk::ui::ControlNotify::kSelChange, [this] { OnSelect(); });
  }

 protected:
  // The list starts empty and is filled only by the Search button; opening this dialog does not
  // search the network. The template's "ERROR" text is blanked here, before the user sees it.
  bool OnInitDialog() override {
    vzk::ui::WaitCursor wait;
    ItemAs<QListWidget>(kQorList)->clear();
    SetItemText(kConnectString, values_->connect);
    SetItemText(kUser, values_->uid);
    SetItemText(kPassword, values_->pwd);
    SetItemText(kLoginTimeout, values_->loginTimeout);
    SetItemText(kErrorLine, "");
    return true;
  }
  bool OnCommandId(uint32_t id) override {
    // Blanked before the command is handled, so a message from an earlier attempt goes away while
    // one set by Search below stays.
    SetItemText(kErrorLine, "");
    if (id == kSearch) {
      Search();
      return true;
    }
    return Dialog::OnCommandId(id);
  }
  // Connect string and user ID are both checked before anything is written to values_, so a
  // refused entry leaves the struct as it was. Password and login time-out may be empty and are
  // not checked here.
  void OnOK() override {
    // The text is cut to the buffer size less one for the terminator and then trimmed, so a field
    // holding only spaces counts as empty.
    const std::string connect = Trim(ItemText(kConnectString).substr(0, sizeof values_->connect - 1));
    if (connect.empty()) return Refuse(kConnectString, "!!! Connect String Required !!!");
    const std::string user = Trim(ItemText(kUser).substr(0, 31));
    if (user.empty()) return Refuse(kUser, "!!! User ID Required !!!");
    // The fields must be stored before connectFn is called: it receives only the context and the
    // error buffer, not the typed text. After a failed attempt they keep what was typed.
    std::snprintf(values_->connect, sizeof values_->connect, "%s", connect.c_str());
    std::snprintf(values_->uid, sizeof values_->uid, "%s", user.c_str());
    std::snprintf(values_->pwd, sizeof values_->pwd, "%s", Trim(ItemText(kPassword).substr(0, 31)).c_str());
    std::snprintf(values_->loginTimeout, sizeof values_->loginTimeout, "%s",
                  Trim(ItemText(kLoginTimeout).substr(0, 31)).c_str());
    // Zeroed so that a failure for which connectFn writes no text shows an empty line, not stray
    // bytes.
    char error[256] = {};
    int rc;
    {
      // The inner block ends the wait cursor as soon as the driver returns, before an error is
      // shown or the dialog closes.
      vzk::ui::WaitCursor wait;
      rc = values_->connectFn(values_->context, error, sizeof error);
    }
    // Any non-zero result counts as failure: the driver's text goes to the error line and the
    // dialog stays open for another try. Only a zero result reaches EndDialog(1).
    if (rc != 0) {
      SetItemText(kErrorLine, error);
      vzk::ui::MessageBeep();
      return;
    }
    EndDialog(1);
  }
  void OnCancel() override {
    qors_.clear();
    EndDialog(0);
  }

 private:
  // Puts the focus on the field at fault and shows the reason; the callers return straight after
  // it, so the dialog stays open.
  void Refuse(int id, const char* text) {
    FocusItem(id);
    SetItemText(kErrorLine, text);
    vzk::ui::MessageBeep();
  }
  void OnSelect() {
    const int row = ItemAs<QListWidget>(kQorList)->currentRow();
    // currentRow is -1 when nothing is selected, for instance after the list is cleared, so the
    // row is checked before it indexes qors_.
    if (row < 0 || static_cast<size_t>(row) >= qors_.size()) return;
    // The address goes through the struct's buffer first, so the field shows exactly what fits
    // there. Only the address is taken, not the "name  (address)" text of the row.
    std::snprintf(values_->connect, sizeof values_->connect, "%s", qors_[static_cast<size_t>(row)].address.c_str());
    SetItemText(kConnectString, values_->connect);
  }
  void Search() {
    // With false, a typed 0 is passed on as 0 ms; an empty or unusable entry gives 3000 ms.
    const long ms = SearchTimeout(ItemText(kSearchTimeout), false);
    {
      vzk::ui::WaitCursor wait;
      qors_ = LoadQors(load_, free_, ms);
    }
    QListWidget* list = ItemAs<QListWidget>(kQorList);
    list->clear();
    for (const Qor& q : qors_) list->addItem(QString::fromStdString(q.name + "  (" + q.address + ")"));
    if (qors_.empty()) {
      SetItemText(kErrorLine, "!!! No QORs Found !!!");
      vzk::ui::MessageBeep();
    }
  }

  TARNODBCUI_CONNECT* values_;
  TARNODBCUI_LOADQORS load_;
  TARNODBCUI_FREEQORS free_;
  std::vector<Qor> qors_;
};

}  // namespace

// Returns 1 after a successful connect, 0 on cancel and -1 when DoModal gives any negative result.
int RunConnectDialog(QWidget* parent, TARNODBCUI_CONNECT* values, TARNODBCUI_LOADQORS load, TARNODBCUI_FREEQORS free) {
  ConnectDialog d(parent, values, load, free);
  d.setObjectName("EDRIVERCONNECT");
  const int rc = d.DoModal();
  return rc < 0 ? -1 : rc;
}

}  // namespace tarnodbcui
