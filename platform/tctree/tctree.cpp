#include "vzk/tctree/tctree.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTreeWidgetItemIterator>
#include <algorithm>

#include "vzk/ui/dialog_template.h"
#include "vzk/ui/message.h"

namespace vzk::tctree {

// A node: a tree item with the definition's user pointer, picture set, style and marks.
class TcNode : public QTreeWidgetItem {
 public:
  explicit TcNode(TcTree* owner) : owner_(owner) {
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  }
  ~TcNode() override;

  TcTree* owner_;
  std::string text;
  void* user = nullptr;
  int bitmapSet = -1;
  uint32_t style = 0;
  bool parentable = false;
  bool stateMark = false;
};

namespace {

constexpr int kDefaultSet = -1;

// Rows of the height the control was given (0: the font's).
class RowDelegate : public QStyledItemDelegate {
 public:
  RowDelegate(QObject* parent, const int* height) : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    QSize s = QStyledItemDelegate::sizeHint(o, i);
    if (*height_ > 0) s.setHeight(*height_);
    return s;
  }

 private:
  const int* height_;
};

TcNode* AsNode(QTreeWidgetItem* item) { return static_cast<TcNode*>(item); }

int Depth(const QTreeWidgetItem* item) {
  int d = 0;
  for (const QTreeWidgetItem* p = item; p != nullptr; p = p->parent()) ++d;
  return d;
}

// Guards a programmatic change so that it raises no notification.
struct Quiet {
  explicit Quiet(int& g) : g_(g) { ++g_; }
  ~Quiet() { --g_; }
  int& g_;
};

}  // namespace

// The tree forgets a notified node that goes away.
TcNode::~TcNode() {
  if (owner_ != nullptr && owner_->NotifiedNode() == this) owner_->ForgetNotified();
}

int TcDefs::SetText(int i, const std::string& text) {
  if (!valid(i)) return kTcBadDefIndex;
  (*this)[i].text = text;
  return kTcOk;
}

int TcDefs::SetStyle(int i, uint32_t style) {
  if (!valid(i)) return kTcBadDefIndex;
  (*this)[i].style = style;
  return kTcOk;
}

int TcDefs::SetUserPointer(int i, void* user) {
  if (!valid(i)) return kTcBadDefIndex;
  (*this)[i].user = user;
  return kTcOk;
}

int TcDefs::SetBitmapSet(int i, int set) {
  if (!valid(i)) return kTcBadDefIndex;
  (*this)[i].bitmapSet = set;
  return kTcOk;
}

int TcDefs::SetParent(int i) {
  if (!valid(i)) return kTcBadDefIndex;
  (*this)[i].parent = true;
  return kTcOk;
}

TcTree::TcTree(QWidget* parent, uint32_t style) : QTreeWidget(parent), style_(style) {
  setHeaderHidden(true);
  setColumnCount(1);
  setExpandsOnDoubleClick(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setIconSize(bitmapSize_);
  setRootIsDecorated(false);
  setItemDelegate(new RowDelegate(this, &rowHeight_));
  // The columns are fitted to the width by FitColumns, the last one shown to the edge.
  header()->setStretchLastSection(false);
  header()->setMinimumSectionSize(1);
  ApplyColumnNames();

  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur, QTreeWidgetItem*) {
    if (guard_ == 0 && cur != nullptr) Notify(kTcNotifySelect, AsNode(cur));
  });
  // A row selected without a click (through the accessibility interface) becomes current as
  // a clicked one does. A click makes its row current itself.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection& selected) {
    if (guard_ != 0 || selected.indexes().isEmpty()) return;
    const QModelIndex row = selected.indexes().front().siblingAtColumn(0);
    if (row != currentIndex().siblingAtColumn(0)) selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
  });
  // Opening and closing is the parent's business: a user's expand or collapse is undone here
  // and asked of the parent.
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    if (guard_ != 0) return;
    {
      Quiet q(guard_);
      item->setExpanded(false);
    }
    AskOpen(AsNode(item), false);
  });
  connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
    if (guard_ != 0) return;
    {
      Quiet q(guard_);
      item->setExpanded(true);
    }
    AskOpen(AsNode(item), true);
  });
  connect(this, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { AskOpen(AsNode(item), item->isExpanded()); });
}

TcTree::~TcTree() {
  Quiet q(guard_);
  clear();  // while this object's members still exist for the nodes' destructors
}

