#pragma once
// The collection statement: the text of a user-defined collection file.
//
//   COLLECTION name { section } AS command
//
// Status locations: module 22 (the collection statement language), function 330.
#include "nuvlang/colldef.h"
#include "tsl/entity.h"

// Parses text into def, whose defaults the caller has set; entity gives the version and
// type that VERSION sections are checked against. 0, or -1 with the message pushed on the
// status stack (22330010, or 22330020 for a merge part without ROWID); def is then left
// partly filled for the caller to free.
int TNUV_ParseCollectionStatement(TNUV_COLLDEF* def, const TSL_ENTITY* entity, const char* text);
