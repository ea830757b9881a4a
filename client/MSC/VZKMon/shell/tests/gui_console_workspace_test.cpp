// Workspace files of the real console, logged in to a real QOR with the test agent: the
// bytes Save Workspace writes, read back here with a decoder of the test's own; files of
// every version, written here by hand, reopened window by window; and damaged files, which
// end the loading with a message and leave the console usable.
#include <QMdiArea>
#include <cstring>

#include "arrange_fixture.h"
#include "console_windows.h"
#include "tmsg/data_object.h"
#include "vzk/ui/cursor.h"
#include "vzkmon/console_ids.h"

namespace {

using arrange_test::ConsoleArrange;
using arrange_test::kWaitMs;
using vzkmon_test::Frames;
using vzkmon_test::OpenStarted;
using vzkmon_test::OpenWorkspaceAndWait;
using vzkmon::kIdOpenWorkspace;
using vzkmon::kIdSaveWorkspace;

// The file's encoding, written and read independently of the console's archive.
struct Encoder {
  std::string bytes;
  // Writes four bytes, lowest first, whatever the byte order of the machine. The cast to unsigned
  // makes the shift of a negative value well defined: 300 becomes 2C 01 00 00 and -1 becomes FF FF
  // FF FF.
  Encoder& Int(int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
    return *this;
  }
  // A length goes before the text and no terminator follows it. Up to 254 the length is one byte;
  // 255 already needs the long form, because the byte FF is the marker for it. The long form holds
  // 16 bits, low byte first, so a text must stay below 65536 bytes.
  Encoder& Str(const std::string& s) {
    if (s.size() < 255) {
      bytes.push_back(static_cast<char>(s.size()));
    } else {
      bytes.push_back(static_cast<char>(0xFF));
      bytes.push_back(static_cast<char>(s.size() & 0xFF));
      bytes.push_back(static_cast<char>(s.size() >> 8));
    }
    bytes += s;
    return *this;
  }
  // Stores four edges, not a size. The right and bottom edges are computed because QRect::right()
  // and bottom() lie one less than left plus width. QRect(20, 30, 310, 210) is written as 20, 30,
  // 330, 240, and a default QRect() as four zeros.
  Encoder& Rect(const QRect& r) { return Int(r.left()).Int(r.top()).Int(r.left() + r.width()).Int(r.top() + r.height()); }
};

// Reads the fields back in the order they were written; pos is the next unread byte, so one field
// skipped or read with the wrong type shifts everything after it.
struct Decoder {
  std::string bytes;
  size_t pos = 0;
  int32_t Int() {
    EXPECT_LE(pos + 4, bytes.size());
    // EXPECT_LE only records the failure and goes on, so the function itself has to stop before it
    // reads past the end. It returns 0 and leaves pos where it was.
    if (pos + 4 > bytes.size()) return 0;
    uint32_t v = 0;
    // The cast to uint8_t comes first because char may be signed: a byte of FF would otherwise
    // widen to all ones and overwrite the higher bytes already put together.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[pos + i])) << (8 * i);
    pos += 4;
    return static_cast<int32_t>(v);
  }
  std::string Str() {
    EXPECT_LT(pos, bytes.size());
    if (pos >= bytes.size()) return {};
    size_t n = static_cast<uint8_t>(bytes[pos++]);
    if (n == 0xFF) {
      n = static_cast<uint8_t>(bytes[pos]) | static_cast<size_t>(static_cast<uint8_t>(bytes[pos + 1])) << 8;
      pos += 2;
    }
    EXPECT_LE(pos + n, bytes.size());
    std::string s = bytes.substr(pos, n);
    pos += n;
    return s;
  }
  // Turns the four stored edges back into a position and a size, the reverse of the encoder: 20,
  // 30, 330, 240 gives a rectangle of 310 by 210 at 20, 30.
  QRect Rect() {
    // The initializers of one declaration run from left to right, so the edges are read in file
    // order. Calls to Int() written as arguments of the constructor could run in any order.
    const int32_t l = Int(), t = Int(), r = Int(), b = Int();
    return QRect(l, t, r - l, b - t);
  }
};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, which the decoder's checks then report.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of the statement, so the file is complete
// before a test opens it. An existing file is replaced, which lets the cases of a loop share one
// name.
void WriteAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Entities made here differ in their name alone, so DB1 and DB2 are two entities of the same agent
// and server.
CTarnCEntity Entity(const std::string& name) {
  return CTarnCEntity("QORM", "TA1", "SRV1", name, "ORACLE", "1.0", "", "", "");
}

// Adds two window definitions to the console of the base fixture, and the helpers that save, open
// and hand-write workspace files. The tests compare files with what these helpers encode, so a
// change of the format has to be made in Header, Record and the save test's decoding together.
class ConsoleWorkspace : public ConsoleArrange {
 protected:
  void SetUp() override {
    // W2 is a transient window; W3 collects every minute with its activities toolbar shown.
    extra_ =
        "Windows/ORACLE/W2/Versions/1.0,Name,STRING,Session @ROW@\n"
        "Windows/ORACLE/W2/Versions/1.0,SaveWithWorkspace,LONG,0\n"
        "Windows/ORACLE/W2/Versions/1.0/Controls/E1,Type,STRING,EDIT\n"
        "Windows/ORACLE/W2/Versions/1.0/Controls/E1/DataObjects/PS,Type,STRING,TABLE\n"
        "Windows/ORACLE/W3/Versions/1.0,Name,STRING,Every minute @ROW@\n"
        "Windows/ORACLE/W3/Versions/1.0,SmallModeAvailable,LONG,1\n"
        "Windows/ORACLE/W3/Versions/1.0,Interval,LONG,60\n"
        "Windows/ORACLE/W3/Versions/1.0/Toolbars/ActivitiesToolbar,Type,STRING,STANDARD\n"
        "Windows/ORACLE/W3/Versions/1.0/Toolbars/ActivitiesToolbar,Visible,LONG,1\n"
        "Windows/ORACLE/W3/Versions/1.0/Controls/E1,Type,STRING,EDIT\n"
        "Windows/ORACLE/W3/Versions/1.0/Controls/E1/DataObjects/PS,Type,STRING,TABLE\n";
    // extra_ is filled before the base fixture sets up; the tests use app_ and frame_ right
    // afterwards.
    ConsoleArrange::SetUp();
  }

