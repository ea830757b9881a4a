#pragma once
// The one driver of the modal dialogs and message boxes that a test's code opens.
//
// A test writes a script of steps, in the order the program under test will open its
// windows, then runs that program. Each step waits for one modal window:
//
//   Dialog(id)        a dialog of the table whose Template().id is id (dialogs built in
//                     memory, the dynamic dialogs, carry 0)
//   Sheet(caption)    a property sheet of that caption
//   Box(text, answer) a message box of exactly that text (empty: any text), answered with
//                     answer (kIdOk, kIdYes ...)
//
// When the dialog or sheet of a step enters its modal loop, the step's actions run on it
// from that loop, as a person would act: Type into an edit (select all, then the keys),
// Choose an item of a list, combo, tab row or tree by its text (a click, or the choice the
// combo's list makes), Check a box or radio button (the space bar until it shows the state), Press
// a button (a click; it must be visible and enabled), Key on a control, End the window with
// a result, or Do anything else with it. A sheet's actions work on its active page; Page(i)
// clicks the tab of page i first. Message boxes are answered through the UiRecorder that
// the driver is given; they are steps of the same script, in the same order.
//
//   testkit::UiRecorder ui;
//   testkit::DialogDriver driver(ui);
//   driver.Dialog(1001).Type(400, "DSN1").Choose(1007, "QOR1  (localhost,12203)").Press(1);
//   driver.Box("Replace the data source DSN1?", vzk::ui::kIdYes);
//   driver.Dialog(100).End(vzk::ui::kIdCancel);
//   EXPECT_EQ(CodeThatOpensThem(), ...);      // each DoModal returns as the script ends it
//   EXPECT_TRUE(driver.Finished());
//
// When the code opens its windows from the event loop (a timer tick, a posted message), the
// test waits for the script with WaitFinished(). Every failure is a test failure, and no test
// hangs on a window:
//   - a modal window or box that no step expects (the next step waits for another one, or no
//     step is left) fails the test; the window is cancelled (kIdCancel) and a box gets its
//     escape answer (Cancel, else No, else its only button);
//   - after any failure, every window the driver saw open is cancelled, innermost first, and
//     the actions left of its step are not done;
//   - a step not reached within the deadline (60 s by default, SetDeadline) after the one
//     before it, or a window of the last step still open by then, fails the test;
//   - an action that cannot be done (no such control, a disabled button, a field that did not
//     take the text) fails the test;
//   - after a failure every further window is cancelled at once;
//   - steps left when the driver goes fail the test.
// One driver at a time; it is installed for its life.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/ui_recorder.h"
#include "vzk/ui/dialog.h"
#include "vzk/ui/notifier.h"
#include "vzk/ui/property_sheet.h"

namespace testkit {

class DialogDriver;

namespace driver_detail {

// What an action works on: the modal window, and the dialog whose controls it reaches (the
// dialog itself, or a sheet's active page).
struct Target {
  QDialog* window = nullptr;
  vzk::ui::Dialog* dialog = nullptr;
  vzk::ui::PropertySheet* sheet = nullptr;
};

// An action: false (with the reason in *why) when it could not be done.
using Action = std::function<bool(Target&, std::string* why)>;

struct Step {
  enum Kind { kDialog, kSheet, kBox } kind = kDialog;
  int templateId = 0;
  std::string text;  // the sheet's caption, the box's text
  int answer = 0;    // a box's
  std::vector<std::pair<std::string, Action>> actions;  // with what each does, for messages

  std::string Describe() const {
    switch (kind) {
      case kDialog: return "dialog " + std::to_string(templateId);
      case kSheet: return "property sheet \"" + text + "\"";
      case kBox: return text.empty() ? std::string("a message box") : "message box \"" + text + "\"";
    }
    return "";
  }
};

inline bool Usable(QWidget* w, int id, std::string* why) {
  if (w == nullptr) {
    *why = "there is no control " + std::to_string(id);
    return false;
  }
  if (!w->isVisible() || !w->isEnabled()) {
    *why = "control " + std::to_string(id) + (w->isVisible() ? " is disabled" : " is hidden");
    return false;
  }
  return true;
}

inline QWidget* Control(Target& t, int id, std::string* why) {
  QWidget* w = t.dialog != nullptr ? t.dialog->Item(id) : nullptr;
  return Usable(w, id, why) ? w : nullptr;
}

inline void ClickAt(QWidget* w, QPoint at) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at); }

