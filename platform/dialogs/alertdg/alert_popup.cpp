// The popup window and the calls that make, feed and destroy it.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <array>
#include <string>

#include "tmsg/alert_record.h"
#include "tmsg/session.h"
#include "vzk/dialogs/alertdg.h"
#include "vzk/tctree/tctree.h"
#include "vzk/ui/dialog.h"
#include "vzk/ui/fonts.h"
#include "vzk/ui/message.h"
#include "vzk/ui/notifier.h"

namespace talertdg {

namespace {

using vzk::tctree::TcDefs;
using vzk::tctree::TcNode;
using vzk::tctree::TcTree;
using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

// ShowDetails pairs these with the texts by index, so the order must be the one in which
// DetailTexts fills its array.
constexpr std::array<int, 6> kValueIds = {kIdIncident, kIdPriority, kIdTime, kIdEventObject, kIdAlertObject, kIdMessage};

// The fields for an alert's details start empty and are filled later through their ids; the fixed
// captions carry plain numbers because no code here changes them.
vzk::ui::DialogDef PopupTable() {
  vzk::ui::DialogDef d;
  d.id = kDialogId;
  d.caption = "Alerts";
  d.cx = 352;
  d.cy = 201;
  d.fontFace = "MS Sans Serif";
  d.pointSize = 8;
  d.controls = {
      {8000, ControlKind::kStatic, "Time", 10, 6, 25, 10},
      {8001, ControlKind::kStatic, "Event Object", 44, 6, 50, 10},
      {8002, ControlKind::kStatic, "Message", 162, 6, 50, 10},
      ControlDef::Custom(kIdList, "TCTREE", 8, 16, 337, 86, 0),
      {8004, ControlKind::kStatic, "Incident #:", 5, 110, 50, 10},
      {kIdIncident, ControlKind::kStatic, "", 59, 110, 55, 10},
      {8006, ControlKind::kStatic, "Priority:", 123, 110, 28, 10},
      {kIdPriority, ControlKind::kStatic, "", 155, 110, 45, 10},
      {8008, ControlKind::kStatic, "Time:", 211, 110, 23, 10},
      {kIdTime, ControlKind::kStatic, "", 237, 110, 108, 10},
      {8010, ControlKind::kStatic, "Event Object:", 5, 123, 50, 10},
      {kIdEventObject, ControlKind::kStatic, "", 59, 123, 285, 10},
      {8012, ControlKind::kStatic, "Alert Object:", 5, 136, 50, 10},
      {kIdAlertObject, ControlKind::kStatic, "", 59, 136, 285, 10},
      {8014, ControlKind::kStatic, "Message:", 5, 149, 50, 10},
      {kIdMessage, ControlKind::kStatic, "", 59, 149, 285, 27},
      {kIdDismiss, ControlKind::kPushButton, "&Dismiss", 72, 180, 50, 14},
      {kIdDismissAll, ControlKind::kPushButton, "Dismiss &All", 130, 180, 50, 14},
      {kIdClose, ControlKind::kPushButton, "Close", 221, 180, 50, 14},
  };
  return d;
}

class AlertPopup;

// The one popup of the process.
struct PopupState {
  // Turns null by itself when the window is destroyed by other means, for example along with its
  // parent.
  QPointer<AlertPopup> window;
  // Stays true when the window vanishes without a reset. That is how the calls below tell a lost
  // window, which is an error, from a popup that was never made.
  bool created = false;
  bool windowErrorShown = false;  // creation and destruction
  bool addErrorShown = false;
};

PopupState& State() {
  static PopupState s;
  return s;
}

// The flag is set before the box opens, so a second failure reported while it is showing does not
// open another.
void ShowOnce(bool* shown, const char* text) {
  if (*shown) return;
  *shown = true;
  vzk::ui::MessageBox(nullptr, text, "Error", vzk::ui::kMbOk | vzk::ui::kMbIconExclamation);
}

// Also clears the flags for shown errors, so that each warning can appear again. It does not
// destroy the window, which the pointer merely observes.
void Reset() { State() = PopupState{}; }

class AlertPopup : public vzk::ui::Dialog {
 public:
  explicit AlertPopup(QWidget* parent) : vzk::ui::Dialog(PopupTable(), parent) {
    // Alert texts come from other programs: never read as markup.
    for (QLabel* label : findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    // The result of Insert travels back as the answer to the message, and TALERTDG_AddAlert reads
    // it to learn whether the alert was taken.
    vzk::ui::SetMessageHandler(this, kMsgAddAlert,
                               [this](intptr_t, intptr_t m) { return intptr_t{Insert(reinterpret_cast<TIPC_MSG*>(m))}; });
    vzk::ui::SetMessageHandler(this, kMsgSelection, [this](intptr_t, intptr_t record) {
      ShowDetails(TcTree::NodeOf(reinterpret_cast<const vzk::tctree::TcNotification*>(record)));
      return intptr_t{0};
    });
  }
  // Runs while the list still exists, since the base class deletes the child widgets only
  // afterwards. The messages are reachable only through the list's nodes, so they must be freed
  // here.
  ~AlertPopup() override { FreeAll(); }

  TcTree* List() const { return dynamic_cast<TcTree*>(Item(kIdList)); }

 protected:
  bool OnInitDialog() override {
    TcTree* list = List();
    list->SetLineStyle(4);
    list->SetSelectionStyle(4);
    list->SetBitmapSize(0, 0);
    // The stops are pixels of the original 8-point face, whose base width is 6; scaled to
    // this dialog's face, the columns stay under their labels and the times fit.
    constexpr int kStops[] = {50, 225, 1500};
    constexpr int kOriginalBaseWidth = 6;
    int stops[3];
    // With a base width of 8, the stop at 225 becomes 225 * 8 / 6 = 300 and the one at 1500
    // becomes 2000.
    for (int i = 0; i < 3; ++i) stops[i] = vzk::ui::MulDivRound(kStops[i], BaseUnits().cx, kOriginalBaseWidth);
    list->SetTabStops(-1, 3, 9, stops);
    return true;
  }

  bool OnCommandId(uint32_t id) override {
    switch (id) {
      case kIdDismiss:
        Dismiss();
        return true;
      case kIdDismissAll:
        DismissAll();
        return true;
      case kIdClose:
        // Close destroys the window and resets the popup; its alerts go with it.
        DismissAll();
        // The test keeps a popup that has since taken this one's place from being forgotten. After
        // the reset TALERTDG_Create builds a new window, even while this one still waits to be
        // deleted.
        if (State().window == this) Reset();
        hide();
        // The window is still running its own command handler here, so it cannot be deleted on the
        // spot.
        deleteLater();
        return true;
      default:
        return false;
    }
  }

 private:
  // Takes ownership of m only on success, by storing it as the new node's user pointer. On every
  // -1 the message has not been stored and remains the caller's.
  int Insert(TIPC_MSG* m) {
    AlertRecord r;
    std::string line;
    // Both steps come before the list is touched, so an alert that cannot be read or put into a
    // line leaves no trace.
    if (!ReadAlertMessage(m, &r) || !LineText(r, &line)) return -1;
    TcTree* list = List();
    TcDefs defs(1);
    defs.SetText(0, line);
    defs.SetUserPointer(0, m);
    if (list->InsertChildren(nullptr, 1, defs) != vzk::tctree::kTcOk) return -1;
    // The first alert in an empty list is selected so that its details show at once. Later
    // arrivals leave the operator's selection alone.
    if (list->NodeCount() == 1) list->SelectIndex(0);
    vzk::ui::MessageBeep(vzk::ui::kBeepDefault);
    return 0;
  }

  void ShowDetails(TcNode* node) {
    AlertRecord r;
    std::array<std::string, 6> texts;
    // All the texts are prepared before a label changes, so a failure leaves the previous details
    // whole instead of mixing two alerts.
    if (node == nullptr || !ReadAlertMessage(static_cast<TIPC_MSG*>(List()->UserPointer(node)), &r) ||
        !DetailTexts(r, &texts))
      return;
    for (size_t i = 0; i < kValueIds.size(); ++i) SetValue(kValueIds[i], texts[i]);
  }

  void SetValue(int id, const std::string& text) {
    if (auto* l = ItemAs<QLabel>(id)) l->setText(QString::fromUtf8(text));
  }
  void ClearValues() {
    for (int id : kValueIds) SetValue(id, "");
  }

  void Dismiss() {
    TcTree* list = List();
    // Without a current line there is nothing to free, and just the detail fields are cleared.
    if (TcNode* node = list->CurrentNode()) {
      // The message pointer is kept in the node, so it has to be fetched before the node is
      // deleted.
      TSESS_FreeMessage(static_cast<TIPC_MSG*>(list->UserPointer(node)));
      list->DeleteNode(node);
      // No line stays marked as chosen: the next Dismiss needs a new choice.
      list->setCurrentItem(nullptr);
    }
    // Done last, so that details which a selection change during the deletion may have brought up
    // do not stay.
    ClearValues();
  }

  void DismissAll() {
    FreeAll();
    ClearValues();
  }

  void FreeAll() {
    TcTree* list = List();
    if (list == nullptr) return;
    // The first node is asked for anew each time, because the previous one no longer exists and
    // cannot lead to its successor.
    for (TcNode* node = list->FirstNode(); node != nullptr; node = list->FirstNode()) {
      TSESS_FreeMessage(static_cast<TIPC_MSG*>(list->UserPointer(node)));
      list->DeleteNode(node);
    }
    list->DeleteChildren(nullptr);
  }
};

}  // namespace

}  // namespace talertdg

using talertdg::State;

// A second call while the window lives keeps it and ignores the arguments. If the window is gone
// without a reset, a new one is built.
int TALERTDG_Create(QApplication* instance, QObject* parent) {
  try {
    if (State().created && State().window != nullptr) return 0;
    if (instance == nullptr) {
      talertdg::ShowOnce(&State().windowErrorShown, "Alert Popup dialog creation failed!\r\nNULL instance handle.");
      return -1;
    }
    // This test is what makes the cast to QWidget below valid; a null parent is allowed and gives
    // a window without one.
    if (parent != nullptr && !parent->isWidgetType()) {
      talertdg::ShowOnce(&State().windowErrorShown, "Alert Popup dialog creation failed!\r\nInvalid parent window.");
      return -1;
    }
    // Has to come before the popup is constructed, as its table asks for a control of the class
    // "TCTREE".
    vzk::tctree::TcTree::RegisterWindowClass();
    QPointer<talertdg::AlertPopup> popup = new talertdg::AlertPopup(static_cast<QWidget*>(parent));
    if (!popup->Create()) {
      delete popup.data();
      talertdg::ShowOnce(&State().windowErrorShown, "Alert Popup dialog creation failed!.");
      return -1;
    }
    // The popup is recorded only once it is fully built, so after a failure the other calls do not
    // take the unfinished window for the popup.
    State().window = popup;
    State().created = true;
    return 0;
  } catch (...) {
    talertdg::ShowOnce(&State().windowErrorShown, "Alert Popup dialog creation failed!.");
    return -1;
  }
}

// Deletes the window at once, so its messages are freed before this returns. Without a popup it
// simply resets the state.
void TALERTDG_Destroy() {
  if (State().created) {
    if (State().window == nullptr) {
      talertdg::ShowOnce(&State().windowErrorShown, "Destroy Alert Popup dialog failed!\r\nInvalid window handle.");
    } else {
      // Its alerts are freed with it.
      delete State().window.data();
    }
  }
  // Reached in every case, so even after the warning about a lost window a new popup can be made.
  talertdg::Reset();
}

int TALERTDG_AddAlert(TIPC_MSG* alert) {
  // The result 0 does not tell whether the alert was taken; a caller that must know can ask
  // TALERTDG_GetWindow first.
  if (!State().created) return 0;
  if (TIPC_IsBadPointer(alert)) {
    talertdg::ShowOnce(&State().addErrorShown, "Add Alert failed!\r\nInvalid alert.");
    return -1;
  }
  if (State().window == nullptr) {
    talertdg::ShowOnce(&State().addErrorShown, "Add Alert failed!\r\nInvalid window handle.");
    return -1;
  }
  // The alert is inserted before the call returns, since its answer decides the result.
  if (vzk::ui::SendMessage(State().window, talertdg::kMsgAddAlert, 0, reinterpret_cast<intptr_t>(alert)) != 0) {
    talertdg::ShowOnce(&State().addErrorShown, "Add Alert failed!.");
    return -1;
  }
  return 0;
}

// Also NULL when the window was destroyed without a reset, because the tracked pointer is null by
// then.
QWidget* TALERTDG_GetWindow() { return State().created ? State().window.data() : nullptr; }
