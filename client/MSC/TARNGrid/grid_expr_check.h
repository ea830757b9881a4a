#pragma once
// The syntax check of a grid's post filter: the data-object filter language, with every
// column the expression names (a plain name, or the column after "key.") among fields.
#include <string>

// 0 when the text is a valid expression, -1 with the message in *message. fields are the
// column names joined by ","; null: every name is valid, empty: none is.
int GridExprCheck(const std::string& text, const std::string* fields, std::string* message);
