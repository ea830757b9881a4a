#pragma once
// What the editors share for the codec's action records: the owner of a record the codec
// allocated, a text put into a record's fixed field, cut to the field, and the check that
// the stored texts parse back into what the fields hold.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

// The codec's records name a field "slots": this header comes before any Qt header.
#include "vzkmon/action_data.h"

namespace action_record {

struct FreeRecord {
  void operator()(void* p) const { std::free(p); }
};

template <size_t N>
void Put(char (&field)[N], const std::string& v) {
  std::strncpy(field, v.c_str(), N - 1);
  field[N - 1] = '\0';
}

// Whether data and format, parsed as kind into a copy of external, read back as the fields:
// same(record, external) judges what the parse gave. Record is the kind's record, or
// TACTEXTERNAL for the kinds whose whole data is the external record (then both arguments
// are that one record).
template <typename Record, typename Same>
bool ReadsBack(const char* kind, const std::string& data, const std::string& format, TACTEXTERNAL external,
               const Same& same) {
  if constexpr (std::is_same_v<Record, TACTEXTERNAL>) {
    if (ParseActionData(kind, data.c_str(), format.c_str(), &external, nullptr) != 0) return false;
    return same(external, external);
  } else {
    void* raw = nullptr;
    if (ParseActionData(kind, data.c_str(), format.c_str(), &external, &raw) != 0 || raw == nullptr) return false;
    const std::unique_ptr<void, FreeRecord> owned(raw);
    return same(*static_cast<const Record*>(raw), static_cast<const TACTEXTERNAL&>(external));
  }
}

}  // namespace action_record