// Selects all, then types the keys.
template <class Edit>
void TypeKeys(Edit* e, const QString& t) {
  e->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
  if (t.isEmpty()) QTest::keyClick(e, Qt::Key_Delete);
  else QTest::keyClicks(e, t);
}

// False (with the reason) when the control is no edit or did not take the text (read-only,
// too short for it, a validator refused a key).
inline bool TypeInto(QWidget* w, const std::string& text, std::string* why) {
  const QString t = QString::fromUtf8(text);
  QString now;
  if (auto* c = qobject_cast<QComboBox*>(w)) w = c->lineEdit();
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    TypeKeys(e, t);
    now = e->text();
  } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
    TypeKeys(p, t);
    now = p->toPlainText();
  } else {
    *why = "the control takes no typing";
    return false;
  }
  if (now == t) return true;
  *why = "the field shows \"" + now.toStdString() + "\" after the keys";
  return false;
}

inline bool ChooseIn(QWidget* w, const std::string& text, std::string* why) {
  const QString t = QString::fromUtf8(text);
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    const int i = c->findText(t, Qt::MatchExactly);
    if (i < 0) {
      *why = "the combo box has no item \"" + text + "\"";
      return false;
    }
    // What the combo's list does when the user picks an item.
    c->setCurrentIndex(i);
    emit c->activated(i);
    emit c->textActivated(t);
    return true;
  }
  if (auto* l = qobject_cast<QListWidget*>(w)) {
    const auto found = l->findItems(t, Qt::MatchExactly);
    if (found.isEmpty()) {
      *why = "the list has no item \"" + text + "\"";
      return false;
    }
    l->scrollToItem(found.front());
    ClickAt(l->viewport(), l->visualItemRect(found.front()).center());
    if (l->currentItem() == found.front()) return true;
    *why = "the click did not choose \"" + text + "\"";
    return false;
  }
  if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
    const auto found = tree->findItems(t, Qt::MatchExactly | Qt::MatchRecursive, 0);
    if (found.isEmpty()) {
      *why = "the tree has no item \"" + text + "\"";
      return false;
    }
    tree->scrollToItem(found.front());
    ClickAt(tree->viewport(), tree->visualItemRect(found.front()).center());
    return true;
  }
  if (auto* tabs = qobject_cast<QTabBar*>(w)) {
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->tabText(i) == t) {
        ClickAt(tabs, tabs->tabRect(i).center());
        return true;
      }
    *why = "the tab row has no tab \"" + text + "\"";
    return false;
  }
  *why = "the control is no list, combo box, tab row or tree";
  return false;
}

inline int CheckState(QAbstractButton* b) {
  if (auto* c = qobject_cast<QCheckBox*>(b))
    return c->checkState() == Qt::PartiallyChecked ? 2 : c->isChecked() ? 1 : 0;
  return b->isChecked() ? 1 : 0;
}

// The answer of a box closed without a choice.
inline int EscapeAnswer(uint32_t flags) {
  switch (flags & vzk::ui::kMbButtonsMask) {
    case vzk::ui::kMbOk: return vzk::ui::kIdOk;
    case vzk::ui::kMbYesNo: return vzk::ui::kIdNo;
    case vzk::ui::kMbAbortRetryIgnore: return vzk::ui::kIdAbort;
    default: return vzk::ui::kIdCancel;
  }
}

}  // namespace driver_detail

