#include "vzkmon/image_well.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdio>
#include <cstring>

#include "vzkmon/cfg_read.h"
#include "vzkmon/program_path.h"

namespace {

constexpr const char* kWellKey = "ImageWell";
constexpr uint32_t kInfoBox = vzk::ui::kMbOk | vzk::ui::kMbIconInformation;

std::string PieceName(long i) {
  char name[48];
  std::snprintf(name, sizeof name, "IMAGEWELL_%02ld.BMP", i);
  return name;
}

// The size of a BLOB entry, or a negative code.
long BlobSize(HCFG h, const std::string& path, const std::string& name) {
  return TSL_CfgRead(h, path.c_str(), name.c_str(), T_BLOB, 0, nullptr, nullptr, nullptr);
}

// Copies the part of the bitmap that fits w by h pixels into the well at x.
void CopyInto(QImage& well, const CTarnBitmap& bm, int x, int w, int h) {
  for (int y = 0; y < h && y < bm.height && y < well.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(well.scanLine(y));
    for (int i = 0; i < w && i < bm.width && x + i < well.width(); ++i) line[x + i] = 0xFF000000u | bm.At(i, y);
  }
}

}  // namespace

CTarnImageWell::CTarnImageWell(int deviceBits) : deviceBits_(deviceBits) {}

int CTarnImageWell::ScreenDepth() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr || QGuiApplication::primaryScreen() == nullptr) return 24;
  return QGuiApplication::primaryScreen()->depth();
}

QImage CTarnImageWell::ToImage(const CTarnBitmap& bm) {
  if (bm.IsNull()) return {};
  QImage img(bm.width, bm.height, QImage::Format_RGB32);
  if (img.isNull()) return img;
  for (int y = 0; y < bm.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < bm.width; ++x) line[x] = 0xFF000000u | bm.At(x, y);
  }
  return img;
}

CTarnBitmap CTarnImageWell::FromImage(const QImage& image) {
  CTarnBitmap bm;
  if (image.isNull()) return bm;
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  bm.width = img.width();
  bm.height = img.height();
  bm.pixels.resize(static_cast<size_t>(bm.width) * static_cast<size_t>(bm.height));
  for (int y = 0; y < bm.height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < bm.width; ++x)
      bm.pixels[static_cast<size_t>(y) * static_cast<size_t>(bm.width) + static_cast<size_t>(x)] = line[x] & 0xFFFFFF;
  }
  return bm;
}

void CTarnImageWell::Clear() {
  well_ = QImage();
  names_.clear();
}

int CTarnImageWell::FindBitmap(const std::string& name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return static_cast<int>(i);
  return -1;
}

int CTarnImageWell::LoadBitmapNames(const std::string& configFile, const std::string& path) {
  names_.clear();
  vzkmon_cfg::OpenCfg cfg(CTarnResolvePath(configFile), 0);
  if (!cfg.ok()) return 0;
  std::vector<std::string> names;
  if (!vzkmon_cfg::ReadNames(cfg.get(), path, T_BLOB, &names)) return 0;
  names_ = std::move(names);
  return static_cast<int>(names_.size());
}

CTarnDib CTarnImageWell::ReadBitmapBlob(HCFG cfg, const std::string& path, const std::string& name) {
  const long size = BlobSize(cfg, path, name);
  if (size <= 0) return {};
  std::vector<uint8_t> file(static_cast<size_t>(size), 0);
  if (TSL_CfgRead(cfg, path.c_str(), name.c_str(), T_BLOB, size, nullptr, file.data(), nullptr) != size) return {};
  return DibFromBmpFile(file);
}

CTarnDib CTarnImageWell::ReadStoredWell(const std::string& configFile, const std::string& wellPath, long count) {
  vzkmon_cfg::OpenCfg cfg(CTarnResolvePath(configFile), 0);
  if (!cfg.ok() || count <= 0) return {};
  std::vector<long> sizes;
  uint64_t total = 0;
  for (long i = 0; i < count; ++i) {
    const long size = BlobSize(cfg.get(), wellPath, PieceName(i));
    if (size <= 0) return {};
    sizes.push_back(size);
    total += static_cast<uint64_t>(size);
  }
  std::vector<uint8_t> file(static_cast<size_t>(total), 0);
  size_t at = 0;
  for (long i = 0; i < count; ++i) {
    const long size = sizes[static_cast<size_t>(i)];
    if (TSL_CfgRead(cfg.get(), wellPath.c_str(), PieceName(i).c_str(), T_BLOB, size, nullptr, file.data() + at,
                    nullptr) != size)
      return {};
    at += static_cast<size_t>(size);
  }
  return DibFromBmpFile(file);
}

