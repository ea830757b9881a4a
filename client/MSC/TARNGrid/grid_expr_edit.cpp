/*
 * Turns a right click in the edit into a menu of words to insert. The event filter catches the
 * press, ShowMenu numbers the entries of four lists from a fixed base each, and OnCommand turns
 * the chosen id back into a list and an index. Both directions count from the same bases, so a
 * list and its base must stay paired in both methods.
 */
#include "grid_expr_edit.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <cctype>

#include "vzk/ui/common_dialogs.h"

namespace {

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

}  // namespace

CGridExprEdit::CGridExprEdit(QPlainTextEdit* edit) : QObject(edit), edit_(edit) {
  // Qt sends a scroll area's mouse events to its viewport, while a context menu asked for by key
  // goes to the focused edit itself, so both are watched.
  edit_->installEventFilter(this);
  edit_->viewport()->installEventFilter(this);
}

void CGridExprEdit::SetFields(const std::string& fields) {
  columns_.clear();
  size_t start = 0;
  while (start <= fields.size()) {
    const size_t comma = fields.find(',', start);
    const std::string name = Trim(fields.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!name.empty()) columns_.push_back(name);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

const std::vector<std::string>& CGridExprEdit::Operators() {
  static const std::vector<std::string> v = {"=", ">=", "<=", ">", "<", "!=", "like", "not like", "contains",
                                             "not contains"};
  return v;
}

const std::vector<std::string>& CGridExprEdit::LogicalOperators() {
  static const std::vector<std::string> v = {"and", "or"};
  return v;
}

// The entries are inserted literally, with <column> left in the text for the user to replace.
const std::vector<std::string>& CGridExprEdit::Functions() {
  static const std::vector<std::string> v = {"AVG( <column> )", "SUM( <column> )"};
  return v;
}

void CGridExprEdit::ShowMenu(QPoint globalPos) {
  edit_->setFocus();
  // The editor takes its own commands: every item is enabled, and a submenu shows even when
  // its list is empty.
  auto sub = [](const std::string& title, const std::vector<std::string>& items, uint32_t first) {
    vzk::ui::PopupMenuItem popup;
    popup.text = title;
    for (size_t i = 0; i < items.size(); ++i) {
      vzk::ui::PopupMenuItem item;
      // Ids run on from the base: the third operator, "<=", gets 56500 + 2 = 56502.
      item.id = first + static_cast<uint32_t>(i);
      item.text = items[i];
      popup.items.push_back(item);
    }
    return popup;
  };
  vzk::ui::PopupMenuRequest menu;
  menu.globalPos = globalPos;
  menu.items = {sub("Columns", columns_, kFirstColumn), sub("Operators", Operators(), kFirstOperator),
                sub("Logical Operators", LogicalOperators(), kFirstLogical),
                sub("Functions", Functions(), kFirstFunction)};
  const uint32_t id = vzk::ui::GetCommonDialogs().PopupMenu(edit_, menu);
  // An id of 0 counts as nothing chosen, so no entry may ever be numbered 0.
  if (id != 0) OnCommand(id);
}

bool CGridExprEdit::OnCommand(uint32_t id) {
  const struct {
    uint32_t first;
    const std::vector<std::string>* list;
  } ranges[] = {{kFirstColumn, &columns_},
                {kFirstOperator, &Operators()},
                {kFirstLogical, &LogicalOperators()},
                {kFirstFunction, &Functions()}};
  for (const auto& r : ranges) {
    if (id < r.first || id >= r.first + 100) continue;
    const size_t offset = id - r.first;
    // The id lies in this block of 100 but past the end of its list, so nothing is inserted.
    if (offset >= r.list->size()) return false;
    // insertText replaces the selection if there is one, otherwise it inserts at the caret.
    edit_->textCursor().insertText(QString::fromStdString((*r.list)[offset]));
    return true;
  }
  return false;
}

bool CGridExprEdit::eventFilter(QObject* watched, QEvent* e) {
  // Swallowed so that Qt's standard edit menu doesn't open besides the one ShowMenu puts up.
  if (e->type() == QEvent::ContextMenu) return true;
  if (e->type() == QEvent::MouseButtonPress && watched == edit_->viewport()) {
    auto* m = static_cast<QMouseEvent*>(e);
    if (m->button() == Qt::RightButton) {
      ShowMenu(m->globalPosition().toPoint());
      return true;
    }
  }
  return QObject::eventFilter(watched, e);
}
