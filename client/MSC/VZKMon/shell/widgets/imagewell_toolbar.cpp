#include "vzkmon/imagewell_toolbar.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QVariant>

namespace {

constexpr const char* kIndexProperty = "vzkImageIndex";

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

void CTarnImageWellToolBar::SetButtonImage(QAction* action, int index) {
  if (action == nullptr) return;
  action->setProperty(kIndexProperty, index);
  const QImage& strip = Image();
  const int x = index * CTarnImageWell::kPictureWidth;
  if (index < 0 || strip.isNull() || x + CTarnImageWell::kPictureWidth > strip.width()) {
    action->setIcon(QIcon());
    return;
  }
  action->setIcon(QIcon(QPixmap::fromImage(
      strip.copy(x, 0, CTarnImageWell::kPictureWidth, CTarnImageWell::kPictureHeight))));
}

void CTarnImageWellToolBar::Refresh() {
  for (QAction* a : actions()) {
    const QVariant v = a->property(kIndexProperty);
    if (v.isValid()) SetButtonImage(a, v.toInt());
  }
}
