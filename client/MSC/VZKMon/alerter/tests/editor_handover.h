#pragma once
// What the editors' tests hand an editor: a definition's settings, and a stored template of
// an alerter that knows the conditions, to be edited.
#include <cstdint>
#include <string>

#include "vzkmon/action_editor.h"
#include "vzkmon/action_settings.h"
#include "vzkmon/alert_action_def.h"

namespace editortest {

// The kind and its texts, retried every minute.
inline CTarnActionSettings Definition(const std::string& type, const std::string& data, const std::string& format = "",
                                      int32_t retryCount = 0) {
  CTarnActionSettings s;
  s.type = type;
  s.data = data;
  s.format = format;
  s.retryInterval = "1";
  s.retryIntervalUnit = "Minutes";
  s.retryCount = retryCount;
  return s;
}

// A template of version 2.0.8 named name, and the hand-over that opens its editor on s (with
// the timing pages' values too when timing).
struct StoredTemplate {
  explicit StoredTemplate(const std::string& n) : name(n) {
    def.SetName(name, 1);
    def.SetVersion(2, 0, 8, 0);
  }
  CTarnActionHandOver Edit(const CTarnActionSettings& s, bool timing = false) {
    CTarnActionHandOver h;
    h.command = kTarnCmdEditProperties;
    h.templateName = name;
    h.settings = s;
    h.timing = timing;
    h.actionDef = &def;
    h.parentDef = &def;
    return h;
  }
  std::string name;
  CTarnAlertActionDef def;
};

}  // namespace editortest
