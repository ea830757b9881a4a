#pragma once
// The image well of the console's Windows toolbar: the button pictures, BMP files stored as
// BLOB entries below a path P of the configuration database, joined side by side into one
// bitmap (picture i at x = 16 i, 16 by 15 pixels each). The joined well is stored back below
// P's parent as a BMP file cut into pieces of 29,000 bytes, and later compiles load those
// pieces instead of joining the pictures again.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <QImage>

#include "tsl/cfg.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/dib.h"

class CTarnImageWell {
 public:
  static constexpr int kPictureWidth = 16;
  static constexpr int kPictureHeight = 15;
  static constexpr long kPieceBytes = 29000;
  enum class DibKind { kPicture, kWell };

  // The bit count of stored wells follows the device depth (the screen's by default).
  explicit CTarnImageWell(int deviceBits = ScreenDepth());

  // Drops any installed well, then installs the stored well of the database (a path of the
  // program's folder when relative) or compiles one from the pictures below path and
  // stores it. True when a well is installed, or when no well was asked for (empty file or
  // path); false otherwise (the reason shown for pictures of the wrong size).
  bool Compile(const std::string& configFile, const std::string& path, vzk::ui::Notifier& notifier);
  // The picture names below path, in the database's order; their number (0 on failure).
  int LoadBitmapNames(const std::string& configFile, const std::string& path);
  // The position of the exactly equal picture name (case matters), or -1.
  int FindBitmap(const std::string& name) const;
  // Writes the well as a BMP file in pieces to parent/ImageWell with its Count. The parent
  // is the picture path up to its last "/".
  bool StoreWell(HCFG cfg, const std::string& parent, const QImage& well) const;

  // Reads one picture entry as a packed DIB (empty when missing, not "BM" or not sound).
  static CTarnDib ReadBitmapBlob(HCFG cfg, const std::string& path, const std::string& name);
  // Joins the count stored pieces below wellPath as a packed DIB (empty on any failure).
  static CTarnDib ReadStoredWell(const std::string& configFile, const std::string& wellPath, long count);
  // A picture wider than 16 or any DIB higher than 15 is freed (emptied) and reported with
  // "DIB too big"; otherwise the palette is taken from its colour table. False when freed.
  bool CheckDib(CTarnDib& dib, DibKind kind, vzk::ui::Notifier& notifier);

  // The well (null when none is installed), its names, and the last DIB's palette.
  const QImage& Well() const { return well_; }
  bool HasWell() const { return !well_.isNull(); }
  const std::vector<std::string>& Names() const { return names_; }
  const std::vector<uint32_t>& Palette() const { return palette_; }
  int DeviceBits() const { return deviceBits_; }
  // Drops the well and the names.
  void Clear();

  // The depth of the primary screen, or 24 without one.
  static int ScreenDepth();
  static QImage ToImage(const CTarnBitmap& bitmap);
  static CTarnBitmap FromImage(const QImage& image);

 private:
  int deviceBits_;
  QImage well_;
  std::vector<std::string> names_;
  std::vector<uint32_t> palette_;
};
