#pragma once
// The grid's sort page: up to six sort keys, each a column of the grid's SortFields and a
// direction, exchanged with the grid's CurrentSort text.
#include <string>

#include "vzk/ole/property_frame.h"

class CSortPropPage : public vzk::ole::ControlPage {
 public:
  static constexpr int kTemplateId = 203;
  enum : int { kIdFirstList = 205, kIdFirstAsc = 211, kIdFirstDesc = 217, kIdSortFields = 223, kIdCurrentSort = 224,
               kIdClearSort = 300 };
  static constexpr size_t kFieldsBuffer = 4096;

  CSortPropPage();

  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  bool OnCommandId(uint32_t id) override;
  const std::string& CurrentSort() const { return currentSort_; }

 private:
  std::string sortFields_, currentSort_;
  bool initialised_ = false;
};
