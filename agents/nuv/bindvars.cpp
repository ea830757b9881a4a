#include "nuv/bindvars.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

#include "tsl/result.h"
#include "tsl/status.h"
#include "tsl/strings.h"

namespace {

std::string VarName(const TNUV_BINDVAR& v) { return std::string(v.name, strnlen(v.name, sizeof v.name)); }

TNUV_BINDVAR* FindVar(std::vector<TNUV_BINDVAR>& vars, const std::string& name) {
  for (auto& v : vars) {
    if (TSL_strcmpi(VarName(v).c_str(), name.c_str()) == 0) return &v;
  }
  return nullptr;
}

// The bytes of one value as the variable stores it.
bool Encode(const TNUV_BINDVAR& var, const std::string& value, std::vector<unsigned char>& out) {
  const size_t size = static_cast<size_t>(var.size > 0 ? var.size : 0);
  out.assign(size, 0);
  if (var.dataType == TSL_TYPE_LONG) {
    if (size < 4) return false;
    tsl::Store32(out.data(), 0, static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10)));
  } else if (var.dataType == TSL_TYPE_DOUBLE) {
    if (size < 8) return false;
    double d = std::strtod(value.c_str(), nullptr);
    std::memcpy(out.data(), &d, 8);
  } else {
    // A cut value would select something else than was asked for: it is refused instead.
    if (value.size() + 1 > size) {
      TSL_PushStatus(10210060, -1, 0, "Value %s is longer than the %ld characters of bind variable %s", value,
                     static_cast<long>(size) - 1, VarName(var));
      return false;
    }
    std::memcpy(out.data(), value.data(), value.size());
  }
  return true;
}

}  // namespace

int TNUV_BindValue(TNUV_BINDVAR* var, char op, const std::string& value) {
  if (var == nullptr) return -1;
  try {
    const size_t size = static_cast<size_t>(var->size > 0 ? var->size : 0);
    const long maxArray = var->varType == 2 ? var->maxArray : 1;
    if (var->values.size() < size * static_cast<size_t>(maxArray)) var->values.resize(size * static_cast<size_t>(maxArray));
    std::vector<unsigned char> bytes;
    if (!Encode(*var, value, bytes)) return -1;
    if (op == '=') var->valueCount = 0;
    if (op == '+' || op == '=') {
      if (var->valueCount >= maxArray) {
        TSL_PushStatus(10240010, 0, 0, "Warning: Max values exceeded for bind variable %s", VarName(*var));
        return 0;
      }
      std::memcpy(var->values.data() + size * static_cast<size_t>(var->valueCount), bytes.data(), size);
      ++var->valueCount;
      return 0;
    }
    if (op == '-') {
      for (int32_t i = 0; i < var->valueCount; ++i) {
        unsigned char* at = var->values.data() + size * static_cast<size_t>(i);
        if (TSL_Compare(at, bytes.data(), var->dataType, static_cast<long>(size)) == 0) {
          std::memmove(at, at + size, size * static_cast<size_t>(var->valueCount - i - 1));
          --var->valueCount;
          std::memset(var->values.data() + size * static_cast<size_t>(var->valueCount), 0, size);
          break;
        }
      }
      return 0;
    }
    return -1;
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(10240020, -1, 0, "Cannot allocate memory to bind variables");
    return -1;
  }
}

