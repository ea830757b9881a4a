#pragma once
// A toolbar whose button pictures come from the image well of the configuration database
// instead of its own strip of 16 by 15 pictures; without a well it shows its own strip.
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
  // The pictures shown: the well when one is installed, else the own strip.
  const QImage& Image() const { return well_.HasWell() ? well_.Well() : resource_; }
  const CTarnImageWell& ImageWell() const { return well_; }

 private:
  void Refresh();

  QImage resource_;
  CTarnImageWell well_;
};
