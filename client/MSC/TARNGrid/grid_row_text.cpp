/*
 * Replaces a text's placeholders with the values of one row, and looks up a single value by column
 * name. Both functions convert the column's name to upper case and compare it as it is with the
 * caller's text, so a placeholder or name in lower case finds nothing.
 */
#include "grid_row_text.h"

#include <cctype>

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void ReplaceAll(std::string* text, const std::string& what, const std::string& with) {
  // The search goes on behind the inserted text, so a value that contains the placeholder itself
  // can't make the loop endless.
  for (size_t at = text->find(what); at != std::string::npos; at = text->find(what, at + with.size()))
    text->replace(at, what.size(), with);
}

}  // namespace

std::string GridRowText(const std::string& text, const CTarnDataSrc* source, long row, const std::string& key) {
  std::string out = text;
  // Done before the source is checked, so the key is filled in even when there is no source.
  ReplaceAll(&out, "@ROW@", row >= 0 ? key : std::string());
  if (source == nullptr || row < 0 || row >= source->GetRowCount()) return out;
  for (long c = 0; c < source->GetColumnCount(); ++c) {
    const CTarnDataSrcCol* col = source->GetColumns().GetAt(static_cast<int>(c));
    if (col == nullptr) continue;
    const std::string placeholder = "@" + Upper(col->GetName()) + "@";
    if (out.find(placeholder) == std::string::npos) continue;
    std::string value;
    source->GetCellText(row, c, value);
    ReplaceAll(&out, placeholder, value);
  }
  return out;
}

bool GridRowValue(const CTarnDataSrc* source, long row, const std::string& name, std::string* value) {
  if (source == nullptr || row < 0 || row >= source->GetRowCount()) return false;
  for (long c = 0; c < source->GetColumnCount(); ++c) {
    const CTarnDataSrcCol* col = source->GetColumns().GetAt(static_cast<int>(c));
    if (col != nullptr && Upper(col->GetName()) == name) {
      // The first matching column wins; when none matches, *value keeps its old content.
      value->clear();
      source->GetCellText(row, c, *value);
      return true;
    }
  }
  return false;
}
