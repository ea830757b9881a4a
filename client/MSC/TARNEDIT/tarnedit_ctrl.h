#pragma once
// The edit control: the rows of one data object as read-only, scrollable text. For each row
// it writes the values of the metrics its definition names (every column when it names
// none), one after the other with nothing between them, and shows the result in a read-only
// multi-line edit window; a line break in a value is a line break of the text.
#include <QFont>
#include <QPlainTextEdit>
#include <string>

#include "tarnctl/display_ctrl.h"
#include "vzkmon/ctl_def_edit.h"

class CTarneditCtrl : public tarnctl::CTarnDisplayCtrl {
 public:
  using EditWindow = tarnctl::CTarnCtlWindow<QPlainTextEdit>;

  CTarneditCtrl();

  // The settings string: the frame alone, CFGCTL_EDIT_STRUCT={CFGCTL_ID_CONTROL=<name>;
  // CFGCTL_ID_CTLTYPE=EDIT}.
  bool SetCtlStruct(const std::string& text) override;
  std::string GetCtlStruct() override;
  // The text shown, with the line breaks of the edit window (a carriage return and a line
  // feed each).
  const std::string& WindowText() const { return windowText_; }
  // The font the window shows its text in.
  static QFont TextFont();

  void DoPropExchange(vzk::ole::PropExchange& px) override;

 protected:
  int LoadDefinition() override;
  CTarnCCtlDef* Definition() override { return &def_; }
  CTarnCDataObMgrDefArray* DataObjectDefs() override { return def_.GetDataObMgrDefArray(); }
  QWidget* MakeWindow(QWidget* parent) override;
  bool PrepareBinding(CTarnDataSrc* source) override;
  int BindDefinitions(CTarnDataSrc* source, CTarnCErrorArray* errors) override;
  std::string BindFailure() const override { return "BindMetricDefArray failed!"; }
  void OnBound() override;
  bool TakesResults(long code) const override { return code == 2; }
  intptr_t OnResults(long code) override;
  int32_t PrintCtlPageCount(intptr_t, float, float) override { return 1; }
  void PrintCtl(intptr_t dc, int32_t page, float headingInches, float footingInches) override;

 private:
  // The rows as text, or false when a metric, its column or a value cannot be had.
  bool BuildText(std::string* text);
  void SetWindowText(const std::string& text);

  CTarnCCtlDefEdit def_;
  std::string lastSettings_;
  std::string windowText_;
};
