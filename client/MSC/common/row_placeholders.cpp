#include "tarnctl/row_placeholders.h"

#include <cctype>

namespace tarnctl {

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Every occurrence of what, left to right; the inserted text is not searched again.
std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with) {
  std::string out;
  size_t from = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
    out.append(text, from, at - from);
    out += with;
    from = at + what.size();
  }
  out.append(text, from, std::string::npos);
  return out;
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
  std::string out = ReplaceAll(text, "@ROW@", rowKey);
  if (source == nullptr || row < 0 || row >= source->GetRowCount()) return out;
  for (long c = 0; c < source->GetColumnCount(); ++c) {
    const CTarnDataSrcCol* col = source->GetColumns().GetAt(static_cast<int>(c));
    if (col == nullptr) continue;
    const std::string placeholder = "@" + Upper(col->GetName()) + "@";
    if (out.find(placeholder) == std::string::npos) continue;
    std::string value;
    if (!source->GetCellText(row, c, value)) return out;
    out = ReplaceAll(out, placeholder, value);
  }
  return out;
}

}  // namespace tarnctl
