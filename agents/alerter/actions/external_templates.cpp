// The input and output templates of external actions: their store entries and their text.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "alerter/external_actions.h"
#include "config_internal.h"
#include "tscript/script.h"
#include "tsl/status.h"
#include "tsl/strings.h"

using talerter::Loc;

namespace {

constexpr const char* kTemplatesKey = "Alerter/Templates";
constexpr const char* kTemplateFolder = "../template/";

std::string Key(const char* kind) { return std::string(kTemplatesKey) + "/" + kind; }

bool CheckKind(const char* kind, long location) {
  if (kind != nullptr && (std::strcmp(kind, "input") == 0 || std::strcmp(kind, "output") == 0)) return true;
  TSL_PushStatus(location, -1, 0, "Invalid template kind %s", std::string(kind != nullptr ? kind : ""));
  return false;
}

// A long text entry: the bytes read (without the terminator), -3 when missing, -1.
long ReadText(HCFG cfg, const std::string& parent, const char* name, size_t max, std::string* out) {
  std::vector<char> buf(max + 1, '\0');
  const long rc = TSL_CfgRead(cfg, parent.c_str(), name, T_STRING, static_cast<long>(max), nullptr, buf.data(), nullptr);
  if (rc == -3 || rc == -8) return -3;
  if (rc < 0) return -1;
  *out = std::string(buf.data(), strnlen(buf.data(), max));
  return static_cast<long>(out->size());
}

std::string StripBraces(const std::string& text) {
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  TSL_StripCurlyBraces(buf.data());
  return buf.data();
}

// A file name that stays inside the template folder: no folders, no "..".
bool PlainFileName(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\") == std::string::npos && name.find("..") == std::string::npos;
}

}  // namespace

int TALERTER_GetTemplateConfig(ALERTSTRUCT* alert, const char* name, const char* kind, TALERTER_TEMPLATE* out) {
  if (!talerter::CheckAlert(alert, Loc(570, 1)) || out == nullptr || !CheckKind(kind, Loc(570, 2)) ||
      !talerter::CheckName(name, TALERTER_PATH_WIDTH, "template", Loc(570, 3)))
    return -1;
  *out = TALERTER_TEMPLATE{};
  const std::string key = Key(kind) + "/" + name;
  const int exists = talerter::KeyExists(alert->cfg, Key(kind), name);
  if (exists == 0) return -3;
  int32_t type = 1;
  const int32_t def = 1;
  if (exists < 0 || TSL_CfgRead(alert->cfg, key.c_str(), "SOURCETYPE", T_LONG, 4, &def, &type, nullptr) < 0) {
    TSL_PushStatus(Loc(570, 10), -1, 0, "Error reading %s/SourceType option from config file.", key);
    return -1;
  }
  std::string delimiter, data;
  if (ReadText(alert->cfg, key, "DELIMITER", 255, &delimiter) == -1) {
    TSL_PushStatus(Loc(570, 20), -1, 0, "Error reading %s/Delimiter option from config file.", key);
    return -1;
  }
  if (ReadText(alert->cfg, key, "SOURCEDATA", 16384, &data) == -1) {
    TSL_PushStatus(Loc(570, 30), -1, 0, "Error reading %s/SourceData option from config file.", key);
    return -1;
  }
  out->data = static_cast<char*>(std::malloc(data.size() + 1));
  if (out->data == nullptr) {
    TSL_PushStatus(Loc(570, 40), -1, 0, "Insufficient memory when fetching template config info");
    return -1;
  }
  std::memcpy(out->data, data.c_str(), data.size() + 1);
  out->length = static_cast<long>(data.size());
  out->sourceType = type;
  talerter::CopyField(out->delimiter, delimiter.c_str());
  return 0;
}

