#pragma once
// Entity records in a configuration database, entity type words, command words, request
// status words and product version records.
#include "tsl/cfg.h"

struct TSL_ENTITY {
  char name[64];           // QOR.ENTITY
  char qorName[32];
  long remote;
  long type;
  char connectString[128];
  char publicUserId[32];
  unsigned char publicPassword[32];
  char version[32];
  long keepAlive;          // seconds
  char attributes[512];    // a parameter list
  long stdRule;
  long stdStore;
};

inline constexpr long TSL_ENT_SYBASE = 1, TSL_ENT_ORACLE = 2, TSL_ENT_MSSQLSERVER = 3, TSL_ENT_MPEIX = 4,
                      TSL_ENT_NUV = 6, TSL_ENT_VUV = 7;

long TSL_GetEntityInfo(HCFG cfg, const char* name, TSL_ENTITY* entity);
long TSL_WriteEntityInfo(HCFG cfg, const TSL_ENTITY* entity);
long TSL_DeleteEntity(HCFG cfg, const char* name);
long TSL_MaintainEntity(HCFG cfg, const char* name, long commandId, const char* options);
// out receives the word (at least 12 bytes).
long TSL_EntTypeToStr(long code, char* out);
long TSL_StrToEntType(const char* word, long* code);
long TSL_CheckEntityFormat(HCFG cfg, char* name, long size);

long TSL_ParseCommandID(const char* text, const char** rest);
long TSL_ConvertStatusToText(long code, char* buffer, long size);
long TSL_ConvertTextToStatus(const char* word);

long TSL_GetProductVersion(const char* cfgFile, const char* product, char* buffer, long size);
long TSL_WriteProductVersion(const char* cfgFile, const char* product, const char* version);
long TSL_DeleteProduct(const char* cfgFile, const char* product);
long TSL_CompareProductVersion(const char* a, const char* b);
long TSL_CompareVersionIDs(const char* a, const char* b, long mode);
