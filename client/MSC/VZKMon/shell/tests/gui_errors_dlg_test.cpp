// The console's Errors dialog: its caption from the array's header and its lines, the last
// error first.
#include <gtest/gtest.h>

#include <QListWidget>
#include <memory>
#include <string>
#include <vector>

#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/errors_dlg.h"

namespace {

// Fills an error array, hands it to the dialog and reads caption and list back while the modal
// loop runs. Each driver is scripted before DoModal, since the scripted button press is what ends
// that call. One recorder serves all the dialogs, with a fresh driver for each.
TEST(ConsoleErrorsDialog, CaptionNamesTheHeaderAndTheLinesShowTheLastErrorFirst) {
  // With only the entity set the separators stay: the empty window leaves two spaces before
  // <ORA1>, the empty control a trailing " - ".
  const struct {
    const char* window;
    const char* entity;
    const char* control;
    const char* caption;
  } cases[] = {
      {"", "", "", "Errors - VZKMON"},
      {"", "ORA1", "", "Errors -  <ORA1> - "},
      {"Sessions", "ORA1", "Grid1", "Errors - Sessions <ORA1> - Grid1"},
  };
  testkit::UiRecorder ui;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    CTarnCErrorArray errors;
    errors.SetWindowID(c.window);
    errors.SetEntity(c.entity);
    errors.SetCtlID(c.control);
    for (const char* e : {"E1", "E2", "E3"}) {
      auto error = std::make_unique<CTarnCError>();
      error->Set(std::string("L") + e, std::string("M") + e);
      // The array takes ownership; error is null afterwards.
      errors.Add(std::move(error));
    }
    std::string caption;
    std::vector<std::string> lines;
    testkit::DialogDriver driver(ui);
    driver.Dialog(905)
        .Do([&](vzk::ui::Dialog& d) {
          caption = d.windowTitle().toStdString();
          auto* list = d.ItemAs<QListWidget>(9025);
          for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
        })
        .Press(vzk::ui::kIdOk);
    CTarnErrorsDlg dlg;
    // The dialog gets a pointer, so errors is declared before dlg and outlives it.
    EXPECT_EQ(dlg.SetErrors(&errors), 1);
    dlg.DoModal();
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(lines, (std::vector<std::string>{"LE3 - ME3", "LE2 - ME2", "LE1 - ME1"}));
  }
  // Without an array: the template's caption and an empty list.
  testkit::DialogDriver driver(ui);
  std::string caption;
  // No list can count -1, so the 0 expected below also proves that the callback ran.
  int count = -1;
  driver.Dialog(905)
      .Do([&](vzk::ui::Dialog& d) {
        caption = d.windowTitle().toStdString();
        count = d.ItemAs<QListWidget>(9025)->count();
      })
      .Press(vzk::ui::kIdCancel);
  CTarnErrorsDlg plain;
  plain.DoModal();
  EXPECT_EQ(caption, "Errors");
  EXPECT_EQ(count, 0);
}

}  // namespace