bool CTarnImageWell::CheckDib(CTarnDib& dib, DibKind kind, vzk::ui::Notifier& notifier) {
  const int64_t width = DibWidth(dib);
  const int64_t stored = DibHeight(dib);
  const int64_t height = stored < 0 ? -stored : stored;
  if ((kind == DibKind::kPicture && width > kPictureWidth) || height > kPictureHeight) {
    dib.clear();
    notifier.MessageBox(nullptr, "DIB too big", "", kInfoBox);
    return false;
  }
  palette_ = DibColorTable(dib);
  return true;
}

bool CTarnImageWell::StoreWell(HCFG cfg, const std::string& parent, const QImage& well) const {
  if (TSL_CfgBadHandle(cfg) || parent.empty() || well.isNull()) return false;
  const CTarnDib dib = BitmapToDib(FromImage(well), deviceBits_);
  if (dib.empty() || DibHeaderSize(dib) != kBitmapInfoHeaderSize) return false;
  const std::vector<uint8_t> file = BmpFileFromDib(dib);
  if (file.empty()) return false;
  TSL_CfgDelete(cfg, parent.c_str(), kWellKey, 1);
  const std::string wellPath = parent + "/" + kWellKey;
  int32_t pieces = 0;
  for (size_t at = 0; at < file.size(); at += static_cast<size_t>(kPieceBytes), ++pieces) {
    const size_t n = std::min(file.size() - at, static_cast<size_t>(kPieceBytes));
    if (TSL_CfgWrite(cfg, wellPath.c_str(), PieceName(pieces).c_str(), T_BLOB, static_cast<long>(n),
                     file.data() + at) < 0)
      return false;
  }
  return TSL_CfgWrite(cfg, wellPath.c_str(), "Count", T_LONG, 4, &pieces) >= 0;
}

bool CTarnImageWell::Compile(const std::string& configFile, const std::string& path, vzk::ui::Notifier& notifier) {
  Clear();
  if (configFile.empty() || path.empty()) return true;
  const std::string file = CTarnResolvePath(configFile);
  const int n = LoadBitmapNames(file, path);
  if (n == 0) return false;
  // A failed compile leaves no names either: the toolbar keeps its own pictures.
  auto fail = [this] {
    Clear();
    return false;
  };
  QImage well(n * kPictureWidth, kPictureHeight, QImage::Format_RGB32);
  if (well.isNull()) return fail();
  well.fill(Qt::white);
  vzkmon_cfg::OpenCfg cfg(file, TSL_CFG_READWRITE);
  if (!cfg.ok()) return fail();
  const size_t slash = path.rfind('/');
  const std::string parent = slash == std::string::npos ? std::string() : path.substr(0, slash);
  const std::string wellPath = parent + "/" + kWellKey;
  int32_t count = 0;
  if (TSL_CfgRead(cfg.get(), wellPath.c_str(), "Count", T_LONG, 4, nullptr, &count, nullptr) != 4) count = 0;
  bool stored = count > 0;
  for (long i = 0; stored && i < count; ++i) stored = BlobSize(cfg.get(), wellPath, PieceName(i)) >= 0;
  // Puts a checked DIB into the well at x, w pixels wide; false (the reason shown for a
  // DIB of the wrong size) when it cannot be used.
  auto place = [&](CTarnDib dib, DibKind kind, int x, int w) {
    if (dib.empty()) return false;
    if (!CheckDib(dib, kind, notifier)) {
      notifier.MessageBox(nullptr, "Cannot load DIB", "", kInfoBox);
      return false;
    }
    const CTarnBitmap bm = DibToBitmap(dib);
    if (bm.IsNull()) return false;
    CopyInto(well, bm, x, w, kPictureHeight);
    return true;
  };
  if (stored) {
    if (!place(ReadStoredWell(file, wellPath, count), DibKind::kWell, 0, n * kPictureWidth)) return fail();
    well_ = well;
    return true;
  }
  for (int i = 0; i < n; ++i) {
    if (!place(ReadBitmapBlob(cfg.get(), path, names_[static_cast<size_t>(i)]), DibKind::kPicture, i * kPictureWidth,
               kPictureWidth))
      return fail();
  }
  well_ = well;
  if (!StoreWell(cfg.get(), parent, well_))
    notifier.MessageBox(nullptr, "Error writing compiled Toolbar ImageWell to config file!", "",
                        vzk::ui::kMbOk | vzk::ui::kMbIconExclamation);
  return true;
}
