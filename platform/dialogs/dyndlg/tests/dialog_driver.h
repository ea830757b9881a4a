#pragma once
// Plays the operator of the next dynamic dialog: once the dialog runs modally, act is called
// with it from the event loop (types, clicks, keys), as often as the act asks by returning
// false (then again 20 ms later).
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "vzk/dialogs/dyndlg_dialog.h"

namespace dyndlg_test {

struct DialogDriver : std::enable_shared_from_this<DialogDriver> {
  std::function<bool(tdyndlg::DynDialog*)> act;
  QElapsedTimer clock;
  long timeoutMs = 0;

  void Tick() {
    auto* dlg = dynamic_cast<tdyndlg::DynDialog*>(QApplication::activeModalWidget());
    if (dlg != nullptr && dlg->isVisible() && act(dlg)) return;
    if (clock.elapsed() > timeoutMs) {
      ADD_FAILURE() << "no dynamic dialog ran within " << timeoutMs << " ms";
      return;
    }
    QTimer::singleShot(20, [self = shared_from_this()]() { self->Tick(); });
  }
};

inline void WhenDialogRuns(std::function<bool(tdyndlg::DynDialog*)> act, long timeoutMs = 60000) {
  auto d = std::make_shared<DialogDriver>();
  d->act = std::move(act);
  d->timeoutMs = timeoutMs;
  d->clock.start();
  QTimer::singleShot(0, [d]() { d->Tick(); });
}

inline void Type(tdyndlg::DynDialog* dlg, int id, const char* text) {
  auto* e = dlg->ItemAs<QLineEdit>(id);
  ASSERT_NE(e, nullptr) << id;
  e->clear();
  QTest::keyClicks(e, QString::fromUtf8(text));
}

inline void Click(tdyndlg::DynDialog* dlg, int id) {
  auto* b = dlg->ItemAs<QPushButton>(id);
  ASSERT_NE(b, nullptr) << id;
  QTest::mouseClick(b, Qt::LeftButton);
}

}  // namespace dyndlg_test
