#pragma once
// The form's own property page class (an empty dialog 101); it is registered, but the form
// lists only the stock font page.
#include "vzk/ole/property_frame.h"

class CTARNFormPropPage : public vzk::ole::ControlPage {
 public:
  static constexpr int kTemplateId = 101;
  CTARNFormPropPage();
};
