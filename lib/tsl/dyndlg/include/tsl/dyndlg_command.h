#pragma once
// Console commands for an entity's agent, described by a parameter list:
//
//   CMD (or COMMAND)=command;  DLGTEMPLATE={dialog template};  DIRECTCMD=TRUE|YES;
//   STATUSMESSAGEBOX;
//
// Unless DIRECTCMD says so, the command goes wrapped:
//   EXECUTECMD <entity id>;CMD={<command>};USER=@USER@;PASSWORD=@PASSWORD@;
// and its placeholders are filled from the entity id (@ENTITYID@) and from the fields of the
// dialog the operator answered. Every value from a dialog goes in braces, so that what the
// operator types stays one value of the list; a value whose braces do not pair up is refused.
#include <string>
#include <vector>

#include "tsl/dyndlg_template.h"

namespace tdyndlg {

struct CommandRequest {
  std::string command;
  bool direct = false;
  bool hasTemplate = false;
  std::string dialogTemplate;
  bool statusMessageBox = false;
};

enum class ReadOutcome { kOk, kNoMemory, kNoCommand };

ReadOutcome ReadCommandList(const char* parms, CommandRequest* out);

// The text to send before its placeholders are filled. False, with the reason, when the
// command cannot stand between the braces it is wrapped in.
bool ComposeCommand(const CommandRequest& r, const std::string& entityId, std::string* out, std::string* refusal);

// Fills @ENTITYID@ (its name compared without regard to case) with the entity id as it stands.
bool FillEntityId(std::string* text, const std::string& entityId);

// Fills the placeholders named by fields with {value}. False, with the reason and text left
// as it was, when a value needed would break its braces or does not fit a placeholder.
bool FillFromFields(std::string* text, const std::vector<Field>& fields, std::string* refusal);

}  // namespace tdyndlg
