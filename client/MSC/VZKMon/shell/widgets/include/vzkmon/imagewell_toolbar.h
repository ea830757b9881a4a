#pragma once
// A toolbar whose button pictures come from the image well of the configuration database
// instead of its own strip of 16 by 15 pictures; without a well it shows its own strip. The
// pictures are drawn on the button face of the toolbars they were made for, light grey
// 0xC0C0C0, and that colour is left out when they are shown, as on the other toolbars.
#include <QImage>
#include <QToolBar>
#include <string>

#include "vzkmon/image_well.h"

class QAction;

class CTarnImageWellToolBar : public QToolBar {
 public:
  explicit CTarnImageWellToolBar(QWidget* parent = nullptr);
  // The toolbar gets its own strip back before it goes.
  ~CTarnImageWellToolBar() override;

  // The toolbar's own pictures (its bitmap resource), used while no well is installed.
  void SetResourceImage(const QImage& strip);
  // Compiles or loads the well (CTarnImageWell::Compile, messages through the program's
  // notifier) and shows it; the buttons keep their picture indexes.
  bool Compile(const std::string& configFile, const std::string& path);
  int FindBitmap(const std::string& name) const { return well_.FindBitmap(name); }
  // Gives the button of action the picture at index of the pictures shown.
  void SetButtonImage(QAction* action, int index);
  // Picture index of strip with its light grey made transparent; a null image when the
  // strip holds no such picture.
  static QImage ButtonPicture(const QImage& strip, int index);
  // The pictures shown: the well when one is installed, else the own strip.
  const QImage& Image() const { return well_.HasWell() ? well_.Well() : resource_; }
  const CTarnImageWell& ImageWell() const { return well_; }

 private:
  void Refresh();

  QImage resource_;
  CTarnImageWell well_;
};
