#include "dbfinder/entity_record.h"

#include <cstring>
#include <vector>

namespace dbfinder {

std::string AttributeText(const CWizardData& d) {
  std::string a = d.local == 1 ? "LOCAL" : "REMOTE";
  if (d.type == kTypeSybase) a += d.msFlag != 0 ? ";MS" : ";DBCC";
  if (d.backupKind == kBackupEbu) a += ";EBULOG=" + Field(d.ebuOnlineLog) + ";EBULOG2=" + Field(d.ebuOfflineLog);
  else if (d.backupKind == kBackupRman)
    a += ";RMANLOG=" + Field(d.rmanOnlineLog) + ";RMANLOG2=" + Field(d.rmanOfflineLog);
  return a;
}

void FillEntityRecord(const CWizardData& d, QEL_ENTITYSTRUCT* e) {
  std::memset(e, 0, sizeof *e);
  SetField(e->name, Field(d.entityName));
  SetField(e->qorName, Field(d.qorName));
  // What the location page chose: a remote database is no local one.
  e->local = d.local;
  e->typeCode = d.type;
  SetField(e->connectString, Field(d.connectionName));
  SetField(e->publicUserId, Field(d.dbLoginId));
  SetField(e->publicPassword, Field(d.dbPassword));
  SetField(e->version, d.version[0] == '\0' ? std::string("1.0") : Field(d.version));
  e->keepAlive = d.monitorInterval;
  SetField(e->attributes, AttributeText(d));
}

int EnumEntityNames(char* buffer, const char* typeName, int32_t connection, int32_t bufferSize) {
  if (bufferSize < 1) return -1;
  std::vector<char> work(static_cast<size_t>(bufferSize), '\0');
  const int32_t n = TQEL_EnumEntitiesByType(connection, typeName, work.data(), bufferSize);
  if (n < 0) return -1;
  if (n == 0) return 0;
  std::memcpy(buffer, work.data(), work.size());
  return n;
}

}  // namespace dbfinder
