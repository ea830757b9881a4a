#include "vzk/ui/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vzk::ui {

namespace {

constexpr uint8_t kLongMarker8 = 0xFF;
constexpr uint16_t kLongMarker16 = 0xFFFF;
// A 16-bit length of 0xFFFE marks a wide-character string, which this archive never writes.
constexpr uint16_t kWideMarker16 = 0xFFFE;
constexpr size_t kMaxFileBytes = size_t{256} << 20;

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

Archive::Archive() : storing_(true) {}

Archive::Archive(std::span<const uint8_t> bytes) : storing_(false), data_(bytes.begin(), bytes.end()) {}

Archive Archive::LoadFile(const std::string& path) {
  Archive ar{std::span<const uint8_t>{}};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ar.Fail("cannot open " + path + ": " + std::strerror(errno));
    return ar;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    ar.Fail(path + " is not a regular file");
    return ar;
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
    ::close(fd);
    ar.Fail(path + " is too large for an archive");
    return ar;
  }
  ar.data_.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < ar.data_.size()) {
    const ssize_t n = ::read(fd, ar.data_.data() + got, ar.data_.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  const int readErrno = errno;
  ::close(fd);
  if (got != ar.data_.size()) {
    ar.data_.clear();
    ar.Fail("cannot read " + path + ": " + std::strerror(readErrno));
  }
  return ar;
}

bool Archive::SaveFile(const std::string& path, std::string* error) const {
  const std::string tmp = path + ".tmp";
  auto failWith = [&](const char* step) {
    if (error != nullptr) *error = std::string("cannot ") + step + " " + path + ": " + std::strerror(errno);
    return false;
  };
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return failWith("create");
  size_t put = 0;
  while (put < data_.size()) {
    const ssize_t n = ::write(fd, data_.data() + put, data_.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return failWith("write");
    }
    put += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    ::unlink(tmp.c_str());
    return failWith("sync");
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return failWith("rename over");
  }
  return true;
}

void Archive::Fail(std::string why) {
  if (error_.empty()) error_ = why.empty() ? std::string("archive error") : std::move(why);
}

void Archive::WriteUInt32(uint32_t v) {
  for (int i = 0; i < 4; ++i) data_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Archive::WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }
void Archive::WriteUInt16(uint16_t v) {
  data_.push_back(static_cast<uint8_t>(v));
  data_.push_back(static_cast<uint8_t>(v >> 8));
}
void Archive::WriteInt16(int16_t v) { WriteUInt16(static_cast<uint16_t>(v)); }
void Archive::WriteByte(uint8_t v) { data_.push_back(v); }

void Archive::WriteDouble(double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i) data_.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void Archive::WriteFloat(float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  WriteUInt32(bits);
}

void Archive::WriteString(std::string_view s) {
  const size_t n = s.size();
  if (n < kLongMarker8) {
    WriteByte(static_cast<uint8_t>(n));
  } else if (n < kWideMarker16) {
    WriteByte(kLongMarker8);
    WriteUInt16(static_cast<uint16_t>(n));
  } else {
    WriteByte(kLongMarker8);
    WriteUInt16(kLongMarker16);
    WriteUInt32(static_cast<uint32_t>(n));
  }
  data_.insert(data_.end(), s.begin(), s.end());
}

void Archive::WriteBytes(std::span<const uint8_t> b) { data_.insert(data_.end(), b.begin(), b.end()); }

bool Archive::Take(size_t n, const char* what, const uint8_t** p) {
  *p = nullptr;
  if (!ok()) return false;
  if (storing_) {
    Fail(std::string("cannot read ") + what + " from a storing archive");
    return false;
  }
  if (n > remaining()) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "archive ends inside %s at byte %zu (%zu of %zu bytes there)", what, pos_,
                  remaining(), n);
    Fail(buf);
    return false;
  }
  *p = data_.data() + pos_;
  pos_ += n;
  return true;
}

bool Archive::ReadUInt32(uint32_t& v) {
  const uint8_t* p = nullptr;
  v = 0;
  if (!Take(4, "a 32-bit integer", &p)) return false;
  v = Le32(p);
  return true;
}

bool Archive::ReadInt32(int32_t& v) {
  uint32_t u = 0;
  const bool r = ReadUInt32(u);
  v = static_cast<int32_t>(u);
  return r;
}

bool Archive::ReadUInt16(uint16_t& v) {
  const uint8_t* p = nullptr;
  v = 0;
  if (!Take(2, "a 16-bit integer", &p)) return false;
  v = static_cast<uint16_t>(p[0] | p[1] << 8);
  return true;
}

bool Archive::ReadInt16(int16_t& v) {
  uint16_t u = 0;
  const bool r = ReadUInt16(u);
  v = static_cast<int16_t>(u);
  return r;
}

bool Archive::ReadByte(uint8_t& v) {
  const uint8_t* p = nullptr;
  v = 0;
  if (!Take(1, "a byte", &p)) return false;
  v = *p;
  return true;
}

bool Archive::ReadDouble(double& v) {
  const uint8_t* p = nullptr;
  v = 0;
  if (!Take(8, "a double", &p)) return false;
  const uint64_t bits = static_cast<uint64_t>(Le32(p)) | static_cast<uint64_t>(Le32(p + 4)) << 32;
  std::memcpy(&v, &bits, sizeof v);
  return true;
}

bool Archive::ReadFloat(float& v) {
  const uint8_t* p = nullptr;
  v = 0;
  if (!Take(4, "a float", &p)) return false;
  const uint32_t bits = Le32(p);
  std::memcpy(&v, &bits, sizeof v);
  return true;
}

bool Archive::ReadString(std::string& s) {
  s.clear();
  const size_t start = pos_;
  uint8_t b = 0;
  if (!ReadByte(b)) return false;
  size_t n = b;
  if (b == kLongMarker8) {
    uint16_t w = 0;
    if (!ReadUInt16(w)) return false;
    if (w == kWideMarker16) {
      Fail("wide-character string at byte " + std::to_string(start) + " is not supported");
      return false;
    }
    n = w;
    if (w == kLongMarker16) {
      uint32_t d = 0;
      if (!ReadUInt32(d)) return false;
      n = d;
    }
  }
  // The length is checked against what is left before anything is allocated for it.
  if (n > remaining()) {
    Fail("string at byte " + std::to_string(start) + " claims " + std::to_string(n) + " bytes but only " +
         std::to_string(remaining()) + " follow");
    return false;
  }
  s.assign(reinterpret_cast<const char*>(data_.data() + pos_), n);
  pos_ += n;
  return true;
}

bool Archive::ReadBytes(size_t n, std::vector<uint8_t>& out) {
  out.clear();
  const uint8_t* p = nullptr;
  if (!Take(n, "a byte block", &p)) return false;
  out.assign(p, p + n);
  return true;
}

}  // namespace vzk::ui