  // The row goes into the window's parameters and so keeps windows of one entity apart: a test
  // opens W1 of DB2 with rows 3 and 5 and gets two windows.
  CChildFrame* OpenWindow(const std::string& entity, const std::string& window, int row) {
    return OpenStarted(*app_, Entity(entity), window, "ROW=" + std::to_string(row) + ";", kWaitMs);
  }
  bool Save(const std::string& path) {
    // The answer is queued before the command, which asks for the file name while it runs.
    ui_.fileAnswers.push_back(path);
    return frame_->RouteCommand(kIdSaveWorkspace);
  }
  // Opens the file and waits until the loader is done and every reopened window has started.
  bool OpenAndWait(const std::string& path, size_t windows) {
    // If windows are open, the caller first queues a Yes in ui_.answers, because the console asks
    // before it closes them.
    return OpenWorkspaceAndWait(*app_, ui_, path, windows, kWaitMs);
  }
  // Searches all recorded boxes, not just the last one, so a message is found whatever was shown
  // after it.
  bool Shown(const std::string& text) const {
    for (const auto& b : ui_.boxes)
      if (b.text == text) return true;
    return false;
  }
  // A version 3 header.
  static Encoder Header(int32_t count, int32_t interval = 30, const std::string& unit = "Seconds") {
    // The count is written as given and not checked against the records that follow, so a test can
    // announce -1 or 1000 windows. With the default arguments the header takes 39 bytes: 19 for
    // the signature, 4 for the version, 4 for the interval, 8 for the unit and 4 for the count.
    Encoder e;
    e.Str("QXW Workspace File").Int(3).Int(interval).Str(unit).Int(count);
    return e;
  }
  // A record of window W1 or W3 of entity `name` for row `row`, of that version.
  Encoder& Record(Encoder& e, int32_t version, const std::string& window, const std::string& name, int row,
                  const QRect& normal, int32_t state = 0, int32_t interval = -1, int32_t small = 0,
                  const QRect& smallRect = QRect()) {
    // The two fixed numbers are the definition's height and width, in that order. The 0 after the
    // toolbar type hides the toolbar. An interval of -1 is what Save writes for a W1 window
    // without one of its own.
    e.Str(frame_->GetModuleConfigFile("ORACLE")).Str(window).Int(200).Int(300).Int(interval).Str("STANDARD").Int(0);
    // The fields that came with later versions stand in the middle of the record, so they must be
    // left out at their place: the status bar flag exists from version 2, the tile's rectangle and
    // small-mode flag from version 3.
    if (version >= 2) e.Int(0);
    // The row is stored twice, inside the parameters and alone. The state after the rectangle is 0
    // for a normal window and 2 for a maximized one.
    e.Str("ROW=" + std::to_string(row) + ";").Str(std::to_string(row)).Rect(normal).Int(state);
    if (version >= 3) e.Rect(smallRect).Int(small);
    e.Str("");
    // The QOR's part comes from the console's own Serialize, unlike the other fields, so this
    // encoder gives no independent check of those bytes.
    vzk::ui::Archive qor;
    CTarnCQOR(*app_->GetQor()).Serialize(qor);
    e.bytes.append(qor.bytes().begin(), qor.bytes().end());
    for (const char* s : {"QORM", "TA1", "SRV1"}) e.Str(s);
    e.Str(name).Str("ORACLE").Str("1.0").Str("").Str("").Int(CTarnCEntity::kReservedValue).Str("");
    return e;
  }
};

TEST_F(ConsoleWorkspace, SaveWritesAHeaderAndOneRecordPerWindowThatMaySaveLeavingTheTransientOut) {
  CChildFrame* w1 = OpenWindow("DB1", "W1", 1);
  ASSERT_NE(w1, nullptr);
  ASSERT_NE(OpenWindow("DB1", "W2", 2), nullptr);
  CChildFrame* w3 = OpenWindow("DB2", "W3", 3);
  ASSERT_NE(w3, nullptr);
  w1->SubWindow()->setGeometry(20, 30, 310, 210);
  w3->SubWindow()->setGeometry(200, 40, 320, 220);
  w3->ToggleSmallWindow();
  ASSERT_TRUE(w3->IsSmallWindow());
  // Taken after the switch to small mode, so this is the tile's rectangle. The file must hold it
  // beside the rectangle the window had before, 200, 40, 320, 220.
  const QRect tile = w3->SubWindow()->geometry();
  const std::string w1Settings = w1->GetListCtlStruct(), w3Settings = w3->GetListCtlStruct();

  const std::string path = Path("three.qxw");
  ASSERT_TRUE(Save(path));
  ASSERT_EQ(ui_.fileRequests.size(), 1u);
  EXPECT_TRUE(ui_.fileRequests[0].save);
  EXPECT_EQ(ui_.fileRequests[0].title, "Save Workspace As");
  EXPECT_EQ(ui_.fileRequests[0].filter, "Workspace Files (*.qxw)|*.qxw||");
  EXPECT_EQ(ui_.fileRequests[0].defaultExtension, "qxw");
  EXPECT_TRUE(ui_.fileRequests[0].overwritePrompt);
  // W2 is open but its definition has SaveWithWorkspace 0, so the user is told and the count below
  // is 2 for three open windows.
  EXPECT_TRUE(Shown("Windows with transient keys (for example, Session Detail)\nwill not be saved with workspace!"));

  Decoder d{ReadAll(path)};
  EXPECT_EQ(d.Str(), "QXW Workspace File");
  EXPECT_EQ(d.Int(), 3);
  EXPECT_EQ(d.Int(), 30);
  EXPECT_EQ(d.Str(), "Seconds");
  ASSERT_EQ(d.Int(), 2);
  // The values in which the two records differ; what they share is written out in the loop.
  struct Expected {
    std::string window, name, row, toolbarType, settings;
    int32_t interval, toolbarVisible, statusVisible;
    QRect normal, small;
    int32_t smallMode;
  };
  const Expected expected[] = {
      {"W1", "DB1", "1", "STANDARD", w1Settings, -1, 0, 0, QRect(20, 30, 310, 210), QRect(), 0},
      {"W3", "DB2", "3", "STANDARD", w3Settings, 60, 1, 1, QRect(200, 40, 320, 220), tile, 1},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.window);
    EXPECT_EQ(d.Str(), frame_->GetModuleConfigFile("ORACLE"));
    EXPECT_EQ(d.Str(), e.window);
    // W3's definition in SetUp names no size, and the file holds -1 for both numbers then.
    EXPECT_EQ(d.Int(), e.window == "W1" ? 200 : -1);  // the definition's height, then width
    EXPECT_EQ(d.Int(), e.window == "W1" ? 300 : -1);
    EXPECT_EQ(d.Int(), e.interval);
    EXPECT_EQ(d.Str(), e.toolbarType);
    EXPECT_EQ(d.Int(), e.toolbarVisible);
    EXPECT_EQ(d.Int(), e.statusVisible);
    EXPECT_EQ(d.Str(), "ROW=" + e.row + ";");
    EXPECT_EQ(d.Str(), e.row);
    EXPECT_EQ(d.Rect(), e.normal);
    // The window state is 0 for W3 too: being a tile is told by the small-mode flag alone, not by
    // the state.
    EXPECT_EQ(d.Int(), 0);
    EXPECT_EQ(d.Rect(), e.small);
    EXPECT_EQ(d.Int(), e.smallMode);
    EXPECT_EQ(d.Str(), e.settings);
    // The QOR: name, local flag, serial, connect string, domain.
    EXPECT_EQ(d.Str(), "QORM");
    // These four fields are read just to bring the cursor to the entity; their values are not
    // checked.
    d.Int();
    d.Str();
    d.Str();
    d.Str();
    // The entity: QOR, agent, server, name, type, version, connect, user, reserved, attributes.
    for (const std::string& s : {std::string("QORM"), std::string("TA1"), std::string("SRV1"), e.name,
                                 std::string("ORACLE"), std::string("1.0"), std::string(), std::string()})
      EXPECT_EQ(d.Str(), s);
    EXPECT_EQ(d.Int(), CTarnCEntity::kReservedValue);
    EXPECT_EQ(d.Str(), "");
  }
  // Also catches a record of W2 written in spite of the count.
  EXPECT_EQ(d.pos, d.bytes.size()) << "nothing after the second record";

