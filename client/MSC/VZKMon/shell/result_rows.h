#pragma once
// Reading the rows of a result set through its dictionary, with every count, offset and
// size checked against the bytes at hand (the data may come from another host).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tmsg/ipc.h"

namespace vzkmon_rows {

struct Column {
  int32_t type = 0;
  int32_t size = 0;
  int32_t offset = 0;
  int32_t block = 0;
};

class ResultRows {
 public:
  // dict: the dictionary (36-byte header, 128-byte columns); result: the result (8-byte
  // header, then data blocks); both in host byte order.
  ResultRows(const unsigned char* dict, size_t dictLength, const unsigned char* result, size_t resultLength)
      : dict_(dict), dictLength_(dictLength), result_(result), resultLength_(resultLength) {}

  // The column of that name (compared without regard to case); false when absent.
  bool Find(const char* name, Column* out) const;
  // Selects the data block of the id for the rows; false when the result has none that
  // fits its bytes.
  bool SelectBlock(int32_t blockId);
  int32_t RowCount() const { return rowCount_; }
  // The cell of a column in a row as text (STRING: up to its first zero within its size)
  // or as a 32-bit number; false when the column does not fit the row.
  bool Text(int32_t row, const Column& c, std::string* out) const;
  bool Long(int32_t row, const Column& c, int32_t* out) const;

 private:
  const unsigned char* Cell(int32_t row, const Column& c, int32_t bytes) const;

  const unsigned char* dict_;
  size_t dictLength_;
  const unsigned char* result_;
  size_t resultLength_;
  const unsigned char* rows_ = nullptr;
  int32_t rowCount_ = 0;
  int32_t rowLength_ = 0;
};

// The rows of a listing (RESULTDICT, 310) taken off a session: its data in host order, the
// offset of the result, the dictionary, the result. Nothing when the message is of another
// type or its layout does not fit its bytes.
std::optional<ResultRows> ListingRows(TIPC_MSG* m);

}  // namespace vzkmon_rows
