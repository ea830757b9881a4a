// The heartbeat list over the node of a real server whose partners beat to it and from it:
// its rows in both modes, its layout, what it draws where, and the operator's clicks and
// keys: partners checked and unchecked, values typed in place, units picked from the drop
// list, and editors that end exactly once.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "heartbeat_servers.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/colors.h"
#include "vzk/ui/fonts.h"
#include "vzkmon/heartbeat_list.h"
#include "vzkmon/in_place_edit.h"
#include "vzkmon/in_place_list.h"

namespace {

using heartbeat_test::HeartbeatServers;

QColor Face() { return vzk::ui::SystemColor(vzk::ui::SysColor::kButtonFace); }
QColor Highlight() { return vzk::ui::SystemColor(vzk::ui::SysColor::kHighlight); }

QImage Bitmap(uint32_t id) { return ImageOf(LoadBitmapResource(id)); }

// Whether img shows pic at r: every pixel of pic that is not see-through (the status
// pictures' light grey is).
bool Shows(const QImage& img, const QRect& r, const QImage& pic, bool greySeeThrough = false) {
  if (pic.isNull() || r.size() != pic.size()) return false;
  for (int y = 0; y < pic.height(); ++y)
    for (int x = 0; x < pic.width(); ++x) {
      const QRgb p = pic.pixel(x, y) & 0xFFFFFFu;
      if (greySeeThrough && p == 0xC0C0C0u) continue;
      if ((img.pixel(r.x() + x, r.y() + y) & 0xFFFFFFu) != p) return false;
    }
  return true;
}

// Pixels of r that are not colour c.
int Ink(const QImage& img, const QRect& r, const QColor& c) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.rect().contains(x, y) && (img.pixel(x, y) & 0xFFFFFFu) != (c.rgb() & 0xFFFFFFu)) ++n;
  return n;
}

class HeartbeatList : public ::testing::Test {
 protected:
  void SetUp() override {
    servers_.Start();
    if (HasFatalFailure()) return;
    window_ = std::make_unique<QWidget>();
    window_->setFont(vzk::ui::MakeFont("MS Sans Serif", 8));
    window_->resize(600, 220);
    other_ = new QLineEdit(window_.get());  // a child of the window, to take the focus
    other_->setGeometry(8, 190, 100, 20);
    list_ = new CTarnHeartbeatList(servers_.qor);  // the window owns it once created
    ASSERT_EQ(list_->Create(0, QRect(8, 8, 584, 170), window_.get(), 9050), 1);
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }
  void TearDown() override {
    window_.reset();
    servers_.Stop();
  }

  CTarnCAQor* qor() const { return servers_.qor; }
  int RowOf(const std::string& name) const {
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
      if (list_->topLevelItem(i)->text(0).toStdString() == name) return i;
    return -1;
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> out;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) out.push_back(list_->topLevelItem(i)->text(0).toStdString());
    return out;
  }
  std::vector<std::string> Texts(int row) const {
    std::vector<std::string> out;
    for (int c = 1; c <= 3; ++c) out.push_back(list_->topLevelItem(row)->text(c).toStdString());
    return out;
  }
  QorMonitorEntry* Listed(const std::string& name) const { return qor()->FindListedServer(name); }
  QorMonitorEntry* Beat(const std::string& name) const {
    QorMonitorEntry* e = nullptr;
    return qor()->FindBeatServer(name, &e) == 1 ? e : nullptr;
  }
  static std::vector<int32_t> Values(const QorMonitorEntry* e) { return {e->beatRate, e->overdue, e->expiration}; }
  static std::vector<int32_t> Units(const QorMonitorEntry* e) {
    return {e->beatRateUnit, e->overdueUnit, e->expirationUnit};
  }
  void Click(const QPoint& at) { QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, at); }
  void Select(int row) { Click(list_->NameRect(row).center()); }
  QImage Grab() const { return list_->viewport()->grab().toImage(); }
  // A row's background, highlighted or not: at the right edge of the drawing area.
  QColor Background(const QImage& img, int row) const {
    return img.pixelColor(list_->viewport()->width() - 2, list_->NameRect(row).center().y());
  }
  // The value edit opened by a click on the value box of a selected row.
  CTarnInPlaceEdit* OpenEdit(int row, int column) {
    Select(row);
    Click(list_->ValueBox(row, column).center());
    auto* e = dynamic_cast<CTarnInPlaceEdit*>(list_->OpenEditor());
    EXPECT_NE(e, nullptr);
    if (e != nullptr) {
      EXPECT_TRUE(testkit::Eventually([&] {
        QApplication::processEvents();
        return e->hasFocus();
      }, 10000, 10));
    }
    return e;
  }
  CTarnInPlaceList* OpenUnits(int row, int column) {
    Select(row);
    Click(list_->UnitRect(row, column).center());
    auto* l = dynamic_cast<CTarnInPlaceList*>(list_->OpenEditor());
    EXPECT_NE(l, nullptr);
    if (l != nullptr) {
      EXPECT_TRUE(testkit::Eventually([&] {
        QApplication::processEvents();
        return l->view()->isVisible();
      }, 10000, 10));
    }
    return l;
  }
  bool EditorGone() {
    return testkit::Eventually([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QApplication::processEvents();
      return list_->OpenEditor() == nullptr;
    }, 10000, 10);
  }

  HeartbeatServers servers_;
  testkit::UiRecorder ui_;
  std::unique_ptr<QWidget> window_;
  QLineEdit* other_ = nullptr;
  CTarnHeartbeatList* list_ = nullptr;
};

