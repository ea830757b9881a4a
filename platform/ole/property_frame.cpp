/*
 * Carries edits between dialog fields and the properties of one or more controls.
 * ShowPropertyFrame makes a page for each id the first control lists, hands each page the controls
 * and runs them in a modal sheet. Generic pages read through the Prop functions, remember which
 * field ids the user touched, and on apply write only those properties to every control. The font
 * page instead edits private copies of the font settings and assigns them to the controls' own
 * font objects on apply. In both, a flag set while code fills the fields keeps those changes from
 * being taken for the user's.
 */
#include "vzk/ole/property_frame.h"

#include <QComboBox>
#include <QFontDatabase>
#include <cmath>

#include "vzk/ole/registration.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/fonts.h"
#include "vzk/ui/ids.h"
#include "vzk/ui/notifier.h"

namespace vzk::ole {

using vzk::ui::ControlKind;

// The stored size becomes points here, so 82,500 gives 8.25. The character set is not passed on.
QFont ToQFont(const FontObject& f) {
  return vzk::ui::MakeFont(f.Name(), f.PointSize(), f.Weight(), f.Italic(), f.Underline(), f.Strikethrough());
}

ControlPage::ControlPage(const vzk::ui::DialogDef& def, std::string caption)
    : PropertyPage(def, std::move(caption)) {}

// Only the first control is read, even when several are edited. On false the Prop functions keep
// the value the page already had.
bool ControlPage::ReadProperty(const std::string& property, Variant* out) const {
  if (controls_.empty() || controls_[0] == nullptr) return false;
  Control& c = *controls_[0];
  const int32_t id = c.IdOfName(property);
  return id != kDispidUnknown && GetProperty(c, id, out) == kOleOk;
}

// Untouched fields are left out, so controls whose values differ are not levelled to the first
// control's value. Entries are keyed by property, so when two changed fields name the same one,
// the later exchange wins.
void ControlPage::Pend(int id, const std::string& property, Variant value) {
  if (IsChanged(id)) pending_[property] = std::move(value);
}

void ControlPage::PropText(vzk::ui::DataExchange& dx, int id, const std::string& property, std::string& value) {
  if (!dx.saving()) {
    Variant v;
    if (ReadProperty(property, &v) && v.AsString() != nullptr) value = *v.AsString();
    // Filling the field can raise a change notice; loading_ makes OnControlNotify ignore it, or
    // opening the page would mark every field changed.
    loading_ = true;
    dx.Text(id, value);
    loading_ = false;
    return;
  }
  dx.Text(id, value);
  Pend(id, property, Variant::String(value));
}

void ControlPage::PropLong(vzk::ui::DataExchange& dx, int id, const std::string& property, int32_t& value) {
  if (!dx.saving()) {
    Variant v;
    if (ReadProperty(property, &v)) v.ToInt32(&value);
    loading_ = true;
    dx.Int(id, value);
    loading_ = false;
    return;
  }
  dx.Int(id, value);
  Pend(id, property, Variant::Int32(value));
}

void ControlPage::PropCheck(vzk::ui::DataExchange& dx, int id, const std::string& property, int& value) {
  if (!dx.saving()) {
    Variant v;
    // Starts from the current value so that a failed read or conversion keeps it.
    bool b = value != 0;
    if (ReadProperty(property, &v)) v.ToBool(&b);
    value = b ? 1 : 0;
    loading_ = true;
    dx.Check(id, value);
    loading_ = false;
    return;
  }
  dx.Check(id, value);
  Pend(id, property, Variant::Bool(value != 0));
}

void ControlPage::MarkChanged(int id) {
  changed_.insert(id);
  SetModified(true);
}

// Typing, clicking and selecting count as edits; other codes go straight to the base class, which
// gets the edits too.
void ControlPage::OnControlNotify(int id, vzk::ui::ControlNotify code) {
  if (!loading_ && (code == vzk::ui::ControlNotify::kChanged || code == vzk::ui::ControlNotify::kClicked ||
                    code == vzk::ui::ControlNotify::kSelChange))
    MarkChanged(id);
  PropertyPage::OnControlNotify(id, code);
}

bool ControlPage::OnApply() {
  pending_.clear();
  // The saving exchange is what fills pending_ through the Prop functions. If it fails, nothing
  // has been written and changed_ is kept, so the next Apply still covers the same fields.
  if (!UpdateData(true)) return false;
  for (auto& [property, value] : pending_)
    for (Control* c : controls_) {
      if (c == nullptr) continue;
      // The number is looked up for each control, since different controls may number the same
      // property differently. A control without the property is passed over.
      const int32_t id = c->IdOfName(property);
      if (id != kDispidUnknown) SetProperty(*c, id, value);
    }
  pending_.clear();
  changed_.clear();
  OnOK();
  SetModified(false);
  return true;
}

namespace {

vzk::ui::DialogDef FontPageTable() {
  vzk::ui::DialogDef d;
  d.caption = "Fonts";
  d.cx = 250;
  d.cy = 110;
  d.controls = {
      {-1, ControlKind::kStatic, "&Property:", 7, 9, 50, 10},
      {StockFontPage::kIdProperty, ControlKind::kComboBox, "", 60, 7, 120, 60, vzk::ui::kStyleDropDownList},
      {-1, ControlKind::kStatic, "&Font:", 7, 27, 50, 10},
      {StockFontPage::kIdFace, ControlKind::kComboBox, "", 60, 25, 120, 80},
      {-1, ControlKind::kStatic, "&Size:", 7, 45, 50, 10},
      {StockFontPage::kIdSize, ControlKind::kEdit, "", 60, 43, 40, 12},
      {StockFontPage::kIdBold, ControlKind::kCheckBox, "&Bold", 60, 62, 60, 10},
      {StockFontPage::kIdItalic, ControlKind::kCheckBox, "&Italic", 130, 62, 60, 10},
      {StockFontPage::kIdUnderline, ControlKind::kCheckBox, "&Underline", 60, 76, 60, 10},
      {StockFontPage::kIdStrikethrough, ControlKind::kCheckBox, "Stri&keout", 130, 76, 60, 10},
  };
  return d;
}

}  // namespace

StockFontPage::StockFontPage() : ControlPage(FontPageTable()) {}

// Builds one working entry for each font property that the first control can deliver. Entries and
// list items are added together, so an index in the list is also an index into fonts_.
bool StockFontPage::OnInitDialog() {
  fonts_.clear();
  auto* props = ItemAs<QComboBox>(kIdProperty);
  auto* faces = ItemAs<QComboBox>(kIdFace);
  filling_ = true;
  faces->addItems(QFontDatabase::families());
  if (!Controls().empty() && Controls()[0] != nullptr) {
    Control& c = *Controls()[0];
    for (const MemberInfo& m : c.Members()) {
      if (!m.isProperty || m.type != VarType::kFont) continue;
      Variant v;
      if (GetProperty(c, m.dispid, &v) != kOleOk || v.AsFont() == nullptr) continue;
      fonts_.push_back({m.name, v.AsFont(), v.AsFont()->Desc()});
      props->addItem(QString::fromStdString(m.name));
    }
  }
  filling_ = false;
  // TakeFields must run first: shown_ still names the property being left, and ShowProperty
  // overwrites both shown_ and the fields.
  OnNotify(kIdProperty, vzk::ui::ControlNotify::kSelChange, [this]() {
    if (filling_) return;
    TakeFields();
    ShowProperty(ItemAs<QComboBox>(kIdProperty)->currentIndex());
  });
  // With no font properties, -1 disables the fields.
  ShowProperty(fonts_.empty() ? -1 : 0);
  return true;
}

void StockFontPage::ShowProperty(int index) {
  shown_ = index;
  // Selecting the list item below can fire the selection handler again; the flag stops it from
  // reading half-filled fields back.
  filling_ = true;
  const bool any = index >= 0 && index < static_cast<int>(fonts_.size());
  for (int id : {kIdFace, kIdSize, kIdBold, kIdItalic, kIdUnderline, kIdStrikethrough}) EnableItem(id, any);
  if (any) {
    const FontDesc& d = fonts_[static_cast<size_t>(index)].desc;
    ItemAs<QComboBox>(kIdProperty)->setCurrentIndex(index);
    SetItemText(kIdFace, d.face);
    char size[32];
    // %g drops trailing zeros: 80,000 shows as 8 and 82,500 as 8.25.
    std::snprintf(size, sizeof size, "%g", static_cast<double>(d.size) / kFontSizeUnit);
    SetItemText(kIdSize, size);
    CheckButton(kIdBold, d.weight >= 600 ? 1 : 0);
    CheckButton(kIdItalic, d.italic ? 1 : 0);
    CheckButton(kIdUnderline, d.underline ? 1 : 0);
    CheckButton(kIdStrikethrough, d.strikethrough ? 1 : 0);
  }
  filling_ = false;
}

// The fields into the working copy of the property shown.
void StockFontPage::TakeFields() {
  if (shown_ < 0 || shown_ >= static_cast<int>(fonts_.size())) return;
  FontDesc& d = fonts_[static_cast<size_t>(shown_)].desc;
  d.face = ItemText(kIdFace);
  const double points = std::atof(ItemText(kIdSize).c_str());
  // Text that is not a number reads as 0 and leaves the size alone; 8.25 becomes 82,500.
  if (points > 0) d.size = static_cast<int64_t>(std::llround(points * kFontSizeUnit));
  const bool bold = IsButtonChecked(kIdBold) != 0;
  // The weight changes only when the box disagrees with it, so a weight of 900 with Bold still
  // checked stays 900 and is not flattened to 700.
  if (bold != (d.weight >= 600)) d.weight = bold ? 700 : 400;
  d.italic = IsButtonChecked(kIdItalic) != 0;
  d.underline = IsButtonChecked(kIdUnderline) != 0;
  d.strikethrough = IsButtonChecked(kIdStrikethrough) != 0;
}

bool StockFontPage::OnApply() {
  // The fields of the property on show have not reached its working copy yet.
  TakeFields();
  for (Working& w : fonts_) {
    // Unchanged fonts are skipped, which also leaves the other controls' fonts of that name as
    // they are.
    if (w.font->Desc() == w.desc) continue;
    if (!w.font->Assign(w.desc)) {
      vzk::ui::MessageBox(this, "The font " + w.name + " cannot take these settings.", "",
                          vzk::ui::kMbOk | vzk::ui::kMbIconExclamation);
      // Assign keeps the settings it accepted, so the copy is read back to match the object. Fonts
      // handled earlier in the loop stay applied.
      w.desc = w.font->Desc();
      ShowProperty(shown_);
      return false;
    }
    // Every control edited gets the same settings.
    for (size_t i = 1; i < Controls().size(); ++i) {
      Control* c = Controls()[i];
      if (c == nullptr) continue;
      Variant v;
      const int32_t id = c->IdOfName(w.name);
      if (id != kDispidUnknown && GetProperty(*c, id, &v) == kOleOk && v.AsFont() != nullptr)
        v.AsFont()->Assign(w.desc);
    }
  }
  SetModified(false);
  return true;
}

std::unique_ptr<ControlPage> CreatePage(const std::string& classId, std::string* error) {
  // Normalizing first lets an id in lower case match the constant.
  if (NormalClassId(classId) == kStockFontPageClassId) return std::make_unique<StockFontPage>();
  const VzkOleClass* c = FindClass(classId, kVzkOlePropertyPage, error);
  if (c == nullptr) return nullptr;
  if (c->createPage == nullptr) {
    if (error != nullptr) *error = "class " + NormalClassId(classId) + " has no page factory";
    return nullptr;
  }
  // The factory hands over ownership, so the page is held at once.
  std::unique_ptr<ControlPage> p(c->createPage());
  if (p == nullptr && error != nullptr) *error = "the factory of page " + NormalClassId(classId) + " failed";
  return p;
}

int ShowPropertyFrame(QWidget* owner, const std::string& caption, const std::vector<Control*>& controls,
                      std::string* error) {
  if (controls.empty() || controls[0] == nullptr) {
    if (error != nullptr) *error = "no control to show the properties of";
    return -1;
  }
  // Declared before the sheet, which gets plain pointers, so the pages are destroyed after it. One
  // page that cannot be made ends the call before anything is shown.
  std::vector<std::unique_ptr<ControlPage>> pages;
  for (const std::string& id : controls[0]->PropertyPageIds()) {
    std::unique_ptr<ControlPage> p = CreatePage(id, error);
    if (p == nullptr) return -1;
    // Must precede DoModal, because pages read their controls when they open.
    p->SetControls(controls);
    pages.push_back(std::move(p));
  }
  if (pages.empty()) {
    if (error != nullptr) *error = "the control lists no property pages";
    return -1;
  }
  vzk::ui::PropertySheet sheet(caption, owner);
  for (auto& p : pages) sheet.AddPage(p.get());
  // Help goes to the page shown, when it has a help file.
  const auto active = [&sheet]() { return dynamic_cast<ControlPage*>(sheet.ActivePage()); };
  // The active page is looked up at each command, as the user may have switched pages since.
  sheet.OnCommand(vzk::ui::kCmdHelp, [active]() {
    if (ControlPage* p = active()) p->OnHelp();
  });
  sheet.OnUpdateCommand(vzk::ui::kCmdHelp, [active](vzk::ui::CmdUI& ui) {
    ControlPage* p = active();
    ui.Enable(p != nullptr && !p->GetHelpInfo().file.empty());
  });
  const int r = sheet.DoModal();
  return r;
}

}  // namespace vzk::ole