// The actions of one dialog or sheet step; each returns the step to add more.
template <class Self>
class StepActions {
 public:
  // Types text into an edit (or an editable combo box) as the user does: select all, then
  // the keys; an empty text deletes what was there.
  Self& Type(int id, std::string text) {
    return Add("type into " + std::to_string(id), [id, text](driver_detail::Target& t, std::string* why) {
      QWidget* w = driver_detail::Control(t, id, why);
      return w != nullptr && driver_detail::TypeInto(w, text, why);
    });
  }
  // Picks the item of that text in a list box, combo box, tab row or tree (first column).
  Self& Choose(int id, std::string text) {
    return Add("choose \"" + text + "\" in " + std::to_string(id),
               [id, text](driver_detail::Target& t, std::string* why) {
                 QWidget* w = driver_detail::Control(t, id, why);
                 return w != nullptr && driver_detail::ChooseIn(w, text, why);
               });
  }
  // Clicks a check box or radio button until it shows state (0, 1, 2).
  Self& Check(int id, int state) {
    return Add("check " + std::to_string(id), [id, state](driver_detail::Target& t, std::string* why) {
      auto* b = qobject_cast<QAbstractButton*>(driver_detail::Control(t, id, why));
      if (b == nullptr) {
        if (why->empty()) *why = "control " + std::to_string(id) + " is no button";
        return false;
      }
      // The space bar: a click on the middle of a wide box may miss its text and indicator.
      for (int i = 0; i < 3 && driver_detail::CheckState(b) != state; ++i) QTest::keyClick(b, Qt::Key_Space);
      if (driver_detail::CheckState(b) == state) return true;
      *why = "control " + std::to_string(id) + " does not show state " + std::to_string(state) + " after clicks";
      return false;
    });
  }
  // Clicks a button.
  Self& Press(int id) {
    return Add("press " + std::to_string(id), [id](driver_detail::Target& t, std::string* why) {
      auto* b = qobject_cast<QAbstractButton*>(driver_detail::Control(t, id, why));
      if (b == nullptr) {
        if (why->empty()) *why = "control " + std::to_string(id) + " is no button";
        return false;
      }
      QTest::mouseClick(b, Qt::LeftButton);
      return true;
    });
  }
  // A key on control id (0: the window itself).
  Self& Key(int id, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return Add("key on " + std::to_string(id), [id, key, modifiers](driver_detail::Target& t, std::string* why) {
      QWidget* w = id == 0 ? static_cast<QWidget*>(t.window) : driver_detail::Control(t, id, why);
      if (w == nullptr) return false;
      QTest::keyClick(w, key, modifiers);
      return true;
    });
  }
  // Ends the window with result, as the program's EndDialog would.
  Self& End(int result) {
    return Add("end with " + std::to_string(result), [result](driver_detail::Target& t, std::string*) {
      if (t.sheet == nullptr && t.dialog != nullptr) t.dialog->EndDialog(result);
      else t.window->done(result);
      return true;
    });
  }

 protected:
  Self& Add(std::string what, driver_detail::Action a) {
    step_->actions.emplace_back(std::move(what), std::move(a));
    return static_cast<Self&>(*this);
  }
  std::shared_ptr<driver_detail::Step> step_;
};

class DialogStep : public StepActions<DialogStep> {
 public:
  explicit DialogStep(std::shared_ptr<driver_detail::Step> s) { step_ = std::move(s); }
  // Runs f on the dialog (read its controls, expect things, act in other ways).
  DialogStep& Do(std::function<void(vzk::ui::Dialog&)> f) {
    return Add("do", [f = std::move(f)](driver_detail::Target& t, std::string*) {
      f(*t.dialog);
      return true;
    });
  }
};

class SheetStep : public StepActions<SheetStep> {
 public:
  explicit SheetStep(std::shared_ptr<driver_detail::Step> s) { step_ = std::move(s); }
  // Clicks the tab of page i; the actions after it work on that page when it became active.
  SheetStep& Page(int i) {
    return Add("page " + std::to_string(i), [i](driver_detail::Target& t, std::string* why) {
      auto* tabs = t.sheet->findChild<QTabBar*>();
      if (tabs == nullptr || i < 0 || i >= tabs->count()) {
        *why = "the sheet has no page " + std::to_string(i);
        return false;
      }
      driver_detail::ClickAt(tabs, tabs->tabRect(i).center());
      t.dialog = t.sheet->ActivePage();
      return true;
    });
  }
  // Runs f on the sheet.
  SheetStep& Do(std::function<void(vzk::ui::PropertySheet&)> f) {
    return Add("do", [f = std::move(f)](driver_detail::Target& t, std::string*) {
      f(*t.sheet);
      t.dialog = t.sheet->ActivePage();
      return true;
    });
  }
  // Clicks a button of the sheet (kIdOk, kIdCancel, kCmdApply, kCmdHelp, a wizard's
  // kCmdWizBack, kCmdWizNext and kCmdWizFinish); the actions after it work on the page
  // then active.
  SheetStep& PressSheet(uint32_t id) {
    return Add("press sheet button " + std::to_string(id), [id](driver_detail::Target& t, std::string* why) {
      QPushButton* b = t.sheet->Button(id);
      if (!driver_detail::Usable(b, static_cast<int>(id), why)) return false;
      QTest::mouseClick(b, Qt::LeftButton);
      t.dialog = t.sheet->ActivePage();  // a wizard's Next or Back may have changed it
      return true;
    });
  }
};