void TcTree::RegisterWindowClass() {
  vzk::ui::RegisterControlClass("TCTREE", [](QWidget* parent, const vzk::ui::ControlDef& c) -> QWidget* {
    return new TcTree(parent, c.classStyle);
  });
}

void TcTree::SetLineStyle(int style) { lineStyle_ = style; }

void TcTree::SetSelectionStyle(int style) {
  selectionStyle_ = style;
  setAllColumnsShowFocus(style == 4);
}

int TcTree::SetBitmapSize(int width, int height) {
  if (width < 0 || height < 0) return kTcBadParameter;
  bitmapSize_ = QSize(width, height);
  setIconSize(bitmapSize_);
  for (QTreeWidgetItemIterator it(this); *it; ++it) AsNode(*it)->setIcon(0, IconOf(AsNode(*it)->bitmapSet));
  return kTcOk;
}

void TcTree::SetRowHeight(int pixels) {
  rowHeight_ = std::max(0, pixels);
  setUniformRowHeights(rowHeight_ > 0);
  doItemsLayout();
}

void TcTree::SetBackgroundColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::Base, color);
  setPalette(p);
  viewport()->setAutoFillBackground(true);
}

int TcTree::SetTabStops(int index, int count, int unit, const int* positions) {
  if (index != -1 || count < 0 || count > kTcMaxTabStops || (count > 0 && positions == nullptr))
    return kTcBadParameter;
  for (int i = 1; i < count; ++i)
    if (positions[i] <= positions[i - 1]) return kTcBadParameter;
  if (count > 0 && positions[0] <= 0) return kTcBadParameter;
  tabStops_.assign(positions, positions + count);
  tabUnit_ = unit;
  ApplyColumns();
  return kTcOk;
}

void TcTree::ApplyColumns() {
  const int columns = static_cast<int>(tabStops_.size()) + 1;
  setColumnCount(columns);
  FitColumns();
  ApplyColumnNames();
  for (QTreeWidgetItemIterator it(this); *it; ++it) {
    TcNode* n = AsNode(*it);
    const std::string t = n->text;
    // Re-split the node's text over the new columns.
    size_t start = 0;
    for (int c = 0; c < columns; ++c) {
      size_t tab = t.find('\t', start);
      if (c == columns - 1) tab = std::string::npos;
      std::string part = t.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
      if (c == columns - 1) std::replace(part.begin(), part.end(), '\t', ' ');
      n->setText(c, QString::fromUtf8(part));
      start = tab == std::string::npos ? t.size() : tab + 1;
    }
  }
}

void TcTree::FitColumns() {
  const int columns = static_cast<int>(tabStops_.size()) + 1;
  if (columnCount() != columns) return;
  const int edge = viewport()->width();
  int left = 0;
  bool past = false;  // a column before reached the edge
  for (int i = 0; i < columns; ++i) {
    setColumnHidden(i, past);
    if (past) continue;
    const int stop = i + 1 < columns ? tabStops_[static_cast<size_t>(i)] : edge;
    if (stop >= edge) {
      // The last column shown runs to the edge.
      past = true;
      setColumnWidth(i, std::max(1, edge - left));
      continue;
    }
    setColumnWidth(i, stop - left);
    left = stop;
  }
}

bool TcTree::viewportEvent(QEvent* e) {
  const bool done = QTreeWidget::viewportEvent(e);
  if (e->type() == QEvent::Resize) FitColumns();
  return done;
}

void TcTree::SetColumnNames(const std::vector<std::string>& names) {
  columnNames_ = names;
  ApplyColumnNames();
}

void TcTree::ApplyColumnNames() {
  QStringList labels;
  for (int i = 0; i < columnCount(); ++i)
    labels << (i < static_cast<int>(columnNames_.size()) ? QString::fromUtf8(columnNames_[static_cast<size_t>(i)])
                                                          : QString());
  setHeaderLabels(labels);
}

TcTree::SetImages TcTree::Substituted(const QImage& b1, const QImage& b2, const QImage& b3, const QImage& b4) {
  const QImage& base = !b1.isNull() ? b1 : !b2.isNull() ? b2 : !b3.isNull() ? b3 : b4;
  return {b1.isNull() ? base : b1, b2.isNull() ? base : b2, b3.isNull() ? base : b3, b4.isNull() ? base : b4};
}

