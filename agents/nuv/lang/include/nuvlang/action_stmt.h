#pragma once
// The action statement: the text of an action file.
//
//   ACTION name ; { ENTITY [=] name ; | DESC|DESCR|DESCRIPTION [=] phrase ; |
//                   TYPE [=] phrase ; | VERSION [=] start [TO end] ; } [ AS command ]
//
// Status location of a failed parse: 10000010.

// The record an action statement fills; every text is NUL-terminated within its field.
struct TNUV_ACTIONDEF {
  char name[64];
  char entity[32];        // the entity named by ENTITY
  char description[128];
  char startVersion[32];
  char endVersion[32];
  char type[32];
  char command[4095];
};

// Parses text into a new record in *action: 0, or -1 with the message pushed on the status
// stack and *action left NULL. An empty text fails at once. A name or command longer than
// its field is refused rather than cut; the other fields are cut to their width.
int TNUV_ParseActionStatement(const char* text, TNUV_ACTIONDEF** action);

// Frees a record of TNUV_ParseActionStatement and clears the pointer.
void TNUV_FreeActionDef(TNUV_ACTIONDEF** action);
