// The image well: pictures made with ImageMagick and loaded as BLOBs with cfgtool, joined,
// stored in pieces, loaded again, decoded by ImageMagick; pictures refused for their size,
// BLOBs refused for their layout.
#include <gtest/gtest.h>

#include <map>

#include "shell_fixture.h"
#include "testkit/ui_recorder.h"
#include "tsl/bytes.h"
#include "vzkmon/image_well.h"

namespace {

using vzkmon_test::TempFolder;

constexpr const char* kConvert = "/usr/bin/convert";
constexpr const char* kPictures = "toolbars/bitmaps";
// The well is stored beside the pictures' folder, under the same parent. A picture path without a
// parent therefore leaves no place for it.
constexpr const char* kWell = "toolbars/ImageWell";
constexpr uint32_t kMarker = 0xFF00FF;  // the top-left pixel of every picture

// The notation ImageMagick takes for a colour, padded to six digits: 0x00FF00 becomes "#00FF00".
std::string Hex(uint32_t rgb) {
  char b[16];
  std::snprintf(b, sizeof b, "#%06X", rgb);
  return b;
}

// The bytes go through uint8_t first, since a plain char of 0x80 or more could be negative and
// would fill the upper bits: 0x18 0x00 gives 24.
uint32_t Le16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8);
}

// A picture: its file stem, size, colour and ImageMagick options before the output.
struct Picture {
  std::string name;
  uint32_t colour;
  std::string size = "16x15";
  std::vector<std::string> options = {};
  std::string format = "BMP3";
};

