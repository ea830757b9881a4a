#pragma once
// The editors of action templates and event actions, one per action kind, looked up by the
// kind keyword as stored or chosen (compared exactly: a keyword in lower case opens
// nothing). An opener fills a hand-over and runs the editor; on OK the editor itself creates
// or alters the object on the alerter. The editors register themselves here.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "vzkmon/action_settings.h"

class CTarnAlertActionDef;
class CTarnAlertActionType;
class CTarnAlertEventAction;

// What an opener hands to a kind's editor.
struct CTarnActionHandOver {
  uint32_t command = 0;  // kTarnCmdInsert or kTarnCmdEditProperties
  // Templates: the template's name. Event actions: the template referred to.
  std::string templateName;
  // Event actions only.
  std::string objectMask, eventId, sequence;
  int32_t useData = 0, useTemplate = 0;
  CTarnActionSettings settings;
  // False: the delay, repeat and repeat-on-duplicates fields keep the editor's defaults.
  bool timing = false;
  int32_t disable = 0;  // "Disable the action"
  CTarnAlertActionDef* actionDef = nullptr;
  CTarnAlertActionDef* parentDef = nullptr;
  CTarnAlertEventAction* eventAction = nullptr;
  CTarnAlertEventAction* parentAction = nullptr;
  CTarnAlertActionType* actionType = nullptr;  // may be null; owned by the opener
};

class CTarnActionEditor {
 public:
  virtual ~CTarnActionEditor() = default;
  virtual void HandOver(const CTarnActionHandOver& h) = 0;
  virtual int DoModal() = 0;
};

enum class CTarnEditorFor { kTemplate, kEventAction };
using CTarnActionEditorMaker = std::function<std::unique_ptr<CTarnActionEditor>()>;

// The eleven kinds that have editors, in the order they are compared.
inline constexpr const char* kTarnEditorKinds[] = {"STANDARD", "SYSTEMLOG", "FORWARD", "PAGE",
                                                   "SNMPTRAP", "EXTERNAL", "NAMEDPIPE", "EMAIL",
                                                   "EMAIL_USING_SMTP", "OPENVIEW", "TIVOLI"};

// 0 for a kind not among the eleven; null maker takes the editor out.
int TarnRegisterActionEditor(CTarnEditorFor what, const std::string& kind, CTarnActionEditorMaker maker);
// The kind's editor, or null (no such kind, or none registered yet).
std::unique_ptr<CTarnActionEditor> TarnMakeActionEditor(CTarnEditorFor what, const std::string& kind);
