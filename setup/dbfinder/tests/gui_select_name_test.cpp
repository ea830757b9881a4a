// The connection name page: its lists built from the names list and coloured by the ping
// letters (drawn by the lists' delegate), the SYBASE pair of lists, the name that Next takes
// or refuses, and the ping buttons answered by the database-agent stand-in.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QTest>

#include "dbfinder/name_item_delegate.h"
#include "dbfinder/names_list.h"
#include "dbfinder/wizard_dlg.h"
#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/ids.h"
#include "wizard_fixture.h"

namespace {

using namespace dbfinder;
using namespace dbfinder_test;
using vzk::ui::kCmdWizNext;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;

// Each entry is a name, a blank and its ping letter: "ORCL G" becomes the item ORCL drawn in
// green.
void SetNames(CWizardData& d, const std::vector<std::string>& entries) {
  NamesBlock b;
  for (const std::string& e : entries) b.Append(e);
  SetNamesList(d, b);
}

struct Item {
  std::string text;
  QColor colour;
  // Needed by EXPECT_EQ on vectors of items; the operator << after it makes a mismatch print the
  // name and its colour.
  bool operator==(const Item& o) const { return text == o.text && colour == o.colour; }
};
std::ostream& operator<<(std::ostream& os, const Item& i) { return os << i.text << " " << i.colour.name().toStdString(); }

// Reads the items in list order, so comparing the result checks sorting as well. An item without a
// stored colour yields an invalid QColor, which equals none of the expected ones.
std::vector<Item> Items(const vzk::ui::Dialog& page, int id) {
  auto* c = page.ItemAs<QComboBox>(id);
  std::vector<Item> out;
  for (int i = 0; i < c->count(); ++i)
    out.push_back({c->itemText(i).toStdString(), c->itemData(i, kNameColorRole).value<QColor>()});
  return out;
}

// One item of a list as its delegate draws it.
QImage Drawn(QComboBox* list, int row, bool selected) {
  QStyleOptionViewItem option;
  // Takes palette and state from the list's view. The state is replaced below, so focus or mouse
  // position cannot change the drawing.
  option.initFrom(list->view());
  option.rect = QRect(0, 0, 160, 20);
  option.font = list->font();
  option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
  QImage img(option.rect.size(), QImage::Format_ARGB32);
  // Magenta marks what the delegate leaves unpainted; a pixel still of this colour afterwards was
  // never filled.
  img.fill(Qt::magenta);
  QPainter p(&img);
  list->itemDelegate()->paint(&p, option, list->model()->index(row, 0));
  return img;
}

// Pixels of the image near colour c.
int Near(const QImage& img, const QColor& c, QRect* bounds = nullptr) {
  int n = 0;
  QRect b;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor p = img.pixelColor(x, y);
      // Smoothed glyph edges are blends, so each channel may be off by up to 39. A difference of
      // 40 in just one channel rules the pixel out.
      if (std::abs(p.red() - c.red()) < 40 && std::abs(p.green() - c.green()) < 40 && std::abs(p.blue() - c.blue()) < 40) {
        ++n;
        // Uniting with the initially null rectangle gives the pixel itself, so b grows into the
        // bounding box of the matches and stays null when there are none.
        b |= QRect(x, y, 1, 1);
      }
    }
  if (bounds != nullptr) *bounds = b;
  return n;
}

class DbfinderSelectName : public WithStandinQor {
 protected:
  // Runs the page reached going forward with these names, then f on it.
  void OnPage(int32_t type, const std::vector<std::string>& names, const std::function<void(CWizardDlg&)>& f) {
    Prepare(data, qor_->address(), type);
    SetNames(data, names);
    CWizardDlg sheet(data);
    // Only scripts the steps; they run inside DoModal() below, so sheet and f, captured by
    // reference, are still alive. A failed ASSERT_TRUE leaves just this lambda: f is skipped, and
    // the sheet is still cancelled.
    driver.Sheet(kWizardTitle).Do([&](vzk::ui::PropertySheet& s) {
      ASSERT_TRUE(s.SetActivePage(&sheet.selectName));
      f(sheet);
    }).End(kIdCancel);
    EXPECT_EQ(sheet.DoModal(), kIdCancel);
    EXPECT_TRUE(driver.Finished());
  }
  TempDir dir;
  testkit::UiRecorder ui;
  // Built from ui, so it has to be declared after it: members are initialised in order of
  // declaration.
  testkit::DialogDriver driver{ui};
  CWizardData data;
};