class DialogDriver : public vzk::ui::ModalObserver, public BoxScript {
 public:
  explicit DialogDriver(UiRecorder& ui) : ui_(ui) {
    EXPECT_EQ(vzk::ui::GetModalObserver(), nullptr) << "one dialog driver at a time";
    EXPECT_EQ(ui_.script, nullptr) << "the recorder already has a script";
    vzk::ui::SetModalObserver(this);
    ui_.script = this;
    deadline_.setSingleShot(true);
    QObject::connect(&deadline_, &QTimer::timeout, [this]() { OnDeadline(); });
  }
  ~DialogDriver() override {
    if (!failed_ && !steps_.empty())
      ADD_FAILURE() << "the script ended with its steps left, the next " << steps_.front()->Describe() << Trace();
    vzk::ui::SetModalObserver(nullptr);
    ui_.script = nullptr;
  }
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  // The steps, in the order the windows will open.
  DialogStep Dialog(int templateId) {
    auto s = Push(driver_detail::Step::kDialog);
    s->templateId = templateId;
    return DialogStep(s);
  }
  SheetStep Sheet(std::string caption) {
    auto s = Push(driver_detail::Step::kSheet);
    s->text = std::move(caption);
    return SheetStep(s);
  }
  void Box(std::string text, int answer) {
    auto s = Push(driver_detail::Step::kBox);
    s->text = std::move(text);
    s->answer = answer;
  }

  // The time each step may take to come (from the step before, or from the script's start).
  void SetDeadline(int ms) {
    deadlineMs_ = ms;
    if (deadline_.isActive()) deadline_.start(deadlineMs_);
  }

  // Every step was taken, and every window that the script drove has closed.
  bool Finished() const { return steps_.empty() && open_.empty(); }
  bool Failed() const { return failed_; }
  // Runs the event loop until the script finished or failed, or the deadline passed.
  bool WaitFinished() {
    (void)QTest::qWaitFor([this]() { return Finished() || failed_; }, deadlineMs_ + 1000);
    if (!Finished() && !failed_) Fail("the script did not finish");
    return Finished() && !failed_;
  }

  // What happened so far, one line an event (printed with every failure).
  const std::vector<std::string>& Events() const { return trace_; }

  void OnModalStart(QDialog* window) override {
    const std::string what = Describe(window);
    trace_.push_back("opened " + what);
    if (failed_) {
      Cancel(window);
      return;
    }
    if (steps_.empty() || !Matches(*steps_.front(), window)) {
      Fail("unexpected " + what + (steps_.empty() ? std::string(", no step left")
                                                   : ", the next step waits for " + steps_.front()->Describe()));
      Cancel(window);
      return;
    }
    std::shared_ptr<driver_detail::Step> step = steps_.front();
    steps_.pop_front();
    open_.emplace_back(window);
    Progress();
    QPointer<QDialog> w(window);
    QTimer::singleShot(0, window, [this, w, step]() {
      if (w.isNull()) return;
      driver_detail::Target t;
      t.window = w.data();
      t.sheet = dynamic_cast<vzk::ui::PropertySheet*>(w.data());
      t.dialog = t.sheet != nullptr ? t.sheet->ActivePage() : dynamic_cast<vzk::ui::Dialog*>(w.data());
      for (auto& [desc, act] : step->actions) {
        if (failed_) return;  // its window is being cancelled
        if (w.isNull() || !w->isVisible()) {
          Fail(step->Describe() + " closed before its action \"" + desc + "\"");
          return;
        }
        std::string why;
        if (!act(t, &why)) {
          Fail(step->Describe() + ": " + desc + ": " + why);
          return;
        }
      }
    });
  }

