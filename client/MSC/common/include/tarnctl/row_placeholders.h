#pragma once
// Placeholders of a data row in the texts of the form's and the tree's menus and procedures:
// "@ROW@" stands for the row's key, "@NAME@" for the cell of the column NAME (the column's
// name in upper case; the search is case-sensitive, so a text must hold it in upper case).
#include <string>

#include "vzkmon/data_src.h"

namespace tarnctl {

// The cell text of the column whose upper-case name is name, in that row; false when no
// column has that name or its value cannot be formatted.
bool ColumnPlaceholder(const CTarnDataSrc* source, long row, const std::string& name, std::string* value);

// A menu text with every "@ROW@" replaced by rowKey and every placeholder of a column by the
// column's text in the row, in one pass over the text as written: a value is inserted as it
// is and never searched again. A value that cannot be formatted ends the filling: the text
// is returned as far as it was filled. Without a row (row < 0) only "@ROW@" is replaced.
std::string FillRowText(const std::string& text, const CTarnDataSrc* source, long row, const std::string& rowKey);

}  // namespace tarnctl
