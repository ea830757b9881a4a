#include "tsl/scrambler.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

using KeyTable = std::array<std::string, TSL_SCRAMBLER_KEYS>;

// Stored values depend on these: changing one makes existing data unreadable.
const KeyTable kDefaultKeys = {"Qm7#vR2!pLx9@tZ4", "hB8$wK3^nY6&dF1", "Zt5*gJ0(cX7)sM2",
                               "Lp4%eW9+uH3=kV8"};

// The first four lines of the file, or false when it cannot be read or a key is missing.
bool ReadKeyFile(const char* path, KeyTable& keys) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string& key : keys) {
    std::string line;
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > static_cast<size_t>(TSL_SCRAMBLER_KEY_MAX)) line.resize(TSL_SCRAMBLER_KEY_MAX);
    // An empty key would leave values in clear.
    if (line.empty()) return false;
    key = line;
  }
  return true;
}

const KeyTable& Keys() {
  static KeyTable keys;
  static std::once_flag once;
  std::call_once(once, [] {
    keys = kDefaultKeys;
    const char* path = std::getenv("VZK_SCRAMBLER_KEYS_FILE");
    KeyTable fromFile;
    if (path != nullptr && *path != '\0' && ReadKeyFile(path, fromFile)) keys = fromFile;
  });
  return keys;
}

bool ValidDigits(const char* digits) {
  if (digits == nullptr) return false;
  for (const char* d = digits; *d != '\0'; ++d) {
    if (*d < '0' || *d >= '0' + TSL_SCRAMBLER_KEYS) return false;
  }
  return true;
}

void ApplyKeys(void* buffer, long length, std::string_view order) {
  for (char d : order) TSL_CryptString(buffer, length, d - '0');
}

