// Window icons stored as BLOBs: icon files made by ImageMagick and by hand, stored with
// cfgtool, loaded, and their pixels and transparency compared with ImageMagick's own
// decoding of the same files; icon images that do not fit are refused.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "defs_fixture.h"
#include "testkit/run_program.h"
#include "vzkmon/icon_array.h"

namespace {

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void Put16(std::vector<unsigned char>& v, size_t at, uint32_t x) {
  v[at] = static_cast<unsigned char>(x);
  v[at + 1] = static_cast<unsigned char>(x >> 8);
}
void Put32(std::vector<unsigned char>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + static_cast<size_t>(i)] = static_cast<unsigned char>(x >> (8 * i));
}

// An icon file of one 32 x 32 image of the depth, its pixels a pattern of the palette (or of
// colours), a transparent corner in the mask.
std::vector<unsigned char> HandMadeIcon(unsigned bits) {
  const size_t colors = bits <= 8 ? (1u << bits) : 0;
  const size_t rowBytes = 32 * bits / 8;
  const size_t image = 22, table = image + 40, xorAt = table + 4 * colors, maskAt = xorAt + rowBytes * 32;
  std::vector<unsigned char> f(maskAt + 128, 0);
  Put16(f, 2, 1);
  Put16(f, 4, 1);
  f[6] = 32;
  f[7] = 32;
  f[8] = static_cast<unsigned char>(colors == 256 ? 0 : colors);
  Put16(f, 10, 1);
  Put16(f, 12, bits);
  Put32(f, 14, static_cast<uint32_t>(f.size() - image));
  Put32(f, 18, static_cast<uint32_t>(image));
  Put32(f, image, 40);
  Put32(f, image + 4, 32);
  Put32(f, image + 8, 64);
  Put16(f, image + 12, 1);
  Put16(f, image + 14, bits);
  for (size_t i = 0; i < colors; ++i) {
    f[table + 4 * i] = static_cast<unsigned char>(i * 37);
    f[table + 4 * i + 1] = static_cast<unsigned char>(255 - i * 11);
    f[table + 4 * i + 2] = static_cast<unsigned char>(i * 5);
  }
  for (size_t y = 0; y < 32; ++y) {
    for (size_t x = 0; x < 32; ++x) {
      const size_t value = (x * 3 + y * 7) % (colors != 0 ? colors : 251);
      unsigned char* row = f.data() + xorAt + rowBytes * y;
      if (bits <= 8) {
        const size_t perByte = 8 / bits;
        row[x / perByte] |= static_cast<unsigned char>(value << (8 - bits * (1 + x % perByte)));
      } else {
        row[x * 3] = static_cast<unsigned char>(value);
        row[x * 3 + 1] = static_cast<unsigned char>(x * 8);
        row[x * 3 + 2] = static_cast<unsigned char>(y * 8);
      }
    }
  }
  for (size_t y = 0; y < 8; ++y) f[maskAt + 4 * (31 - y)] = 0xF0;  // the top-left corner is transparent
  return f;
}

