#pragma once
// The tree control: the rows of one data object as a forest of boxes, each row a node with
// its id (column 0), its parent's id (column 2, 0 for a root) and its label (column 4). A
// chain of parents that closes on itself is cut and marked with an inverted "Deadlock!" box.
// The forest scrolls both ways; a double click opens the window of the node under it, a right
// click offers the node's actions and the control's.
#include <QAbstractScrollArea>
#include <memory>
#include <string>
#include <vector>

#include "tarnctl/display_ctrl.h"
#include "tree_node_table.h"
#include "vzk/ole/font_object.h"
#include "vzkmon/ctl_def_tree.h"

class CTARNTreeCtrl;

class CTarnTreeArea : public QAbstractScrollArea {
 public:
  CTarnTreeArea(QWidget* parent, CTARNTreeCtrl* ctrl);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  CTARNTreeCtrl* ctrl_;
};

class CTARNTreeCtrl : public tarnctl::CTarnDisplayCtrl {
 public:
  using TreeWindow = tarnctl::CTarnCtlWindow<CTarnTreeArea>;

  CTARNTreeCtrl();
  ~CTARNTreeCtrl() override;

  bool SetCtlStruct(const std::string& text) override;
  std::string GetCtlStruct() override;
  void DoPropExchange(vzk::ole::PropExchange& px) override;

  const CTarnTreeNodeTable& Nodes() const { return table_; }
  const CTarnTreeMetrics& Metrics() const { return metrics_; }
  const std::string& StatusText() const { return status_; }
  // The colour codes of the boxes (0) and the window (1); empty before the window exists.
  std::vector<int32_t>& Colors() { return colors_; }
  long ClickedRow() const { return clickedRow_; }
  QFont LabelQFont() const;
  QPoint ScrollPos() const;

  // Draws the whole tree into bounds (painter units).
  void DrawControl(QPainter* dc, const QRect& bounds);
  void Paint(QWidget* viewport);
  void DoubleClick(QPoint client);
  void RecalcScrolling(bool growOnly);

 protected:
  int LoadDefinition() override;
  CTarnCCtlDef* Definition() override { return &def_; }
  CTarnCDataObMgrDefArray* DataObjectDefs() override { return def_.GetDataObMgrDefArray(); }
  QWidget* MakeWindow(QWidget* parent) override;
  void OnAttached(QWidget* window) override;
  bool PrepareBinding(CTarnDataSrc* source) override;
  int BindDefinitions(CTarnDataSrc* source, CTarnCErrorArray* errors) override;
  std::string BindFailure() const override { return "BindMetricDefArray failed!"; }
  void OnBound() override;
  bool TakesResults(long code) const override { return code == 2; }
  intptr_t OnResults(long code) override;
  int32_t PrintCtlPageCount(intptr_t, float, float) override { return 1; }
  void PrintCtl(intptr_t dc, int32_t page, float headingInches, float footingInches) override;
  bool ProcedureRowKey(std::string* key) override;
  bool ProcedurePlaceholder(const std::string& name, std::string* value) override;
  void ShowActionMenu(QPoint globalPos) override;

 private:
  void AddTreeMembers();
  // Follows the changes of the label font object in place (the font page's): each lays the
  // boxes out again.
  void WatchLabelFont();
  void Repaint();
  bool Fail(const std::string& what);
  bool ApplyDefaultFont();
  void ComputeMetrics();
  std::vector<CTarnTreeRow> ReadRows() const;
  std::string RowKey(long row) const;
  std::string FillText(const std::string& text, long row) const;

  CTarnCCtlDefTree def_;
  std::shared_ptr<vzk::ole::FontObject> labelFont_;
  std::weak_ptr<vzk::ole::FontObject> watched_;
  int watchCookie_ = 0;
  CTarnTreeNodeTable table_;
  std::string status_ = "Waiting...";
  bool layoutNeeded_ = false;
  CTarnTreeMetrics metrics_;
  std::vector<int32_t> colors_;
  long clickedRow_ = -1;
  std::string lastSettings_;
  bool firstExchange_ = true;
};
