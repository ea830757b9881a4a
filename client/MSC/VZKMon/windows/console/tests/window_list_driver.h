#pragma once
// Plays the operator of the modal dialogs a test expects, in their order, each known by its
// dialog id (vzk::ui::Dialog::Template().id): when the next one runs modally, its step acts
// on it from the event loop (fills, clicks, ends it). A modal dialog no step expects fails the
// test and is cancelled; steps that never ran fail it when the driver goes.
//
//   testkit::DialogDriver driver;
//   driver.Expect(904, [](vzk::ui::Dialog& d) { ...; d.EndDialog(vzk::ui::kIdOk); });
//   dlg.DoModal();
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <utility>

#include "vzk/ui/dialog.h"
#include "vzk/ui/notifier.h"

namespace testkit {

class DialogDriver {
 public:
  using Step = std::function<void(vzk::ui::Dialog&)>;

  DialogDriver() {
    QObject::connect(&timer_, &QTimer::timeout, [this]() { Poll(); });
    timer_.start(20);
  }
  ~DialogDriver() {
    timer_.stop();
    for (const auto& s : steps_) ADD_FAILURE() << "dialog " << s.first << " was expected but never ran";
  }
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  void Expect(int dialogId, Step step) { steps_.emplace_back(dialogId, std::move(step)); }
  size_t Pending() const { return steps_.size(); }

 private:
  void Poll() {
    auto* dlg = dynamic_cast<vzk::ui::Dialog*>(QApplication::activeModalWidget());
    if (dlg == nullptr || !dlg->isVisible() || dlg == handled_) return;
    handled_ = dlg;
    const int id = dlg->Template().id;
    if (steps_.empty() || steps_.front().first != id) {
      ADD_FAILURE() << "dialog " << id << " ran, which no step expects";
      dlg->EndDialog(vzk::ui::kIdCancel);
      return;
    }
    Step step = std::move(steps_.front().second);
    steps_.pop_front();
    step(*dlg);
  }

  QTimer timer_;
  std::deque<std::pair<int, Step>> steps_;
  QPointer<vzk::ui::Dialog> handled_;
};

}  // namespace testkit