int TNUV_ParseBindValues(const char* text, std::vector<TNUV_BINDVAR>& vars) {
  if (text == nullptr) return -1;
  const std::string s(text);
  const char* nameDelims = "+-=; ";
  size_t nameStart = s.find_first_not_of(nameDelims);
  if (nameStart == std::string::npos) nameStart = s.size();
  size_t nameEnd = s.find_first_of(nameDelims, nameStart);
  if (nameEnd == std::string::npos) nameEnd = s.size();
  // The operator is the one that follows the name: a "-" or "+" inside a value ("my-host",
  // "-5") is part of the value. Without one there, the first "+", else "-", else "=".
  size_t opAt = s.find_first_not_of(" \t", nameEnd);
  if (opAt == std::string::npos || (s[opAt] != '+' && s[opAt] != '-' && s[opAt] != '=')) {
    opAt = s.find('+');
    if (opAt == std::string::npos) opAt = s.find('-');
    if (opAt == std::string::npos) opAt = s.find('=');
  }
  if (opAt == std::string::npos) {
    TSL_PushStatus(10210010, -1, 0, "No bind operator specified");
    return -1;
  }
  TNUV_BINDVAR* var = FindVar(vars, s.substr(nameStart, nameEnd - nameStart));
  if (var == nullptr) return 0;
  char op = s[opAt];
  size_t i = opAt + 1;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == ',')) ++i;
    if (i >= s.size() || s[i] == ';') break;
    std::string value;
    const char c = s[i];
    if (var->dataType == TSL_TYPE_STRING && (c == '"' || c == '\'' || c == '/' || c == '~')) {
      size_t close = s.find(c, i + 1);
      if (close == std::string::npos) {
        TSL_PushStatus(10210040, -1, 0, "String variable missing terminating delimiter - %s", s.substr(i));
        return -1;
      }
      value = s.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      const char* delims = var->dataType == TSL_TYPE_STRING ? ",;" : ",; \t";
      size_t end = s.find_first_of(delims, i);
      if (end == std::string::npos) end = s.size();
      value = s.substr(i, end - i);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
      i = end;
    }
    if (TNUV_BindValue(var, op, value) != 0) {
      TSL_PushStatus(10210050, -1, 0, "Error binding value to bind variable %s", VarName(*var));
      return -1;
    }
    if (op == '=') op = '+';
  }
  return 0;
}

std::vector<std::string> TNUV_BindValueTexts(const TNUV_BINDVAR& var) {
  std::vector<std::string> out;
  const size_t size = static_cast<size_t>(var.size > 0 ? var.size : 0);
  for (int32_t k = 0; k < var.valueCount && size * static_cast<size_t>(k + 1) <= var.values.size(); ++k) {
    const unsigned char* at = var.values.data() + size * static_cast<size_t>(k);
    if (var.dataType == TSL_TYPE_LONG) {
      out.push_back(std::to_string(tsl::Load32(at, 0)));
    } else if (var.dataType == TSL_TYPE_DOUBLE) {
      double d;
      std::memcpy(&d, at, 8);
      out.push_back(std::to_string(d));
    } else {
      out.emplace_back(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), size));
    }
  }
  return out;
}

int TNUV_PlaceBindRefs(const std::string& text, const std::vector<std::string>& names,
                       const std::function<bool(size_t, std::string&)>& place, std::string& out) {
  try {
    out.clear();
    out.reserve(text.size() + 64);
    size_t i = 0;
    while (i < text.size()) {
      if (text[i] != '@') {
        out += text[i++];
        continue;
      }
      const size_t close = text.find('@', i + 1);
      size_t found = names.size();
      if (close != std::string::npos && close - i - 1 <= 31 && close > i + 1) {
        const std::string name = text.substr(i + 1, close - i - 1);
        for (size_t n = 0; n < names.size(); ++n)
          if (TSL_strcmpi(names[n].c_str(), name.c_str()) == 0) found = n;
      }
      if (found == names.size()) {
        out += '@';
        ++i;
        continue;
      }
      if (!place(found, out)) return -1;
      i = close + 1;
    }
    return 0;
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(10220010, -1, 0, "Cannot allocate memory to bind variables");
    return -1;
  }
}

int TNUV_SubstituteBindVars(const std::string& command, const std::vector<TNUV_BINDVAR>& vars, std::string& out) {
  try {
    std::vector<std::string> names;
    for (const auto& v : vars) names.push_back(VarName(v));
    return TNUV_PlaceBindRefs(command, names, [&](size_t n, std::string& to) {
      const std::vector<std::string> texts = TNUV_BindValueTexts(vars[n]);
      for (size_t k = 0; k < texts.size(); ++k) {
        if (k > 0) to += ',';
        to += texts[k];
      }
      return true;
    }, out);
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(10220010, -1, 0, "Cannot allocate memory to bind variables");
    return -1;
  }
}
