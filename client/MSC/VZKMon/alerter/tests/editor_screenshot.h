/*
 * Judge collects the widgets whose text should be drawn, has the screen captured until each of
 * them shows ink, and then checks that one picture together with font measurements. Widths come
 * from font metrics, so they catch text that is too long for its widget, while the pixel checks
 * catch text that was not painted or is cut. Both helpers pass over hidden widgets, so the dialog
 * must be showing, and only what is visible at the time of the call is judged.
 */
#pragma once
// What a person must see of an editor of the frame on a real X server: every label whole in
// its box, each button, check and radio button with room for its text, the group titles,
// each field's text inside it, and no scroll bar where the text fits.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <string>
#include <vector>

#include "testkit/screenshot.h"
#include "vzk/ui/dialog.h"

namespace editorshot {

using testkit::OnScreen;

// The widgets whose text must be on the picture before it is judged (dark, or for a disabled
// field its light grey).
inline std::vector<QWidget*> Inked(vzk::ui::Dialog& d) {
  std::vector<QWidget*> out;
  for (QLabel* l : d.findChildren<QLabel*>())
    if (l->isVisible() && !l->text().isEmpty()) out.push_back(l);
  // Disabled buttons are not waited for, though Judge still measures their width.
  for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
    if (b->isVisible() && b->isEnabled() && !b->text().isEmpty()) out.push_back(b);
  // Only direct children of the dialog count, which leaves out edits nested in another widget,
  // such as the one inside an editable combo box.
  for (QLineEdit* e : d.findChildren<QLineEdit*>())
    if (e->isVisible() && !e->text().isEmpty() && e->parentWidget() == &d) out.push_back(e);
  for (QComboBox* c : d.findChildren<QComboBox*>())
    if (c->isVisible() && !c->currentText().isEmpty()) out.push_back(c);
  for (QPlainTextEdit* p : d.findChildren<QPlainTextEdit*>())
    if (p->isVisible() && !p->toPlainText().isEmpty()) out.push_back(p->viewport());
  // An empty list adds nothing, since waiting for ink in it could never succeed.
  for (QListWidget* l : d.findChildren<QListWidget*>())
    if (l->isVisible())
      for (int i = 0; i < l->count(); ++i) out.push_back(l->viewport());
  return out;
}

inline void Judge(vzk::ui::Dialog& d, const std::string& shot) {
  QImage img;
  const std::vector<QWidget*> inked = Inked(d);
  const bool drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    // Disabled text is grey and may have no dark pixel, so a contrast of 40 is enough for it.
    for (QWidget* w : inked)
      if (w->isEnabled() ? testkit::DarkPixels(i, OnScreen(w)) == 0 : testkit::ContrastPixels(i, OnScreen(w), 40) == 0) return false;
    return true;
  });
  // A failed wait returns from Judge here, so callers with further steps must check for a fatal
  // failure themselves.
  ASSERT_TRUE(drawn) << "see " << shot;
  for (QLabel* l : d.findChildren<QLabel*>()) {
    if (!l->isVisible() || l->text().isEmpty()) continue;
    std::string why;
    EXPECT_TRUE(testkit::LabelTextWhole(img, l, &why)) << l->text().toStdString() << ": " << why;
  }
  for (QGroupBox* g : d.findChildren<QGroupBox*>()) {
    if (!g->isVisible()) continue;
    EXPECT_LT(QFontMetrics(g->font()).horizontalAdvance(g->title()) + 16, g->width()) << g->title().toStdString();
  }
  for (QAbstractButton* b : d.findChildren<QAbstractButton*>()) {
    if (!b->isVisible() || b->text().isEmpty()) continue;
    // Buttons with an indicator need its width plus 6 pixels: a 13 pixel indicator and a 60 pixel
    // text need more than 79.
    const int indicator = qobject_cast<QPushButton*>(b) != nullptr ? 8
                          : b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) + 6;
    EXPECT_LT(QFontMetrics(b->font()).horizontalAdvance(b->text()) + indicator, b->width()) << b->text().toStdString();
  }
  for (QLineEdit* e : d.findChildren<QLineEdit*>()) {
    if (!e->isVisible() || e->text().isEmpty() || e->parentWidget() != &d) continue;
    EXPECT_LT(QFontMetrics(e->font()).horizontalAdvance(e->text()), e->width()) << e->text().toStdString();
    // The lower threshold for a disabled field lets its grey text count as ink.
    const QRect ink = testkit::InkBounds(img, OnScreen(e), e->isEnabled() ? 80 : 40);
    EXPECT_FALSE(ink.isNull()) << e->text().toStdString();
    EXPECT_TRUE(OnScreen(e).contains(ink)) << e->text().toStdString() << ": " << testkit::RectText(ink);
  }
  for (QComboBox* c : d.findChildren<QComboBox*>()) {
    if (!c->isVisible() || c->currentText().isEmpty()) continue;
    EXPECT_LT(QFontMetrics(c->font()).horizontalAdvance(c->currentText()) + 24, c->width())
        << c->currentText().toStdString();
  }
  for (QPlainTextEdit* p : d.findChildren<QPlainTextEdit*>()) {
    if (!p->isVisible()) continue;
    EXPECT_FALSE(p->verticalScrollBar()->isVisible());
  }
  for (QListWidget* l : d.findChildren<QListWidget*>()) {
    if (!l->isVisible()) continue;
    EXPECT_FALSE(l->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(l->verticalScrollBar()->isVisible());
    for (int i = 0; i < l->count(); ++i) {
      // Item rectangles are relative to the viewport, while the picture is searched in screen
      // coordinates.
      const QRect line = l->visualItemRect(l->item(i)).translated(l->viewport()->mapToGlobal(QPoint(0, 0)));
      EXPECT_TRUE(testkit::ShowsInk(img, line)) << i;
    }
  }
}

}  // namespace editorshot
