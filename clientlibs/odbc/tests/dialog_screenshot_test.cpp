// What a person sees: the connect dialog and the set-up dialog of the driver on a real X
// server, opened through the driver manager, captured from the root window. Labels and the
// values filled in must show text pixels; the pictures stay in the test folder to be
// looked at.
#include <gtest/gtest.h>
#include <odbcinst.h>

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include "odbc_fixture.h"
#include "testkit/dialog_driver.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"

namespace {

using testkit::ContrastPixels;
using testkit::OnScreen;

void Shoot(vzk::ui::Dialog& d, const std::string& file, const std::vector<int>& filled) {
  d.move(40, 40);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, 30000));
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/" + file;
  QImage img;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    return ContrastPixels(i, OnScreen(d.Item(filled[0]))) > 0;
  })) << "no text appeared within the deadline";
  for (int id : filled) EXPECT_GT(ContrastPixels(img, OnScreen(d.Item(id))), 8) << id << " " << d.ItemText(id);
}

TEST(OdbcScreenshot, TheDialogsAsTheDriverShowsThem) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  testkit::InstallTree tree;
  odbctest::OdbcFolder odbc;
  const testkit::ProgramResult reg = odbc.Register();
  ASSERT_EQ(reg.status, 0) << reg.out << reg.err;
  QWidget window;

  SQLHENV env;
  SQLHDBC dbc;
  ASSERT_EQ(SQLAllocEnv(&env), SQL_SUCCESS);
  ASSERT_EQ(SQLAllocConnect(env, &dbc), SQL_SUCCESS);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(100).Do([](vzk::ui::Dialog& d) { Shoot(d, "odbc_connect_dialog.png", {1011, 1002, 1013, 1}); }).Press(2);
  SQLCHAR out[256];
  SQLSMALLINT len;
  EXPECT_EQ(SQLDriverConnect(dbc, &window, (SQLCHAR*)"DRIVER={TARNODBC};CONNECT=127.0.0.1,12203;UID=ANALYST", SQL_NTS,
                             out, sizeof out, &len, SQL_DRIVER_PROMPT),
            SQL_NO_DATA_FOUND);
  SQLFreeConnect(dbc);
  SQLFreeEnv(env);

  driver.Dialog(1001).Do([](vzk::ui::Dialog& d) { Shoot(d, "odbc_setup_dialog.png", {400, 404, 1011, 1013, 1}); }).Press(2);
  char attributes[] = "DSN=HISTORY\0Description=Query agent history\0Connect=127.0.0.1,12203\0";
  EXPECT_EQ(SQLConfigDataSource(&window, ODBC_ADD_DSN, odbctest::kDriverName, attributes), 0);
  EXPECT_TRUE(driver.Finished());
}

}  // namespace
