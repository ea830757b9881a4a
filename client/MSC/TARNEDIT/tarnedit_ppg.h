#pragma once
// The edit control's only property page, "General": an empty page (dialog 101).
#include "vzk/ole/property_frame.h"

class CTarneditPropPage : public vzk::ole::ControlPage {
 public:
  static constexpr int kTemplateId = 101;
  CTarneditPropPage();
};