int TALERTER_PutTemplateConfig(ALERTSTRUCT* alert, const char* name, const char* kind, const TALERTER_TEMPLATE* in) {
  if (!talerter::CheckAlert(alert, Loc(570, 101)) || in == nullptr || !CheckKind(kind, Loc(570, 102)) ||
      !talerter::CheckName(name, TALERTER_PATH_WIDTH, "template", Loc(570, 103)))
    return -1;
  talerter::CfgChange change(alert->cfg, Key(kind) + "/" + name);
  const std::string data = in->data != nullptr ? std::string(in->data, static_cast<size_t>(in->length)) : "";
  if (!change.Long("SOURCETYPE", in->sourceType) || !change.Text("SOURCEDATA", data.c_str(), data.size() + 1, true) ||
      !change.Text("DELIMITER", in->delimiter, sizeof in->delimiter, true)) {
    change.Undo();
    return -1;
  }
  return 0;
}

int TALERTER_DeleteTemplateConfig(ALERTSTRUCT* alert, const char* name, const char* kind) {
  if (!talerter::CheckAlert(alert, Loc(570, 201)) || !CheckKind(kind, Loc(570, 202)) ||
      !talerter::CheckName(name, TALERTER_PATH_WIDTH, "template", Loc(570, 203)))
    return -1;
  return talerter::DeleteKey(alert->cfg, Key(kind), name) == 0 ? 0 : -1;
}

int TALERTER_ReadTemplate(ALERTSTRUCT* alert, const char* name, const char* kind, std::string* text,
                          std::string* delimiter, int32_t* sourceType) {
  if (!talerter::CheckAlert(alert, Loc(530, 1)) || !CheckKind(kind, Loc(530, 2)) ||
      !talerter::CheckName(name, TALERTER_PATH_WIDTH, "template", Loc(530, 3)))
    return -1;
  return tsl::NoThrow(Loc(530, 60), "TALERTER_ReadTemplate", -1, [&] {
    const std::string key = Key(kind) + "/" + name;
    int32_t type = 1;
    const int32_t def = 1;
    if (TSL_CfgRead(alert->cfg, key.c_str(), "SOURCETYPE", T_LONG, 4, &def, &type, nullptr) < 0) {
      TSL_PushStatus(Loc(530, 10), -1, 0, "Error reading %s/SourceType option from config file.", key);
      return -1;
    }
    std::string delim, data;
    if (ReadText(alert->cfg, key, "DELIMITER", 255, &delim) == -1) {
      TSL_PushStatus(Loc(530, 15), -1, 0, "Error reading %s/Delimiter option from config file.", key);
      return -1;
    }
    if (ReadText(alert->cfg, key, "SOURCEDATA", 4096, &data) < 0) {
      TSL_PushStatus(Loc(530, 20), -1, 0, "Error reading %s/SourceData option from config file.", key);
      return -1;
    }
    std::vector<char> unescaped(delim.begin(), delim.end());
    unescaped.push_back('\0');
    TSCRIPT_unescape(unescaped.data());
    delim = unescaped.data();
    data = StripBraces(data);
    std::string body;
    if (type == 1 || type == 2) {
      if (!PlainFileName(data)) {
        TSL_PushStatus(Loc(530, 30), -1, 0, "Error opening %s for input.", std::string(kTemplateFolder) + kind + "/" + data);
        return -1;
      }
      const std::string path = std::string(kTemplateFolder) + kind + "/" + data;
      std::ifstream in(path, std::ios::binary);
      if (!in) {
        TSL_PushStatus(Loc(530, 30), -1, 0, "Error opening %s for input.", path);
        return -1;
      }
      std::ostringstream all;
      all << in.rdbuf();
      if (in.bad()) {
        TSL_PushStatus(Loc(530, 70), -1, 0, "Error reading from %s.", path);
        return -1;
      }
      body = all.str();
    } else if (type == 3) {
      body = data;
    } else {
      TSL_PushStatus(Loc(530, 90), -1, 0, "Unknown source type in template %s.", std::string(name));
      return -1;
    }
    body += delim;
    *text = body;
    if (delimiter != nullptr) *delimiter = delim;
    if (sourceType != nullptr) *sourceType = type;
    return 0;
  });
}