  void OnModalEnd(QDialog* window, int result) override {
    const size_t before = open_.size();
    if (window != nullptr) trace_.push_back("closed " + Describe(window) + " with " + std::to_string(result));
    else trace_.push_back("a window was destroyed in its modal loop");
    // A window destroyed while it ran has left a null pointer.
    open_.erase(std::remove_if(open_.begin(), open_.end(),
                               [window](const QPointer<QDialog>& p) { return p.isNull() || p.data() == window; }),
                open_.end());
    if (open_.size() != before) Progress();
  }

  int AnswerBox(const RecordedBox& box) override {
    trace_.push_back("message box \"" + box.text + "\"");
    if (!failed_ && !steps_.empty() && steps_.front()->kind == driver_detail::Step::kBox &&
        (steps_.front()->text.empty() || steps_.front()->text == box.text)) {
      const int answer = steps_.front()->answer;
      steps_.pop_front();
      Progress();
      return answer;
    }
    if (!failed_)
      Fail("unexpected message box \"" + box.text + "\"" +
           (steps_.empty() ? std::string(", no step left")
                           : ", the next step waits for " + steps_.front()->Describe()));
    return driver_detail::EscapeAnswer(box.flags);
  }

 private:
  std::shared_ptr<driver_detail::Step> Push(driver_detail::Step::Kind kind) {
    auto s = std::make_shared<driver_detail::Step>();
    s->kind = kind;
    steps_.push_back(s);
    if (!deadline_.isActive()) deadline_.start(deadlineMs_);
    return s;
  }

  static bool Matches(const driver_detail::Step& s, QDialog* window) {
    if (s.kind == driver_detail::Step::kDialog) {
      auto* d = dynamic_cast<vzk::ui::Dialog*>(window);
      return d != nullptr && d->Template().id == s.templateId;
    }
    if (s.kind == driver_detail::Step::kSheet)
      return dynamic_cast<vzk::ui::PropertySheet*>(window) != nullptr && window->windowTitle().toStdString() == s.text;
    return false;
  }

  static std::string Describe(QDialog* window) {
    const std::string title = "\"" + window->windowTitle().toStdString() + "\"";
    if (auto* d = dynamic_cast<vzk::ui::Dialog*>(window))
      return "dialog " + std::to_string(d->Template().id) + " " + title;
    if (dynamic_cast<vzk::ui::PropertySheet*>(window) != nullptr) return "property sheet " + title;
    return "window " + title;
  }

  static void Cancel(QDialog* window) {
    QPointer<QDialog> w(window);
    QTimer::singleShot(0, window, [w]() {
      if (w.isNull()) return;
      if (auto* d = dynamic_cast<vzk::ui::Dialog*>(w.data())) d->EndDialog(vzk::ui::kIdCancel);
      else w->done(vzk::ui::kIdCancel);
    });
  }

  void Progress() {
    if (Finished()) deadline_.stop();
    else deadline_.start(deadlineMs_);
  }

  void OnDeadline() {
    if (Finished() || failed_) return;
    Fail(steps_.empty() ? "a window of the last step was still open at the deadline"
                        : "the " + steps_.front()->Describe() + " did not come within " + std::to_string(deadlineMs_) +
                              " ms");
  }

  // After a failure no window the driver saw stays open: each is cancelled, innermost first
  // (an outer window's loop only returns once the inner ones have).
  void Fail(const std::string& why) {
    failed_ = true;
    deadline_.stop();
    ADD_FAILURE() << why << Trace();
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
      if (!it->isNull()) Cancel(it->data());
  }

  std::string Trace() const {
    std::ostringstream o;
    o << "\nwhat the driver saw:";
    for (const std::string& t : trace_) o << "\n  " << t;
    return o.str();
  }

  UiRecorder& ui_;
  std::deque<std::shared_ptr<driver_detail::Step>> steps_;
  std::vector<QPointer<QDialog>> open_;
  std::vector<std::string> trace_;
  QTimer deadline_;
  int deadlineMs_ = 60000;
  bool failed_ = false;
};

}  // namespace testkit