TEST_F(HeartbeatList, RowsFollowTheTablesInBothModesAndNothingSortsThem) {
  // Active: every listed server in table order but QORC, which monitors QORA.
  ASSERT_EQ(list_->SetActive(1), 3);
  std::vector<std::string> expected;
  for (int j = 0; j < qor()->GetListedServerCount(); ++j)
    if (qor()->GetListedServer(j)->name != "QORC") expected.push_back(qor()->GetListedServer(j)->name);
  EXPECT_EQ(Rows(), expected);
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    EXPECT_EQ(list_->RecordOf(i)->name, Rows()[static_cast<size_t>(i)]);
  // A partner's values are copied into its listed record.
  EXPECT_EQ(Texts(RowOf("QORB")), (std::vector<std::string>{"1", "2", "3600"}));
  EXPECT_EQ(Values(Listed("QORB")), (std::vector<int32_t>{1, 2, 3600}));
  EXPECT_EQ(Listed("QORB")->status, 1);
  EXPECT_EQ(Texts(RowOf("QORE")), (std::vector<std::string>{"0", "0", "0"}));
  EXPECT_EQ(list_->BeatRecordOf(RowOf("QORE")), nullptr);
  EXPECT_EQ(list_->BeatRecordOf(RowOf("QORD")), Beat("QORD"));
  // A header click does nothing.
  QHeaderView* header = list_->header();
  for (int c = 0; c < 4; ++c)
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(c) + 20, 5));
  EXPECT_EQ(Rows(), expected);

  // Inactive: the monitoring servers with their own values.
  ASSERT_EQ(list_->SetActive(0), 1);
  EXPECT_EQ(list_->GetActive(), 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"QORC"}));
  EXPECT_EQ(Texts(0), (std::vector<std::string>{"2", "4", "600"}));

  // A node that lists no other QOR: 0, and the list stays as it was.
  CTarnCAQor empty("QORX", kTarnQorBitmapA, kTarnQorBitmapB, kTarnQorMenuId, servers_.a->admin.get(), 0, 20000,
                   servers_.host.tree, nullptr, 0, "99", servers_.a->cs(), "DEFAULT", "", -1);
  CTarnHeartbeatList other(&empty);
  other.addTopLevelItem(new QTreeWidgetItem(QStringList{"KEPT"}));  // the list owns it
  EXPECT_EQ(other.SetActive(0), 0);
  EXPECT_EQ(other.GetActive(), 1);
  EXPECT_EQ(other.topLevelItemCount(), 1);
  CTarnHeartbeatList none(nullptr);
  EXPECT_EQ(none.SetActive(1), 0);
}

