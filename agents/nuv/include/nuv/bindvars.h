#pragma once
// Bind variables of a collection object: assignments read from attach options and ALTER
// COLLECTION ("NAME=v1,v2", "NAME+v", "NAME-v"), and their substitution into the command
// text ("@NAME@" becomes the values separated by ",").
//
// Status locations: module 10, functions 210 (assignments), 220 (substitution), 240 (binding).
#include <functional>
#include <string>
#include <vector>

#include "nuvlang/colldef.h"

// Binds one value text with the operator '+' (append), '-' (remove the first equal value)
// or '=' (the only value). A value beyond MAXARRAY is dropped with a warning (return code
// 0) and answers 0; a string longer than the variable's size minus one is refused. 0 or -1.
int TNUV_BindValue(TNUV_BINDVAR* var, char op, const std::string& value);

// Applies one assignment to the variables it names; a name that is no variable is skipped
// (0). Quoted string values run to the same closing character: '"', '\'', '/' or '~'. 0 or -1.
int TNUV_ParseBindValues(const char* text, std::vector<TNUV_BINDVAR>& vars);

// The command with each "@NAME@" of a variable replaced by its values; every other at-sign
// is kept. 0 or -1.
int TNUV_SubstituteBindVars(const std::string& command, const std::vector<TNUV_BINDVAR>& vars, std::string& out);

// The values of a variable as texts, in their order.
std::vector<std::string> TNUV_BindValueTexts(const TNUV_BINDVAR& var);

// The text with each "@NAME@" whose name is one of names (any case) replaced by what place
// appends to the output for that name's index; place answers false to fail. Every other
// at-sign is kept. 0 or -1.
int TNUV_PlaceBindRefs(const std::string& text, const std::vector<std::string>& names,
                       const std::function<bool(size_t, std::string&)>& place, std::string& out);
