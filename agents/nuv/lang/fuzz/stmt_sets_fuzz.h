/*
 * Parses the input with the function passed in, walks the resulting set and traps on a broken
 * rule, leaving what is particular to one entry type to check. Set is deduced from both parse and
 * release, so the two must belong together.
 */
#pragma once
// One statement language on any text: a parsed set keeps every limit and field width, and
// a failure leaves no set.
#include <cstddef>
#include <cstdint>
#include <string>

#include "nuvlang/stmt_sets.h"
#include "tsl/status.h"

template <class Set, class Check>
int FuzzStatement(const uint8_t* data, size_t size, int (*parse)(const char*, Set**), void (*release)(Set**),
                  Check check) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Set* set = nullptr;
  if (parse(text.c_str(), &set) == 0) {
    if (set == nullptr || set->entries.empty()) __builtin_trap();
    for (const auto& e : set->entries) {
      if (e.appName.size() > TNUV_APPNAME_MAX || e.blocks.empty() || e.blocks.size() > TNUV_MAXBLOCKS)
        __builtin_trap();
      for (const TNUV_CONDBLOCK& b : e.blocks) {
        if (b.condition.empty() || b.assignments.size() > TNUV_MAXASSIGNMENTS) __builtin_trap();
        // rfind from 0 can match only at the start, so "SET A=1" passes and "RESET A" traps.
        for (const std::string& a : b.assignments)
          if (a.rfind("SET ", 0) != 0) __builtin_trap();
      }
      check(e);
    }
    release(&set);
    // Release must also clear the caller's pointer.
    if (set != nullptr) __builtin_trap();
  } else if (set != nullptr) {
    __builtin_trap();
  }
  TSL_ResetStatus(0);
  return 0;
}
