/*
 * Builds the form's empty property page from a 250 by 62 template captioned General.
 */
#include "tarnform_ppg.h"

namespace {

vzk::ui::DialogDef PageTemplate() {
  vzk::ui::DialogDef d;
  d.id = CTARNFormPropPage::kTemplateId;
  d.caption = "General";
  d.cx = 250;
  d.cy = 62;
  return d;
}

}  // namespace

CTARNFormPropPage::CTARNFormPropPage() : vzk::ole::ControlPage(PageTemplate()) {}
