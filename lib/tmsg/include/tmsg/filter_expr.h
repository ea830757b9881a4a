#pragma once
// Post-filter expressions over the rows of a result instance, such as
//   Status = 'OPEN' AND (Used / Total) * 100 > 80
// parsed and evaluated in one pass, column-wise over all rows.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tmsg {

// What an expression reads from the instance it filters. The data-object layer
// implements this over an instance's rows; tests implement it over plain tables.
class FilterSource {
 public:
  virtual ~FilterSource() = default;
  virtual long RowCount() const = 0;
  // Index of the column of that name (compared without case), or a negative value.
  virtual long ColumnIndex(const std::string& name) const = 0;
  // Column type code (3 LONG, 6 DOUBLE, 11 STRING, ...).
  virtual long ColumnType(long column) const = 0;
  virtual double CellNumber(long row, long column) const = 0;
  virtual std::string CellText(long row, long column) const = 0;
  // The cell of the row named by its key text: 0, -3 when no row has the key,
  // -6 when a number was asked for and the cell is text that is not a number.
  virtual int KeyedCellNumber(const std::string& key, long column, double* out) const = 0;
  virtual int KeyedCellText(const std::string& key, long column, std::string* out) const = 0;
};

// The rows whose result element, read as a 32-bit integer, is not zero, in ascending
// order (every row when the expression leaves no value). Returns the number of rows, or -1
// after pushing the error text (location 8075020). An instance without rows gives -1 at once.
long SelectFilterRowsFrom(const FilterSource& source, const char* text, std::vector<int32_t>& rows);

// The result element of every row (only the first when allRows is 0), read as a 32-bit
// integer, or zeros when the expression leaves no value. Returns the count, or -1 as above.
long EvaluateFilterFrom(const FilterSource& source, const char* text, std::vector<int32_t>& values,
                        int allRows);

// Marks of a recognised expression.
inline constexpr int kFilterMarkColumn = 1;     // a plain column name: a value of each row
inline constexpr int kFilterMarkRowColumn = 2;  // key.column: the value of one named row

// The same grammar in a recognise-only mode: nothing is read or evaluated, so types are not
// checked and no column needs to exist. 0 with the marks of the factors met in *marks, or -1
// with the syntax error's text in *error; nothing is pushed.
int RecogniseFilter(const char* text, int* marks, std::string* error);

// Recognition with a check of the columns the expression reads: a plain name that stands as
// an operand and the column of key.column (not the key, nor the arguments of SUM and AVG).
// The first name check refuses ends it with "Invalid Column: " and the name.
using FilterColumnCheck = std::function<bool(const std::string& name)>;
int RecogniseFilter(const char* text, const FilterColumnCheck& check, int* marks, std::string* error);

}  // namespace tmsg
