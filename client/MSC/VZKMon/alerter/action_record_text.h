#pragma once
// What the editors share for the codec's action records: the owner of a record the codec
// allocated, a text put into a record's fixed field, cut to the field, the field to blame when
// the codec refuses a record, and the check that the stored texts parse back into what the
// fields hold.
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

inline constexpr const char* kBracedRule = " must have its braces balanced and its double quotes paired";

// A text of a kind's fields, by the name the operator knows it by, and the rule its text
// breaks when the codec will not write it.
template <typename Fields>
struct NamedText {
  const char* name;
  std::string Fields::*member;
  const char* rule = kBracedRule;
};

// The message that names the first of texts whose value in fields, alone in plain (fields
// that the codec writes), the codec will not write as kind: its name and rule; empty when it
// writes each alone. record makes the kind's record of a fields object.
template <typename Fields, typename MakeRecord, size_t N>
std::string RefusedText(const char* kind, const TACTEXTERNAL& external, const Fields& fields, Fields& plain,
                        const NamedText<Fields> (&texts)[N], MakeRecord record) {
  for (const NamedText<Fields>& t : texts) {
    const std::string kept = plain.*t.member;
    plain.*t.member = fields.*t.member;
    const auto alone = record(plain);
    plain.*t.member = kept;
    std::string data, format;
    if (FormatActionData(kind, &external, &alone, &data, &format) != 0) return std::string(t.name) + t.rule;
  }
  return "";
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