namespace {

QIcon IconOfImages(const std::array<QImage, 4>& b) {
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(b[0]), QIcon::Normal, QIcon::Off);
  icon.addPixmap(QPixmap::fromImage(b[1]), QIcon::Selected, QIcon::Off);
  icon.addPixmap(QPixmap::fromImage(b[2]), QIcon::Normal, QIcon::On);
  icon.addPixmap(QPixmap::fromImage(b[3]), QIcon::Selected, QIcon::On);
  return icon;
}

}  // namespace

int TcTree::AddBitmapSet(const QImage& b1, const QImage& b2, const QImage& b3, const QImage& b4) {
  if (const int f = Fault(127); f != kTcOk) return f;
  if (b1.isNull() && b2.isNull() && b3.isNull() && b4.isNull()) return kTcBitmapFailed;
  if (static_cast<int>(sets_.size()) >= kTcMaxBitmapSets) return kTcTooManyBitmaps;
  setImages_.push_back(Substituted(b1, b2, b3, b4));
  sets_.push_back(IconOfImages(setImages_.back()));
  return static_cast<int>(sets_.size()) - 1;
}

int TcTree::SetDefaultBitmapSet(const QImage& b1, const QImage& b2, const QImage& b3, const QImage& b4) {
  if (const int f = Fault(129); f != kTcOk) return f;
  if (b1.isNull() && b2.isNull() && b3.isNull() && b4.isNull()) return kTcBitmapFailed;
  defaultImages_ = Substituted(b1, b2, b3, b4);
  defaultSet_ = IconOfImages(defaultImages_);
  for (QTreeWidgetItemIterator it(this); *it; ++it)
    if (AsNode(*it)->bitmapSet == kDefaultSet) AsNode(*it)->setIcon(0, IconOf(kDefaultSet));
  return 0;
}

QImage TcTree::BitmapOfSet(int set, int i) const {
  if (i < 0 || i > 3) return QImage();
  if (set == kDefaultSet) return defaultImages_[static_cast<size_t>(i)];
  if (set < 0 || set >= static_cast<int>(setImages_.size())) return QImage();
  return setImages_[static_cast<size_t>(set)][static_cast<size_t>(i)];
}

std::unique_ptr<TcDefs> TcTree::AllocDefs(int n) {
  if (n < 0 || Fault(133) != kTcOk) return nullptr;
  return std::make_unique<TcDefs>(n);
}

bool TcTree::IsSelectToggling() const { return (style_ & kTcStyleSelectToggles) != 0; }

QIcon TcTree::IconOf(int set) const {
  if (bitmapSize_.isEmpty()) return QIcon();
  if (set == kDefaultSet) return defaultSet_;
  if (set >= 0 && set < static_cast<int>(sets_.size())) return sets_[static_cast<size_t>(set)];
  return QIcon();
}

