// The default font over a real configuration database, chosen through the recorded font
// dialog, with its messages through the recorded notifier.
#include <gtest/gtest.h>

#include "shell_fixture.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/default_font.h"
#include "vzkmon/program_path.h"

namespace {

using vzkmon_test::TempFolder;

constexpr const char* kFullFont =
    "Options/Font,FaceName,STRING,DejaVu Sans\n"
    "Options/Font,Height,LONG,-16\n"
    "Options/Font,Weight,LONG,700\n"
    "Options/Font,Italic,LONG,1\n"
    "Options/Font,Strikeout,LONG,257\n"  // only the low byte counts
    "Options/Font,Underline,LONG,0\n"
    "Options/Font,PointSize,LONG,12\n";

vzk::ui::FontChoice Choice(const std::string& face, int32_t tenths, int32_t height) {
  vzk::ui::FontChoice c;
  c.faceName = face;
  c.pointSizeTenths = tenths;
  c.height = height;
  c.weight = 400;
  c.italic = false;
  c.underline = true;
  c.strikeOut = false;
  return c;
}

int32_t StoredLong(const std::string& db, const char* name) {
  HCFG h = TSL_CfgOpen(db.c_str(), 0);
  int32_t v = -99999;
  TSL_CfgRead(h, "Options/Font", name, T_LONG, 4, nullptr, &v, nullptr);
  TSL_CfgClose(h);
  return v;
}

class ConsoleDefaultFont : public TempFolder {
 protected:
  testkit::UiRecorder ui_;
};

TEST_F(ConsoleDefaultFont, LoadsAllSevenEntries) {
  CTarnCDefaultFont f(BuildCfg("vzkccom.cfg", kFullFont));
  EXPECT_EQ(f.IsLoaded(), 0);
  ASSERT_EQ(f.Load(), 1);
  EXPECT_EQ(f.IsLoaded(), 1);
  EXPECT_EQ(f.GetFaceName(), "DejaVu Sans");
  EXPECT_EQ(f.GetHeight(), -16);
  EXPECT_EQ(f.GetWeight(), 700);
  EXPECT_EQ(f.GetItalic(), 1);
  EXPECT_EQ(f.GetStrikeout(), 1);
  EXPECT_EQ(f.GetUnderline(), 0);
  EXPECT_EQ(f.GetPointSize(), 12);
}

TEST_F(ConsoleDefaultFont, PartialLoadStopsAtTheFirstMissingEntry) {
  // Without PointSize the six others hold the stored values, yet the font is not loaded.
  const std::string text = kFullFont;
  CTarnCDefaultFont f(BuildCfg("a.cfg", text.substr(0, text.find("Options/Font,PointSize"))));
  EXPECT_EQ(f.Load(), 0);
  EXPECT_EQ(f.GetFaceName(), "DejaVu Sans");
  EXPECT_EQ(f.GetUnderline(), 0);
  EXPECT_EQ(f.GetStrikeout(), 1);
  EXPECT_EQ(f.GetPointSize(), 0);
  // Without Weight the reading stops there: what follows is not read.
  CTarnCDefaultFont g(BuildCfg("b.cfg", "Options/Font,FaceName,STRING,Sans\nOptions/Font,Height,LONG,-13\n"
                                        "Options/Font,Italic,LONG,1\nOptions/Font,PointSize,LONG,10\n"));
  EXPECT_EQ(g.Load(), 0);
  EXPECT_EQ(g.GetHeight(), -13);
  EXPECT_EQ(g.GetItalic(), 0);
  EXPECT_EQ(g.GetPointSize(), 0);
  // A database that does not hold the key, and one that cannot be opened.
  EXPECT_EQ(CTarnCDefaultFont(BuildCfg("c.cfg", "Options/Startup,Banner,LONG,1\n")).Load(), 0);
  EXPECT_EQ(CTarnCDefaultFont(Path("no/such/vzkccom.cfg")).Load(), 0);
}

TEST_F(ConsoleDefaultFont, ResetDeletesTheKey) {
  const std::string db = BuildCfg("vzkccom.cfg", std::string(kFullFont) + "Options/Font/Sub,X,LONG,1\n");
  CTarnCDefaultFont f(db);
  ASSERT_EQ(f.Load(), 1);
  ASSERT_EQ(f.Reset(), 1);
  EXPECT_EQ(f.IsLoaded(), 0);
  EXPECT_EQ(f.Load(), 0);
  EXPECT_EQ(StoredLong(db, "Height"), -99999);
  EXPECT_EQ(CTarnCDefaultFont(Path("no/such/vzkccom.cfg")).Reset(), 0);
}

TEST_F(ConsoleDefaultFont, ChoosingSavesTheSevenEntries) {
  const std::string db = BuildCfg("vzkccom.cfg", "Options/Startup,Banner,LONG,1\n");
  CTarnCDefaultFont f(db);
  // No stored font: the dialog opens without an initial font; cancel changes nothing.
  EXPECT_EQ(f.ChooseDefaultFont(), 1);
  ASSERT_EQ(ui_.fontInitial.size(), 1u);
  EXPECT_FALSE(ui_.fontInitial[0].has_value());
  EXPECT_EQ(f.Load(), 0);

  const struct {
    int32_t tenths;
    int32_t points;
  } sizes[] = {{120, 12}, {105, 10}, {85, 8}};
  for (const auto& s : sizes) {
    ui_.fontAnswer = Choice("Liberation Sans", s.tenths, -s.tenths * 96 / 720);
    ASSERT_EQ(f.ChooseDefaultFont(), 1);
    EXPECT_EQ(StoredLong(db, "PointSize"), s.points) << s.tenths;
    EXPECT_EQ(StoredLong(db, "Height"), -s.tenths * 96 / 720);
  }
  EXPECT_TRUE(ui_.boxes.empty());
  CTarnCDefaultFont back(db);
  ASSERT_EQ(back.Load(), 1);
  EXPECT_EQ(back.GetFaceName(), "Liberation Sans");
  EXPECT_EQ(back.GetWeight(), 400);
  EXPECT_EQ(back.GetItalic(), 0);
  EXPECT_EQ(back.GetUnderline(), 1);
  EXPECT_EQ(back.GetStrikeout(), 0);

  // The stored font is the dialog's initial font next time.
  ui_.fontAnswer.reset();
  ASSERT_EQ(f.ChooseDefaultFont(), 1);
  ASSERT_TRUE(ui_.fontInitial.back().has_value());
  const vzk::ui::FontChoice& init = *ui_.fontInitial.back();
  EXPECT_EQ(init.faceName, "Liberation Sans");
  EXPECT_EQ(init.height, -11);
  EXPECT_EQ(init.pointSizeTenths, 83);  // what an 11-pixel character height shows at 96 dpi
  EXPECT_TRUE(init.underline);
  EXPECT_FALSE(init.italic);

  // An empty face name resets the font.
  ui_.fontAnswer = Choice("", 100, -13);
  ASSERT_EQ(f.ChooseDefaultFont(), 1);
  EXPECT_EQ(CTarnCDefaultFont(db).Load(), 0);
}

TEST_F(ConsoleDefaultFont, SaveFailuresAreShown) {
  // The database cannot be created where it is to go.
  CTarnCDefaultFont lost(Path("no/such/vzkccom.cfg"));
  ui_.fontAnswer = Choice("Sans", 100, -13);
  EXPECT_EQ(lost.ChooseDefaultFont(), 0);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "Error opening " + Path("no/such/vzkccom.cfg") + " to save default font!");
  // A face name longer than an entry holds fails the first write.
  CTarnCDefaultFont f(BuildCfg("vzkccom.cfg", "Options/Startup,Banner,LONG,1\n"));
  ui_.fontAnswer = Choice(std::string(30000, 'F'), 100, -13);
  EXPECT_EQ(f.ChooseDefaultFont(), 0);
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[1].text, "Error during save default font (FaceName)!");
  EXPECT_EQ(ui_.boxes[1].icon(), vzk::ui::kMbIconExclamation);

  // A font dialog that cannot be created.
  struct NoDialog : testkit::UiRecorder {
    vzk::ui::DialogOutcome ChooseFont(QWidget*, const vzk::ui::FontChoice*, vzk::ui::FontChoice*) override {
      return vzk::ui::DialogOutcome::kFailed;
    }
  } none;
  EXPECT_EQ(f.ChooseDefaultFont(none, none), 0);
  ASSERT_EQ(none.boxes.size(), 1u);
  EXPECT_EQ(none.boxes[0].text, "Error initializing default font dialog!");
}

TEST(ConsoleDefaultFontPath, IsTheConsolesDatabaseBesideTheProgram) {
  const std::string folder = CTarnProgramFolder();
  EXPECT_EQ(CTarnCDefaultFont().GetConfigFile(), folder.substr(0, folder.rfind('/')) + "/cfg/vzkccom.cfg");
}

}  // namespace
