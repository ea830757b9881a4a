#pragma once
// The tree and list control: one wrapper over QTreeWidget with the operations and the three
// notifications that the console, its administration pages and the alert popups use. The
// number beside each operation is its ordinal in the library it stands in for.
//
// Nodes are handles (nullptr: none). A node's text may hold tab-separated columns, shown at
// the control's tab stops. Nodes are inserted from definition arrays: fill a TcDefs with
// texts, user pointers, bitmap sets, styles and parent marks, insert it, then entry i holds
// node i.
//
// Tab stops make columns: each stop ends a column and the last column takes the rest of the
// width. A stop past the right edge sets no width: its column runs to the edge and the
// columns after it are not shown, so that stops never make a horizontal scroll bar.
//
// Notifications go to the parent widget as window messages (vzk/ui/message.h), sent at once,
// with the control as wParam and a TcNotification* as lParam (valid during the call):
//   kTcNotifySelect (1184)  a node was selected by the user (a click, a key, or a row
//                           selected through the accessibility interface), or by
//                           SelectIndex;
//   kTcNotifyOpen   (1194)  the user asked to open or close a node (its button, a double
//                           click); the control does not open it itself: the parent
//                           inserts or deletes its children, and IsNotifiedNodeOpen tells
//                           which way it was asked;
//   kTcNotifyRightButton (1224)  the right mouse button on a node.
// A parent without a handler for kTcNotifyOpen gets the plain open and close of the node.
#include <QImage>
#include <QTreeWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vzk::tctree {

inline constexpr uint32_t kTcNotifySelect = 1184;       // WM_USER + 160
inline constexpr uint32_t kTcNotifyOpen = 1194;         // WM_USER + 170
inline constexpr uint32_t kTcNotifyRightButton = 1224;  // WM_USER + 200

// Result codes of the inserting operations.
enum TcResult : int {
  kTcOk = 0,
  kTcNoMemory = -1,
  kTcLevelLimit = -2,
  kTcNodeLimit = -3,
  kTcBadParent = -5,
  kTcBadIndex = -7,
  kTcMultiSelectOnly = -8,
  kTcBadParameter = -9,
  kTcBadDefIndex = -10,
  kTcNoText = -11,
  kTcTooManyBitmaps = -12,
  kTcBitmapFailed = -13,
  kTcRootsOnly = -14,
};

// Style word of the control: selecting a node also opens or closes it (IsSelectToggling).
inline constexpr uint32_t kTcStyleSelectToggles = 0x0800;
// Node style: bits that draw the node emphasised (the connected server).
inline constexpr uint32_t kTcNodeEmphasis = 0xC0;

inline constexpr int kTcMaxBitmapSets = 256;
inline constexpr int kTcMaxLevels = 32;
// The column limit: at most this many tab stops (a column each, after the first).
inline constexpr int kTcMaxTabStops = 32;

// Asked before each operation that inserts, registers pictures or allocates a definition
// array, with the operation's ordinal (31, 33, 127, 129, 133): a non-zero answer is the
// operation's result code (133 then gives no array) and nothing changes. Lets a test make
// the control fail as it would when out of memory or limits.
using TcFaultHook = std::function<int(int ordinal)>;

class TcNode;

// The record a notification points to: the node concerned and its text.
struct TcNotification {
  TcNode* node = nullptr;
  std::string text;
};

// One entry of a definition array.
struct TcDef {
  std::string text;
  void* user = nullptr;
  int bitmapSet = -1;  // -1: the default set
  uint32_t style = 0;
  bool parent = false;  // the user can open it (it shows an open button without children)
  TcNode* node = nullptr;  // the node after insertion
};

// A definition array (133 allocates, 134 frees: the object's life).
class TcDefs {
 public:
  explicit TcDefs(int n) : defs_(n > 0 ? static_cast<size_t>(n) : 0) {}
  int size() const { return static_cast<int>(defs_.size()); }
  bool valid(int i) const { return i >= 0 && i < size(); }
  TcDef& operator[](int i) { return defs_[static_cast<size_t>(i)]; }
  const TcDef& operator[](int i) const { return defs_[static_cast<size_t>(i)]; }

  int SetText(int i, const std::string& text);       // 135
  int SetStyle(int i, uint32_t style);               // 137
  int SetUserPointer(int i, void* user);             // 142
  int SetBitmapSet(int i, int set);                  // 143
  int SetParent(int i);                              // 144
  TcNode* NodeOf(int i) const { return valid(i) ? defs_[static_cast<size_t>(i)].node : nullptr; }

 private:
  std::vector<TcDef> defs_;
};

class TcTree : public QTreeWidget {
 public:
  // style: the control's style word from its dialog template (0x2400; the bar 0x2C00).
  explicit TcTree(QWidget* parent = nullptr, uint32_t style = 0);
  ~TcTree() override;

  // Registers the window class "TCTREE" for dialog tables (once is enough).
  static void RegisterWindowClass();