TEST_F(DbfinderSelectName, TheListsHoldTheNamesInTheColoursOfTheirLetters) {
  struct Case {
    int32_t type;
    std::vector<std::string> names;
    std::vector<Item> first, second;  // 1135 (1062 for SYBASE), 1124
    bool legend;
  };
  const QColor green = kNameGreen, red = kNameRed, black = kNameBlack;
  // Lists are sorted without regard to case: byte order would put PROD_MS before prod_mon. For
  // SYBASE the first list holds all four names, while the second starts with an empty item and
  // takes prod_mon and PROD_MS but not _MSX, whose mark stands at the very start. The legend
  // appears for ORACLE once a name is green or red, and not for SYBASE.
  const Case cases[] = {
      {kTypeOracle, {"ORCL G", "TEST R"}, {{"ORCL", green}, {"TEST", red}}, {}, true},
      {kTypeOracle, {"ORCL B"}, {{"ORCL", black}}, {}, false},
      {kTypeOracle, {"TEST R", "ODD Q", "ORCL G"}, {{"ORCL", green}, {"TEST", red}}, {}, true},  // Q: skipped
      {kTypeSybase,
       {"PROD B", "PROD_MS G", "_MSX B", "prod_mon R"},
       {{"_MSX", black}, {"PROD", black}, {"prod_mon", red}, {"PROD_MS", green}},
       {{"", black}, {"prod_mon", red}, {"PROD_MS", green}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.front());
    OnPage(c.type, c.names, [&](CWizardDlg& sheet) {
      CSelectDBName& page = sheet.selectName;
      const bool sybase = c.type == kTypeSybase;
      EXPECT_EQ(Items(page, sybase ? kIdcSqlList : kIdcNameList), c.first);
      if (sybase) {
        EXPECT_EQ(Items(page, kIdcMsList), c.second);
      }
      // isHidden() looks at the control's own flag, whereas isVisible() would also depend on the
      // windows around it.
      EXPECT_EQ(!page.Item(kIdcColourNote)->isHidden(), c.legend);
      for (int id : {kIdcNameList, kIdcNameEdit, kIdcNamePing}) EXPECT_EQ(page.Item(id)->isHidden(), sybase);
      for (int id : {kIdcSqlList, kIdcSqlEdit, kIdcSqlPing, kIdcMsList, kIdcMsEdit, kIdcMsPing})
        EXPECT_EQ(page.Item(id)->isHidden(), !sybase);
      EXPECT_EQ(page.ItemText(kIdcSelectMode),
                sybase ? "Select an SQL Server from the 1st list and optionally an MS Server from the 2nd list:"
                       : "Select a database connection name from the list:");
      EXPECT_EQ(page.ItemText(kIdcEnterMode),
                sybase ? "Enter an SQL Server into the 1st box and optionally an MS Server into the 2nd box:"
                       : "Enter a database connection name into the box below:");
      // Select mode: the lists take the choice, the edits do not.
      EXPECT_TRUE(page.Item(sybase ? kIdcSqlList : kIdcNameList)->isEnabled());
      EXPECT_FALSE(page.Item(sybase ? kIdcSqlEdit : kIdcNameEdit)->isEnabled());
      // Nothing is chosen beforehand, so Next cannot take a name the user did not pick.
      EXPECT_EQ(page.ItemText(sybase ? kIdcSqlList : kIdcNameList), "");
    });
  }
}

TEST_F(DbfinderSelectName, AnItemIsDrawnInItsColourTwoPixelsInOrHighlightedWhenSelected) {
  // One name for each letter, so all three colours go through the delegate.
  OnPage(kTypeOracle, {"ORCL G", "TEST R", "WXYZ B"}, [&](CWizardDlg& sheet) {
    auto* list = sheet.selectName.ItemAs<QComboBox>(kIdcNameList);
    const QPalette pal = list->view()->palette();
    for (int row = 0; row < 3; ++row) {
      SCOPED_TRACE(row);
      const QColor own = list->itemData(row, kNameColorRole).value<QColor>();
      QRect ink;
      const QImage plain = Drawn(list, row, false);
      EXPECT_EQ(Near(plain, Qt::magenta), 0);  // the whole rectangle filled
      EXPECT_GT(Near(plain, own, &ink), 8);
      // The text begins two pixels in; the range up to 4 allows for the blank space a glyph may
      // have on its left.
      EXPECT_GE(ink.left(), 2);
      EXPECT_LE(ink.left(), 4);
      EXPECT_GE(ink.top(), 2);
      // A point near the bottom right corner of the 160 by 20 rectangle, beyond these short names,
      // so it shows the background alone.
      EXPECT_EQ(plain.pixelColor(150, 18), pal.base().color());
      const QImage selected = Drawn(list, row, true);
      EXPECT_EQ(selected.pixelColor(150, 18), pal.highlight().color());
      EXPECT_GT(Near(selected, pal.highlightedText().color()), 8);
      // If the item's own colour is also the highlight's text colour, the two cannot be told apart
      // and the check is left out.
      if (own != pal.highlightedText().color()) {
        // Allows a few stray blends: with 40 pixels in the plain drawing, the selected one may
        // have at most 10, being less than 40 / 4 + 1 = 11.
        EXPECT_LT(Near(selected, own), Near(plain, own) / 4 + 1);
      }
    }
  });
}

TEST_F(DbfinderSelectName, NextTakesTheChosenOrTypedNameOrRefusesAnEmptyOne) {
  struct Case {
    int32_t type;
    bool enter;                     // enter mode
    std::string first, second;      // chosen (select mode) or typed (enter mode)
    std::string refusal, warning;   // the messages
    std::string connection, ms;     // what the wizard state then holds
    int32_t msFlag;
  };
  // A refusal keeps the page, a warning does not. In the last row "PROD MS" contains a blank, so
  // the MS name is dropped with a message, Next still goes on, and the state holds PROD with a
  // flag of 0.
  const Case cases[] = {
      {kTypeOracle, false, "", "", "Please select a database connection name from the list!", "", "", "", 0},
      {kTypeOracle, true, "", "", "Please enter a database connection name!", "", "", "", 0},
      {kTypeSybase, false, "", "", "Please select a SQL Server name from the list!", "", "", "", 0},
      {kTypeSybase, true, "", "", "Please enter a SQL Server name!", "", "", "", 0},
      {kTypeOracle, false, "ORCL", "", "", "", "ORCL", "", 0},
      {kTypeOracle, true, "orcl.world", "", "", "", "orcl.world", "", 0},
      {kTypeSybase, false, "PROD", "PROD_MS", "", "", "PROD/PROD_MS", "PROD_MS", 1},
      {kTypeSybase, false, "PROD", "", "", "", "PROD", "", 0},
      {kTypeSybase, true, "PROD", "PROD MS", "",
       "There is a blank space in the MS name. Therefore, the name will be ignored.", "PROD", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + "|" + c.second + (c.enter ? " typed" : " chosen"));
    CWizardData data;
    Prepare(data, qor_->address(), c.type);
    SetNames(data, {"ORCL G", "PROD B", "PROD_MS B"});
    // Values no case expects after a successful Next: a refusal must leave OLD in place, and a
    // SYBASE name without an MS server must bring the flag from 1 back to 0.
    SetField(data.connectionName, "OLD");
    data.msFlag = 1;
    // The recorder belongs to the fixture and outlives each round, so old boxes would spoil the
    // count below.
    ui.boxes.clear();
    CWizardDlg sheet(data);
    const bool sybase = c.type == kTypeSybase;
    testkit::SheetStep step = driver.Sheet(kWizardTitle).Do([&](vzk::ui::PropertySheet& s) {
      ASSERT_TRUE(s.SetActivePage(&sheet.selectName));
    });
    if (c.enter) step.Check(kIdcEnterMode, 1);
    // An empty name adds no step at all: the control stays as the page showed it, which is the
    // case Next must refuse.
    if (!c.first.empty()) {
      if (c.enter) step.Type(sybase ? kIdcSqlEdit : kIdcNameEdit, c.first);
      else step.Choose(sybase ? kIdcSqlList : kIdcNameList, c.first);
    }
    if (!c.second.empty()) {
      if (c.enter) step.Type(kIdcMsEdit, c.second);
      else step.Choose(kIdcMsList, c.second);
    }
    step.PressSheet(kCmdWizNext).Do([&](vzk::ui::PropertySheet& s) {
      // The page is still the active one exactly when a refusal is expected.
      EXPECT_EQ(s.ActivePage() == &sheet.selectName, !c.refusal.empty());
      if (!c.warning.empty()) {
        EXPECT_EQ(sheet.selectName.ItemText(kIdcMsEdit), "");
      }
    }).End(kIdCancel);
    // The box comes up while DoModal() runs, so its answer has to be scripted before that call.
    if (!c.refusal.empty()) driver.Box(c.refusal, kIdOk);
    if (!c.warning.empty()) driver.Box(c.warning, kIdOk);
    EXPECT_EQ(sheet.DoModal(), kIdCancel);
    EXPECT_TRUE(driver.Finished());
    if (!c.refusal.empty()) {
      EXPECT_EQ(Field(data.connectionName), "OLD");
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].icon(), vzk::ui::kMbIconStop);
      continue;
    }
    // With an MS server this holds both names joined by a slash, PROD/PROD_MS, while msServerName
    // keeps the second one alone.
    EXPECT_EQ(Field(data.connectionName), c.connection);
    if (c.type != kTypeSybase) continue;  // the MS server is a SYBASE entity's
    EXPECT_EQ(Field(data.msServerName), c.ms);
    EXPECT_EQ(data.msFlag, c.msFlag);
    if (!c.warning.empty()) {
      EXPECT_EQ(ui.boxes.back().icon(), vzk::ui::kMbIconExclamation);
    }
  }
}

