#include "tsl/dyndlg_command.h"

#include <cstring>
#include <memory>
#include <new>

#include "tsl/parms.h"
#include "tsl/strings.h"
#include "tsl/tstring.h"

namespace tdyndlg {

namespace {

struct ParmListDeleter {
  void operator()(TPARMLIST* l) const { TSL_ParmFree(l); }
};

bool FirstValue(const TPARMLIST* l, const char* name, std::string* out) {
  const long n = TSL_ParmGetVal(l, name, 0, nullptr, 0);
  if (n < 1) return false;
  out->assign(static_cast<size_t>(n), '\0');
  TSL_ParmGetVal(l, name, 0, out->data(), n);
  out->resize(static_cast<size_t>(n) - 1);
  return true;
}

// Runs a look-up over text; false when memory ran out.
bool Fill(std::string* text, void* context, TSL_ParmLookupFn lookup) {
  tsl::TStringPtr t(TString_newWithInitSubstr(text->c_str(), static_cast<long>(text->size()), 0));
  if (t == nullptr || TSL_ReplaceParmsTString(t.get(), context, lookup) != 0) return false;
  text->assign(t->data != nullptr ? t->data : "", static_cast<size_t>(t->length));
  return true;
}

void CopyInto(const std::string& v, char* buffer) {
  std::memcpy(buffer, v.data(), v.size());
  buffer[v.size()] = '\0';
}

struct EntityContext {
  const std::string* entityId;
};

long EntityLookup(const char* name, char* buffer, void* context, long size) {
  const auto* c = static_cast<const EntityContext*>(context);
  if (TSL_strcmpi(name, "ENTITYID") != 0 || static_cast<long>(c->entityId->size()) >= size) return -1;
  CopyInto(*c->entityId, buffer);
  return 0;
}

struct FieldContext {
  const std::vector<Field>* fields;
  std::string refusal;
};

long FieldLookup(const char* name, char* buffer, void* context, long size) {
  auto* c = static_cast<FieldContext*>(context);
  const Field* f = FindField(*c->fields, name);
  if (f == nullptr) return -1;
  if (!CarriedInAnswer(f->value)) {
    if (c->refusal.empty()) c->refusal = UncarriedReason(f->label);
    return -1;
  }
  const std::string braced = "{" + f->value + "}";
  if (static_cast<long>(braced.size()) >= size) {
    if (c->refusal.empty()) c->refusal = "The value of " + f->label + " is too long";
    return -1;
  }
  CopyInto(braced, buffer);
  return 0;
}

}  // namespace

ReadOutcome ReadCommandList(const char* parms, CommandRequest* out) {
  try {
    *out = CommandRequest{};
    std::unique_ptr<TPARMLIST, ParmListDeleter> l(TSL_ParmAlloc(parms));
    if (l == nullptr) return ReadOutcome::kNoMemory;
    if (!FirstValue(l.get(), "CMD", &out->command) && !FirstValue(l.get(), "COMMAND", &out->command))
      return ReadOutcome::kNoCommand;
    std::string direct;
    if (FirstValue(l.get(), "DIRECTCMD", &direct))
      out->direct = TSL_strcmpi(direct.c_str(), "TRUE") == 0 || TSL_strcmpi(direct.c_str(), "YES") == 0;
    out->hasTemplate = FirstValue(l.get(), "DLGTEMPLATE", &out->dialogTemplate);
    out->statusMessageBox = TSL_ParmFindParmIdx(l.get(), "STATUSMESSAGEBOX") >= 0;
    return ReadOutcome::kOk;
  } catch (const std::bad_alloc&) {
    return ReadOutcome::kNoMemory;
  }
}

bool ComposeCommand(const CommandRequest& r, const std::string& entityId, std::string* out, std::string* refusal) {
  if (r.direct) {
    *out = r.command;
    return true;
  }
  if (TSL_ParmValueFitsBraces(r.command.c_str()) == 0) {
    *refusal = "The command holds braces or quotes that do not pair up";
    return false;
  }
  *out = "EXECUTECMD " + entityId + ";CMD={" + r.command + "};USER=@USER@;PASSWORD=@PASSWORD@;";
  return true;
}

bool FillEntityId(std::string* text, const std::string& entityId) {
  if (text->find('@') == std::string::npos) return true;
  EntityContext c{&entityId};
  return Fill(text, &c, EntityLookup);
}

bool FillFromFields(std::string* text, const std::vector<Field>& fields, std::string* refusal) {
  FieldContext c{&fields, {}};
  std::string filled = *text;
  if (!Fill(&filled, &c, FieldLookup)) {
    *refusal = "Not enough memory to fill the command";
    return false;
  }
  if (!c.refusal.empty()) {
    *refusal = c.refusal;
    return false;
  }
  *text = std::move(filled);
  return true;
}

}  // namespace tdyndlg