  // With no window open: a header with a count of 0, which opens to string 153.
  app_->OnCloseAll();
  const std::string empty = Path("empty.qxw");
  ASSERT_TRUE(Save(empty));
  EXPECT_EQ(ReadAll(empty), Header(0, 30, "Seconds").bytes);
  // The box about transient windows from the first save would otherwise end the wait below at
  // once.
  ui_.boxes.clear();
  ui_.fileAnswers.push_back(empty);
  ASSERT_TRUE(frame_->RouteCommand(kIdOpenWorkspace));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ui_.boxes.empty(); }, kWaitMs));
  EXPECT_EQ(ui_.boxes.back().text, "The workspace selected for opening\ndoes not contain any windows");
  EXPECT_FALSE(app_->IsRestoringWorkspace());
  EXPECT_FALSE(vzk::ui::IsWaitCursorShown());
}

TEST_F(ConsoleWorkspace, FiveWindowsOfTwoEntitiesReopenInTheirPlacesStatesAndTiles) {
  std::vector<CChildFrame*> opened;
  const std::pair<const char*, const char*> windows[] = {{"DB1", "W1"}, {"DB1", "W3"}, {"DB2", "W1"}, {"DB2", "W3"}, {"DB2", "W1"}};
  for (int i = 0; i < 5; ++i) {
    CChildFrame* f = OpenWindow(windows[i].first, windows[i].second, i + 1);
    ASSERT_NE(f, nullptr) << i;
    // Each window gets a place and size of its own, so a mix-up of two records shows. The fourth,
    // for example, gets 130, 100, 295, 195.
    f->SubWindow()->setGeometry(10 + 40 * i, 10 + 30 * i, 280 + 5 * i, 180 + 5 * i);
    opened.push_back(f);
  }
  opened[3]->ToggleSmallWindow();
  ASSERT_TRUE(opened[3]->IsSmallWindow());
  // Moved while it is a tile, so the tile's place differs from the place of the normal window and
  // both have to survive.
  opened[3]->SubWindow()->move(64, 400);
  opened[1]->SubWindow()->showMinimized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return opened[1]->SubWindow()->isMinimized(); }, kWaitMs));
  // What is compared later is copied now: opening the workspace closes these windows, and the
  // pointers in opened must not be used after that.
  std::vector<vzkmon_test::SavedWindow> saved;
  std::vector<std::string> settings;
  for (CChildFrame* f : opened) {
    saved.push_back(vzkmon_test::SavedOf(f));
    settings.push_back(f->GetListCtlStruct());
  }
  const std::string path = Path("five.qxw");
  ASSERT_TRUE(Save(path));

  // Open asks before it closes the open windows; No keeps them.
  ui_.answers.push_back(vzk::ui::kIdNo);
  ui_.fileAnswers.push_back(path);
  ASSERT_TRUE(frame_->RouteCommand(kIdOpenWorkspace));
  ASSERT_FALSE(ui_.boxes.empty());
  EXPECT_EQ(ui_.boxes.back().text,
            "Opening a workspace will close all currently open windows.\nDo you wish to continue?");
  // After No the loader has not started, and the five windows checked next are still the old ones.
  EXPECT_FALSE(app_->IsRestoringWorkspace());
  EXPECT_EQ(Frames(*app_).size(), 5u);

  ui_.answers.push_back(vzk::ui::kIdYes);
  ASSERT_TRUE(OpenAndWait(path, 5));
  // The frames come in the order of the file's records, which is the order in which the windows
  // were opened, so index i means the same window on both sides.
  const auto frames = Frames(*app_);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    vzkmon_test::ExpectAsSaved(frames[i], saved[i]);
    EXPECT_EQ(frames[i]->GetListCtlStruct(), settings[i]);
  }
  // Not maximized: the last window reopened is the active one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame_->MdiArea()->activeSubWindow() == frames[4]->SubWindow(); }, kWaitMs));
  EXPECT_FALSE(vzk::ui::IsWaitCursorShown());
}

