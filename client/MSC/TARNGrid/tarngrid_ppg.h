#pragma once
// The grid's "General" property page: an empty page (dialog 101), registered but not among
// the pages the grid lists.
#include "vzk/ole/property_frame.h"

class CTarngridPropPage : public vzk::ole::ControlPage {
 public:
  static constexpr int kTemplateId = 101;
  CTarngridPropPage();
};
