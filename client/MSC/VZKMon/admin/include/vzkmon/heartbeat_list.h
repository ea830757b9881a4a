#pragma once
// The heartbeat list of a QOR's monitoring page: the other QORs of an administered QOR node,
// one row each, with a check box (whether the QOR beats to it), a picture of whether its
// heart beats, and the beat rate, overdue threshold and expiration with their units. In
// active mode the operator checks partners, types values in place and picks units from a
// drop list; in inactive mode it shows, greyed and without boxes, the QORs that monitor
// this one, and clicks only select. The list changes only the node's tables in memory; the
// page sends them. Rows keep the order of the node's tables.
//
// The cells are drawn and edited by the list's delegate; the in-place editors report their
// end to the list (end_label_edit.h), which tells them apart by their ids.
#include <QImage>
#include <QPointer>
#include <QTreeWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "vzkmon/bitmap_resource.h"
#include "vzkmon/end_label_edit.h"
#include "vzkmon/qor_monitor_entry.h"

class CTarnCAQor;

// The pictures by id.
inline constexpr uint32_t kTarnHbUnitNoneBitmap = 976;
inline constexpr uint32_t kTarnHbUnitHourBitmap = 977;
inline constexpr uint32_t kTarnHbUnitMinBitmap = 978;
inline constexpr uint32_t kTarnHbUnitSecBitmap = 979;
inline constexpr uint32_t kTarnHbUncheckedBitmap = 980;
inline constexpr uint32_t kTarnHbCheckedBitmap = 981;
inline constexpr uint32_t kTarnHbFlatBitmap = 982;
inline constexpr uint32_t kTarnHbBeatingBitmap = 983;
inline constexpr uint32_t kTarnHbGreyBeatingBitmap = 987;
inline constexpr uint32_t kTarnHbGreyFlatBitmap = 988;
// The status pictures' background, drawn transparent.
inline constexpr uint32_t kTarnHbTransparent = 0xC0C0C0;
// The values a new partner starts with.
inline constexpr int32_t kTarnHbNewBeatRate = 60;
inline constexpr int32_t kTarnHbNewOverdue = 120;
inline constexpr int32_t kTarnHbNewExpiration = 3600;
inline constexpr int kTarnHbMaxRowHeight = 20;

class CTarnHeartbeatList : public QTreeWidget {
 public:
  // Which in-place editor a cell click opens.
  enum class EditorKind { kNone, kValue, kUnit };

  explicit CTarnHeartbeatList(CTarnCAQor* qor);
  ~CTarnHeartbeatList() override;

  // Places the list in parent at rect with the child id and shows it: a bordered report of
  // fixed rows whatever the style asks. 1, or 0 without a parent.
  int Create(uint32_t style, const QRect& rect, QWidget* parent, int id);
  // Switches the mode and fills the rows again; the number of rows, or 0 with nothing
  // changed when there is no node or it lists no other QOR.
  int SetActive(int active);
  int GetActive() const { return active_; }
  int GetColumnCount() const;
  CTarnCAQor* GetQor() const { return qor_; }

  // The record a row shows: the listed server of its item data (active) or the monitored
  // server of its row number (inactive); none for no such row.
  QorMonitorEntry* RecordOf(int row) const;
  // Active mode: the beat record of the row's QOR, none when it is not a partner.
  QorMonitorEntry* BeatRecordOf(int row) const;
  // The font's height and leading plus 4, at most 20.
  int RowHeight() const;

  // Where things are drawn in a row, in the coordinates of the list's drawing area (the
  // rectangles of a cell from the cell's own).
  QRect CheckRect(int row) const;
  QRect StatusRect(int row) const;
  QRect NameRect(int row) const;
  QRect ValueBox(int row, int column) const;
  QRect UnitRect(int row, int column) const;
  QRect CheckRectIn(const QRect& label) const;
  QRect StatusRectIn(const QRect& label) const;
  QRect NameRectIn(const QRect& label) const;
  QRect UnitRectIn(const QRect& column) const;
  QRect ValueBoxIn(const QRect& column) const;

  // The pictures the list draws.
  const QImage& UnitPicture(int32_t unit) const;
  const QImage& CheckPicture(bool checked) const;
  const QImage& StatusPicture(bool beating) const;

  // The end of an in-place edit (also what the kTarnWmNotify message hands over): stores the
  // value or unit in the listed record and the beat record; a report for a row that is no
  // longer there is ignored. 1 when it was an end of edit.
  int OnEndLabelEdit(const CTarnEndLabelEdit& r);
  // The in-place editor open now, none when none is.
  QWidget* OpenEditor() const { return editor_; }

  // What the delegate asks while it makes an editor.
  EditorKind PendingEditor() const { return pending_; }
  void EditorMade(QWidget* editor) { editor_ = editor; }
  QRect EditorRect(const QModelIndex& index, EditorKind kind) const;
  QObject* ReportTarget() { return this; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QRect ColumnRect(int row, int column) const;
  void Toggle(int row);
  void EditValue(int row, int column);
  void PickUnit(int row, int column);
  bool OpenEditorAt(int row, int column, EditorKind kind);
  // Ends an open editor once, with the report its way of ending owes (abandon: none).
  void EndOpenEditor(QWidget* editor, bool abandon);
  void SetRowTexts(QTreeWidgetItem* item, const QorMonitorEntry* e);
  void LoadStatusPictures();

  CTarnCAQor* qor_;
  int active_ = 1;
  EditorKind pending_ = EditorKind::kNone;
  QPointer<QWidget> editor_;
  QWidget* closing_ = nullptr;
  std::array<std::unique_ptr<CTarnLoadedBitmap>, 4> unitBitmaps_;
  std::unique_ptr<CTarnLoadedBitmap> checkedBitmap_, uncheckedBitmap_, beatingBitmap_, flatBitmap_;
  std::array<QImage, 4> units_;
  QImage checked_, unchecked_, beating_, flat_, none_;
};
