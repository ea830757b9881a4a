/*
 * Builds the page from a dialog definition and carries the filter between the editor,
 * currentPostFilter_ and a hidden static tied to the CurrentPostFilter property. A loading
 * exchange fills the strings, OnInitDialog copies them to the editor, and a saving exchange takes
 * the text back the same way. Test and Clear work on the editor alone, so neither stores anything.
 */
#include "tarngrid_filter_ppg.h"

#include <QPlainTextEdit>

#include "grid_expr_check.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"

using vzk::ui::ControlKind;

namespace {

vzk::ui::DialogDef PageTemplate() {
  vzk::ui::DialogDef d;
  d.id = CPostFilterPropPage::kTemplateId;
  d.caption = "Post Filter";
  d.cx = 344;
  d.cy = 115;
  // The hidden statics only lend their ids, by which DoDataExchange ties the two strings to
  // properties.
  d.controls = {
      {CPostFilterPropPage::kIdLabel, ControlKind::kStatic, "Include when:", 7, 5, 80, 9},
      {CPostFilterPropPage::kIdEditor, ControlKind::kEdit, "", 7, 16, 270, 92,
       vzk::ui::kStyleMultiLine | vzk::ui::kStyleVScroll},
      {CPostFilterPropPage::kIdTestFilter, ControlKind::kPushButton, "Test Filter", 284, 16, 53, 14},
      {CPostFilterPropPage::kIdClearFilter, ControlKind::kPushButton, "Clear Filter", 284, 34, 53, 14},
      {CPostFilterPropPage::kIdFields, ControlKind::kStatic, "IDS_POSTFILTERFIELDS", 284, 60, 50, 8,
       vzk::ui::kStyleHidden},
      {CPostFilterPropPage::kIdCurrentFilter, ControlKind::kStatic, "IDS_CURRENTPOSTFILTER", 284, 70, 50, 8,
       vzk::ui::kStyleHidden},
  };
  return d;
}

}  // namespace

CPostFilterPropPage::CPostFilterPropPage() : vzk::ole::ControlPage(PageTemplate()) {}

bool CPostFilterPropPage::OnInitDialog() {
  vzk::ole::ControlPage::OnInitDialog();
  if (auto* edit = ItemAs<QPlainTextEdit>(kIdEditor)) {
    // Return is the editor's: a filter may run over several lines.
    edit->setTabChangesFocus(true);
    editor_ = new CGridExprEdit(edit);
    editor_->SetFields(postFilterFields_);
    if (!currentPostFilter_.empty()) edit->setPlainText(QString::fromStdString(currentPostFilter_));
  }
  initialised_ = true;
  return true;
}

void CPostFilterPropPage::DoDataExchange(vzk::ui::DataExchange& dx) {
  // Before OnInitDialog has filled the editor, its empty text would replace the filter that was
  // loaded.
  if (initialised_ && dx.saving()) {
    currentPostFilter_ = ItemText(kIdEditor);
    SetItemText(kIdCurrentFilter, currentPostFilter_);
    MarkChanged(kIdCurrentFilter);
  }
  // Comes after the block above, so a save passes on the text just read.
  PropText(dx, kIdCurrentFilter, "CurrentPostFilter", currentPostFilter_);
  PropText(dx, kIdFields, "PostFilterFields", postFilterFields_);
}

bool CPostFilterPropPage::OnCommandId(uint32_t id) {
  if (id == kIdTestFilter) {
    std::string message;
    // Checks what is typed now, saved or not. The field list goes in even when empty, and then any
    // column name is refused.
    const bool ok = GridExprCheck(ItemText(kIdEditor), &postFilterFields_, &message) == 0;
    const std::string text = ok ? "Filter syntax test succeeded!" : message.empty() ? "Error in filter syntax!" : message;
    vzk::ui::MessageBox(this, text, "Filter Test", vzk::ui::kMbOk);
    return true;
  }
  if (id == kIdClearFilter) {
    SetItemText(kIdEditor, "");
    return true;
  }
  return vzk::ole::ControlPage::OnCommandId(id);
}
