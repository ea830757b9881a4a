#include "tsl/dyndlg_template.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <new>

#include "tsl/parms.h"
#include "tsl/strings.h"

namespace tdyndlg {

namespace {

struct ParmListDeleter {
  void operator()(TPARMLIST* l) const { TSL_ParmFree(l); }
};
using ParmList = std::unique_ptr<TPARMLIST, ParmListDeleter>;

std::string NameAt(const TPARMLIST* l, long i) {
  std::string name(static_cast<size_t>(TSL_ParmGetParmName(l, i, nullptr, 0)) + 1, '\0');
  TSL_ParmGetParmName(l, i, name.data(), static_cast<long>(name.size()));
  name.resize(name.size() - 1);
  return name;
}

std::vector<std::string> ValuesAt(const TPARMLIST* l, long i) {
  std::vector<std::string> out;
  const long n = TSL_ParmGetValCountByIdx(l, i);
  for (long v = 0; v < n; ++v) {
    std::string value(static_cast<size_t>(TSL_ParmGetValByIdx(l, i, v, nullptr, 0)), '\0');
    TSL_ParmGetValByIdx(l, i, v, value.data(), static_cast<long>(value.size()));
    value.resize(value.size() - 1);
    out.push_back(std::move(value));
  }
  return out;
}

bool Is(const std::string& a, const char* b) { return TSL_strcmpi(a.c_str(), b) == 0; }

bool StartsWithSetting(const std::string& value, const char* setting) {
  const size_t n = std::char_traits<char>::length(setting);
  size_t at = value.find_first_not_of(' ');
  if (at == std::string::npos || TSL_strncmpi(value.c_str() + at, setting, static_cast<long>(n)) != 0) return false;
  at = value.find_first_not_of(" \t", at + n);
  return at != std::string::npos && value[at] == '=';
}

// A lone value such as ",STYLE=PAS" (what the braces of PASSWORD={,STYLE=PAS} hold) is
// read as the value before the setting and the values from the setting on; any other value
// stays whole, so that USER={a,b} keeps "a,b" as its initial value.
std::vector<std::string> ExpandSetting(std::vector<std::string> values, const char* setting) {
  if (values.size() != 1) return values;
  const std::string& v = values[0];
  int depth = 0;
  bool quoted = false;
  for (size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    if (c == '"') quoted = !quoted;
    else if (!quoted && c == '{') ++depth;
    else if (!quoted && c == '}' && depth > 0) --depth;
    else if (c == ',' && depth == 0 && StartsWithSetting(v.substr(i + 1), setting)) {
      ParmList rest(TSL_ParmAlloc(("X=" + v.substr(i + 1)).c_str()));
      if (rest == nullptr || TSL_ParmGetParmCount(rest.get()) != 1) return values;
      std::string head = v.substr(0, i);
      head.erase(0, head.find_first_not_of(' '));
      head.erase(head.find_last_not_of(' ') + 1);
      std::vector<std::string> out{head};
      for (std::string& r : ValuesAt(rest.get(), 0)) out.push_back(std::move(r));
      return out;
    }
  }
  return values;
}

// The values of NAME in a "NAME=..." text, each cut into words at blanks, bars and commas.
std::vector<std::string> SettingWords(const std::string& text, const char* name) {
  std::vector<std::string> words;
  ParmList l(TSL_ParmAlloc(text.c_str()));
  if (l == nullptr) return words;
  const long i = TSL_ParmFindParmIdx(l.get(), name);
  if (i < 0) return words;
  for (const std::string& v : ValuesAt(l.get(), i)) {
    size_t at = 0;
    while ((at = v.find_first_not_of(" \t|,", at)) != std::string::npos) {
      const size_t end = v.find_first_of(" \t|,", at);
      words.push_back(v.substr(at, end == std::string::npos ? std::string::npos : end - at));
      at = end;
    }
  }
  return words;
}

void ReadStyle(const std::vector<std::string>& values, Field* f) {
  for (size_t i = 1; i < values.size(); ++i) {
    if (!StartsWithSetting(values[i], "STYLE")) continue;
    f->styled = true;
    for (const std::string& w : SettingWords(values[i], "STYLE")) {
      if (w.size() < 3) continue;
      const char* c = w.c_str();
      if (TSL_strncmpi(c, "PAS", 3) == 0) f->password = true;
      else if (TSL_strncmpi(c, "REQ", 3) == 0) f->required = true;
      else if (TSL_strncmpi(c, "OPT", 3) == 0) f->required = false;
      else if (TSL_strncmpi(c, "REA", 3) == 0) f->readOnly = true;
    }
    return;
  }
}

void ReadDescription(const std::vector<std::string>& values, Template* t) {
  t->hasDescription = true;
  if (!values.empty()) {
    std::string text = values[0];
    TSL_StrFormatChars(text.data());
    text.resize(std::char_traits<char>::length(text.c_str()));
    t->description = std::move(text);
  }
  for (size_t i = 1; i < values.size(); ++i) {
    const std::vector<std::string> lines = SettingWords(values[i], "LINES");
    if (lines.empty()) continue;
    const long n = std::strtol(lines[0].c_str(), nullptr, 10);
    t->descriptionLines = n < 1 ? 1 : n > 100 ? 100 : static_cast<int>(n);
    return;
  }
}

void ReadResult(const std::vector<std::string>& values, Template* t) {
  const std::string first = values.empty() ? std::string() : values[0];
  const std::string second = values.size() > 1 ? values[1] : std::string();
  if (Is(first, "OKCANCEL")) {
    t->buttons = Buttons::kOkCancel;
    t->defaultButton = Is(second, "OK") ? kResultOk : kResultCancel;
  } else if (Is(first, "YESNO")) {
    t->buttons = Buttons::kYesNo;
    t->defaultButton = Is(second, "YES") ? kResultYes : kResultNo;
  } else if (Is(first, "YESNOCANCEL")) {
    t->buttons = Buttons::kYesNoCancel;
    t->defaultButton = Is(second, "YES") ? kResultYes : Is(second, "NO") ? kResultNo : kResultCancel;
  } else {
    t->buttons = Buttons::kOk;
    t->defaultButton = kResultOk;
  }
}

// Cut to at most max bytes without splitting a UTF-8 sequence.
std::string CutText(std::string s, size_t max) {
  if (s.size() <= max) return s;
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  s.resize(n);
  return s;
}

}  // namespace

bool ParseTemplate(const char* text, Template* out) {
  try {
    *out = Template{};
    ParmList l(TSL_ParmAlloc(text));
    if (l == nullptr) return false;
    const long count = TSL_ParmGetParmCount(l.get());
    if (count <= 0) {
      out->empty = true;
      out->title = kNoTemplateTitle;
      out->buttons = Buttons::kCancelOnly;
      out->defaultButton = kResultCancel;
      return true;
    }
    for (long i = 0; i < count; ++i) {
      const std::string key = NameAt(l.get(), i);
      std::vector<std::string> values = ValuesAt(l.get(), i);
      if (Is(key, "DLGTITLE")) {
        out->title = CutText(values.empty() ? std::string() : values[0], kTitleMax);
      } else if (Is(key, "DLGDESC")) {
        ReadDescription(ExpandSetting(std::move(values), "LINES"), out);
      } else if (Is(key, "DLGTIMEOUT")) {
        const long s = values.empty() ? 0 : std::strtol(values[0].c_str(), nullptr, 10);
        out->timeoutSeconds = s < 0 ? 0 : s > INT_MAX / 1000 ? INT_MAX / 1000 : static_cast<int>(s);
      } else if (Is(key, "DLGBEEP")) {
        out->beep = true;
      } else if (Is(key, "DLGERR")) {
        out->hasStatusLine = true;
        out->statusText = values.empty() ? std::string() : values[0];
      } else if (Is(key, "DLGRESULT")) {
        ReadResult(values, out);
      } else if (!key.empty()) {
        values = ExpandSetting(std::move(values), "STYLE");
        Field f;
        f.label = key;
        if (!values.empty()) f.value = values[0];
        ReadStyle(values, &f);
        out->fields.push_back(std::move(f));
      }
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

int TimeoutResult(const Template& t) {
  switch (t.defaultButton) {
    case kResultOk:
    case kResultCancel:
    case kResultYes:
    case kResultNo:
      return t.defaultButton;
    default:
      return kResultCancel;
  }
}

std::vector<int> ButtonIds(Buttons b) {
  switch (b) {
    case Buttons::kOk: return {kResultOk};
    case Buttons::kOkCancel: return {kResultOk, kResultCancel};
    case Buttons::kYesNo: return {kResultYes, kResultNo};
    case Buttons::kYesNoCancel: return {kResultYes, kResultNo, kResultCancel};
    case Buttons::kCancelOnly: return {kResultCancel};
  }
  return {kResultOk};
}

bool CarriedInAnswer(const std::string& value) { return TSL_ParmValueFitsBraces(value.c_str()) == 1; }

std::string UncarriedReason(const std::string& label) {
  return "The value of " + label + " holds braces or quotes that do not pair up";
}

std::string AnswerText(const std::vector<Field>& fields) {
  std::string out;
  for (const Field& f : fields) {
    out += f.label + " = ";
    if (f.value.find_first_of(";,{}\"") == std::string::npos) out += f.value;
    else if (CarriedInAnswer(f.value)) out += "{" + f.value + "}";
    out += " ; ";
  }
  return out;
}

const Field* FindField(const std::vector<Field>& fields, const std::string& label) {
  for (const Field& f : fields)
    if (TSL_strcmpi(f.label.c_str(), label.c_str()) == 0) return &f;
  return nullptr;
}

}  // namespace tdyndlg