TEST_F(HeartbeatList, RowsAndColumnsHaveTheirSizesAndHeaders) {
  ASSERT_EQ(list_->SetActive(1), 3);
  const QFontMetrics fm(list_->font());
  const int height = std::min(fm.height() + std::max(0, fm.leading()) + 4, 20);
  EXPECT_EQ(list_->RowHeight(), height);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list_->visualItemRect(list_->topLevelItem(i)).height(), height);
  ASSERT_EQ(list_->GetColumnCount(), 4);
  const std::vector<std::pair<std::string, int>> columns = {
      {"QOR", 200}, {"Beat Rate", 80}, {"Overdue Threshold", 140}, {"Expiration", 110}};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(list_->headerItem()->text(c).toStdString(), columns[static_cast<size_t>(c)].first);
    EXPECT_EQ(list_->header()->sectionSize(c), columns[static_cast<size_t>(c)].second);
  }
  for (int c = 1; c < 4; ++c)
    EXPECT_TRUE(list_->headerItem()->textAlignment(c) & Qt::AlignRight) << c;
  // The pictures' places in a row.
  const QRect label = list_->visualRect(list_->model()->index(0, 0));
  EXPECT_EQ(list_->CheckRect(0).topLeft(), QPoint(label.x() + 3, label.y() + (height - 13) / 2));
  EXPECT_EQ(list_->StatusRect(0).right(), label.x() + label.width() - 3);
  const QRect beatRate = list_->visualRect(list_->model()->index(0, 1));
  EXPECT_EQ(list_->UnitRect(0, 1).right(), beatRate.x() + beatRate.width() - 4);
  EXPECT_EQ(list_->ValueBox(0, 1).left(), beatRate.x() + 4);
  EXPECT_EQ(list_->ValueBox(0, 1).right(), list_->UnitRect(0, 1).left() - 4);
  EXPECT_FALSE(list_->horizontalScrollBar()->isVisible());
}

TEST_F(HeartbeatList, DrawsBoxesPicturesValuesAndUnitsWhereTheyBelong) {
  ASSERT_EQ(list_->SetActive(1), 3);
  const int b = RowOf("QORB"), d = RowOf("QORD"), e = RowOf("QORE");
  Listed("QORB")->beatRateUnit = 2;
  Listed("QORB")->overdueUnit = 3;
  Listed("QORB")->expirationUnit = 1;
  Listed("QORE")->beatRateUnit = 0;
  Listed("QORE")->overdueUnit = 7;
  Beat("QORD")->status = 0;
  list_->setFocus();
  list_->setCurrentItem(list_->topLevelItem(b));
  ASSERT_TRUE(list_->hasFocus());
  QImage img = Grab();
  // QORB beats: checked and the beating picture; QORD checked and flat; QORE unchecked and
  // no status picture.
  EXPECT_TRUE(Shows(img, list_->CheckRect(b), Bitmap(kTarnHbCheckedBitmap)));
  EXPECT_TRUE(Shows(img, list_->StatusRect(b), Bitmap(kTarnHbBeatingBitmap), true));
  EXPECT_TRUE(Shows(img, list_->CheckRect(d), Bitmap(kTarnHbCheckedBitmap)));
  EXPECT_TRUE(Shows(img, list_->StatusRect(d), Bitmap(kTarnHbFlatBitmap), true));
  EXPECT_TRUE(Shows(img, list_->CheckRect(e), Bitmap(kTarnHbUncheckedBitmap)));
  EXPECT_EQ(Ink(img, list_->StatusRect(e), Face()), 0);
  // Units by unit, no unit for 0 and any other value.
  EXPECT_TRUE(Shows(img, list_->UnitRect(b, 1), Bitmap(kTarnHbUnitMinBitmap)));
  EXPECT_TRUE(Shows(img, list_->UnitRect(b, 2), Bitmap(kTarnHbUnitHourBitmap)));
  EXPECT_TRUE(Shows(img, list_->UnitRect(b, 3), Bitmap(kTarnHbUnitSecBitmap)));
  EXPECT_TRUE(Shows(img, list_->UnitRect(e, 1), Bitmap(kTarnHbUnitNoneBitmap)));
  EXPECT_TRUE(Shows(img, list_->UnitRect(e, 2), Bitmap(kTarnHbUnitNoneBitmap)));
  // Values drawn inside their dotted boxes; 0 not drawn.
  for (int c = 1; c <= 3; ++c) {
    SCOPED_TRACE(c);
    EXPECT_GT(Ink(img, list_->ValueBox(d, c).adjusted(1, 1, -1, -1), Face()), 0);
    EXPECT_EQ(Ink(img, list_->ValueBox(e, c).adjusted(1, 1, -1, -1), Face()), 0);
    EXPECT_GT(Ink(img, list_->ValueBox(e, c), Face()), 0);  // its dotted box
  }
  // The selected row is highlighted to the right edge while the list has the focus.
  const QRect name = list_->NameRect(b);
  const QPoint past(list_->viewport()->width() - 2, name.center().y());
  EXPECT_EQ(img.pixelColor(name.right() - 1, name.center().y()), Highlight());
  EXPECT_EQ(img.pixelColor(past), Highlight());
  EXPECT_EQ(img.pixelColor(list_->NameRect(d).right() - 1, list_->NameRect(d).center().y()), Face());
  other_->setFocus();
  ASSERT_FALSE(list_->hasFocus());
  img = Grab();
  EXPECT_EQ(img.pixelColor(name.right() - 1, name.center().y()), Face());
  EXPECT_EQ(img.pixelColor(past), Face());

  // Inactive: grey pictures, no boxes.
  ASSERT_EQ(list_->SetActive(0), 1);
  for (const auto& [status, bitmap] : std::vector<std::pair<int32_t, uint32_t>>{
           {2, kTarnHbGreyBeatingBitmap}, {1, kTarnHbGreyBeatingBitmap}, {0, kTarnHbGreyFlatBitmap}}) {
    SCOPED_TRACE(status);
    qor()->GetMonitoredServer(0)->status = status;
    img = Grab();
    EXPECT_TRUE(Shows(img, list_->StatusRect(0), Bitmap(bitmap), true));
    EXPECT_EQ(Ink(img, list_->CheckRect(0), Face()), 0);
    EXPECT_TRUE(Shows(img, list_->UnitRect(0, 1), Bitmap(kTarnHbUnitSecBitmap)));
  }
}

