#pragma once
// The view of a monitor window: one display control per control definition, created by class
// id, then (from the message queue) handed the window's context in a fixed order and started,
// shown and placed by its location; laid out again on size changes and when a control
// maximizes itself; shut down when the window closes. The view draws nothing itself.
#include <QRect>
#include <array>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <string>

#include "tmsg/session.h"
#include "vzk/ui/document.h"
#include "vzkmon/entity.h"
#include "vzkmon/qxmon_cntr_item.h"
#include "vzkmon/wnd_def.h"

class CTarnQXMonDoc;
class CChildFrame;
class QPainter;
class QPrinter;

// What one print job of a monitor window keeps (the print information of the platform).
struct CTarnPrintInfo {
  int32_t maxPage = 0;  // the page range's last page
  int32_t curPage = 1;  // the page being printed, from 1
  QRect drawRect;       // the page in the device's own units
  bool preview = false;
};

class CTarnQXMonView : public vzk::ui::View {
  VZK_DECLARE_DYNCREATE(CTarnQXMonView)

 public:
  CTarnQXMonView();
  ~CTarnQXMonView() override;

  // The class id of a control kind ("GRID" ...); empty for another word.
  static std::string ClassIdOfKind(const std::string& kind);

  CTarnQXMonDoc* GetDocument() const;
  CChildFrame* GetChildFrame() const;

  void OnInitialUpdate() override;
  // The start sequence (the view's own posted message).
  void OnStartControls();

  virtual void SetSelection(CControlItem* item);
  // Only an item of this view's document; another is taken as none.
  virtual void SetSelectionOfDocument(CControlItem* item);
  virtual void RelayoutControls();
  virtual void ApplyLogSettings();
  virtual bool ComputeControlRect(const QRect* client, const CTarnCRect* location, int32_t* left, int32_t* top,
                                  int32_t* right, int32_t* bottom);
  bool IsSelected(const CControlItem* item) const { return item != nullptr && item == selection_; }
  CTarnQXMonCntrItem* GetSelection() const { return selection_; }
  bool ControlsStarted() const { return started_; }
  const std::string& Title() const { return title_; }
  // F1: the selected control's help topic.
  void OnControlHelp();
  // The text of the object-verb menu item.
  std::string PropertiesVerbText() const;

  // Shuts the controls down and releases them (the window closes).
  void OnDestroy();

  // Printing: the print and print-preview commands, and the job's steps on a printer that
  // the caller has set up (a PDF printer in tests).
  void OnFilePrint();
  void OnFilePrintPreview();
  void PrintTo(QPrinter* printer, bool preview = false);
  virtual bool OnPreparePrinting(CTarnPrintInfo* info);
  virtual void OnBeginPrinting(QPainter* dc, CTarnPrintInfo* info);
  virtual void OnPrint(QPainter* dc, CTarnPrintInfo* info);
  virtual void OnEndPrinting(QPainter* dc, CTarnPrintInfo* info);
  virtual void PrintPageHeader(QPainter* dc, CTarnPrintInfo* info, CTarnCCtlDef* def);
  const std::array<int32_t, 10>& PrintPageCounts() const { return pageCounts_; }
  time_t PrintTime() const { return printTime_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;

 private:
  // Lays the controls out; relayout: after a MinMax (every control told, the restore flag
  // left alone).
  void Layout(bool relayout);
  // The control definitions paired with the items, in order, while both last.
  template <class F>
  void Walk(F f);
  QRect Client() const { return QRect(0, 0, width(), height()); }
  // Walk for the printing steps.
  void WalkControls(const std::function<void(int, CTarnCCtlDef&, const std::string&, CTarnQXMonCntrItem&)>& f);
  // The mapping of one control's printing (the graph in screen units, the others scaled).
  void SetControlMapping(QPainter* dc, const std::string& kind) const;

  CTarnQXMonCntrItem* selection_ = nullptr;
  // Copies of the document's values: the controls keep the addresses of these members, which
  // stay put for the life of the view.
  std::string cfgFile_;
  CTarnCEntity entity_;
  std::string windowName_;
  CTarnCWndDef* wndDef_ = nullptr;
  HTSESS session_ = nullptr;
  std::string parms_;
  std::string row_;
  bool started_ = false;
  bool destroyed_ = false;
  std::string title_;
  // The version, control names and log file handed to the controls: kept for the life of
  // the view, so a control that holds one of them by address reads a live string.
  std::string version_;
  std::deque<std::string> ctlIds_;
  std::string logFile_;
  // The print job: the page counts of the first ten controls and the time it began.
  std::array<int32_t, 10> pageCounts_{};
  time_t printTime_ = 0;
};
