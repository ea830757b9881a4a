/*
 * Picks options out of a text, computes a 16-bit checksum and gives the host name and system
 * version as text. Results that are text go through CopyCut, which shortens them to the caller's
 * buffer and terminates them. The functions share no state here, so the order of calls does not
 * matter.
 */
#include "tsl/sysinfo.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "vzk/os/host.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Needs size >= 1, which the callers check first: with 0 the subtraction would wrap round and the
// limit would vanish.
void CopyCut(char* out, int size, std::string_view text) {
  size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
  if (n > 0) memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

// Options count from 0. For "-a one -b x--y" and index 1 the result is 'b' with the value "x-y";
// when there is no such option it is 0 with an empty value.
char TSL_StrGetOpt(const char* text, int index, char* value, int size) {
  if (value != nullptr && size > 0) value[0] = '\0';
  if (text == nullptr || value == nullptr || size <= 0 || index < 0) return 0;
  const std::string_view t(text);
  // Find the dash of the wanted option; "--" is one character of a value.
  size_t i = 0;
  int seen = -1;
  while (i < t.size()) {
    if (t[i] == '-') {
      if (i + 1 < t.size() && t[i + 1] == '-') {
        i += 2;
        continue;
      }
      if (++seen == index) break;
    }
    ++i;
  }
  if (seen != index || i + 1 >= t.size()) return 0;  // none, or a "-" that ends the text
  const char letter = t[i + 1];
  size_t j = i + 2;
  while (j < t.size() && IsBlank(t[j])) ++j;
  std::string v;
  while (j < t.size()) {
    if (t[j] == '-') {
      if (j + 1 < t.size() && t[j + 1] == '-') {
        v += '-';
        j += 2;
        continue;
      }
      break;
    }
    v += t[j++];
  }
  // Cut before trimming, so that a blank left at the cut goes too: with size 4, "ab cd" becomes
  // "ab " and then "ab".
  if (v.size() > static_cast<size_t>(size) - 1) v.resize(static_cast<size_t>(size) - 1);
  size_t b = 0;
  while (b < v.size() && IsBlank(v[b])) ++b;
  size_t e = v.size();
  while (e > b && IsBlank(v[e - 1])) --e;
  CopyCut(value, size, std::string_view(v).substr(b, e - b));
  return letter;
}

uint16_t TSL_CRC16(const void* data, long length) {
  if (data == nullptr || length <= 0) return 0;
  const auto* p = static_cast<const unsigned char*>(data);
  uint16_t crc = 0xFFFF;
  for (long i = 0; i < length; ++i) {
    crc ^= p[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : static_cast<uint16_t>(crc >> 1);
    }
  }
  // The register is inverted and its two bytes change places, so its low byte becomes the high
  // byte of the result.
  crc = static_cast<uint16_t>(~crc);
  return static_cast<uint16_t>((crc << 8) | (crc >> 8));
}

int TSL_GetSystemName(char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return -1;
  std::string name;
  if (vzk::os::HostName(name) != 0) {
    buffer[0] = '\0';
    return -1;
  }
  CopyCut(buffer, size, name);
  return 0;
}

int TSL_GetSystemOSVer(char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return -1;
  vzk::os::OsVersion v;
  if (vzk::os::GetOsVersion(v) != 0) {
    buffer[0] = '\0';
    return -1;
  }
  // The patch part is text already and is appended as it is.
  std::string text = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + v.patch;
  CopyCut(buffer, size, text);
  return 0;
}

int TSL_highRider(void*) { return 0; }
int TSL_getRider(void*) { return 0; }
int TSL_lowRider(void*) { return 0; }