TEST_F(HeartbeatList, CheckingAndUncheckingAPartner) {
  ASSERT_EQ(list_->SetActive(1), 3);
  const int e = RowOf("QORE");
  Listed("QORE")->beatRateUnit = 2;
  Listed("QORE")->overdueUnit = 2;
  Listed("QORE")->expirationUnit = 3;
  // A value typed while unchecked stays in the listed record only.
  CTarnInPlaceEdit* edit = OpenEdit(e, 1);
  ASSERT_NE(edit, nullptr);
  QTest::keyClicks(edit, "77");
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_TRUE(EditorGone());
  EXPECT_EQ(Listed("QORE")->beatRate, 77);
  EXPECT_EQ(Beat("QORE"), nullptr);

  const int before = qor()->GetBeatServerCount();
  Click(list_->CheckRect(e).center());
  QorMonitorEntry* beat = Beat("QORE");
  ASSERT_NE(beat, nullptr);
  EXPECT_EQ(qor()->GetBeatServerCount(), before + 1);
  EXPECT_EQ(Values(beat), (std::vector<int32_t>{60, 120, 3600}));
  EXPECT_EQ(Values(Listed("QORE")), (std::vector<int32_t>{60, 120, 3600}));
  EXPECT_EQ(Units(beat), (std::vector<int32_t>{2, 2, 3}));
  EXPECT_EQ(beat->status, 0);
  EXPECT_EQ(beat->connect, Listed("QORE")->connect);
  EXPECT_EQ(beat->serial, 15);
  EXPECT_EQ(Texts(e), (std::vector<std::string>{"60", "120", "3600"}));
  QImage img = Grab();
  EXPECT_TRUE(Shows(img, list_->CheckRect(e), Bitmap(kTarnHbCheckedBitmap)));
  EXPECT_TRUE(Shows(img, list_->StatusRect(e), Bitmap(kTarnHbFlatBitmap), true));
  EXPECT_GT(Ink(img, list_->ValueBox(e, 1).adjusted(1, 1, -1, -1), Background(img, e)), 0);

  Click(list_->CheckRect(e).center());
  EXPECT_EQ(Beat("QORE"), nullptr);
  EXPECT_EQ(qor()->GetBeatServerCount(), before);
  EXPECT_EQ(Values(Listed("QORE")), (std::vector<int32_t>{0, 0, 0}));
  img = Grab();
  EXPECT_TRUE(Shows(img, list_->CheckRect(e), Bitmap(kTarnHbUncheckedBitmap)));
  EXPECT_EQ(Ink(img, list_->StatusRect(e), Background(img, e)), 0);
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(Ink(img, list_->ValueBox(e, c).adjusted(1, 1, -1, -1), Background(img, e)), 0) << c;
  // The other partners are as they were.
  EXPECT_NE(Beat("QORB"), nullptr);
  EXPECT_NE(Beat("QORD"), nullptr);
}