class Icons : public defs_test::CfgFolder {
 protected:
  // Runs ImageMagick's convert; its exit status.
  int Convert(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"convert"};
    argv.insert(argv.end(), args.begin(), args.end());
    const testkit::ProgramResult r = testkit::RunProgram(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status;
  }
  // Stores the files as BLOBs below Windows/Icons with cfgtool; the database.
  std::string Store(const std::vector<std::pair<std::string, std::string>>& icons) {
    std::string text;
    for (const auto& [name, file] : icons) text += "Windows/Icons," + name + ",BLOB," + file + "\n";
    std::ofstream(Path("icons.txt")) << text;
    const std::string cfg = Path("icons.cfg");
    const testkit::ProgramResult r = testkit::RunProgram({CFGTOOL_BIN, cfg, Path("icons.txt")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return cfg;
  }
  // ImageMagick's picture of an icon file, premultiplied as a pixmap's is.
  QImage Decoded(const std::string& ico) {
    const std::string png = ico + ".png";
    Convert({ico, png});
    return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  static QImage Shown(const QIcon& icon) {
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  static int Differences(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  }
  static int Transparent(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) == 0;
    return n;
  }
};

TEST_F(Icons, PixelsAndTransparencyAsImageMagickDecodesThem) {
  const std::string disc = "circle 16,16 16,3";
  ASSERT_EQ(Convert({"-size", "32x32", "xc:none", "-fill", "red", "-draw", disc, "-fill", "blue", "-draw",
                     "rectangle 0,0 7,7", "-colors", "16", Path("colors16.ico")}), 0);
  ASSERT_EQ(Convert({"-size", "32x32", "xc:none", "-fill", "rgba(255,0,0,0.5)", "-draw", disc, "-fill", "#3050A0", "-draw",
                     "rectangle 0,0 7,7", Path("truecolor.ico")}), 0);
  // The files are what they claim: 16 colours in 4 bits, and 32-bit true colour.
  EXPECT_EQ(ReadBytes(Path("colors16.ico"))[12], 4);
  EXPECT_EQ(ReadBytes(Path("truecolor.ico"))[12], 32);
  std::vector<std::pair<std::string, std::string>> icons = {{"COLORS16.ICO", Path("colors16.ico")},
                                                            {"TRUECOLOR.ICO", Path("truecolor.ico")}};
  for (unsigned bits : {1u, 8u, 24u}) {
    const std::string file = Path("hand" + std::to_string(bits) + ".ico");
    const auto bytes = HandMadeIcon(bits);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    icons.emplace_back("HAND" + std::to_string(bits) + ".ICO", file);
  }
  const std::string cfg = Store(icons);
  CTarnCIconArray cache;
  for (const auto& [name, file] : icons) {
    SCOPED_TRACE(name);
    EXPECT_EQ(cache.FindIcon(name), nullptr);
    ASSERT_EQ(defs_test::Closed(cfg, [&] { return cache.LoadIcon(cfg, name); }), 1);
    const QIcon* icon = cache.FindIcon(name);
    ASSERT_NE(icon, nullptr);
    const QImage shown = Shown(*icon);
    EXPECT_EQ(shown.size(), QSize(32, 32));
    const QImage expected = Decoded(file);
    EXPECT_EQ(Differences(shown, expected), 0);
    EXPECT_GT(Transparent(shown), 0);
    EXPECT_LT(Transparent(shown), 32 * 32);
  }
  EXPECT_EQ(cache.GetSize(), 5);
  // Names are matched exactly; a name without an entry loads nothing.
  EXPECT_EQ(cache.FindIcon("colors16.ico"), nullptr);
  EXPECT_EQ(defs_test::Closed(cfg, [&] { return cache.LoadIcon(cfg, "DEFAULT.ICO"); }), 0);
  EXPECT_EQ(cache.GetSize(), 5);
  EXPECT_EQ(cache.GetAt(0)->GetName(), "COLORS16.ICO");
}

// Icon images outside what is taken, and any part of one outside its BLOB, are refused
// before anything is read there.
TEST_F(Icons, ImagesThatDoNotFitAreRefused) {
  const std::vector<unsigned char> good = HandMadeIcon(4);
  QImage img;
  ASSERT_TRUE(CTarnCIcon::Decode(good.data(), good.size(), &img));
  // Every shorter BLOB lacks part of the mask at least.
  for (size_t n = 0; n < good.size(); ++n) {
    const std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<long>(n));
    EXPECT_FALSE(CTarnCIcon::Decode(cut.data(), cut.size(), &img)) << n << " bytes";
  }
  const size_t image = 22;
  const struct {
    const char* what;
    size_t at;
    uint32_t value;
    bool wide;
  } changes[] = {
      {"an image offset past the end", 18, 100000, true},
      {"an image offset whose header passes the end", 18, static_cast<uint32_t>(good.size() - 20), true},
      {"a header size that moves the bitmap out", image, 4000, true},
      {"16 pixels wide", image + 4, 16, true},
      {"16 pixels high", image + 8, 32, true},
      {"a negative height", image + 8, static_cast<uint32_t>(-64), true},
      {"16 bits a pixel", image + 14, 16, false},
      {"2 bits a pixel", image + 14, 2, false},
      {"compressed", image + 16, 2, true},
      {"more colours than the depth has", 8, 200, false},
  };
  for (const auto& c : changes) {
    std::vector<unsigned char> bad = good;
    if (c.wide) Put32(bad, c.at, c.value);
    else if (c.at == 8) bad[8] = static_cast<unsigned char>(c.value);
    else Put16(bad, c.at, c.value);
    EXPECT_FALSE(CTarnCIcon::Decode(bad.data(), bad.size(), &img)) << c.what;
  }
  // The refused ones do not reach the cache.
  std::vector<unsigned char> wide = good;
  Put32(wide, image + 4, 16);
  std::ofstream(Path("bad.ico"), std::ios::binary).write(reinterpret_cast<const char*>(wide.data()), static_cast<long>(wide.size()));
  std::ofstream(Path("short.ico"), std::ios::binary).write(reinterpret_cast<const char*>(good.data()), 100);
  const std::string cfg = Store({{"BAD.ICO", Path("bad.ico")}, {"SHORT.ICO", Path("short.ico")}});
  CTarnCIconArray cache;
  for (const char* name : {"BAD.ICO", "SHORT.ICO"}) {
    EXPECT_EQ(defs_test::Closed(cfg, [&] { return cache.LoadIcon(cfg, name); }), 0) << name;
    EXPECT_EQ(cache.FindIcon(name), nullptr);
  }
  EXPECT_EQ(cache.GetSize(), 0);
}

}  // namespace
