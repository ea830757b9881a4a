#pragma once
// What the editors share for the codec's action records: the owner of a record the codec
// allocated, and a text put into a record's fixed field, cut to the field.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace action_record {

struct FreeRecord {
  void operator()(void* p) const { std::free(p); }
};

template <size_t N>
void Put(char (&field)[N], const std::string& v) {
  std::strncpy(field, v.c_str(), N - 1);
  field[N - 1] = '\0';
}

}  // namespace action_record
