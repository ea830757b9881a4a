/*
 * Cuts button icons out of a strip of pictures laid side by side. Each button's picture index is
 * kept as a property of its action, so Refresh can cut all icons anew whenever the strip or the
 * well changes, and Image() decides which of the two they come from.
 */
#include "vzkmon/imagewell_toolbar.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QVariant>

namespace {

constexpr const char* kIndexProperty = "vzkImageIndex";
constexpr QRgb kButtonFace = 0xC0C0C0;

}  // namespace

CTarnImageWellToolBar::CTarnImageWellToolBar(QWidget* parent) : QToolBar(parent) {
  setIconSize(QSize(CTarnImageWell::kPictureWidth, CTarnImageWell::kPictureHeight));
}

CTarnImageWellToolBar::~CTarnImageWellToolBar() { well_.Clear(); }

void CTarnImageWellToolBar::SetResourceImage(const QImage& strip) {
  resource_ = strip;
  Refresh();
}

bool CTarnImageWellToolBar::Compile(const std::string& configFile, const std::string& path) {
  const bool ok = well_.Compile(configFile, path, vzk::ui::GetNotifier());
  Refresh();
  return ok;
}

QImage CTarnImageWellToolBar::ButtonPicture(const QImage& strip, int index) {
  const int x = index * CTarnImageWell::kPictureWidth;
  // A strip 64 pixels wide holds indexes 0 to 3: index 3 ends at 48 + 16 = 64, index 4 would end
  // at 80.
  if (index < 0 || strip.isNull() || x + CTarnImageWell::kPictureWidth > strip.width()) return QImage();
  QImage picture = strip.copy(x, 0, CTarnImageWell::kPictureWidth, CTarnImageWell::kPictureHeight)
                       .convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < picture.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int i = 0; i < picture.width(); ++i)
      if ((row[i] & 0xFFFFFF) == kButtonFace) row[i] = 0;
  }
  return picture;
}

void CTarnImageWellToolBar::SetButtonImage(QAction* action, int index) {
  if (action == nullptr) return;
  // Stored even when no such picture exists now, so a later strip or well can supply it.
  action->setProperty(kIndexProperty, index);
  const QImage picture = ButtonPicture(Image(), index);
  action->setIcon(picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
}

void CTarnImageWellToolBar::Refresh() {
  for (QAction* a : actions()) {
    const QVariant v = a->property(kIndexProperty);
    if (v.isValid()) SetButtonImage(a, v.toInt());
  }
}
