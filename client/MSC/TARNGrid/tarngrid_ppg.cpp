/*
 * Hands the base page a definition of id, caption and size, with no controls in it.
 */
#include "tarngrid_ppg.h"

namespace {

vzk::ui::DialogDef PageTemplate() {
  vzk::ui::DialogDef d;
  d.id = CTarngridPropPage::kTemplateId;
  d.caption = "General";
  d.cx = 250;
  d.cy = 62;
  return d;
}

}  // namespace

CTarngridPropPage::CTarngridPropPage() : vzk::ole::ControlPage(PageTemplate()) {}