class ConsoleImageWell : public TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    // Just the path. The database comes into being with the first load, so a test can also start
    // from none.
    db_ = Path("vzkccom.cfg");
  }

  // Makes the pictures in one ImageMagick run per format and loads them below path.
  void Load(const std::vector<Picture>& pictures, const std::string& path = kPictures) {
    std::string text;
    for (const Picture& p : pictures) {
      // Each picture gets a run of its own, with its own size and format. The marker pixel in one
      // corner shows later whether a picture was shifted or turned over.
      std::vector<std::string> args = {kConvert, "-size", p.size, "xc:" + Hex(p.colour), "-fill", Hex(kMarker),
                                       "-draw", "point 0,0"};
      args.insert(args.end(), p.options.begin(), p.options.end());
      // The prefix, not the file's ending, decides which kind of BMP is written.
      args.push_back(p.format + ":" + Path(p.name + ".bmp"));
      const testkit::ProgramResult r = testkit::RunProgram(args);
      ASSERT_EQ(r.status, 0) << r.err;
      text += path + "," + p.name + ".BMP,BLOB," + Path(p.name + ".bmp") + "\n";
      // What ExpectPictures() compares with. Loading a name again overwrites its colour, so a well
      // left from earlier pictures no longer matches.
      colours_[p.name + ".BMP"] = p.colour;
    }
    LoadText(text);
  }
  // Many plain pictures in one ImageMagick run.
  void LoadMany(int count, uint32_t base) {
    std::vector<std::string> args = {kConvert};
    std::string text;
    for (int i = 0; i < count; ++i) {
      // Every picture gets a colour of its own: red changes by 4i, green by 2i and blue by i,
      // which do not carry into each other for the counts used. With base 0x101010, picture 1 is
      // 0x141211.
      const uint32_t c = base ^ (static_cast<uint32_t>(i) * 0x040201);
      // The parentheses keep the drawing to one picture; without them it would go over those made
      // before as well.
      args.insert(args.end(), {"(", "-size", "16x15", "xc:" + Hex(c), "-fill", Hex(kMarker), "-draw", "point 0,0", ")"});
      char name[32];
      std::snprintf(name, sizeof name, "P%03d.BMP", i);
      text += std::string(kPictures) + "," + name + ",BLOB," + Path("many" + std::to_string(i) + ".bmp") + "\n";
      colours_[name] = c;
    }
    // +adjoin writes one file per picture and -scene 0 starts the numbering at 0, which gives the
    // names many0.bmp, many1.bmp and so on that the load text refers to.
    args.insert(args.end(), {"-scene", "0", "+adjoin", "BMP3:" + Path("many%d.bmp")});
    const testkit::ProgramResult r = testkit::RunProgram(args);
    ASSERT_EQ(r.status, 0) << r.err;
    LoadText(text);
  }
  void LoadText(const std::string& text) {
    WriteFile("load.txt", text);
    const testkit::ProgramResult r = testkit::RunProgram({CFGTOOL_BIN, db_, Path("load.txt")});
    ASSERT_EQ(r.status, 0) << r.out;
  }
  // The database is opened and closed within the call, so no handle stays open while Compile()
  // works on it.
  void WriteBlob(const std::string& path, const std::string& name, const std::string& bytes) {
    HCFG h = TSL_CfgOpen(db_.c_str(), TSL_CFG_READWRITE);
    ASSERT_GE(TSL_CfgWrite(h, path.c_str(), name.c_str(), T_BLOB, static_cast<long>(bytes.size()), bytes.data()), 0);
    TSL_CfgClose(h);
  }
  std::string ReadBlob(const std::string& path, const std::string& name) {
    HCFG h = TSL_CfgOpen(db_.c_str(), 0);
    // 29000 bytes is the largest piece a well is stored in. A value that does not exist comes back
    // as an empty string, which the tests take to mean that it is gone.
    std::string out(29000, '\0');
    const long n = TSL_CfgRead(h, path.c_str(), name.c_str(), T_BLOB, 29000, nullptr, out.data(), nullptr);
    TSL_CfgClose(h);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
  }
  int32_t Count() {
    HCFG h = TSL_CfgOpen(db_.c_str(), 0);
    // Stays -1 when there is no such value, so -1 means that no well is stored.
    int32_t v = -1;
    TSL_CfgRead(h, kWell, "Count", T_LONG, 4, nullptr, &v, nullptr);
    TSL_CfgClose(h);
    return v;
  }
  // The stored pieces joined.
  std::string StoredFile() {
    std::string file;
    // With no well stored Count() is -1, the loop does not run and the result is empty.
    for (int i = 0; i < Count(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "IMAGEWELL_%02d.BMP", i);
      file += ReadBlob(kWell, name);
    }
    return file;
  }
  // The stored well decoded by ImageMagick: width, height and 0xRRGGBB pixels.
  CTarnBitmap DecodeStored() {
    WriteFile("stored.bmp", StoredFile());
    const testkit::ProgramResult r = testkit::RunProgram({kConvert, Path("stored.bmp"), "ppm:-"});
    CTarnBitmap bm;
    int w = 0, h = 0, max = 0, used = 0;
    // %n stores how many characters were read and is not counted in the result, hence 3 for four
    // targets.
    if (r.status != 0 || std::sscanf(r.out.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3) return bm;
    // One whitespace byte separates the header from the pixels. "P6", "96 15" and "255" on lines
    // of their own are 12 characters, so the pixels begin at 13.
    const size_t at = static_cast<size_t>(used) + 1;
    bm.width = w;
    bm.height = h;
    // Output that ends early leaves fewer pixels instead of being read past its end.
    for (size_t i = 0; i < static_cast<size_t>(w) * static_cast<size_t>(h) && at + 3 * i + 2 < r.out.size(); ++i) {
      const auto* p = reinterpret_cast<const uint8_t*>(r.out.data() + at + 3 * i);
      bm.pixels.push_back((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
    }
    return bm;
  }
  // QImage puts the alpha value in the top byte; the mask leaves 0xRRGGBB to compare.
  static uint32_t Pixel(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

  // Every picture of the well's names at x = 16 i: its marker top left, its colour inside.
  void ExpectPictures(const CTarnImageWell& w, const std::function<uint32_t(int, int)>& pixel) {
    for (size_t i = 0; i < w.Names().size(); ++i) {
      const int x = 16 * static_cast<int>(i);
      SCOPED_TRACE(w.Names()[i]);
      // A test can take a picture out of the comparison by erasing its colour.
      if (colours_.count(w.Names()[i]) == 0) continue;
      EXPECT_EQ(pixel(x, 0), kMarker);
      EXPECT_EQ(pixel(x + 1, 0), colours_[w.Names()[i]]);
      // The last pixel of a 16x15 picture. Together with its first two it shows a shift by even
      // one pixel.
      EXPECT_EQ(pixel(x + 15, 14), colours_[w.Names()[i]]);
    }
  }

  std::string db_;
  std::map<std::string, uint32_t> colours_;
  testkit::UiRecorder ui_;
};

TEST_F(ConsoleImageWell, JoinsStoresAndLoadsThePictures) {
  Load({{"DEFAULT", 0x102030},
        {"MONO", 0x000000, "16x15", {"-type", "Palette"}},  // 1 bit, two colours
        {"FOUR", 0x203040, "16x15", {"-fill", "#00FF00", "-draw", "point 5,5", "-type", "Palette"}},  // 4 bits
        {"RLE", 0x304050, "16x15", {"-type", "Palette", "-compress", "RLE"}},  // RLE8
        {"CORE", 0x405060, "16x15", {}, "BMP2"},                               // a 12-byte header
        {"SHORT", 0x506070, "16x10"}});
  // The forms ImageMagick wrote: bits per pixel, compression, header size.
  EXPECT_EQ(Le16(ReadFile(Path("MONO.bmp")), 28), 1u);
  EXPECT_EQ(Le16(ReadFile(Path("FOUR.bmp")), 28), 4u);
  EXPECT_EQ(static_cast<uint32_t>(tsl::LoadLE32((ReadFile(Path("RLE.bmp"))).data(), 30)), 1u);
  EXPECT_EQ(static_cast<uint32_t>(tsl::LoadLE32((ReadFile(Path("CORE.bmp"))).data(), 14)), 12u);
  CTarnImageWell w(24);
  ASSERT_TRUE(w.Compile(db_, kPictures, ui_));
  EXPECT_TRUE(ui_.boxes.empty());
  ASSERT_EQ(w.Names().size(), 6u);
  ASSERT_TRUE(w.HasWell());
  // Six pictures of 16 pixels side by side.
  EXPECT_EQ(w.Well().width(), 96);
  EXPECT_EQ(w.Well().height(), 15);
  // A shorter picture leaves the rows below it white.
  colours_.erase("SHORT.BMP");
  const int shortAt = 16 * w.FindBitmap("SHORT.BMP");
  EXPECT_EQ(Pixel(w.Well(), shortAt, 0), kMarker);
  // Row 9 is the last of the 16x10 picture and row 10 the first below it.
  EXPECT_EQ(Pixel(w.Well(), shortAt + 3, 9), 0x506070u);
  EXPECT_EQ(Pixel(w.Well(), shortAt + 3, 10), 0xFFFFFFu);
  ExpectPictures(w, [&](int x, int y) { return Pixel(w.Well(), x, y); });
  // Names compare exactly.
  EXPECT_GE(w.FindBitmap("DEFAULT.BMP"), 0);
  EXPECT_EQ(w.FindBitmap("default.bmp"), -1);
  EXPECT_EQ(w.FindBitmap("NONE.BMP"), -1);

  // One piece, its headers byte by byte: the file header, then a 24-bit info header.
  ASSERT_EQ(Count(), 1);
  const std::string file = ReadBlob(kWell, "IMAGEWELL_00.BMP");
  // Rows are padded to four bytes: (2304 + 31) / 32 is 72 words, or 288 bytes; 15 rows make 4320,
  // so the file has 4374 bytes.
  const uint32_t image = ((24 * 96 + 31) / 32) * 4 * 15;
  ASSERT_EQ(file.size(), 54 + image);
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<uint32_t>(tsl::LoadLE32(file.data(), 2)), 54 + image);
  EXPECT_EQ(static_cast<uint32_t>(tsl::LoadLE32(file.data(), 6)), 0u);
  EXPECT_EQ(static_cast<uint32_t>(tsl::LoadLE32(file.data(), 10)), 54u);
  EXPECT_EQ(static_cast<uint32_t>(tsl::LoadLE32(file.data(), 14)), 40u);
  EXPECT_EQ(static_cast<uint32_t>(tsl::LoadLE32(file.data(), 18)), 96u);
  EXPECT_EQ(static_cast<uint32_t>(tsl::LoadLE32(file.data(), 22)), 15u);
  EXPECT_EQ(Le16(file, 26), 1u);
  EXPECT_EQ(Le16(file, 28), 24u);
  EXPECT_EQ(static_cast<uint32_t>(tsl::LoadLE32(file.data(), 30)), 0u);
  EXPECT_EQ(static_cast<uint32_t>(tsl::LoadLE32(file.data(), 34)), image);
  for (size_t at : {38, 42, 46, 50}) EXPECT_EQ(static_cast<uint32_t>(tsl::LoadLE32(file.data(), at)), 0u) << at;
  // ImageMagick reads the stored well with every picture in its place.
  const CTarnBitmap decoded = DecodeStored();
  ASSERT_EQ(decoded.width, 96);
  ASSERT_EQ(decoded.height, 15);
  for (int x = 0; x < 96; ++x)
    for (int y = 0; y < 15; ++y) ASSERT_EQ(decoded.At(x, y), Pixel(w.Well(), x, y)) << x << "," << y;

  // The next compile takes the stored well: a changed picture shows only once it is gone.
  Load({{"DEFAULT", 0x0A0B0C}});
  CTarnImageWell again(24);
  ASSERT_TRUE(again.Compile(db_, kPictures, ui_));
  // Still the colour of the first load, although the database now holds 0x0A0B0C for this picture.
  EXPECT_EQ(Pixel(again.Well(), 16 * again.FindBitmap("DEFAULT.BMP") + 2, 2), 0x102030u);
}

TEST_F(ConsoleImageWell, StoredInPiecesOf29000Bytes) {
  // Chosen to stay just below one piece: 40 pictures are 640 pixels wide. The 45 further down make
  // 32454 bytes, one full piece and 3454 bytes more.
  LoadMany(40, 0x101010);
  CTarnImageWell w(24);
  ASSERT_TRUE(w.Compile(db_, kPictures, ui_));
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(ReadBlob(kWell, "IMAGEWELL_00.BMP").size(), 28854u);  // 54 + 640 * 3 * 15

  LoadMany(45, 0x202020);
  HCFG h = TSL_CfgOpen(db_.c_str(), TSL_CFG_READWRITE);
  // Without this the next compile would take the stored well of 40 pictures.
  TSL_CfgDelete(h, "toolbars", "ImageWell", 1);
  TSL_CfgClose(h);
  ASSERT_TRUE(w.Compile(db_, kPictures, ui_));
  ASSERT_EQ(Count(), 2);
  EXPECT_EQ(ReadBlob(kWell, "IMAGEWELL_00.BMP").size(), 29000u);
  EXPECT_EQ(ReadBlob(kWell, "IMAGEWELL_01.BMP").size(), 54u + 720 * 3 * 15 - 29000);
  const CTarnBitmap stored = DecodeStored();
  ASSERT_EQ(stored.width, 720);
  ExpectPictures(w, [&](int x, int y) { return stored.At(x, y); });

  // Without its second piece the stored well is compiled and stored again.
  LoadMany(45, 0x303030);
  const testkit::ProgramResult del =
      testkit::RunProgram({CFGTOOL_BIN, db_, "-delete=toolbars/ImageWell,IMAGEWELL_01.BMP,NODELETESUBTREE;"});
  ASSERT_EQ(del.status, 0) << del.out;
  // Makes sure the piece is really gone; Count was not touched and still promises two.
  ASSERT_EQ(ReadBlob(kWell, "IMAGEWELL_01.BMP").size(), 0u);
  CTarnImageWell fresh(24);
  ASSERT_TRUE(fresh.Compile(db_, kPictures, ui_));
  // The colours of the latest load prove that the well was compiled anew and not pieced together
  // from what was stored.
  ExpectPictures(fresh, [&](int x, int y) { return Pixel(fresh.Well(), x, y); });
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(ReadBlob(kWell, "IMAGEWELL_01.BMP").size(), 54u + 720 * 3 * 15 - 29000);
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(ConsoleImageWell, PicturesOfTheWrongSizeAreRefused) {
  // One pixel too wide and one too tall for the 16x15 cell.
  for (const char* size : {"17x15", "16x16"}) {
    SCOPED_TRACE(size);
    // Starts over without the pictures and the well of the case before.
    std::filesystem::remove(db_);
    ui_.boxes.clear();
    Load({{"GOOD", 0x111111}, {"BIG", 0x222222, size}});
    CTarnImageWell w(24);
    EXPECT_FALSE(w.Compile(db_, kPictures, ui_));
    EXPECT_FALSE(w.HasWell());
    // One refused picture refuses the whole well, the good one included.
    EXPECT_EQ(w.FindBitmap("GOOD.BMP"), -1);
    ASSERT_EQ(ui_.boxes.size(), 2u);
    EXPECT_EQ(ui_.boxes[0].text, "DIB too big");
    EXPECT_EQ(ui_.boxes[1].text, "Cannot load DIB");
    for (const auto& b : ui_.boxes) EXPECT_EQ(b.icon(), vzk::ui::kMbIconInformation);
    EXPECT_EQ(Count(), -1);
  }
}

TEST_F(ConsoleImageWell, BlobsThatDoNotHoldTheirPictureAreRefusedSilently) {
  Load({{"GOOD", 0x123456}});
  const std::string good = ReadBlob(kPictures, "GOOD.BMP");
  // A row is 16 * 3 = 48 bytes and needs no padding, so with its 54 header bytes the file has 774.
  ASSERT_EQ(good.size(), 54u + 48 * 15);
  // Works on a copy, so each case differs from the good picture in one field. Numbers are given
  // low byte first: 0x00, 0x01, 0x00, 0x00 at 46 is 256 colours, whose table of 1024 bytes is
  // longer than the whole file.
  auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    std::string b = good;
    for (uint8_t v : bytes) b[at++] = static_cast<char>(v);
    return b;
  };
  const struct {
    const char* why;
    std::string blob;
  } cases[] = {
      {"not BM", with(0, {'M', 'B'})},
      {"bits cut short", good.substr(0, good.size() - 1)},
      {"header cut short", good.substr(0, 30)},
      {"a colour table past the end", with(46, {0x00, 0x01, 0x00, 0x00})},
      {"a used-colour count that overflows", with(46, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"a width whose rows overflow", with(18, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"RLE of a 24-bit picture", with(30, {1})},
      {"an unknown header size", with(14, {64})},
      {"no planes", with(26, {0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    WriteBlob(kPictures, "GOOD.BMP", c.blob);
    CTarnImageWell w(24);
    EXPECT_FALSE(w.Compile(db_, kPictures, ui_));
    EXPECT_TRUE(ui_.boxes.empty());
    // Nothing is stored on failure, so the next case compiles its own picture and not an older
    // well.
    EXPECT_EQ(Count(), -1);
  }
  // A stored piece that does not hold the well fails the same way.
  WriteBlob(kPictures, "GOOD.BMP", good);
  CTarnImageWell w(24);
  ASSERT_TRUE(w.Compile(db_, kPictures, ui_));
  const std::string piece = ReadBlob(kWell, "IMAGEWELL_00.BMP");
  WriteBlob(kWell, "IMAGEWELL_00.BMP", piece.substr(0, piece.size() - 16));
  EXPECT_FALSE(w.Compile(db_, kPictures, ui_));
  // The same object held a well a moment ago; a failed compile drops it.
  EXPECT_FALSE(w.HasWell());
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(ConsoleImageWell, NoPicturesNoWellAndAWellThatCannotBeStored) {
  CTarnImageWell w(24);
  EXPECT_TRUE(w.Compile("", kPictures, ui_));  // no well asked for
  EXPECT_TRUE(w.Compile(db_, "", ui_));
  EXPECT_FALSE(w.HasWell());
  // Now there is a database, but nothing at the pictures' path. Unlike the empty arguments above,
  // this counts as a failure.
  LoadText("toolbars/other,X,LONG,1\n");
  EXPECT_FALSE(w.Compile(db_, kPictures, ui_));
  EXPECT_FALSE(w.HasWell());
  EXPECT_TRUE(ui_.boxes.empty());
  // Pictures under a path without a parent: the well is shown but cannot be stored.
  Load({{"TOP", 0x654321}}, "bitmaps");
  // Failing to store does not fail the compile: the well is there to use, and a single box tells
  // the user.
  ASSERT_TRUE(w.Compile(db_, "bitmaps", ui_));
  ASSERT_TRUE(w.HasWell());
  EXPECT_EQ(Pixel(w.Well(), 3, 3), 0x654321u);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "Error writing compiled Toolbar ImageWell to config file!");
}

TEST_F(ConsoleImageWell, EightBitDisplayStoresAPalettedWell) {
  Load({{"RED", 0xFF0000}, {"BLUE", 0x0000FF}});
  CTarnImageWell w(8);
  ASSERT_TRUE(w.Compile(db_, kPictures, ui_));
  const std::string file = ReadBlob(kWell, "IMAGEWELL_00.BMP");
  // (256 + 31) / 32 is 8 words, or 32 bytes a row, and 480 for 15 rows. The 1024 bytes in the
  // check below are the colour table, 256 entries of four bytes.
  const uint32_t image = ((8 * 32 + 31) / 32) * 4 * 15;
  ASSERT_EQ(file.size(), 14 + 40 + 1024 + image);
  EXPECT_EQ(static_cast<uint32_t>(tsl::LoadLE32(file.data(), 2)), file.size());
  EXPECT_EQ(static_cast<uint32_t>(tsl::LoadLE32(file.data(), 10)), 14u + 40 + 1024);
  EXPECT_EQ(Le16(file, 28), 8u);
  EXPECT_EQ(static_cast<uint32_t>(tsl::LoadLE32(file.data(), 34)), image);
  // Red, blue and the marker are colours of the default palette: they come back as they were.
  const CTarnBitmap stored = DecodeStored();
  ASSERT_EQ(stored.width, 32);
  ExpectPictures(w, [&](int x, int y) { return stored.At(x, y); });
  // A second object has to take the stored well, so this checks reading the palette back as well
  // as writing it.
  CTarnImageWell reload(8);
  ASSERT_TRUE(reload.Compile(db_, kPictures, ui_));
  ExpectPictures(reload, [&](int x, int y) { return Pixel(reload.Well(), x, y); });
  EXPECT_EQ(reload.Palette().size(), 256u);  // the stored well's colour table
}

// The commands of docs/console-configuration.md, run in the folder of the database.
TEST_F(ConsoleImageWell, TheDocumentedCommandsAddAPicture) {
  // The current folder belongs to the whole process, so it is put back after each group of
  // commands.
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  auto run = [](const std::vector<std::string>& args) {
    const testkit::ProgramResult r = testkit::RunProgram(args);
    // EXPECT and not ASSERT, so that the test goes on to restore the current folder even when a
    // command fails.
    EXPECT_EQ(r.status, 0) << args[1] << r.out << r.err;
  };
  run({kConvert, "-size", "16x15", "xc:#3050A0", "BMP3:default.bmp"});
  WriteFile("pictures.txt", "toolbars/bitmaps,DEFAULT.BMP,BLOB,default.bmp\n");
  run({CFGTOOL_BIN, "vzkccom.cfg", "pictures.txt"});
  std::filesystem::current_path(cwd);
  CTarnImageWell w(24);
  ASSERT_TRUE(w.Compile(db_, kPictures, ui_));
  EXPECT_EQ(Pixel(w.Well(), 8, 8), 0x3050A0u);
  ASSERT_EQ(Count(), 1);
  std::filesystem::current_path(dir_);
  run({CFGTOOL_BIN, "vzkccom.cfg", "-delete=toolbars,ImageWell;"});
  std::filesystem::current_path(cwd);
  // The one command removes the well with everything below it, the count and the pieces alike.
  EXPECT_EQ(Count(), -1);
  EXPECT_EQ(ReadBlob(kWell, "IMAGEWELL_00.BMP").size(), 0u);
  ASSERT_TRUE(w.Compile(db_, kPictures, ui_));
  EXPECT_EQ(Count(), 1);
}

}  // namespace
