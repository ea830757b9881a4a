#pragma once
// A dialog built from a table (dialog_template.h). Each control is reachable by its id; a
// button's click (push, check or radio) is the command of its id (OK 1 and Cancel 2 end the
// dialog after OnOK / OnCancel); Enter presses the default button and Escape is Cancel.
// Window messages reach a dialog through message.h like any object.
//
// Control notices come from the user: a click, a key, a choice from a list. Filling a list
// or combo box, selecting in it, or setting a text, check or tab by program raises none,
// with one exception kept from the original platform: a single-line edit notifies kChanged
// for every change of its text, also one set by program (a multi-line edit does not). A
// dialog that wants a notice for its own change posts one with PostNotify.
//
// An edit, list or combo box that follows a static text in the table takes that text (less
// its "&") as its accessible name, as screen readers name a control by its label.
#include <QDialog>
#include <functional>
#include <map>
#include <string>

#include "vzk/ui/command.h"
#include "vzk/ui/dialog_template.h"
#include "vzk/ui/fonts.h"

namespace vzk::ui {

class DataExchange;

// What a control tells its dialog.
enum class ControlNotify {
  kClicked,        // a button was pressed
  kChanged,        // an edit's text changed, or the text typed into a combo box's edit
  kSelChange,      // the user chose another item of a list or combo box, or another tab
  kDoubleClicked,  // a list item was double-clicked
  kDropDown,       // the user opens a combo box's list: told before the list shows
};

class Dialog;

// Watches the modal runs of dialogs and property sheets (a test's dialog driver): told when
// one has been initialised and shown and is about to run its modal loop, and when that loop
// has ended (window null when it was destroyed while it ran). One observer at a time;
// nullptr removes it.
class ModalObserver {
 public:
  virtual ~ModalObserver() = default;
  virtual void OnModalStart(QDialog* window) = 0;
  virtual void OnModalEnd(QDialog* window, int result) = 0;
};
void SetModalObserver(ModalObserver* observer);
ModalObserver* GetModalObserver();

// Centres window over owner (or the screen when owner is null or hidden) and keeps it on
// screen.
void CenterWidget(QWidget* window, QWidget* owner);

class Dialog : public QDialog, public CommandTarget {
  VZK_DECLARE_DYNAMIC(Dialog)

 public:
  explicit Dialog(const DialogDef& def, QWidget* parent = nullptr);
  ~Dialog() override;

  // Runs the dialog modally: OnInitDialog, then the event loop until EndDialog. Returns the
  // value given to EndDialog, or -1 when the dialog could not be built. A dialog that ends
  // itself while it initialises is never shown.
  int DoModal();
  // Shows it modeless (OnInitDialog first). False when it could not be built.
  bool Create();
  void EndDialog(int result);
  int Result() const { return result_; }

  // False, with the reason in BuildError(), when a control could not be made (an unknown
  // window class, a factory that failed).
  bool IsBuilt() const { return buildError_.empty(); }
  const std::string& BuildError() const { return buildError_; }

  const DialogDef& Template() const { return def_; }
  QWidget* Item(int id) const;
  template <class T>
  T* ItemAs(int id) const {
    return qobject_cast<T*>(Item(id));
  }
  // The id of a control of this dialog, or 0.
  int IdOf(const QWidget* control) const;

  void SetItemText(int id, const std::string& text);
  std::string ItemText(int id) const;
  void SetItemInt(int id, long value);
  void CheckButton(int id, int state);  // 0, 1, 2
  int IsButtonChecked(int id) const;    // 0, 1, 2; 0 for no check box
  void EnableItem(int id, bool enable);
  void ShowItem(int id, bool show);
  void FocusItem(int id);

  // Moves data between the controls and the members (saving true: controls to members).
  // False when a validation refused a value (its message was shown and its control focused).
  bool UpdateData(bool saving = true);

  // The pixel rectangle of a rectangle in this dialog's units.
  QRect MapDialogRect(int x, int y, int cx, int cy) const;
  const DialogBaseUnits& BaseUnits() const { return units_; }

  // Centres the dialog over owner (or the screen when owner is null) and keeps it on screen.
  void CenterWindow(QWidget* owner = nullptr);

  // Handlers of control notifications beyond the button commands.
  void OnNotify(int id, ControlNotify code, std::function<void()> handler);
  // Queues a notice of control id, delivered from the event loop as the user's would be
  // (dropped when the dialog is gone by then).
  void PostNotify(int id, ControlNotify code);

 protected:
  virtual bool OnInitDialog();  // default: UpdateData(false); true
  virtual void DoDataExchange(DataExchange& dx);
  virtual void OnOK();      // UpdateData(true), then EndDialog(kIdOk)
  virtual void OnCancel();  // EndDialog(kIdCancel)
  // A command of a control or of the dialog's own map; false when nothing handled it.
  virtual bool OnCommandId(uint32_t id);
  virtual void OnControlNotify(int id, ControlNotify code);

  void reject() override;  // Escape and the close box act as Cancel
  void accept() override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Build();
  QWidget* MakeControl(const ControlDef& c);

  DialogDef def_;
  QFont font_;
  DialogBaseUnits units_;
  std::map<int, QWidget*> items_;
  std::map<int, QWidget*> labelled_;  // label id -> the control it names
  std::map<std::pair<int, ControlNotify>, std::function<void()>> notifyHandlers_;
  std::string buildError_;
  int result_ = 0;
  bool ended_ = false;
  bool initialised_ = false;
};

}  // namespace vzk::ui
