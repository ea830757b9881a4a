#pragma once
// The grid's post-filter page: the expression the grid hands its data object, written in an
// editor whose menu inserts the grid's columns, operators and functions, with a syntax test.
#include <memory>
#include <string>

#include "grid_expr_edit.h"
#include "vzk/ole/property_frame.h"

class CPostFilterPropPage : public vzk::ole::ControlPage {
 public:
  static constexpr int kTemplateId = 228;
  enum : int { kIdTestFilter = 252, kIdClearFilter = 249, kIdFields = 250, kIdCurrentFilter = 251, kIdLabel = 301,
               kIdEditor = 302 };

  CPostFilterPropPage();

  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  bool OnCommandId(uint32_t id) override;
  CGridExprEdit* Editor() const { return editor_; }

 private:
  CGridExprEdit* editor_ = nullptr;  // a child of the edit control
  std::string currentPostFilter_, postFilterFields_;
  bool initialised_ = false;
};