TEST_F(ConsoleWorkspace, FilesOfEveryVersionReopenWithWhatTheyHold) {
  // The last maximized window of the file ends maximized; a hand-written interval wins over
  // the definition's.
  {
    Encoder e = Header(3);
    Record(e, 3, "W1", "DB1", 1, QRect(15, 25, 300, 200));
    // State 2 asks for a maximized window, and the 90 stands against the interval of 60 in W3's
    // definition. The record is the middle one, so being maximized has to win over being reopened
    // last.
    Record(e, 3, "W3", "DB2", 2, QRect(60, 70, 310, 210), 2, 90);
    Record(e, 3, "W1", "DB2", 3, QRect(90, 100, 290, 190));
    WriteAll(Path("v3.qxw"), e.bytes);
  }
  ASSERT_TRUE(OpenAndWait(Path("v3.qxw"), 3));
  auto frames = Frames(*app_);
  EXPECT_EQ(frames[0]->GetNormalRect(), QRect(15, 25, 300, 200));
  EXPECT_EQ(frames[1]->GetInterval(), 90);
  ASSERT_TRUE(QTest::qWaitFor([&] { return frames[1]->SubWindow()->isMaximized(); }, kWaitMs));
  // The stored rectangle is kept as the normal one while the window is maximized.
  EXPECT_EQ(frames[1]->GetNormalRect(), QRect(60, 70, 310, 210));
  EXPECT_EQ(frame_->MdiArea()->activeSubWindow(), frames[1]->SubWindow());
  frames[1]->SubWindow()->showNormal();

  // Versions 1 and 2 lack the status bar (1) and the small-mode elements; they stay 0.
  for (int32_t version : {1, 2}) {
    SCOPED_TRACE(version);
    Encoder e;
    // Written by hand instead of with Header, because files of these versions have no refresh
    // interval and unit between the version and the count.
    e.Str("QXW Workspace File").Int(version).Int(2);
    Record(e, version, "W1", "DB1", 4, QRect(30, 40, 280, 180));
    Record(e, version, "W3", "DB2", 5, QRect(50, 60, 300, 190), 0, 120);
    WriteAll(Path("old.qxw"), e.bytes);
    ui_.answers.push_back(vzk::ui::kIdYes);
    ASSERT_TRUE(OpenAndWait(Path("old.qxw"), 2));
    frames = Frames(*app_);
    EXPECT_EQ(frames[0]->GetNormalRect(), QRect(30, 40, 280, 180));
    EXPECT_EQ(frames[1]->GetNormalRect(), QRect(50, 60, 300, 190));
    EXPECT_EQ(frames[1]->GetInterval(), 120);
    for (CChildFrame* f : frames) {
      EXPECT_FALSE(f->IsSmallWindow());
      // Version 2 stores the flag as 0 and version 1 does not have it; both must end with the bar
      // hidden.
      EXPECT_FALSE(f->GetStatusbarVisible());
    }
  }
}