TEST_F(HeartbeatList, ValuesAreTypedInPlace) {
  ASSERT_EQ(list_->SetActive(1), 3);
  const int b = RowOf("QORB");
  // Enter takes digits only, into the listed and the beat record.
  CTarnInPlaceEdit* edit = OpenEdit(b, 1);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->geometry(), list_->ValueBox(b, 1));
  EXPECT_EQ(edit->text(), "1");
  EXPECT_EQ(edit->selectedText(), "1");
  QTest::keyClicks(edit, "4a2");
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_TRUE(EditorGone());
  EXPECT_EQ(Listed("QORB")->beatRate, 42);
  EXPECT_EQ(Beat("QORB")->beatRate, 42);
  EXPECT_EQ(Texts(b)[0], "42");
  // Esc: the old value stays.
  edit = OpenEdit(b, 2);
  ASSERT_NE(edit, nullptr);
  QTest::keyClicks(edit, "9");
  QTest::keyClick(edit, Qt::Key_Escape);
  ASSERT_TRUE(EditorGone());
  EXPECT_EQ(Beat("QORB")->overdue, 2);
  EXPECT_EQ(Texts(b)[1], "2");
  // Losing the focus takes it.
  edit = OpenEdit(b, 3);
  ASSERT_NE(edit, nullptr);
  QTest::keyClicks(edit, "7");
  other_->setFocus();
  ASSERT_TRUE(EditorGone());
  EXPECT_EQ(Beat("QORB")->expiration, 7);
  EXPECT_EQ(Listed("QORB")->expiration, 7);
  // A number that does not fit 32 bits is not taken, with a beep.
  for (const char* big : {"2147483648", "99999999999"}) {
    SCOPED_TRACE(big);
    ui_.beeps.clear();
    edit = OpenEdit(b, 3);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, big);
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(EditorGone());
    EXPECT_EQ(Beat("QORB")->expiration, 7);
    EXPECT_EQ(Texts(b)[2], "7");
    EXPECT_EQ(ui_.beeps.size(), 1u);
  }
  edit = OpenEdit(b, 3);
  ASSERT_NE(edit, nullptr);
  QTest::keyClicks(edit, "2147483647");
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_TRUE(EditorGone());
  EXPECT_EQ(Beat("QORB")->expiration, 2147483647);
}

TEST_F(HeartbeatList, ACellOutOfViewIsScrolledInBeforeItsEdit) {
  ASSERT_EQ(list_->SetActive(1), 3);
  const int last = 2;
  // Narrow and low: the expiration column runs past the right edge, the last row below.
  list_->resize(340, list_->header()->height() + 2 * list_->RowHeight() + list_->RowHeight() / 2 + 2 * list_->frameWidth() +
                         list_->horizontalScrollBar()->sizeHint().height());
  QApplication::processEvents();
  const QRect area = list_->viewport()->rect();
  const QRect box = list_->ValueBox(last, 2);
  ASSERT_FALSE(area.contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
  const QRect visible = area & box;
  ASSERT_FALSE(visible.isEmpty());
  Select(last);
  Click(visible.center());
  auto* edit = dynamic_cast<CTarnInPlaceEdit*>(list_->OpenEditor());
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(area.contains(edit->geometry()));
  EXPECT_EQ(edit->geometry(), list_->ValueBox(last, 2));
  edit->Abandon();
  ASSERT_TRUE(EditorGone());
}

TEST_F(HeartbeatList, UnitsArePickedFromTheDropList) {
  ASSERT_EQ(list_->SetActive(1), 3);
  const int b = RowOf("QORB");
  CTarnInPlaceList* units = OpenUnits(b, 1);
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units->geometry(), list_->UnitRect(b, 1));
  ASSERT_EQ(units->count(), 3);
  EXPECT_EQ(std::vector<std::string>({units->itemText(0).toStdString(), units->itemText(1).toStdString(),
                                      units->itemText(2).toStdString()}),
            (std::vector<std::string>{"sec", "min", "hour"}));
  // "min" clicked, through the window system (again while a release right after the opening
  // is taken as the opening click's).
  QAbstractItemView* drop = units->view();
  QWidget* dropWindow = drop->window();
  const QPoint min = drop->viewport()->mapTo(
      dropWindow, QPoint(drop->viewport()->width() / 2, drop->visualRect(drop->model()->index(1, 0)).center().y()));
  ASSERT_TRUE(testkit::Eventually([&] {
    if (list_->OpenEditor() != nullptr) QTest::mouseClick(dropWindow->windowHandle(), Qt::LeftButton, {}, min);
    QApplication::processEvents();
    return list_->OpenEditor() == nullptr || Listed("QORB")->beatRateUnit != 1;
  }, 10000, 100));
  ASSERT_TRUE(EditorGone());
  EXPECT_EQ(Listed("QORB")->beatRateUnit, 2);
  EXPECT_EQ(Beat("QORB")->beatRateUnit, 2);
  EXPECT_TRUE(Shows(Grab(), list_->UnitRect(b, 1), Bitmap(kTarnHbUnitMinBitmap)));
  // A click outside closes it and changes nothing.
  units = OpenUnits(b, 2);
  ASSERT_NE(units, nullptr);
  QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, QPoint(560, 200));
  ASSERT_TRUE(EditorGone());
  EXPECT_EQ(Beat("QORB")->overdueUnit, 1);
  EXPECT_EQ(Listed("QORB")->overdueUnit, 1);
  // A unit of a QOR that is not a partner goes to its listed record.
  const int e = RowOf("QORE");
  units = OpenUnits(e, 3);
  ASSERT_NE(units, nullptr);
  units->view()->setCurrentIndex(units->model()->index(2, 0));
  QTest::keyClick(units->view(), Qt::Key_Return);
  ASSERT_TRUE(EditorGone());
  EXPECT_EQ(Listed("QORE")->expirationUnit, 3);
}

