#pragma once
// The form control: the first row of one data object as a stack of form rows, each a line of
// column headings over a line of values (the grid's cells), with that row's values in the
// texts of its action menu and procedures.
#include <QFont>
#include <QRegion>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "form_view_range.h"
#include "tarnctl/display_ctrl.h"
#include "vzk/ole/font_object.h"
#include "vzkmon/ctl_def_form.h"

class CTARNFormCtrl;

// The form's window: it paints the control, and on growing repaints only the strips that
// were uncovered.
class CTarnFormArea : public QWidget {
 public:
  CTarnFormArea(QWidget* parent, CTARNFormCtrl* ctrl);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  CTARNFormCtrl* ctrl_;
};

class CTARNFormCtrl : public tarnctl::CTarnDisplayCtrl {
 public:
  using FormWindow = tarnctl::CTarnCtlWindow<CTarnFormArea>;

  CTARNFormCtrl();

  bool SetCtlStruct(const std::string& text) override;
  std::string GetCtlStruct() override;
  void DoPropExchange(vzk::ole::PropExchange& px) override;

  QFont HeadingQFont() const;
  QFont DataQFont() const;
  const std::vector<std::unique_ptr<CTarnFormViewRange>>& Ranges() const { return ranges_; }
  // Whether rows were ever loaded into the data source (its buffer).
  bool HasBuffer() const { return rowsLoaded_; }
  // The placeholders of the first row filled into a menu text (its key as it is).
  std::string FillMenuText(const std::string& text) const;
  // The region of the window painted last, and the strips the last growth uncovered.
  const QRegion& LastPainted() const { return lastPainted_; }
  const std::vector<QRect>& LastStrips() const { return lastStrips_; }

  // Draws the whole form into bounds (painter units).
  void DrawControl(QPainter* dc, const QRect& bounds);
  void Paint(QWidget* w, const QRegion& invalid);
  void Resized(QWidget* w, const QSize& old, const QSize& now);

 protected:
  int LoadDefinition() override;
  CTarnCCtlDef* Definition() override { return &def_; }
  CTarnCDataObMgrDefArray* DataObjectDefs() override { return def_.GetDataObMgrDefArray(); }
  QWidget* MakeWindow(QWidget* parent) override;
  bool PrepareBinding(CTarnDataSrc* source) override;
  int BindDefinitions(CTarnDataSrc* source, CTarnCErrorArray* errors) override;
  std::string BindFailure() const override { return "BindColDefArray failed!"; }
  void OnBound() override;
  intptr_t OnResults(long code) override;
  void MinimizeMaximize() override;
  int32_t PrintCtlPageCount(intptr_t, float, float) override { return 1; }
  void PrintCtl(intptr_t dc, int32_t page, float headingInches, float footingInches) override;
  bool ProcedureRowKey(std::string* key) override;
  bool ProcedurePlaceholder(const std::string& name, std::string* value) override;
  void ShowActionMenu(QPoint globalPos) override;

 private:
  void AddFormMembers();
  void Repaint();
  bool Fail(const std::string& what);
  bool ApplyDefaultFont();

  CTarnCCtlDefForm def_;
  std::shared_ptr<vzk::ole::FontObject> headingFont_, dataFont_;
  std::vector<std::unique_ptr<CTarnFormViewRange>> ranges_;
  std::string lastSettings_;
  QRect clientRect_;
  QRegion lastPainted_;
  std::vector<QRect> lastStrips_;
  bool rowsLoaded_ = false;
  bool firstExchange_ = true;
};
