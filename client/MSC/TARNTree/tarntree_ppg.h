#pragma once
// The tree's "Colors" page (dialog 101): the list of the control's colours ("Background",
// entry 0, the boxes; "Foreground", entry 1, the window) and a colour list of the sixteen
// system colours. Choosing a colour stores its code into the chosen entry of the control's
// colour array, in place through the address ColorArray gives.
#include <cstdint>

#include "vzk/ole/property_frame.h"

class CTARNTreePropPage : public vzk::ole::ControlPage {
 public:
  static constexpr int kTemplateId = 101;
  enum : int { kIdEntries = 202, kIdColors = 204, kIdArray = 205 };
  CTARNTreePropPage();

  bool OnInitDialog() override;
  bool OnApply() override;
  // The colour array of the first control (nullptr when it has none yet).
  int32_t* Array() const { return array_; }

 protected:
  void OnControlNotify(int id, vzk::ui::ControlNotify code) override;

 private:
  void ShowEntry(int entry);

  int32_t* array_ = nullptr;
  bool arrayChanged_ = false;
};