TEST_F(ConsoleWorkspace, TheStoredRefreshSettingBecomesTheDefaultOnlyWhenItDiffers) {
  // 45 differs from the default of 30 seconds, so a loader that set the session's interval without
  // need would be noticed in the first case.
  ASSERT_EQ(TDATA_SetSynchInterval(app_->GetSession(), nullptr, 45), 0);
  const struct {
    int32_t interval;
    std::string unit;
    long synch;
    int32_t afterInterval;
    std::string afterUnit;
  } cases[] = {
      {30, "Seconds", 45, 30, "Seconds"},    // as the default: the session keeps its 45 seconds
      {2, "MINUTES", 120, 2, "MINUTES"},     // another: the default and the session's interval
      {2, "Minutes", 120, 2, "Minutes"},     // the unit compares with its case
  };
  // The cases run in one console and each starts from the setting the one before left. In the
  // third, the session already has its 120 seconds, 2 minutes, so only the unit shows that the
  // setting was taken over.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    Encoder e = Header(1, c.interval, c.unit);
    Record(e, 3, "W1", "DB1", 1, QRect(10, 10, 300, 200));
    WriteAll(Path("refresh.qxw"), e.bytes);
    ui_.answers.push_back(vzk::ui::kIdYes);
    ASSERT_TRUE(OpenAndWait(Path("refresh.qxw"), 1));
    EXPECT_EQ(TDATA_GetSynchInterval(app_->GetSession()), c.synch);
    int32_t interval = 0;
    std::string unit;
    ASSERT_TRUE(app_->GetRefreshSetting(&interval, &unit));
    EXPECT_EQ(interval, c.afterInterval);
    EXPECT_EQ(unit, c.afterUnit);
  }
}

