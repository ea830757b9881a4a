/*
 * Builds expected wire data piece by piece, each call appending to one vector and returning the
 * object so that calls can be chained.
 */
#pragma once
// Byte vectors laid out by hand for the tests: words in a named order, texts, padding.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tmsgtest {

struct Bytes {
  std::vector<unsigned char> v;
  // Highest byte first, so 0x01020304 appends 1, 2, 3, 4; le appends 4, 3, 2, 1.
  Bytes& be(std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) {
      for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<unsigned char>(w >> s));
    }
    return *this;
  }
  Bytes& le(std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) {
      for (int s = 0; s <= 24; s += 8) v.push_back(static_cast<unsigned char>(w >> s));
    }
    return *this;
  }
  Bytes& raw(std::initializer_list<int> bytes) {
    for (int b : bytes) v.push_back(static_cast<unsigned char>(b));
    return *this;
  }
  // Fills exactly width bytes: a shorter text is padded with zeros, a longer one cut without a
  // NUL.
  Bytes& text(const std::string& s, size_t width) {
    for (size_t i = 0; i < width; ++i) v.push_back(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
    return *this;
  }
  Bytes& zeros(size_t n) {
    v.insert(v.end(), n, 0);
    return *this;
  }
  long size() const { return static_cast<long>(v.size()); }
};

}  // namespace tmsgtest
