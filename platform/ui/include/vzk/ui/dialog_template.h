#pragma once
// Dialogs described by tables: each control with its id, kind, text, position and size in
// dialog units and style. The dialog's font (mapped, fonts.h) sets the size of a dialog unit.
// Controls of other window classes (a tree control) are made by factories registered under
// their class name.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace vzk::ui {

enum class ControlKind {
  kStatic,         // text label
  kEdit,           // one-line edit (kStyleMultiLine: several lines)
  kPushButton,
  kDefPushButton,  // the default button (Enter)
  kCheckBox,
  kRadioButton,
  kGroupBox,
  kListBox,
  kComboBox,
  kTabControl,     // a row of tabs; its tabs are added by the program
  kCustom,         // a control of a registered window class (className)
};

// Style bits of controls.
enum : uint32_t {
  kStyleLeft = 0x0,
  kStyleCenter = 0x1,
  kStyleRight = 0x2,
  kStyleAlignMask = 0x3,
  kStylePassword = 0x4,
  kStyleReadOnly = 0x8,
  kStyleMultiLine = 0x10,
  kStyleNumber = 0x20,          // digits only
  kStyleAutoHScroll = 0x40,     // the text may be wider than the field
  kStyleNoBorder = 0x80,
  kStyleTabStop = 0x100,        // statics and group boxes are no tab stops unless asked
  kStyleNoTabStop = 0x200,      // edits, buttons and lists are tab stops unless asked
  kStyleDisabled = 0x400,
  kStyleHidden = 0x800,
  kStyleGroup = 0x1000,         // starts a new group of radio buttons
  kStyleDropDownList = 0x2000,  // a combo box without an edit field
  kStyleSort = 0x4000,          // list and combo boxes keep their items sorted
  kStyleThreeState = 0x8000,    // a check box with a third state
  kStyleVScroll = 0x10000,
  // A check box or radio button that does not check itself: a click only notifies, and the
  // dialog sets the check (CheckButton). Such radio buttons uncheck no others.
  kStyleNoAutoCheck = 0x20000,
};

struct ControlDef {
  ControlDef() = default;
  ControlDef(int id_, ControlKind kind_, std::string text_, int x_, int y_, int cx_, int cy_, uint32_t style_ = 0)
      : id(id_), kind(kind_), text(std::move(text_)), x(x_), y(y_), cx(cx_), cy(cy_), style(style_) {}
  // A control of a registered window class.
  static ControlDef Custom(int id, std::string className, int x, int y, int cx, int cy, uint32_t classStyle,
                           uint32_t style = 0) {
    ControlDef c(id, ControlKind::kCustom, "", x, y, cx, cy, style);
    c.className = std::move(className);
    c.classStyle = classStyle;
    return c;
  }

  int id = 0;
  ControlKind kind = ControlKind::kStatic;
  std::string text;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  uint32_t style = 0;
  std::string className;  // kCustom only
  uint32_t classStyle = 0;  // handed to the class factory as it stands
};

struct DialogDef {
  int id = 0;  // the template's number, for messages
  std::string caption;
  int cx = 0, cy = 0;  // dialog units
  std::string fontFace = "MS Sans Serif";
  int pointSize = 8;
  std::vector<ControlDef> controls;
};

// Makes the control of a registered class inside parent at the pixel rectangle already set
// by the dialog; returns nullptr when it cannot.
using ControlFactory = std::function<QWidget*(QWidget* parent, const ControlDef& def)>;

// Registers a window class by name (compared without regard to case); a second registration
// replaces the first.
void RegisterControlClass(const std::string& className, ControlFactory factory);
bool IsControlClassRegistered(const std::string& className);
QWidget* CreateRegisteredControl(const std::string& className, QWidget* parent, const ControlDef& def);

}  // namespace vzk::ui
