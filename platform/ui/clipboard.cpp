#include "vzk/ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vzk::ui {

void SetClipboardText(const std::string& text) { QGuiApplication::clipboard()->setText(QString::fromUtf8(text)); }

std::string ClipboardText() { return QGuiApplication::clipboard()->text().toStdString(); }

void SetClipboardImage(const QImage& image) { QGuiApplication::clipboard()->setImage(image); }

QImage ClipboardImage() { return QGuiApplication::clipboard()->image(); }

}  // namespace vzk::ui
