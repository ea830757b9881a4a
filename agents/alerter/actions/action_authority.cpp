// The program and path keys of action data against those of the action type.
#include "alerter/action_authority.h"

#include <cstring>
#include <vector>

#include "alerter/action_data.h"
#include "alerter/external_actions.h"
#include "alerter_internal.h"
#include "tsl/scrambler.h"
#include "tsl/status.h"

std::string TALERTER_TypeDataKind(const TALERTER_ACTIONTYPE& type) {
  if (TALERTER_ActionKind(type.name) != TALERTER_KIND_NONE) return type.name;
  return type.interface == TALERTER_INTERFACE_NAMEDPIPE ? "NAMEDPIPE" : "EXTERNAL";
}

int TALERTER_ProgramKeysDiffer(ALERTSTRUCT* alert, const TALERTER_ACTIONDEF* def, std::string* key,
                               std::string* typeName) {
  if (alert == nullptr || def == nullptr) return -1;
  TALERTER_ACTIONTYPE type{};
  const int rc = TALERTER_GetActionType(alert, def->type, &type);
  if (rc != 0) {
    // A type made later by an administrator must not take a program chosen here: one that
    // cannot be read counts as one with every setting empty.
    TSL_ResetStatus(0);
    std::memset(&type, 0, sizeof type);
    std::memcpy(type.name, def->type, strnlen(def->type, sizeof type.name - 1));
  }
  if (typeName != nullptr) *typeName = type.name;
  // Internal types run no program, whatever the data names.
  if (type.interface == TALERTER_INTERFACE_INTERNAL) return 0;
  std::vector<char> clear(strnlen(def->data, sizeof def->data) + 1, '\0');
  std::vector<char> data(clear.size(), '\0');
  std::memcpy(data.data(), def->data, clear.size() - 1);
  TSL_DecryptDataString(data.data(), clear.data());
  TALERTER_ACTIONTYPE read = type;
  TALERTER_ACTIONDATA* record = nullptr;
  const std::string kind = TALERTER_TypeDataKind(type);
  const int parsed = TALERTER_ParseActionData(kind.c_str(), clear.data(), def->format, &read, &record);
  std::fill(clear.begin(), clear.end(), '\0');
  TALERTER_FreeActionData(record);
  if (parsed != 0) {
    // The run would fail on the same text: nothing of it would run.
    TSL_ResetStatus(0);
    return 0;
  }
  const struct {
    const char* name;
    const char* mine;
    const char* theirs;
  } texts[] = {
      {"CMDLINE", read.cmdLine, type.cmdLine},    {"INPATH", read.inPath, type.inPath},
      {"OUTPATH", read.outPath, type.outPath},    {"INTEMPL", read.inTempl, type.inTempl},
      {"OUTTEMPL", read.outTempl, type.outTempl}, {"PIPENAME", read.pipeName, type.pipeName},
  };
  for (const auto& t : texts) {
    if (std::strcmp(t.mine, t.theirs) != 0) {
      if (key != nullptr) *key = t.name;
      return 1;
    }
  }
  if (read.ipc != type.ipc) {
    if (key != nullptr) *key = "IPC";
    return 1;
  }
  return 0;
}

void TALERTER_KeepTypeProgramKeys(TALERTER_ACTIONTYPE* settings, const TALERTER_ACTIONTYPE& type) {
  if (settings == nullptr) return;
  std::memcpy(settings->cmdLine, type.cmdLine, sizeof settings->cmdLine);
  std::memcpy(settings->inPath, type.inPath, sizeof settings->inPath);
  std::memcpy(settings->outPath, type.outPath, sizeof settings->outPath);
  std::memcpy(settings->inTempl, type.inTempl, sizeof settings->inTempl);
  std::memcpy(settings->outTempl, type.outTempl, sizeof settings->outTempl);
  std::memcpy(settings->pipeName, type.pipeName, sizeof settings->pipeName);
  settings->ipc = type.ipc;
}