// Scrambles a copy of value with the keys in order and writes its text form.
long Hide(const void* value, long length, char* text, std::string_view order) {
  if (text == nullptr || length < 0 || (value == nullptr && length > 0)) return -1;
  try {
    std::vector<unsigned char> copy(static_cast<const unsigned char*>(value),
                                    static_cast<const unsigned char*>(value) + length);
    ApplyKeys(copy.data(), length, order);
    return TSL_ByteBufferToAsciz(copy.data(), length, text);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

long Reveal(const char* text, void* value, std::string_view order) {
  if (text == nullptr || value == nullptr) return -1;
  const long n = TSL_AscizToByteBuffer(text, value);
  ApplyKeys(value, n, order);
  return n;
}

unsigned char DecodePair(unsigned char c1, unsigned char c2) {
  return static_cast<unsigned char>((58u * c1 + c2 + 5u) & 0xFFu);
}

long HideValue(const char* text, long length, char* out) {
  const long n = TSL_CryptStringAsciz(text, length, out);
  return n < 0 ? 0 : n;
}

bool IsWhite(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

void TSL_Crypt(void* buffer, long length, const char* key) {
  if (buffer == nullptr || key == nullptr || *key == '\0') return;
  const size_t keyLength = std::strlen(key);
  auto* b = static_cast<unsigned char*>(buffer);
  for (long i = 0; i < length; ++i) {
    b[i] = static_cast<unsigned char>(b[i] ^ static_cast<unsigned char>(key[static_cast<size_t>(i) % keyLength]));
  }
}

long TSL_CryptString(void* buffer, long length, long index) {
  if (index < 0 || index >= TSL_SCRAMBLER_KEYS) return -1;
  TSL_Crypt(buffer, length, Keys()[static_cast<size_t>(index)].c_str());
  return 0;
}

long TSL_ByteBufferToAsciz(const void* bytes, long length, char* text) {
  if (text == nullptr) return 0;
  const auto* b = static_cast<const unsigned char*>(bytes);
  long o = 0;
  for (long i = 0; i < length && b != nullptr; ++i) {
    const int v = static_cast<signed char>(b[i]);
    text[o++] = static_cast<char>('A' + v / 58);
    text[o++] = static_cast<char>('A' + v % 58);
  }
  text[o] = '\0';
  return o;
}

long TSL_AscizToByteBuffer(const char* text, void* bytes) {
  if (text == nullptr || bytes == nullptr) return 0;
  auto* b = static_cast<unsigned char*>(bytes);
  const size_t len = std::strlen(text);
  long n = 0;
  for (size_t i = 0; i < len; i += 2) {
    const auto c1 = static_cast<unsigned char>(text[i]);
    const auto c2 = i + 1 < len ? static_cast<unsigned char>(text[i + 1]) : 0;
    b[n++] = DecodePair(c1, static_cast<unsigned char>(c2));
  }
  return n;
}

long TSL_CryptStringAsciz(const void* value, long length, char* text) {
  return Hide(value, length, text, "01");
}

long TSL_DecryptStringAsciz(const char* text, void* value) { return Reveal(text, value, "10"); }

long TSL_CryptStringAscizEx(const void* value, long length, char* text, const char* digits) {
  if (!ValidDigits(digits)) return -1;
  return Hide(value, length, text, digits);
}

long TSL_DecryptStringAscizEx(const char* text, void* value, const char* digits) {
  if (!ValidDigits(digits)) return -1;
  return Reveal(text, value, digits);
}

long TSL__DecryptDataStringValue(const char* text, long length, char* out) {
  if (text == nullptr || out == nullptr || length < 0) return 0;
  try {
    const std::string encoded(text, strnlen(text, static_cast<size_t>(length)));
    const long n = Reveal(encoded.c_str(), out, "10");
    out[n] = '\0';
    return n;
  } catch (const std::bad_alloc&) {
    out[0] = '\0';
    return 0;
  }
}

long TSL__ProcessDataString(const char* text, char* out, char marker, char replacement,
                            TSL_DataStringTransform transform) {
  if (out == nullptr) return -1;
  if (text == nullptr || transform == nullptr) {
    out[0] = '\0';
    return -1;
  }
  if (marker == '\0' || std::strchr(text, marker) == nullptr) {
    std::strcpy(out, text);
    return 0;
  }
  std::string_view body(text);
  std::string_view suffix;
  char* o = out;
  auto put = [&o](std::string_view s) {
    if (s.empty()) return;
    std::memcpy(o, s.data(), s.size());
    o += s.size();
  };
  // An outer brace pair stays around the parameters.
  if (body.front() == '{') {
    put("{");
    body.remove_prefix(1);
    size_t last = body.size();
    while (last > 0 && IsWhite(body[last - 1])) --last;
    if (last > 0 && body[last - 1] == '}') {
      suffix = body.substr(last - 1);
      body = body.substr(0, last - 1);
    }
  }
  while (!body.empty()) {
    // A parameter runs to its ";" (which stays with it); "{...}" is one piece.
    size_t end = 0;
    while (end < body.size() && body[end] != ';') {
      if (body[end] == '{') {
        const size_t close = body.find('}', end);
        end = close == std::string_view::npos ? body.size() : close + 1;
      } else {
        ++end;
      }
    }
    std::string_view parm = body.substr(0, end);
    std::string_view tail = end < body.size() ? body.substr(end, 1) : std::string_view();
    body.remove_prefix(end + tail.size());
    while (!parm.empty() && IsWhite(parm.front())) parm.remove_prefix(1);
    if (parm.empty() || parm.front() != marker) {
      put(parm);
      put(tail);
      continue;
    }
    parm.remove_prefix(1);
    if (replacement != '\0') put(std::string_view(&replacement, 1));
    const size_t eq = parm.find('=');
    put(parm.substr(0, eq));
    put("=");
    std::string_view value = eq == std::string_view::npos ? std::string_view() : parm.substr(eq + 1);
    const size_t open = value.find('{');
    if (open != std::string_view::npos) {
      value.remove_prefix(open + 1);
      const size_t close = value.find('}');
      const std::string_view inner = value.substr(0, close);
      put("{");
      o += transform(inner.data(), static_cast<long>(inner.size()), o);
      if (close != std::string_view::npos) put(value.substr(close));
    } else if (replacement != '\0') {
      // An unbraced value is hidden and braced too, so that it is neither lost nor kept
      // in clear.
      while (!value.empty() && IsWhite(value.front())) value.remove_prefix(1);
      while (!value.empty() && IsWhite(value.back())) value.remove_suffix(1);
      if (!value.empty()) {
        put("{");
        o += transform(value.data(), static_cast<long>(value.size()), o);
        put("}");
      }
    } else {
      put(value);  // nothing encoded to reveal
    }
    put(tail);
  }
  put(suffix);
  *o = '\0';
  return 0;
}

long TSL_EncryptDataString(const char* text, char* out) {
  return TSL__ProcessDataString(text, out, '!', '~', HideValue);
}

long TSL_DecryptDataString(const char* text, char* out) {
  return TSL__ProcessDataString(text, out, '~', '\0', TSL__DecryptDataStringValue);
}
