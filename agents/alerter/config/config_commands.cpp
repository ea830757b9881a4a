// The configuration commands: CREATE, ALTER and DELETE of the alerter's objects.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "admin_internal.h"
#include "alerter/action_authority.h"
#include "alerter/admin.h"
#include "alerter/external_actions.h"
#include "config_internal.h"
#include "tagent/sender.h"
#include "tsl/cond/condlist.h"
#include "tsl/log.h"
#include "tsl/parms.h"
#include "tsl/scrambler.h"
#include "tsl/status.h"

using namespace talerter;

namespace {

// Who sent a command.
struct Sender {
  const char* name;
  bool admin;
};

enum Object { kActionDef = 1, kHandler, kEventAction, kActionType, kParameter, kInputTemplate, kOutputTemplate };

struct ObjectWord {
  const char* word;
  size_t min;
  Object object;
};
constexpr ObjectWord kObjects[] = {
    {"ACTIONDEF", 7, kActionDef},       {"EVENTHANDLER", 6, kHandler},        {"EVENTACTION", 6, kEventAction},
    {"ACTIONTYPE", 7, kActionType},     {"PARAMETER", 3, kParameter},         {"PARM", 4, kParameter},
    {"INPUTTEMPLATE", 13, kInputTemplate}, {"OUTPUTTEMPLATE", 14, kOutputTemplate},
};

int FindObject(const std::string& word) {
  for (const ObjectWord& o : kObjects)
    if (!word.empty() && KeywordFits(word, o.word, o.min)) return o.object;
  return 0;
}

// The object type word ends at a blank, "=", ";", "+" or "-".
std::string ObjectWordOf(const char** p) { return NextWord(p, "=;+-"); }

// Messages of one object type: its row of location sites (duplicate, does not exist, error
// retrieving, invalid option, unable to update) and texts.
struct Messages {
  long duplicate, missing, retrieving, invalid, update;
  const char *duplicateText, *missingText, *retrievingText, *updateText;
};
const Messages& MessagesOf(int object) {
  static const Messages kActionDefs{110, 120, 130, 140, 150, "Duplicate action name %s", "Action name %s does not exist",
                                    "Error retrieving action data for %s", "Unable to update action %s on disk"};
  static const Messages kHandlers{210, 220, 230, 240, 250, "Duplicate Event Handler %s", "Event Handler %s does not exist",
                                  "Error retrieving event handler data for %s",
                                  "Unable to update event handler %s on disk"};
  static const Messages kEventActions{330, 340, 350, 320, 360, "Duplicate event action name %s, %s, %s",
                                      "Event Action name %s, %s, %s does not exist",
                                      "Error retrieving action data for %s, %s, %s", "Unable to update action %s on disk"};
  static const Messages kTypes{410, 420, 430, 440, 450, "Duplicate action type name %s", "Action type name %s does not exist",
                               "Error retrieving action type data for %s", "Unable to update action type %s on disk"};
  static const Messages kParms{510, 520, 530, 540, 550, "Duplicate parameter %s", "Parameter %s does not exist",
                               "Error retrieving parameter %s", "Unable to update parameter %s on disk"};
  static const Messages kTemplates{610, 620, 630, 640, 650, "Duplicate template name %s", "Template name %s does not exist",
                                   "Error retrieving template data for %s", "Unable to update action %s on disk"};
  switch (object) {
    case kActionDef: return kActionDefs;
    case kHandler: return kHandlers;
    case kEventAction: return kEventActions;
    case kActionType: return kTypes;
    case kParameter: return kParms;
    default: return kTemplates;
  }
}

enum class Form { Text, Number, Flag, RunWhen, Cond, Time };

// One option: its word, the shortest beginning that stands for it, its form, the width of
// its entry (texts longer than width - 1 are refused) and which entry it is.
struct Option {
  const char* word;
  size_t min;
  Form form;
  size_t width;
  int field;
};

enum Field {
  fData = 1, fFormat, fType, fTimeDelay, fRepeatInterval, fRepeatCount, fRetryInterval, fRetryCount, fRepeatOnDups,
  fRunWhen, fInclude, fExclude,
  fPriority, fLog, fOpenIncident, fNewIncOnDups, fCloseAfter, fDisplayTime,
  fInterface, fCmdLine, fInPath, fOutPath, fInTempl, fOutTempl, fIpc, fPipeName, fTimeout, fMultiple, fMinimized,
  fValue, fSourceType, fDelimiter, fSourceData,
};

constexpr Option kActionDefOptions[] = {
    {"DATA", 3, Form::Text, TALERTER_TEXT_WIDTH, fData},
    {"FORMAT", 3, Form::Text, TALERTER_TEXT_WIDTH, fFormat},
    {"TYPE", 3, Form::Text, TALERTER_NAME_WIDTH, fType},
    {"TIMEDELAY", 5, Form::Time, TALERTER_TIME_WIDTH, fTimeDelay},
    {"REPEATINTERVAL", 7, Form::Time, TALERTER_TIME_WIDTH, fRepeatInterval},
    {"REPEATCOUNT", 7, Form::Number, 0, fRepeatCount},
    {"RETRYINTERVAL", 7, Form::Time, TALERTER_TIME_WIDTH, fRetryInterval},
    {"RETRYCOUNT", 7, Form::Number, 0, fRetryCount},
    {"REPEATONDUPS", 3, Form::Flag, 0, fRepeatOnDups},
    {"RUNWHEN", 4, Form::RunWhen, 0, fRunWhen},
    {"INCLUDE", 4, Form::Cond, TALERTER_TEXT_WIDTH, fInclude},
    {"EXCLUDE", 4, Form::Cond, TALERTER_TEXT_WIDTH, fExclude},
};
constexpr Option kHandlerOptions[] = {
    {"PRIORITY", 3, Form::Number, 0, fPriority},
    {"LOG", 3, Form::Flag, 0, fLog},
    {"OPENINCIDENT", 5, Form::Flag, 0, fOpenIncident},
    {"NEWINCONDUPS", 4, Form::Flag, 0, fNewIncOnDups},
    {"CLOSEAFTERLASTACTION", 5, Form::Flag, 0, fCloseAfter},
    {"DISPLAYTIME", 7, Form::Time, TALERTER_TIME_WIDTH, fDisplayTime},
};
constexpr Option kTypeOptions[] = {
    {"INTERFACE", 3, Form::Number, 0, fInterface},
    {"CMDLINE", 3, Form::Text, TALERTER_CMDLINE_WIDTH, fCmdLine},
    {"INPATH", 3, Form::Text, TALERTER_PATH_WIDTH, fInPath},
    {"OUTPATH", 3, Form::Text, TALERTER_PATH_WIDTH, fOutPath},
    {"INTEMPL", 3, Form::Text, TALERTER_PATH_WIDTH, fInTempl},
    {"OUTTEMPL", 3, Form::Text, TALERTER_PATH_WIDTH, fOutTempl},
    {"IPC", 3, Form::Number, 0, fIpc},
    {"PIPENAME", 3, Form::Text, TALERTER_PATH_WIDTH, fPipeName},
    {"TIMEOUT", 3, Form::Number, 0, fTimeout},
    {"MULTIPLE", 3, Form::Flag, 0, fMultiple},
    {"MINIMIZED", 3, Form::Flag, 0, fMinimized},
};
constexpr Option kParameterOptions[] = {{"VALUE", 3, Form::Text, TALERTER_VALUE_WIDTH, fValue}};
constexpr Option kTemplateOptions[] = {
    {"SOURCETYPE", 10, Form::Number, 0, fSourceType},
    {"DELIMITER", 9, Form::Text, 256, fDelimiter},
    {"SOURCEDATA", 10, Form::Text, 16385, fSourceData},
};

template <size_t N>
const Option* FindOption(const Option (&table)[N], const std::string& word) {
  for (const Option& o : table)
    if (KeywordFits(word, o.word, o.min)) return &o;
  return nullptr;
}

struct Record {
  TALERTER_ACTIONDEF def{};
  TALERTER_EVENTHANDLER handler{};
  TALERTER_EVENTACTION action{};
  TALERTER_ACTIONTYPE type{};
  TALERTER_PARAMETER parameter{};
  int32_t sourceType = 0;
  std::string delimiter, sourceData;
};

int32_t Number(const std::string& v) { return static_cast<int32_t>(std::strtol(v.c_str(), nullptr, 10)); }
int32_t Flag(const std::string& v) {
  if (TSL_strcmpi(v.c_str(), "TRUE") == 0) return 1;
  if (TSL_strcmpi(v.c_str(), "FALSE") == 0) return 0;
  return Number(v);
}

// All values of parameter i joined by "," (the list splits them there).
std::string ValueOf(const TPARMLIST* list, long i) {
  std::string out;
  const long n = TSL_ParmGetValCountByIdx(list, i);
  std::vector<char> buf(16400);
  for (long k = 0; k < n; ++k) {
    if (TSL_ParmGetValByIdx(list, i, k, buf.data(), static_cast<long>(buf.size())) < 0) continue;
    if (k > 0) out += ",";
    out += buf.data();
  }
  return out;
}

struct Context {
  int object;
  const Messages* m;
  bool scrambleData;
  // Sites of the run-when, include and exclude messages (ACTIONDEF 134/136/138, EVENTACTION 314/316/318).
  long runWhenSite, includeSite, excludeSite;
};

// Puts value into field of def (an action definition's entries). false with a message.
bool ApplyActionOption(const Context& c, const Option& o, const std::string& value, TALERTER_ACTIONDEF* def) {
  switch (o.field) {
    case fData: {
      std::string data = value;
      if (c.scrambleData) {
        std::vector<char> out(2 * value.size() + 1);
        TSL_EncryptDataString(value.c_str(), out.data());
        data = out.data();
      }
      if (data.size() >= sizeof def->data) {
        TSL_PushStatus(Loc(70, c.m->invalid + 5), -1, 0, "Value of %s is longer than %ld characters", std::string(o.word),
                       static_cast<long>(sizeof def->data - 1));
        return false;
      }
      CopyField(def->data, data.c_str());
      return true;
    }
    case fFormat: CopyField(def->format, value.c_str()); return true;
    case fType: CopyField(def->type, value.c_str()); return true;
    case fTimeDelay: CopyField(def->timeDelay, value.c_str()); return true;
    case fRepeatInterval: CopyField(def->repeatInterval, value.c_str()); return true;
    case fRepeatCount: def->repeatCount = Number(value); return true;
    case fRetryInterval: CopyField(def->retryInterval, value.c_str()); return true;
    case fRetryCount: def->retryCount = Number(value); return true;
    case fRepeatOnDups: def->repeatOnDups = Flag(value); return true;
    case fRunWhen:
      if (TSL_strcmpi(value.c_str(), "ALWAYS") == 0) def->runWhen = TALERTER_RUN_ALWAYS;
      else if (TSL_strcmpi(value.c_str(), "NEVER") == 0) def->runWhen = TALERTER_RUN_NEVER;
      else if (TSL_strcmpi(value.c_str(), "CONDITIONAL") == 0) def->runWhen = TALERTER_RUN_CONDITIONAL;
      else {
        TSL_PushStatus(Loc(70, c.runWhenSite), -1, 0, "Invalid value for RUNWHEN specified %s", value);
        return false;
      }
      return true;
    case fInclude:
    case fExclude: {
      TCONDLIST* list = value.empty() ? nullptr : TCONDLIST_fromString(value.c_str());
      if (!value.empty() && list == nullptr) {
        TSL_PushStatus(Loc(70, o.field == fInclude ? c.includeSite : c.excludeSite), -1, 0,
                       o.field == fInclude ? "Invalid INCLUDE argument %s" : "Invalid EXCLUDE argument %s", value);
        return false;
      }
      if (list != nullptr) TCONDLIST_destroy(list);
      CopyField(o.field == fInclude ? def->include : def->exclude, TALERTER_TEXT_WIDTH, value.c_str());
      return true;
    }
    default: return false;
  }
}

bool ApplyOption(const Context& c, const Option& o, const std::string& value, Record* r) {
  if (o.width > 0 && value.size() >= o.width && o.field != fData) {
    TSL_PushStatus(Loc(70, c.m->invalid + 5), -1, 0, "Value of %s is longer than %ld characters", std::string(o.word),
                   static_cast<long>(o.width - 1));
    return false;
  }
  if (o.field <= fExclude)
    return ApplyActionOption(c, o, value, c.object == kEventAction ? &r->action.def : &r->def);
  TALERTER_EVENTHANDLER& h = r->handler;
  TALERTER_ACTIONTYPE& t = r->type;
  switch (o.field) {
    case fPriority: h.priority = Number(value); break;
    case fLog: h.createEventLog = Flag(value); break;
    case fOpenIncident: h.createIncident = Flag(value); break;
    case fNewIncOnDups: h.newIncOnDups = Flag(value); break;
    case fCloseAfter: h.closeAfterLastAction = Flag(value); break;
    case fDisplayTime: CopyField(h.removeTime, value.c_str()); break;
    case fInterface: t.interface = Number(value); break;
    case fCmdLine: CopyField(t.cmdLine, value.c_str()); break;
    case fInPath: CopyField(t.inPath, value.c_str()); break;
    case fOutPath: CopyField(t.outPath, value.c_str()); break;
    case fInTempl: CopyField(t.inTempl, value.c_str()); break;
    case fOutTempl: CopyField(t.outTempl, value.c_str()); break;
    case fIpc: t.ipc = Number(value); break;
    case fPipeName: CopyField(t.pipeName, value.c_str()); break;
    case fTimeout: t.timeout = Number(value); break;
    case fMultiple: t.multiple = Flag(value); break;
    case fMinimized: t.minimized = Flag(value); break;
    case fValue: CopyField(r->parameter.value, value.c_str()); break;
    case fSourceType: r->sourceType = Number(value); break;
    case fDelimiter: r->delimiter = value; break;
    case fSourceData: r->sourceData = value; break;
    default: return false;
  }
  return true;
}

const Option* OptionFor(int object, const std::string& word) {
  switch (object) {
    case kActionDef:
    case kEventAction: return FindOption(kActionDefOptions, word);
    case kHandler: return FindOption(kHandlerOptions, word);
    case kActionType: return FindOption(kTypeOptions, word);
    case kParameter: return FindOption(kParameterOptions, word);
    default: return FindOption(kTemplateOptions, word);
  }
}

// Applies the options in the order given; false at the first that fails.
bool ApplyOptions(const Context& c, const TPARMLIST* list, Record* r) {
  char name[64];
  for (long i = 0; i < TSL_ParmGetParmCount(list); ++i) {
    if (TSL_ParmGetParmName(list, i, name, sizeof name) < 0) continue;
    if (c.object == kEventAction && TSL_strcmpi(name, "TEMPLATE") == 0) continue;
    const Option* o = OptionFor(c.object, name);
    if (o == nullptr) {
      TSL_PushStatus(Loc(70, c.m->invalid), -1, 0, "Invalid parameter specified %s", std::string(name));
      return false;
    }
    if (!ApplyOption(c, *o, ValueOf(list, i), r)) return false;
  }
  return true;
}

const char* TemplateKind(int object) { return object == kInputTemplate ? "input" : "output"; }

// Reads the object into r: 0, -3 when it does not exist, another value on failure.
int Read(ALERTSTRUCT* alert, int object, const std::string& name, Record* r) {
  switch (object) {
    case kActionDef: return TALERTER_GetActionDef(alert, name.c_str(), &r->def);
    case kHandler: return TALERTER_GetEventHandler(alert, name.c_str(), nullptr, &r->handler);
    case kActionType: return TALERTER_GetActionType(alert, name.c_str(), &r->type);
    case kParameter: return TALERTER_GetParameter(alert, name.c_str(), &r->parameter);
    default: {
      TALERTER_TEMPLATE t{};
      const int rc = TALERTER_GetTemplateConfig(alert, name.c_str(), TemplateKind(object), &t);
      if (rc == 0) {
        r->sourceType = t.sourceType;
        r->delimiter = std::string(t.delimiter, strnlen(t.delimiter, sizeof t.delimiter));
        if (t.data != nullptr) r->sourceData.assign(t.data, static_cast<size_t>(t.length > 0 ? t.length : 0));
        r->sourceData.resize(strnlen(r->sourceData.c_str(), r->sourceData.size()));
      }
      std::free(t.data);
      return rc;
    }
  }
}

void SetName(int object, const std::string& name, Record* r) {
  switch (object) {
    case kActionDef:
      if (r->def.name[0] == '\0') CopyField(r->def.name, name.c_str());
      break;
    case kHandler:
      if (r->handler.mask[0] == '\0') {
        std::string mask, id;
        SplitLast(name, &mask, &id);
        CopyField(r->handler.mask, mask.c_str());
        CopyField(r->handler.eventId, id.c_str());
      }
      break;
    case kActionType:
      if (r->type.name[0] == '\0') CopyField(r->type.name, name.c_str());
      break;
    case kParameter:
      if (r->parameter.name[0] == '\0') CopyField(r->parameter.name, name.c_str());
      break;
    default: break;
  }
}

void SetDefaults(int object, Record* r) {
  switch (object) {
    case kActionDef:
      CopyField(r->def.retryInterval, "1 minute");
      r->def.retryCount = 9;
      break;
    case kHandler:
      r->handler.priority = 5;
      r->handler.createEventLog = 1;
      r->handler.createIncident = 1;
      r->handler.newIncOnDups = 0;
      r->handler.closeAfterLastAction = 1;
      CopyField(r->handler.removeTime, "5 minutes");
      break;
    case kInputTemplate:
    case kOutputTemplate:
      r->sourceType = 1;
      r->sourceData.clear();
      break;
    default: break;
  }
}

int Write(ALERTSTRUCT* alert, int object, const std::string& name, Record* r) {
  switch (object) {
    case kActionDef: return TALERTER_PutActionDef(alert, &r->def);
    case kHandler: return TALERTER_PutEventHandler(alert, &r->handler);
    case kActionType: return TALERTER_PutActionType(alert, &r->type);
    case kParameter: return TALERTER_PutParameter(alert, &r->parameter);
    default: {
      // A template file is read from the template folder by a plain name.
      if ((r->sourceType == 1 || r->sourceType == 2) &&
          (r->sourceData.find_first_of("/\\") != std::string::npos || r->sourceData.find("..") != std::string::npos)) {
        TSL_PushStatus(Loc(70, 645), -1, 0,
                       "Invalid template file name %s: a template file is named without \"/\", \"\\\" or \"..\"",
                       r->sourceData);
        return -1;
      }
      TALERTER_TEMPLATE t{};
      t.sourceType = r->sourceType;
      CopyField(t.delimiter, r->delimiter.c_str());
      std::vector<char> data(r->sourceData.begin(), r->sourceData.end());
      data.push_back('\0');
      t.data = data.data();
      t.length = static_cast<long>(r->sourceData.size() + 1);
      return TALERTER_PutTemplateConfig(alert, name.c_str(), TemplateKind(object), &t);
    }
  }
}

int Delete(ALERTSTRUCT* alert, int object, const std::string& name) {
  switch (object) {
    case kActionDef: return TALERTER_DeleteActionDef(alert, name.c_str());
    case kHandler: return TALERTER_DeleteEventHandler(alert, name.c_str(), nullptr);
    case kActionType: return TALERTER_DeleteActionType(alert, name.c_str());
    case kParameter: return TALERTER_DeleteParameter(alert, name.c_str());
    default: return TALERTER_DeleteTemplateConfig(alert, name.c_str(), TemplateKind(object));
  }
}

// Names become parts of key paths.
bool CheckObjectName(int object, const std::string& name) {
  const Messages& m = MessagesOf(object);
  const long site = Loc(70, m.invalid + 7);
  switch (object) {
    case kActionDef: return CheckName(name.c_str(), TALERTER_NAME_WIDTH, "action", site);
    case kActionType: return CheckName(name.c_str(), TALERTER_NAME_WIDTH, "action type", site);
    case kParameter: return CheckName(name.c_str(), TALERTER_NAME_WIDTH, "parameter", site);
    case kHandler: {
      std::string mask, id;
      SplitLast(name, &mask, &id);
      if (name.find('.') == std::string::npos) {
        TSL_PushStatus(site, -1, 0, "Invalid event handler name %s: it is <object mask>.<event id>", name);
        return false;
      }
      return CheckName(mask.c_str(), TALERTER_MASK_WIDTH, "event handler mask", site) &&
             CheckName(id.c_str(), TALERTER_EVENTID_WIDTH, "event id", site);
    }
    default: return CheckName(name.c_str(), TALERTER_NAME_WIDTH, "template", site);
  }
}

using ParmPtr = std::unique_ptr<TPARMLIST, int (*)(TPARMLIST*)>;

// Who writes a definition: an administrator's is marked as theirs; anyone else's may not
// name another program, file, pipe or template than its action type. false with the reason.
bool AuthorizeDefinition(ALERTSTRUCT* alert, const Sender& sender, const std::string& what, TALERTER_ACTIONDEF* def) {
  if (sender.admin) {
    CopyField(def->setByAdmin, sender.name != nullptr && *sender.name != '\0' ? sender.name : "an administrator");
    return true;
  }
  std::memset(def->setByAdmin, 0, sizeof def->setByAdmin);
  std::string key, type;
  if (TALERTER_ProgramKeysDiffer(alert, def, &key, &type) != 1) return true;
  TSL_PushStatus(Loc(70, 160), -1, 0, "%s of %s differs from action type %s and may be set only by an administrator", key,
                 what, type);
  return false;
}

int EventActionCommand(ALERTSTRUCT* alert, long command, const char* p, const Sender& sender) {
  const Messages& m = MessagesOf(kEventAction);
  const std::string key = NextWord(&p, ";");
  if (*p == ';') ++p;
  std::string rest, mask, eventId, sequence;
  SplitLast(key, &rest, &sequence);
  if (std::count(key.begin(), key.end(), '.') < 2) {
    TSL_PushStatus(Loc(70, 310), -1, 0, "Invalid eventaction key %s", key);
    return -1;
  }
  SplitLast(rest, &mask, &eventId);
  const long site = Loc(70, 327);
  if (!CheckName(mask.c_str(), TALERTER_MASK_WIDTH, "event handler mask", site) ||
      !CheckName(eventId.c_str(), TALERTER_EVENTID_WIDTH, "event id", site) ||
      !CheckName(sequence.c_str(), TALERTER_SEQUENCE_WIDTH, "event action sequence", site))
    return -1;
  auto r = std::make_unique<Record>();
  const int rc = TALERTER_GetEventAction(alert, mask.c_str(), eventId.c_str(), sequence.c_str(), &r->action);
  if (rc != 0) {
    std::memset(&r->action, 0, sizeof r->action);
    CopyField(r->action.mask, mask.c_str());
    CopyField(r->action.eventId, eventId.c_str());
    CopyField(r->action.sequence, sequence.c_str());
    TSL_ResetStatus(0);
  }
  if (command != TALERTER_CMD_DELETE) {
    ParmPtr list(TSL_ParmAlloc(p), TSL_ParmFree);
    if (!list) {
      TSL_PushStatus(Loc(70, 325), -1, 0, "Out of memory reading the options of event action %s", key);
      return -1;
    }
    char templ[TALERTER_NAME_WIDTH + 1] = {};
    const long n = TSL_ParmGetVal(list.get(), "TEMPLATE", 0, templ, sizeof templ);
    if (n >= 0 && templ[0] != '\0') {
      if (std::strlen(templ) >= TALERTER_NAME_WIDTH) {
        TSL_PushStatus(Loc(70, 325), -1, 0, "Value of %s is longer than %ld characters", std::string("TEMPLATE"),
                       TALERTER_NAME_WIDTH - 1);
        return -1;
      }
      r->action.useTemplate = 1;
      CopyField(r->action.def.name, templ);
    } else {
      r->action.useTemplate = 0;
      const Context c{kEventAction, &m, true, 314, 316, 318};
      if (!ApplyOptions(c, list.get(), r.get())) return -1;
      if (!AuthorizeDefinition(alert, sender, "event action " + key, &r->action.def)) return -1;
    }
  }
  if (command == TALERTER_CMD_CREATE && rc == 0) {
    TSL_PushStatus(Loc(70, m.duplicate), -1, 0, m.duplicateText, mask, eventId, sequence);
    return -1;
  }
  if (command != TALERTER_CMD_CREATE && rc == -3) {
    TSL_PushStatus(Loc(70, m.missing), -1, 0, m.missingText, mask, eventId, sequence);
    return -1;
  }
  // One whose template cannot be read can still be deleted.
  if (rc != 0 && rc != -3 && command != TALERTER_CMD_DELETE) {
    TSL_PushStatus(Loc(70, m.retrieving), -1, 0, m.retrievingText, mask, eventId, sequence);
    return -1;
  }
  if (command == TALERTER_CMD_DELETE) return TALERTER_DeleteEventAction(alert, mask.c_str(), eventId.c_str(), sequence.c_str()) == 0 ? 0 : -1;
  if (TALERTER_PutEventAction(alert, &r->action) != 0) {
    TSL_PushStatus(Loc(70, m.update), -1, 0, m.updateText, key);
    return -1;
  }
  return 0;
}

}  // namespace

