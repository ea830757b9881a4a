/*
 * Replaces @NAME@ markers in a text with the row key or with a cell from one row of a data source.
 * FillRowText scans the text from left to right and asks ColumnPlaceholder for the value of each
 * name other than ROW. When that fails, HasColumn tells a name that is no column from a column
 * whose text could not be had.
 */
#include "tarnctl/row_placeholders.h"

#include <cctype>

namespace tarnctl {

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Only the column's own name is put in capitals, so the name passed in must already be: @HOST@
// finds a column called Host, @host@ finds none.
bool HasColumn(const CTarnDataSrc* source, const std::string& name) {
  for (long c = 0; c < source->GetColumnCount(); ++c) {
    const CTarnDataSrcCol* col = source->GetColumns().GetAt(static_cast<int>(c));
    if (col != nullptr && Upper(col->GetName()) == name) return true;
  }
  return false;
}

}  // namespace

bool ColumnPlaceholder(const CTarnDataSrc* source, long row, const std::string& name, std::string* value) {
  if (source == nullptr || row < 0 || row >= source->GetRowCount()) return false;
  for (long c = 0; c < source->GetColumnCount(); ++c) {
    const CTarnDataSrcCol* col = source->GetColumns().GetAt(static_cast<int>(c));
    if (col == nullptr || Upper(col->GetName()) != name) continue;
    std::string text;
    if (!source->GetCellText(row, c, text)) return false;
    *value = text;
    return true;
  }
  return false;
}

std::string FillRowText(const std::string& text, const CTarnDataSrc* source, long row, const std::string& rowKey) {
  const bool hasRow = source != nullptr && row >= 0 && row < source->GetRowCount();
  // One pass over the text as written: what goes in is never searched again.
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find('@', i);
    const size_t close = open == std::string::npos ? std::string::npos : text.find('@', open + 1);
    // An "@" without a partner cannot open a placeholder; the append after the loop copies the
    // rest.
    if (close == std::string::npos) break;
    out.append(text, i, open - i);
    const std::string name = text.substr(open + 1, close - open - 1);
    std::string value;
    if (name == "ROW") {
      out += rowKey;
      i = close + 1;
    } else if (hasRow && ColumnPlaceholder(source, row, name, &value)) {
      out += value;
      i = close + 1;
    } else if (hasRow && HasColumn(source, name)) {
      return out + text.substr(open);  // a value that cannot be formatted ends the filling
    } else {
      // In "a@b@HOST@" the name "b" is unknown, so "a@" is written and the scan resumes at "b",
      // where the second "@" opens HOST.
      out += '@';  // no placeholder: the closing "@" may open the next one
      i = open + 1;
    }
  }
  out.append(text, i, std::string::npos);
  return out;
}

}  // namespace tarnctl
