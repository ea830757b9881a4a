#pragma once
// The post-filter page's expression editor: the page's multi-line edit with a right-button
// menu that inserts the grid's column names, the operators, the logical operators and the
// functions over the selection (or at the caret).
#include <QObject>
#include <QPoint>
#include <string>
#include <vector>

class QPlainTextEdit;

class CGridExprEdit : public QObject {
 public:
  enum : uint32_t { kFirstColumn = 56400, kFirstOperator = 56500, kFirstLogical = 56600, kFirstFunction = 56700 };

  // Works on edit (not owned; the editor is its child and goes with it).
  explicit CGridExprEdit(QPlainTextEdit* edit);

  // The field list: its names split at ",", trimmed, empty ones left out.
  void SetFields(const std::string& fields);
  const std::vector<std::string>& Columns() const { return columns_; }
  static const std::vector<std::string>& Operators();
  static const std::vector<std::string>& LogicalOperators();
  static const std::vector<std::string>& Functions();

  // The right button's menu at a point of the screen; a choice is inserted.
  void ShowMenu(QPoint globalPos);
  // A menu command: true when it inserted an entry.
  bool OnCommand(uint32_t id);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QPlainTextEdit* edit_;
  std::vector<std::string> columns_;
};