int TALERTER_ConfigCapability(const char* text) {
  const char* p = text;
  switch (FindObject(ObjectWordOf(&p))) {
    case 0: return -1;
    case kActionType:
    case kInputTemplate:
    case kOutputTemplate: return TAGENT_CAP_ADMIN;
    default: return TAGENT_CAP_CONFIG;
  }
}

int TALERTER_ConfigCommand(ALERTSTRUCT* alert, long command, const char* text, const char* who, bool admin) {
  const Sender sender{who, admin};
  if (!CheckAlert(alert, Loc(70, 1))) return -1;
  if (command != TALERTER_CMD_CREATE && command != TALERTER_CMD_ALTER && command != TALERTER_CMD_DELETE) {
    TSL_PushStatus(Loc(70, 2), -1, 0, "Invalid configuration command %ld", command);
    return -1;
  }
  const char* p = text != nullptr ? text : "";
  const std::string word = ObjectWordOf(&p);
  const int object = FindObject(word);
  if (object == 0) {
    TSL_PushStatus(Loc(70, 999), -1, 0, "Invalid object type %s", word);
    return -1;
  }
  const char* verb = command == TALERTER_CMD_CREATE ? "created" : command == TALERTER_CMD_ALTER ? "altered" : "deleted";
  int result = 0;
  std::string name;
  if (object == kEventAction) {
    const char* q = p;
    name = NextWord(&q, ";");
    result = EventActionCommand(alert, command, p, sender);
  } else {
    const Messages& m = MessagesOf(object);
    const char* semi = std::strchr(p, ';');
    name = Trimmed(semi != nullptr ? std::string(p, static_cast<size_t>(semi - p)) : std::string(p));
    const char* options = semi != nullptr ? semi + 1 : "";
    if (!CheckObjectName(object, name)) return -1;
    auto r = std::make_unique<Record>();
    const int rc = Read(alert, object, name, r.get());
    SetName(object, name, r.get());
    if (rc == 0 && command == TALERTER_CMD_CREATE) {
      TSL_PushStatus(Loc(70, m.duplicate), -1, 0, m.duplicateText, name);
      return -1;
    }
    if (rc == -3 && command != TALERTER_CMD_CREATE) {
      TSL_PushStatus(Loc(70, m.missing), -1, 0, m.missingText, name);
      return -1;
    }
    if (rc != 0 && rc != -3) {
      TSL_PushStatus(Loc(70, m.retrieving), -1, 0, m.retrievingText, name);
      return -1;
    }
    if (rc == -3) TSL_ResetStatus(0);
    if (command == TALERTER_CMD_DELETE) {
      result = Delete(alert, object, name);
      if (result != 0) return -1;
    } else {
      if (command == TALERTER_CMD_CREATE) SetDefaults(object, r.get());
      ParmPtr list(TSL_ParmAlloc(options), TSL_ParmFree);
      if (!list) {
        TSL_PushStatus(Loc(70, m.invalid + 6), -1, 0, "Out of memory reading the options of %s", name);
        return -1;
      }
      const Context c{object, &m, object == kActionDef, 134, 136, 138};
      if (!ApplyOptions(c, list.get(), r.get())) return -1;
      if (object == kActionDef && !AuthorizeDefinition(alert, sender, "action " + name, &r->def)) return -1;
      if (Write(alert, object, name, r.get()) != 0) {
        TSL_PushStatus(Loc(70, m.update), -1, 0, m.updateText, name);
        return -1;
      }
    }
  }
  if (result == 0)
    TSL_LogWrite(alert->log, 2, "%s %s %s by %s", word, name,
                 std::string(verb), std::string(who != nullptr && *who != '\0' ? who : "an unnamed sender"));
  return result;
}
