// The four entry points of the line expression language and the programs kept per text.
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

#include "line_expr_internal.h"
#include "tsl/status.h"

namespace nuvlang::lineexpr {
namespace {

// Evaluates an expression text for one of the four variants and gives back its answer, or -1 after
// an error. Each entry point packs its arguments into a Context and calls Evaluate, which gets a
// compiled program from ProgramFor, runs it, and pushes a status entry when the run fails.
// Programs are kept in thread-local tables, a short Recent list in front of a hash map, so the
// lookups need no lock. Recent holds bare pointers to programs that the map owns, so the two have
// to be emptied together.
constexpr size_t kCacheEntries = 256;       // per variant and thread; then it starts afresh
constexpr size_t kCacheTextMax = 8192;  // longer texts are compiled on every call

bool g_caching = true;

// With is_transparent here and std::equal_to<> in the map, find() takes the string_view as it is;
// a hit builds no temporary std::string.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

using Cache = std::unordered_map<std::string, std::unique_ptr<const Program>, TextHash, std::equal_to<>>;

// The texts last asked for, per variant and thread, and their programs in the cache: a scan
// asks for the same few texts line after line, and a compare is cheaper than a hash.
struct Recent {
  static constexpr size_t kEntries = 4;
  std::string texts[kEntries];
  const Program* programs[kEntries] = {};
  size_t next = 0;

  const Program* Find(std::string_view text) const {
    for (size_t i = 0; i < kEntries; ++i)
      if (programs[i] != nullptr && texts[i] == text) return programs[i];
    return nullptr;
  }
  // Overwrites the slots in turn, so the fifth text replaces the first. The text is assigned
  // before the pointer: if the assignment throws, the slot still holds its old, matching pair.
  void Add(std::string_view text, const Program* program) {
    texts[next].assign(text);
    programs[next] = program;
    next = (next + 1) % kEntries;
  }
  void Clear() {
    for (const Program*& p : programs) p = nullptr;
  }
};

// The program of a text: kept when caching, else compiled into scratch.
const Program& ProgramFor(Variant variant, std::string_view text, Program& scratch) {
  if (!g_caching || text.size() > kCacheTextMax) {
    scratch = Compile(variant, text);
    return scratch;
  }
  thread_local Cache caches[4];
  thread_local Recent recents[4];
  Recent& recent = recents[static_cast<size_t>(variant)];
  if (const Program* p = recent.Find(text)) return *p;
  Cache& cache = caches[static_cast<size_t>(variant)];
  const Program* program = nullptr;
  if (auto it = cache.find(text); it != cache.end()) {
    program = it->second.get();
  } else {
    // A full cache is dropped whole. Recent must be cleared with it, or Find would return pointers
    // to destroyed programs.
    if (cache.size() >= kCacheEntries) {
      cache.clear();
      recent.Clear();
    }
    auto made = std::make_unique<const Program>(Compile(variant, text));
    program = cache.emplace(std::string(text), std::move(made)).first->second.get();
  }
  recent.Add(text, program);
  return *program;
}

constexpr long kLocations[] = {35500020, 35450020, 35200020, 35150020};

long Evaluate(Variant variant, const Context& context, const char* text) {
  const long location = kLocations[static_cast<size_t>(variant)];
  try {
    // Declared here so that an uncached program outlives the run: ProgramFor may return a
    // reference to it, and literal values point into its strings.
    Program scratch;
    const Program& program = ProgramFor(variant, text != nullptr ? text : "", scratch);
    long value = 0;
    std::string error;
    if (Run(program, context, &value, &error)) return IsResultVariant(variant) ? 0 : value;
    TSL_PushStatus(location, -1, 0, "%s", error);
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(location, -1, 0, "%s", "Error: Out of memory evaluating an expression!");
  }
  return -1;
}

}  // namespace

void SetCaching(bool on) { g_caching = on; }

}  // namespace nuvlang::lineexpr

using nuvlang::lineexpr::Context;
using nuvlang::lineexpr::Evaluate;
using nuvlang::lineexpr::Variant;

long TLINEEXPR_EvalScriptResult(const char* const* lines, long lineCount, long exitStatus, long lineNo,
                                TLINEEXPR_SCRIPTRESULT* result, const char* text) {
  // Checked before anything runs, because reading or assigning a RESULT variable goes straight
  // through this pointer.
  if (result == nullptr) {
    TSL_PushStatus(35500020, -1, 0, "%s", "Error: No result record!");
    return -1;
  }
  return Evaluate(Variant::kScriptResult, Context{lines, lineCount, exitStatus, lineNo, result, nullptr}, text);
}

long TLINEEXPR_EvalScriptCondition(const char* const* lines, long lineCount, long exitStatus, long lineNo,
                                   const char* text) {
  // Both record pointers may be null here: the compiler refuses the record variables in a
  // condition, so no instruction reaches for them.
  return Evaluate(Variant::kScriptCondition, Context{lines, lineCount, exitStatus, lineNo, nullptr, nullptr}, text);
}

long TLINEEXPR_EvalLogResult(const char* const* lines, long lineCount, long lineNo, TLINEEXPR_LOGRESULT* result,
                             const char* text) {
  if (result == nullptr) {
    TSL_PushStatus(35200020, -1, 0, "%s", "Error: No result record!");
    return -1;
  }
  return Evaluate(Variant::kLogResult, Context{lines, lineCount, 0, lineNo, nullptr, result}, text);
}

long TLINEEXPR_EvalLogCondition(const char* const* lines, long lineCount, long lineNo, const char* text) {
  return Evaluate(Variant::kLogCondition, Context{lines, lineCount, 0, lineNo, nullptr, nullptr}, text);
}
