#pragma once
// What every wizard page of the library does alike: it is shown modally over its owner and
// centred on it, its buttons are "< &Back", "&Next >" and "Cancel", and a check that fails
// beeps, says why in the message line and puts the focus on the field. A page's behaviour is
// its dialog procedure, which the page's dialog hands its initialisation and commands to.
#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tsetup.h"
#include "vzk/ui/dialog.h"

namespace tsetup {

// Commands of the buttons and the message line of every page.
inline constexpr int kCmdNext = 1;
inline constexpr int kCmdCancel = 2;
inline constexpr int kCmdBack = 3;
inline constexpr int kMessageLine = 1004;

// A page's dialog: its initialisation and every command go to the page's procedure.
class Page : public vzk::ui::Dialog {
 public:
  Page(const vzk::ui::DialogDef& def, QWidget* owner, TSETUP_DLGPROC proc);

 protected:
  bool OnInitDialog() override;
  bool OnCommandId(uint32_t id) override;

 private:
  TSETUP_DLGPROC proc_;
};

// A program without an application of its own (an installation script) gets one, for as
// long as the returned object lives, so that the library can show its pages and boxes;
// nullptr when one runs already. WidgetsUsable() tells whether windows can be shown now.
std::unique_ptr<QApplication> OwnApplication();
bool WidgetsUsable();

// Shows the page of template `name` modally over owner (a QWidget*, or NULL) and returns
// the page result; -1 when it cannot be shown. Without a Qt application in the process, one
// runs for as long as the page does.
int32_t RunPage(const char* name, TSETUP_DLGPROC proc, void* owner);

// The dialog a procedure's window argument is, or nullptr.
vzk::ui::Dialog* PageOf(void* window);

// Places the page centred over its owner, or over the screen when it has none.
void CenterPage(vzk::ui::Dialog& page);

// Sets the page result and closes the page.
void EndPage(vzk::ui::Dialog& page, int32_t result);

// Back and Cancel, the same on every page: true when command was one of them (the page is
// closed then). The whole command value counts, not only its low half.
bool BackOrCancel(vzk::ui::Dialog& page, uintptr_t command);

// A failed check: the information beep, the message into the message line and the focus on
// the field; the page stays open.
void RefuseField(vzk::ui::Dialog& page, int field, const std::string& message);

// The text of a field as a page reads it into a buffer of size bytes (size - 1 bytes at
// most, never a character cut in two).
std::string FieldText(const vzk::ui::Dialog& page, int field, size_t size);

}  // namespace tsetup
