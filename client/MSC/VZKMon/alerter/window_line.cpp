/*
 * Ties a list line to the time window it shows. Make refuses a null or unset window, so a line it
 * returns owns a window that has a text.
 */
#include "vzkmon/window_line.h"

#include <string>

CTarnWindowLine::CTarnWindowLine(const QString& text, std::unique_ptr<CTarnCStartEndTime> window)
    : QListWidgetItem(text, nullptr, kType), window_(std::move(window)) {}

std::unique_ptr<CTarnWindowLine> CTarnWindowLine::Make(std::unique_ptr<CTarnCStartEndTime> window) {
  std::string text;
  if (window == nullptr || window->GetListText(&text, 0) != 0) return nullptr;
  return std::unique_ptr<CTarnWindowLine>(new CTarnWindowLine(QString::fromStdString(text), std::move(window)));
}

CTarnCStartEndTime* CTarnWindowLine::WindowOf(const QListWidgetItem* line) {
  // The type check justifies the cast below; other list items give nullptr.
  if (line == nullptr || line->type() != kType) return nullptr;
  return static_cast<const CTarnWindowLine*>(line)->Window();
}
