/*
 * Picks a procedure's text, splits a command line into arguments and puts row values in place of
 * placeholders. Both filling functions share one scanner, Fill, and differ only in the callback
 * that accepts, wraps or refuses a value. For a command line, SplitCommandLine has to run before
 * FillArguments, so that blanks or quotes inside a value cannot change the argument count. Nothing
 * is kept between calls.
 */
#include "tarnctl/procedure_text.h"

#include "tsl/parms.h"

namespace tarnctl {

namespace {

// The text with each placeholder that lookup knows replaced by put(value, braces depth);
// false when put refused one.
bool Fill(const std::string& text, const PlaceholderLookup& lookup,
          const std::function<bool(const std::string& name, const std::string& value, int depth, std::string* out)>& put,
          std::string* out) {
  std::string result;
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '@') {
      const size_t close = text.find('@', i + 1);
      std::string value;
      // An unknown name gives up only its first "@"; the next one may still open a placeholder. In
      // "a@b@ROW@" with only ROW known, "@b" is copied and "@ROW@" is filled.
      if (close != std::string::npos && close > i + 1 && lookup(text.substr(i + 1, close - i - 1), &value)) {
        std::string piece;
        if (!put(text.substr(i + 1, close - i - 1), value, depth, &piece)) return false;
        result += piece;
        // Resuming after the closing "@" keeps the value from being scanned, so its own "@" or
        // braces affect neither lookup nor depth.
        i = close;
        continue;
      }
    }
    if (c == '{') ++depth;
    if (c == '}' && depth > 0) --depth;
    result += c;
  }
  *out = std::move(result);
  return true;
}

}  // namespace

bool SplitCommandLine(const std::string& text, std::vector<std::string>* argv) {
  std::vector<std::string> out;
  std::string arg;
  bool inArg = false, quoted = false;
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
      // A quote alone starts an argument, which is how "" yields an empty one; quotes inside a
      // word join, so a"b c"d gives ab cd.
      inArg = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inArg) out.push_back(std::move(arg));
      arg.clear();
      inArg = false;
    } else {
      arg += c;
      inArg = true;
    }
  }
  if (quoted) return false;
  if (inArg) out.push_back(std::move(arg));
  if (out.empty() || out.front().empty()) return false;
  *argv = std::move(out);
  return true;
}

bool FillParameterText(const std::string& text, const PlaceholderLookup& lookup, std::string* out, std::string* why) {
  return Fill(
      text, lookup,
      [why](const std::string& name, const std::string& value, int depth, std::string* piece) {
        if (value.find_first_of(";=,{}\"") == std::string::npos) {
          *piece = value;
          return true;
        }
        if (TSL_ParmValueFitsBraces(value.c_str()) != 1) {
          if (why != nullptr) *why = "The value of @" + name + "@ cannot be put into the parameters: " + value;
          return false;
        }
        *piece = depth > 0 ? value : "{" + value + "}";
        return true;
      },
      out);
}

void FillArguments(std::vector<std::string>* argv, const PlaceholderLookup& lookup) {
  for (std::string& a : *argv) {
    std::string filled;
    Fill(
        a, lookup,
        [](const std::string&, const std::string& value, int, std::string* piece) {
          *piece = value;
          return true;
        },
        &filled);
    a = std::move(filled);
  }
}

std::string ChooseProcedureText(const CTarnCProcedureDef& procedure, const std::string& upperRowKey) {
  if (const auto* map = procedure.GetMapToParms()) {
    const auto it = map->find(upperRowKey);
    if (it != map->end() && !it->second.empty()) return it->second;
  }
  return procedure.GetParms();
}

}  // namespace tarnctl
