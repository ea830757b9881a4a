#pragma once
// A line of an editor's list of time windows: it shows the window's list text and owns the
// window, so that taking a line out of the list box, or the list box going with its dialog,
// deletes the window with it.
#include <QListWidgetItem>
#include <memory>

#include "vzkmon/start_end_time.h"

class CTarnWindowLine : public QListWidgetItem {
 public:
  static constexpr int kType = QListWidgetItem::UserType + 957;

  // The window's plain = 0 list text is the line's text; nullptr when the window is not valid.
  static std::unique_ptr<CTarnWindowLine> Make(std::unique_ptr<CTarnCStartEndTime> window);

  CTarnCStartEndTime* Window() const { return window_.get(); }
  // The window of a list-box line, or nullptr for a line that holds none.
  static CTarnCStartEndTime* WindowOf(const QListWidgetItem* line);

 private:
  CTarnWindowLine(const QString& text, std::unique_ptr<CTarnCStartEndTime> window);
  std::unique_ptr<CTarnCStartEndTime> window_;
};
