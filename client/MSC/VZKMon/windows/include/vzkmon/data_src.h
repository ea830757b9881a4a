#pragma once
// A display control's view of one data object: the columns of the dictionary, and a table of
// cell pointers for the rows of the data object's newest instance. The table holds no values:
// its pointers stay valid until the data object takes its next result, so the control loads
// the rows again on every result before it reads cells. A row of the table is one
// pointer-sized entry per column.
#include <cstdint>
#include <string>
#include <vector>

#include "tmsg/data_object.h"
#include "vzkmon/data_src_col.h"
#include "vzkmon/object_array.h"

using CTarnDataSrcColArray = CTarnObArray<CTarnDataSrcCol>;

class CTarnDataSrc : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnDataSrc)

 public:
  static constexpr long kCellPointerSize = static_cast<long>(sizeof(const unsigned char*));
  static constexpr long kMaxKeys = 4;

  CTarnDataSrc() = default;
  CTarnDataSrc(const CTarnDataSrc&) = delete;
  CTarnDataSrc& operator=(const CTarnDataSrc&) = delete;

  void Serialize(vzk::ui::Archive&) override {}

  virtual int SetName(const std::string& name);
  virtual std::string GetName() const { return name_; }
  // The row table as bytes: row r, column c's cell pointer at r * GetRowSize() + the column's
  // offset. nullptr when there are no rows.
  virtual const unsigned char* GetRowTable() const;
  virtual long GetRowCount() const { return rowCount_; }
  virtual long GetRowSize() const { return rowSize_; }
  virtual long GetDictLong8() const { return dictLong8_; }
  virtual long GetDictLong4() const { return dictLong4_; }
  virtual long GetDictLong12() const { return dictLong12_; }
  virtual long GetColumnCount() const { return columns_.GetSize(); }
  virtual const CTarnDataSrcColArray& GetColumns() const { return columns_; }
  virtual long GetKeyCount() const { return static_cast<long>(keys_.size()); }
  virtual const std::vector<int32_t>& GetKeyColumns() const { return keys_; }
  // The texts of the key columns joined by ":"; false without key columns or when a key
  // cell cannot be read.
  virtual int GetRowKey(long row, std::string& key) const;
  // The cell formatted by its column's type; false, text untouched, outside the table.
  virtual int GetCellText(long row, long column, std::string& text) const;
  // The first row whose key equals key byte for byte, or -1.
  virtual long FindRow(const std::string& key) const;
  // Builds the columns from a dictionary of length bytes. A dictionary whose column records
  // do not fit its length, with more than four key columns or a key index that is not a
  // column is refused (false) and nothing is built.
  virtual int BuildColumns(const TDICT* dictionary, long length);
  // The rows of the data object's newest instance (after its post filters). An empty
  // instance gives no rows; a failure leaves no rows, beeps once and gives false.
  virtual int LoadRows(HTDATA dataObject);
  virtual int SetRowSize(long size);
  virtual int SetRowCount(long count);
  virtual int SetDictLong8(long v);
  virtual int SetDictLong4(long v);
  virtual int SetDictLong12(long v);

  // The cell pointer of row and column, nullptr outside the table.
  const unsigned char* CellPointer(long row, long column) const;

 private:
  std::string name_;
  std::vector<const unsigned char*> rows_;
  long rowCount_ = 0;
  long rowSize_ = 0;
  long dictLong8_ = 0, dictLong4_ = 0, dictLong12_ = 0;
  CTarnDataSrcColArray columns_;
  std::vector<int32_t> keys_;
};

// Reads the cell pointer stored at a byte offset of a row table.
const unsigned char* CTarnReadCellPointer(const unsigned char* rowTable, size_t at);