TEST_F(ConsoleWorkspace, DamagedFilesEndTheLoadingWithAMessage) {
  Encoder good = Header(2);
  Record(good, 3, "W1", "DB1", 1, QRect(10, 10, 300, 200));
  Record(good, 3, "W1", "DB2", 2, QRect(20, 20, 300, 200));
  // The cuts below count from here. The signature fills bytes 0 to 18, a length of 18 and its
  // text; the version bytes 19 to 22; the interval bytes 23 to 26. So 21 bytes end inside the
  // version and 25 inside the interval. The last 7 bytes are the second entity's connect string,
  // user, reserved number and attributes, 1 + 1 + 4 + 1.
  const std::string whole = good.bytes;
  Encoder badVersion;
  badVersion.Str("QXW Workspace File").Int(4).Int(0);
  Encoder negative = Header(-1);
  // One record follows a count of 1000, so the loader has to compare the count with the size of
  // the file before it opens a window.
  Encoder tooMany = Header(1000);
  Record(tooMany, 3, "W1", "DB1", 1, QRect(10, 10, 300, 200));
  // The count says two; the second record is cut short.
  const std::string cut = whole.substr(0, whole.size() - 7);
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
    size_t windows;  // windows open when the loading ended
  } cases[] = {
      {"signature", "\x12QXW Workspace Filf" + whole.substr(19), "File selected does not contain Workspace Information!", 0},
      {"version", badVersion.bytes, "File selected does not contain valid Workspace Version!", 0},
      {"version cut", whole.substr(0, 21), "File selected does not contain valid Workspace Version!", 0},
      {"header cut", whole.substr(0, 25), "File selected does not contain Workspace Information!", 0},
      {"negative count", negative.bytes, "File selected cannot hold the -1 windows its Workspace Information names!", 0},
      {"count beyond the file", tooMany.bytes,
       "File selected cannot hold the 1000 windows its Workspace Information names!", 0},
      // The first window is reopened; the step that reads the second record meets the cut.
      {"record cut", cut, "File selected ends inside the Workspace Information of window 2 of 2!", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With no window left open the console asks no question, and the number of windows checked at
    // the end belongs to this case alone.
    app_->OnCloseAll();
    WriteAll(Path("bad.qxw"), c.bytes);
    ui_.boxes.clear();
    ui_.fileAnswers.push_back(Path("bad.qxw"));
    ASSERT_TRUE(frame_->RouteCommand(kIdOpenWorkspace));
    // The loading goes on after the command has returned, one window at a time, so its end has to
    // be awaited.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app_->IsRestoringWorkspace(); }, kWaitMs));
    ASSERT_FALSE(ui_.boxes.empty());
    EXPECT_EQ(ui_.boxes.back().text, c.message);
    EXPECT_FALSE(vzk::ui::IsWaitCursorShown());
    // A window reopened before the damage was met stays open: the cut record leaves one.
    EXPECT_EQ(app_->Documents().size(), c.windows);
  }
  // The console is still usable: a good file opens.
  app_->OnCloseAll();
  WriteAll(Path("good.qxw"), whole);
  ASSERT_TRUE(OpenAndWait(Path("good.qxw"), 2));
}

TEST_F(ConsoleWorkspace, AWindowThatCannotBeOpenedIsGivenUpAndTheNextOneOpens) {
  // The first record names a window the configuration does not define.
  Encoder e = Header(2);
  Record(e, 3, "NOSUCH", "DB1", 1, QRect(10, 10, 300, 200));
  Record(e, 3, "W1", "DB2", 2, QRect(40, 50, 300, 200));
  WriteAll(Path("one-bad.qxw"), e.bytes);
  // The file counts two windows, but only one can come; the wait has to end although the first
  // record failed.
  ASSERT_TRUE(OpenAndWait(Path("one-bad.qxw"), 1));
  // The first frame belongs to the second record, which shows that the failed one left no window
  // behind.
  EXPECT_EQ(Frames(*app_)[0]->GetNormalRect(), QRect(40, 50, 300, 200));
  EXPECT_EQ(Frames(*app_)[0]->GetMonitorDoc()->GetEntity().GetName(), "DB2");
}

}  // namespace
