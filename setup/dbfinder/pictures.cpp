#include "dbfinder/pictures.h"

#include <QPixmap>
#include <QString>

// The pictures are built in as Qt resources (pictures.qrc); the library is static, so its
// resources are registered by hand once.
static void RegisterPictures() {
  static const bool once = [] {
    Q_INIT_RESOURCE(pictures);
    return true;
  }();
  (void)once;
}

namespace dbfinder {

QImage LoadPicture(int id) {
  RegisterPictures();
  QImage img(QStringLiteral(":/dbfinder/%1.png").arg(id));
  return img.isNull() ? img : img.convertToFormat(QImage::Format_ARGB32);
}

QIcon LoadIcon(int id) {
  const QImage img = LoadPicture(id);
  return img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img));
}

}  // namespace dbfinder
