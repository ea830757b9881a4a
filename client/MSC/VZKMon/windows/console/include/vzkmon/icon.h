#pragma once
// A window icon read from the BLOB entry of its name below Windows/Icons: the image of a
// Windows icon file (.ICO) whose first image is 32 x 32 pixels of 1, 4, 8, 24 or 32 bits,
// with its mask. Anything else, or any part that does not lie inside the BLOB, is refused.
#include <QIcon>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tsl/cfg.h"
#include "vzk/ui/archive.h"
#include "vzk/ui/runtime_class.h"

class CTarnCIcon : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCIcon)

 public:
  // The name only.
  void Serialize(vzk::ui::Archive& ar) override;

  // Builds the icon from Windows/Icons/<name> of the open database; 1, or 0 with the icon as
  // it was.
  int Load(HCFG cfg, const std::string& name);

  std::string GetName() const { return name_; }
  int SetName(const std::string& v) { return name_ = v, 1; }
  const QIcon& GetIconHandle() const { return icon_; }
  int SetIconHandle(const QIcon& icon) { return icon_ = icon, 1; }

  // The 32 x 32 picture of an icon file's first image (ARGB: the mask, or the alpha of a
  // 32-bit image, gives the transparency); false for a file it cannot take.
  static bool Decode(const unsigned char* data, size_t size, QImage* out);

 private:
  std::string name_;
  QIcon icon_;
};
