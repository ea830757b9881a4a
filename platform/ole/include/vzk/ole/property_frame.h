#pragma once
// Property pages of controls and the frame that shows them. A control page is a dialog page
// bound to properties of the controls it edits by name: when it opens it reads them from the
// first control; Apply (or OK) writes back those whose fields the user changed, to every
// control. The stock font page edits the font properties of a control.
#include <QFont>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vzk/ole/control.h"
#include "vzk/ui/property_sheet.h"

namespace vzk::ole {

// The class id of the stock font page, which every control may list.
inline constexpr const char* kStockFontPageClassId = "{2542F180-3532-1069-A2CD-00AA0034B50B}";

// A font object as a Qt font (faces mapped as the dialogs map them).
QFont ToQFont(const FontObject& font);

class ControlPage : public vzk::ui::PropertyPage {
 public:
  explicit ControlPage(const vzk::ui::DialogDef& def, std::string caption = "");

  void SetControls(std::vector<Control*> controls) { controls_ = std::move(controls); }
  const std::vector<Control*>& Controls() const { return controls_; }

  // Writes the changed properties after a successful exchange.
  bool OnApply() override;

  // What the page gives the frame for help: its help document string, the help file and
  // the context. The frame's Help button asks the active page's OnHelp, which reports
  // whether it handled the request (the base: not).
  struct HelpInfo {
    std::string document;
    std::string file;
    uint32_t context = 0;
  };
  void SetHelpInfo(HelpInfo help) { help_ = std::move(help); }
  const HelpInfo& GetHelpInfo() const { return help_; }
  virtual bool OnHelp() { return false; }

 protected:
  // Exchange of a field with a property of the controls, for DoDataExchange.
  void PropText(vzk::ui::DataExchange& dx, int id, const std::string& property, std::string& value);
  void PropLong(vzk::ui::DataExchange& dx, int id, const std::string& property, int32_t& value);
  void PropCheck(vzk::ui::DataExchange& dx, int id, const std::string& property, int& value);
  // A field the user changed (it marks the page modified).
  void MarkChanged(int id);
  bool IsChanged(int id) const { return changed_.count(id) != 0; }
  void OnControlNotify(int id, vzk::ui::ControlNotify code) override;

 private:
  bool ReadProperty(const std::string& property, Variant* out) const;
  void Pend(int id, const std::string& property, Variant value);

  std::vector<Control*> controls_;
  std::set<int> changed_;
  std::map<std::string, Variant> pending_;
  bool loading_ = false;
  HelpInfo help_;
};

// The stock font page: the control's font properties in a list, and face, size and styles of
// the one chosen.
class StockFontPage : public ControlPage {
 public:
  StockFontPage();
  enum : int { kIdProperty = 1000, kIdFace = 1001, kIdSize = 1002, kIdBold = 1003, kIdItalic = 1004,
               kIdUnderline = 1005, kIdStrikethrough = 1006 };

  bool OnInitDialog() override;
  bool OnApply() override;

 private:
  void ShowProperty(int index);
  void TakeFields();
  struct Working {
    std::string name;
    std::shared_ptr<FontObject> font;  // the control's own object
    FontDesc desc;                     // what the page shows
  };
  std::vector<Working> fonts_;
  int shown_ = -1;
  bool filling_ = false;
};

// A page of a registered class id (the stock font page for its id); nullptr and *error set
// when it cannot be made.
std::unique_ptr<ControlPage> CreatePage(const std::string& classId, std::string* error);

// Shows the pages that the first control lists, editing all the controls, in a modal sheet.
// kIdOk or kIdCancel, or -1 with *error when a page cannot be made.
int ShowPropertyFrame(QWidget* owner, const std::string& caption, const std::vector<Control*>& controls,
                      std::string* error);

}  // namespace vzk::ole