int TcTree::Insert(TcNode* parent, int at, int n, TcDefs& defs) {
  if (n < 0 || n > defs.size()) return kTcBadParameter;
  if (parent != nullptr && parent->treeWidget() != this) return kTcBadParent;
  if (Depth(parent) + 1 > kTcMaxLevels) return kTcLevelLimit;
  for (int i = 0; i < n; ++i) {
    const int set = defs[i].bitmapSet;
    if (set != kDefaultSet && (set < 0 || set >= static_cast<int>(sets_.size()))) return kTcBadIndex;
  }
  Quiet q(guard_);
  const int columns = columnCount();
  for (int i = 0; i < n; ++i) {
    TcDef& d = defs[i];
    auto* node = new TcNode(this);
    node->text = d.text;
    node->user = d.user;
    node->bitmapSet = d.bitmapSet;
    node->style = d.style;
    node->parentable = d.parent;
    node->setChildIndicatorPolicy(d.parent ? QTreeWidgetItem::ShowIndicator
                                           : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    node->setIcon(0, IconOf(d.bitmapSet));
    size_t start = 0;
    for (int c = 0; c < columns; ++c) {
      size_t tab = c == columns - 1 ? std::string::npos : d.text.find('\t', start);
      std::string part = d.text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
      if (c == columns - 1) std::replace(part.begin(), part.end(), '\t', ' ');
      node->setText(c, QString::fromUtf8(part));
      start = tab == std::string::npos ? d.text.size() : tab + 1;
    }
    if ((d.style & kTcNodeEmphasis) != 0) {
      for (int c = 0; c < columns; ++c) {
        QFont f = font();
        f.setBold(true);
        node->setFont(c, f);
      }
    }
    const int pos = at < 0 ? -1 : at + i;
    if (parent == nullptr) {
      if (pos < 0) addTopLevelItem(node);
      else insertTopLevelItem(pos, node);
    } else {
      if (pos < 0) parent->addChild(node);
      else parent->insertChild(pos, node);
    }
    d.node = node;
  }
  if (parent != nullptr && n > 0) parent->setExpanded(true);
  ApplyDecoration();
  return kTcOk;
}

void TcTree::ApplyDecoration() {
  bool any = false;
  for (int i = 0; i < topLevelItemCount() && !any; ++i) {
    const TcNode* n = AsNode(topLevelItem(i));
    any = n->parentable || n->childCount() > 0;
  }
  setRootIsDecorated(any);
}

int TcTree::InsertChildren(TcNode* parent, int n, TcDefs& defs) {
  if (const int f = Fault(33); f != kTcOk) return f;
  return Insert(parent, -1, n, defs);
}

int TcTree::InsertBefore(TcNode* sibling, TcDefs& defs) {
  if (const int f = Fault(31); f != kTcOk) return f;
  if (sibling == nullptr || sibling->treeWidget() != this) return kTcBadParent;
  if (defs.size() < 1) return kTcBadParameter;
  QTreeWidgetItem* parent = sibling->parent();
  const int at = parent != nullptr ? parent->indexOfChild(sibling) : indexOfTopLevelItem(sibling);
  return Insert(parent != nullptr ? AsNode(parent) : nullptr, at, 1, defs);
}

void TcTree::DeleteChildren(TcNode* node) {
  Quiet q(guard_);
  if (node == nullptr) {
    clear();
  } else if (node->treeWidget() == this) {
    const QList<QTreeWidgetItem*> children = node->takeChildren();
    qDeleteAll(children);
    node->setExpanded(false);
  }
  ApplyDecoration();
}

void TcTree::DeleteNode(TcNode* node) {
  if (node == nullptr || node->treeWidget() != this) return;
  Quiet q(guard_);
  delete node;
  ApplyDecoration();
}

void TcTree::DeleteAll() { DeleteChildren(nullptr); }

TcNode* TcTree::CurrentNode() const { return currentItem() != nullptr ? AsNode(currentItem()) : nullptr; }

void TcTree::MakeCurrent(TcNode* node) {
  if (node == nullptr || node->treeWidget() != this) return;
  Quiet q(guard_);
  setCurrentItem(node, 0, QItemSelectionModel::NoUpdate);
  scrollToItem(node);
}

void TcTree::SelectIndex(int i) {
  if (i < 0) return;
  int k = 0;
  for (QTreeWidgetItemIterator it(this); *it; ++it, ++k) {
    if (k != i) continue;
    TcNode* node = AsNode(*it);
    {
      Quiet q(guard_);
      setCurrentItem(node);
    }
    Notify(kTcNotifySelect, node);
    return;
  }
}

void TcTree::CurrentChanged() {
  if (currentItem() != nullptr) scrollToItem(currentItem());
  viewport()->update();
}

TcNode* TcTree::NextSibling(TcNode* node) const {
  if (node == nullptr || node->treeWidget() != this) return nullptr;
  QTreeWidgetItem* p = node->parent();
  const int i = p != nullptr ? p->indexOfChild(node) : indexOfTopLevelItem(node);
  QTreeWidgetItem* next = p != nullptr ? p->child(i + 1) : topLevelItem(i + 1);
  return next != nullptr ? AsNode(next) : nullptr;
}

TcNode* TcTree::PreviousSibling(TcNode* node) const {
  if (node == nullptr || node->treeWidget() != this) return nullptr;
  QTreeWidgetItem* p = node->parent();
  const int i = p != nullptr ? p->indexOfChild(node) : indexOfTopLevelItem(node);
  if (i <= 0) return nullptr;
  return AsNode(p != nullptr ? p->child(i - 1) : topLevelItem(i - 1));
}

TcNode* TcTree::FirstNode() const { return topLevelItemCount() > 0 ? AsNode(topLevelItem(0)) : nullptr; }

int TcTree::NodeCount() const {
  int n = 0;
  for (QTreeWidgetItemIterator it(const_cast<TcTree*>(this)); *it; ++it) ++n;
  return n;
}

TcNode* TcTree::NotifiedNode() const { return notified_; }

void TcTree::ForgetNotified() { notified_ = nullptr; }

TcNode* TcTree::NodeOf(const TcNotification* record) { return record != nullptr ? record->node : nullptr; }

bool TcTree::IsNotifiedNodeOpen() const { return notified_ != nullptr && notifiedOpen_; }

void TcTree::Mark(TcNode* node, bool on) {
  if (node == nullptr || node->treeWidget() != this) return;
  Quiet q(guard_);
  node->setSelected(on);
}

TcNode* TcTree::MarkedNode() const {
  for (QTreeWidgetItemIterator it(const_cast<TcTree*>(this)); *it; ++it)
    if ((*it)->isSelected()) return AsNode(*it);
  return nullptr;
}

int TcTree::SetNodeBitmapSet(TcNode* node, int set) {
  if (node == nullptr || node->treeWidget() != this) return kTcBadParameter;
  if (set != kDefaultSet && (set < 0 || set >= static_cast<int>(sets_.size()))) return kTcBadIndex;
  node->bitmapSet = set;
  node->setIcon(0, IconOf(set));
  return kTcOk;
}

int TcTree::SetNodeText(TcNode* node, const std::string& text) {
  if (node == nullptr || node->treeWidget() != this) return kTcBadParameter;
  Quiet q(guard_);
  node->text = text;
  const int columns = columnCount();
  size_t start = 0;
  for (int c = 0; c < columns; ++c) {
    size_t tab = c == columns - 1 ? std::string::npos : text.find('\t', start);
    std::string part = text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
    if (c == columns - 1) std::replace(part.begin(), part.end(), '\t', ' ');
    node->setText(c, QString::fromUtf8(part));
    start = tab == std::string::npos ? text.size() : tab + 1;
  }
  return kTcOk;
}

void TcTree::SetStateMark(TcNode* node, bool on) {
  if (node == nullptr || node->treeWidget() != this) return;
  node->stateMark = on;
  // A check shown beside the node that the user cannot toggle.
  node->setData(0, Qt::CheckStateRole, on ? QVariant(Qt::Checked) : QVariant());
}

void* TcTree::UserPointer(TcNode* node) const { return node != nullptr ? node->user : nullptr; }

std::string TcTree::NodeText(const TcNode* node) { return node != nullptr ? node->text : std::string(); }

TcNode* TcTree::ParentOf(const TcNode* node) {
  return node != nullptr && node->parent() != nullptr ? AsNode(node->parent()) : nullptr;
}

TcNode* TcTree::FirstChildOf(const TcNode* node) {
  return node != nullptr && node->childCount() > 0 ? AsNode(node->child(0)) : nullptr;
}

int TcTree::ChildCount(const TcNode* node) { return node != nullptr ? node->childCount() : 0; }
bool TcTree::IsMarked(const TcNode* node) { return node != nullptr && node->isSelected(); }
bool TcTree::HasStateMark(const TcNode* node) { return node != nullptr && node->stateMark; }
uint32_t TcTree::StyleOf(const TcNode* node) { return node != nullptr ? node->style : 0; }
int TcTree::BitmapSetOf(const TcNode* node) { return node != nullptr ? node->bitmapSet : kDefaultSet; }
bool TcTree::IsParentNode(const TcNode* node) { return node != nullptr && node->parentable; }
QTreeWidgetItem* TcTree::ItemOf(TcNode* node) { return node; }

bool TcTree::IsOpen(const TcNode* node) const { return node != nullptr && node->isExpanded(); }

void TcTree::Notify(uint32_t msg, TcNode* node) {
  notified_ = node;
  TcNotification record{node, NodeText(node)};
  vzk::ui::SendMessage(parentWidget(), msg, reinterpret_cast<intptr_t>(this), reinterpret_cast<intptr_t>(&record));
}

void TcTree::AskOpen(TcNode* node, bool wasOpen) {
  if (node == nullptr) return;
  notified_ = node;
  notifiedOpen_ = wasOpen;
  if (vzk::ui::HasMessageHandler(parentWidget(), kTcNotifyOpen)) {
    Notify(kTcNotifyOpen, node);
    return;
  }
  Quiet q(guard_);
  node->setExpanded(!wasOpen);
}

void TcTree::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    if (QTreeWidgetItem* item = itemAt(e->position().toPoint())) Notify(kTcNotifyRightButton, AsNode(item));
    e->accept();
    return;
  }
  QTreeWidget::mousePressEvent(e);
}

}  // namespace vzk::tctree