TEST_F(HeartbeatList, InInactiveModeAClickOnlySelects) {
  ASSERT_EQ(list_->SetActive(0), 1);
  const int beats = qor()->GetBeatServerCount();
  const std::vector<int32_t> values = Values(qor()->GetMonitoredServer(0));
  for (const QRect& r : {list_->CheckRect(0), list_->ValueBox(0, 1), list_->UnitRect(0, 2), list_->ValueBox(0, 1)}) {
    Click(r.center());
    QApplication::processEvents();
    EXPECT_EQ(list_->OpenEditor(), nullptr);
  }
  EXPECT_TRUE(list_->topLevelItem(0)->isSelected());
  EXPECT_EQ(qor()->GetBeatServerCount(), beats);
  EXPECT_EQ(Values(qor()->GetMonitoredServer(0)), values);
  EXPECT_EQ(list_->findChildren<CTarnInPlaceEdit*>().size(), 0u);
}

TEST_F(HeartbeatList, AnEditorEndsOnceAlsoWhenTheRowsAreFilledAgainOrTheListGoes) {
  ASSERT_EQ(list_->SetActive(1), 3);
  const int b = RowOf("QORB");
  int destroyed = 0;
  // Rows filled again while an edit is open: it closes without storing anything.
  CTarnInPlaceEdit* edit = OpenEdit(b, 2);
  ASSERT_NE(edit, nullptr);
  QObject::connect(edit, &QObject::destroyed, [&] { ++destroyed; });
  QTest::keyClicks(edit, "55");
  ASSERT_EQ(list_->SetActive(1), 3);
  ASSERT_TRUE(EditorGone());
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(Beat("QORB")->overdue, 2);
  // A report for a row that is no longer there is ignored.
  CTarnEndLabelEdit stale;
  stale.item = 3;
  stale.subItem = 1;
  stale.mask = kTarnLvifText;
  stale.text = "5";
  stale.lParam = intptr_t{kTarnInPlaceEditId} << 16;
  EXPECT_EQ(list_->OnEndLabelEdit(stale), 1);
  stale.item = -1;
  EXPECT_EQ(list_->OnEndLabelEdit(stale), 1);
  stale.item = b;
  stale.subItem = 4;
  EXPECT_EQ(list_->OnEndLabelEdit(stale), 1);
  EXPECT_EQ(Values(Beat("QORB")), (std::vector<int32_t>{1, 2, 3600}));
  // A unit list open while the rows are filled again goes without a report.
  CTarnInPlaceList* units = OpenUnits(b, 1);
  ASSERT_NE(units, nullptr);
  ASSERT_EQ(list_->SetActive(1), 3);
  ASSERT_TRUE(EditorGone());
  EXPECT_EQ(Beat("QORB")->beatRateUnit, 1);

  // The list going while an edit is open: the typed value is taken once, the edit destroyed
  // once.
  destroyed = 0;
  edit = OpenEdit(b, 1);
  ASSERT_NE(edit, nullptr);
  QObject::connect(edit, &QObject::destroyed, [&] { ++destroyed; });
  QTest::keyClicks(edit, "8");
  window_.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(Beat("QORB")->beatRate, 8);
  EXPECT_EQ(Listed("QORB")->beatRate, 8);
}

}  // namespace
