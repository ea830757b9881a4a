#pragma once
// The entity record that the library's entity commands take, made from the wizard state.
#include <string>

#include "dbfinder/wizard_data.h"
#include "qelif.h"

namespace dbfinder {

// The attribute text: LOCAL or REMOTE, for SYBASE ";MS" or ";DBCC", then the backup logs.
std::string AttributeText(const CWizardData& data);
void FillEntityRecord(const CWizardData& data, QEL_ENTITYSTRUCT* entity);

// The entity names of a type on the connection into buffer (zero-terminated, one after the
// other): their count, 0 for none, -1 when the library failed.
int EnumEntityNames(char* buffer, const char* typeName, int32_t connection, int32_t bufferSize);

}  // namespace dbfinder
