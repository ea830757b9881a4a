#pragma once
// The desktop clipboard: text and pictures.
#include <QImage>
#include <string>

namespace vzk::ui {

void SetClipboardText(const std::string& text);
std::string ClipboardText();
void SetClipboardImage(const QImage& image);
QImage ClipboardImage();

}  // namespace vzk::ui
