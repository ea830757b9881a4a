#pragma once
// The archive of workspace files and serialised objects: 32-bit little-endian integers,
// IEEE doubles and floats in little-endian byte order, and counted strings (a length byte
// below 255; 0xFF and a 16-bit length below 65534; 0xFF, 0xFFFF and a 32-bit length
// otherwise), followed by the bytes without a terminator.
//
// Nothing is thrown. A read that runs past the end or meets a length the rest of the data
// cannot hold puts the archive into its failed state with a clear error text; every later
// read then fails too and yields zero or empty values, so a reader checks ok() once at the end
// of a record (or after each step where it matters).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vzk::ui {

class Archive {
 public:
  // A storing archive that appends to its own buffer.
  Archive();
  // A loading archive over a copy of bytes.
  explicit Archive(std::span<const uint8_t> bytes);

  // Reads a whole file into a loading archive. On failure the archive is failed with the
  // reason (the file's errno text).
  static Archive LoadFile(const std::string& path);
  // Writes the stored bytes to path through a temporary file renamed over it. False and
  // *error set on failure.
  bool SaveFile(const std::string& path, std::string* error = nullptr) const;

  bool IsStoring() const { return storing_; }
  bool IsLoading() const { return !storing_; }
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // Storing.
  void WriteInt32(int32_t v);
  void WriteUInt32(uint32_t v);
  void WriteInt16(int16_t v);
  void WriteUInt16(uint16_t v);
  void WriteByte(uint8_t v);
  void WriteDouble(double v);
  void WriteFloat(float v);
  void WriteString(std::string_view s);
  void WriteBytes(std::span<const uint8_t> b);

  // Loading: true when the value was read; false (and the value zero or empty) otherwise.
  bool ReadInt32(int32_t& v);
  bool ReadUInt32(uint32_t& v);
  bool ReadInt16(int16_t& v);
  bool ReadUInt16(uint16_t& v);
  bool ReadByte(uint8_t& v);
  bool ReadDouble(double& v);
  bool ReadFloat(float& v);
  bool ReadString(std::string& s);
  bool ReadBytes(size_t n, std::vector<uint8_t>& out);

  // The stored bytes (storing) or all bytes (loading).
  const std::vector<uint8_t>& bytes() const { return data_; }
  size_t position() const { return pos_; }
  size_t remaining() const { return data_.size() - pos_; }
  bool AtEnd() const { return pos_ >= data_.size(); }

  // Marks the archive failed (a reader found a value it cannot accept). The first error stays.
  void Fail(std::string why);

 private:
  bool Take(size_t n, const char* what, const uint8_t** p);

  bool storing_;
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace vzk::ui