  // Set-up.
  void SetLineStyle(int style);                        // 16: how nodes are joined (4: buttons, no lines)
  void SetSelectionStyle(int style);                   // 50: 4 highlights whole rows
  int SetBitmapSize(int width, int height);            // 22 (0 x 0: no pictures)
  void SetRowHeight(int pixels);                       // 80
  void SetBackgroundColor(const QColor& color);        // 121
  // Tab stops for all rows (index -1; other indexes answer kTcBadParameter); positions in
  // pixels from the left edge, in ascending order, at most kTcMaxTabStops. unit is kept as
  // given.
  int SetTabStops(int index, int count, int unit, const int* positions);  // 155
  std::vector<int> TabStops() const { return tabStops_; }
  // Names of the columns from the left, for assistive technology: the header that would show
  // them stays hidden, but screen readers read them as the columns' names.
  void SetColumnNames(const std::vector<std::string>& names);
  // A set of up to four bitmaps: closed, closed selected, open, open selected (null images:
  // the first). Its index, or a negative code.
  int AddBitmapSet(const QImage& b1, const QImage& b2, const QImage& b3, const QImage& b4);         // 127
  int SetDefaultBitmapSet(const QImage& b1, const QImage& b2, const QImage& b3, const QImage& b4);  // 129
  bool IsSelectToggling() const;                       // 163
  QSize BitmapSize() const { return bitmapSize_; }
  // Picture i (0 to 3) of a set as the set was registered (a null picture given there shows
  // as the first that was given); set -1: the default set. A null image for none.
  QImage BitmapOfSet(int set, int i) const;

  // A definition array of n entries (133); null when the control cannot make one. Its
  // release is 134.
  std::unique_ptr<TcDefs> AllocDefs(int n);
  void SetFaultHook(TcFaultHook hook) { faultHook_ = std::move(hook); }

  // Inserting.
  int InsertChildren(TcNode* parent, int n, TcDefs& defs);  // 33: n nodes as last children; parent null: roots
  int InsertBefore(TcNode* sibling, TcDefs& defs);          // 31: entry 0 before sibling

  // Deleting.
  void DeleteChildren(TcNode* node);  // 9: node null deletes all
  void DeleteNode(TcNode* node);      // 17: the node with its subtree
  void DeleteAll();                   // 42

  // Finding and moving.
  TcNode* CurrentNode() const;                  // 24: the node with the focus mark
  void MakeCurrent(TcNode* node);               // 25: also brings it into view
  void SelectIndex(int i);                      // 26: selects and makes current the i-th node (from 0, in order)
  void CurrentChanged();                        // 8: after the current node changed: show it
  TcNode* NextSibling(TcNode* node) const;      // 13
  TcNode* PreviousSibling(TcNode* node) const;  // 34
  TcNode* FirstNode() const;                    // 72
  int NodeCount() const;                        // 103

  // Notifications.
  TcNode* NotifiedNode() const;                             // 60
  void ForgetNotified();                                    // a notified node was deleted
  static TcNode* NodeOf(const TcNotification* record);      // 60, from the record
  bool IsNotifiedNodeOpen() const;                          // 51

  // Marks and pictures.
  void Mark(TcNode* node, bool on);                 // 62: selects or unselects the node
  TcNode* MarkedNode() const;                       // 66: the selected node
  int SetNodeBitmapSet(TcNode* node, int set);      // 106
  // A node's new text, split over the columns as an inserted node's is.
  int SetNodeText(TcNode* node, const std::string& text);
  void SetStateMark(TcNode* node, bool on);         // 113
  void* UserPointer(TcNode* node) const;            // 151

  // Reading the tree (for the callers that walk it).
  static std::string NodeText(const TcNode* node);
  static TcNode* ParentOf(const TcNode* node);
  static TcNode* FirstChildOf(const TcNode* node);
  static int ChildCount(const TcNode* node);
  static bool IsMarked(const TcNode* node);
  static bool HasStateMark(const TcNode* node);
  static uint32_t StyleOf(const TcNode* node);
  static int BitmapSetOf(const TcNode* node);
  static bool IsParentNode(const TcNode* node);  // marked as one the user can open (144)
  bool IsOpen(const TcNode* node) const;
  // The Qt item that shows the node.
  static QTreeWidgetItem* ItemOf(TcNode* node);
  int LineStyle() const { return lineStyle_; }
  int SelectionStyle() const { return selectionStyle_; }
  int RowHeight() const { return rowHeight_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  bool viewportEvent(QEvent* e) override;

 private:
  int Insert(TcNode* parent, int at, int n, TcDefs& defs);
  void Notify(uint32_t msg, TcNode* node);
  void AskOpen(TcNode* node, bool wasOpen);
  void ApplyColumns();
  void FitColumns();
  void ApplyColumnNames();
  void ApplyDecoration();
  QIcon IconOf(int set) const;
  int Fault(int ordinal) const { return faultHook_ ? faultHook_(ordinal) : kTcOk; }
  using SetImages = std::array<QImage, 4>;
  static SetImages Substituted(const QImage& b1, const QImage& b2, const QImage& b3, const QImage& b4);

  uint32_t style_;
  int lineStyle_ = 0;
  int selectionStyle_ = 0;
  int rowHeight_ = 0;
  QSize bitmapSize_{16, 16};
  std::vector<int> tabStops_;
  std::vector<std::string> columnNames_;
  int tabUnit_ = 0;
  std::vector<QIcon> sets_;
  std::vector<SetImages> setImages_;
  QIcon defaultSet_;
  SetImages defaultImages_;
  TcFaultHook faultHook_;
  TcNode* notified_ = nullptr;
  bool notifiedOpen_ = false;
  int guard_ = 0;  // programmatic changes raise no notifications
};

}  // namespace vzk::tctree
