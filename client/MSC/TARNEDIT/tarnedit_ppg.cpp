/*
 * Builds the property page from a dialog template filled in by code, adding no controls.
 */
#include "tarnedit_ppg.h"

namespace {

vzk::ui::DialogDef PageTemplate() {
  vzk::ui::DialogDef d;
  d.id = CTarneditPropPage::kTemplateId;
  d.caption = "General";
  d.cx = 250;
  d.cy = 62;
  return d;
}

}  // namespace

CTarneditPropPage::CTarneditPropPage() : vzk::ole::ControlPage(PageTemplate()) {}