TEST_F(DbfinderSelectName, ThePingButtonsAnswerFromTheAgentAndChangeNoList) {
  const std::string list = "|list|DBNameID:S:64|";
  // The cases use both database types, so both agents get the same answers. TEST is answered
  // normally but with the letter R, and GONE with an error status; the page has to report either
  // as a failed ping.
  for (const char* agent : {"ORACLE", "SYBASE"})
    qor_->Scenario(std::string("PING DBNAMES;LIST=ORCL;") + list + "ORCL G\nPING DBNAMES;LIST=TEST;" + list +
                       "TEST R\nPING DBNAMES;LIST=GONE;|status|-1|unknown database\n",
                   agent);
  struct Case {
    int32_t type;
    int edit, button;
    std::string name, box;
  };
  const Case cases[] = {
      {kTypeOracle, kIdcNameEdit, kIdcNamePing, "ORCL", "Ping succeeded!"},
      {kTypeOracle, kIdcNameEdit, kIdcNamePing, "TEST", "Ping failed!"},
      {kTypeOracle, kIdcNameEdit, kIdcNamePing, "GONE", "Ping failed!"},
      {kTypeOracle, kIdcNameEdit, kIdcNamePing, "", "There is no name entered."},
      {kTypeSybase, kIdcSqlEdit, kIdcSqlPing, "ORCL", "Ping succeeded!"},
      {kTypeSybase, kIdcMsEdit, kIdcMsPing, "TEST", "Ping failed!"},
      {kTypeSybase, kIdcMsEdit, kIdcMsPing, "", "There is no name entered."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.button) + " " + c.name);
    Prepare(data, qor_->address(), c.type);
    data.connection = qor_->Connect();
    // ORCL is listed with B while the agent answers G. If the ping button wrote its result into
    // the list, ORCL would turn from black to green and differ from the copy taken before.
    SetNames(data, {"ORCL B", "TEST_MS G"});
    ui.boxes.clear();
    CWizardDlg sheet(data);
    std::vector<Item> before, after, msBefore, msAfter;
    const int listId = c.type == kTypeSybase ? kIdcSqlList : kIdcNameList;
    driver.Sheet(kWizardTitle)
        .Do([&](vzk::ui::PropertySheet& s) {
          ASSERT_TRUE(s.SetActivePage(&sheet.selectName));
          // Taken inside the running sheet, once the page is active and its lists are filled; the
          // second copy follows the button press.
          before = Items(sheet.selectName, listId);
          msBefore = Items(sheet.selectName, kIdcMsList);
        })
        .Check(kIdcEnterMode, 1)
        .Type(c.edit, c.name)
        .Press(c.button)
        .Do([&](vzk::ui::PropertySheet&) {
          after = Items(sheet.selectName, listId);
          msAfter = Items(sheet.selectName, kIdcMsList);
        })
        .End(kIdCancel);
    driver.Box(c.box, kIdOk);
    EXPECT_EQ(sheet.DoModal(), kIdCancel);
    EXPECT_TRUE(driver.Finished());
    ASSERT_EQ(ui.boxes.size(), 1u);
    // Only the missing name counts as a mistake of the user and gets the stop icon; a failed ping
    // is a plain answer, shown with the same icon as a successful one.
    EXPECT_EQ(ui.boxes[0].icon(), c.name.empty() ? vzk::ui::kMbIconStop : vzk::ui::kMbIconInformation);
    EXPECT_EQ(after, before);
    EXPECT_EQ(msAfter, msBefore);
    // With no name there is no ping to look for, and the last command in the log would be one from
    // something earlier.
    if (!c.name.empty()) {
      EXPECT_EQ(qor_->Commands(TypeName(c.type)).back(), "PING DBNAMES;LIST=" + c.name + ";");
    }
  }
}

}  // namespace
