#pragma once
// Drives the driver's modal dialogs from a test: runs fn on the dialog as soon as it is the
// application's active modal widget (the driver call that opened it is still running).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

#include "vzk/ui/dialog.h"

namespace odbctest {

// The caller keeps the returned timer for as long as the dialog may come.
[[nodiscard]] inline std::unique_ptr<QTimer> WhenModal(const std::string& name, std::function<void(vzk::ui::Dialog&)> fn) {
  auto timer = std::make_unique<QTimer>();
  timer->setInterval(20);
  QTimer* t = timer.get();
  QObject::connect(t, &QTimer::timeout, [t, name, fn]() {
    auto* d = dynamic_cast<vzk::ui::Dialog*>(QApplication::activeModalWidget());
    if (d == nullptr || d->objectName().toStdString() != name) return;
    t->stop();
    fn(*d);
  });
  timer->start();
  return timer;
}

inline void Click(vzk::ui::Dialog& d, int id) { d.ItemAs<QPushButton>(id)->click(); }

// Types text into an edit as a person would, so its change notification runs.
inline void Type(vzk::ui::Dialog& d, int id, const std::string& text) {
  QLineEdit* e = d.ItemAs<QLineEdit>(id);
  e->clear();
  e->insert(QString::fromStdString(text));
}

inline std::vector<std::string> ListLines(vzk::ui::Dialog& d, int id) {
  std::vector<std::string> out;
  QListWidget* l = d.ItemAs<QListWidget>(id);
  for (int i = 0; i < l->count(); ++i) out.push_back(l->item(i)->text().toStdString());
  return out;
}

}  // namespace odbctest
