#pragma once
// CTransparentBitmap: a static bitmap control whose pixels of one colour (the transparent
// colour, set by its dialog) show the window behind it. Without a bitmap it paints as a
// plain static. Setting a bitmap sizes the control to it, as a bitmap static does.
#include <QColor>
#include <QImage>
#include <QWidget>

#include "vzk/ui/dialog_template.h"

namespace dbfinder {

inline constexpr const char* kTransparentBitmapClass = "DbfTransparentBitmap";
inline const QColor kMagenta(255, 0, 255);
inline const QColor kSilver(192, 192, 192);

class CTransparentBitmap : public QWidget {
 public:
  explicit CTransparentBitmap(QWidget* parent = nullptr);
  void SetBitmap(const QImage& bitmap);
  const QImage& Bitmap() const { return bitmap_; }
  void SetTransparentColor(const QColor& color);
  const QColor& TransparentColor() const { return transparent_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QImage bitmap_;
  QColor transparent_ = kMagenta;
};

vzk::ui::ControlDef TransparentBitmap(int id, int x, int y, int cx, int cy);

}  // namespace dbfinder
