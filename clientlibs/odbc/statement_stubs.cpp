// The calls the driver does not offer, exported so that the driver manager finds the whole
// interface: the parameter and catalog calls it cannot answer truly refuse with S1C00 on
// their handle; the rest succeed with nothing to do.
#include <cstring>
#include <string>

#include "driver_handles.h"

namespace tarnodbc {

namespace {
template <class H>
SQLRETURN NotCapable(void* handle) {
  if (handle == nullptr) return SQL_INVALID_HANDLE;
  PostDriverError(static_cast<H*>(handle), "S1C00", "Driver not capable");
  return SQL_ERROR;
}
}  // namespace
}  // namespace tarnodbc

extern "C" SQLRETURN SQL_API SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT /*ipar*/, SQLSMALLINT /*fParamType*/, SQLSMALLINT /*fCType*/, SQLSMALLINT /*fSqlType*/, SQLULEN /*cbColDef*/, SQLSMALLINT /*ibScale*/, SQLPOINTER /*rgbValue*/, SQLLEN /*cbValueMax*/, SQLLEN * /*pcbValue*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(hstmt);
}

extern "C" SQLRETURN SQL_API SQLBrowseConnect(SQLHDBC hdbc, SQLCHAR * /*szConnStrIn*/, SQLSMALLINT /*cbConnStrIn*/, SQLCHAR * /*szConnStrOut*/, SQLSMALLINT /*cbConnStrOutMax*/, SQLSMALLINT * /*pcbConnStrOut*/) {
  return tarnodbc::NotCapable<tarnodbc::Dbc>(hdbc);
}

extern "C" SQLRETURN SQL_API SQLColumnPrivileges(SQLHSTMT hstmt, SQLCHAR * /*szCatalogName*/, SQLSMALLINT /*cbCatalogName*/, SQLCHAR * /*szSchemaName*/, SQLSMALLINT /*cbSchemaName*/, SQLCHAR * /*szTableName*/, SQLSMALLINT /*cbTableName*/, SQLCHAR * /*szColumnName*/, SQLSMALLINT /*cbColumnName*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(hstmt);
}

extern "C" SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT hstmt, SQLUSMALLINT /*ipar*/, SQLSMALLINT * /*pfSqlType*/, SQLULEN * /*pcbParamDef*/, SQLSMALLINT * /*pibScale*/, SQLSMALLINT * /*pfNullable*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(hstmt);
}

extern "C" SQLRETURN SQL_API SQLForeignKeys(SQLHSTMT hstmt, SQLCHAR * /*szPkCatalogName*/, SQLSMALLINT /*cbPkCatalogName*/, SQLCHAR * /*szPkSchemaName*/, SQLSMALLINT /*cbPkSchemaName*/, SQLCHAR * /*szPkTableName*/, SQLSMALLINT /*cbPkTableName*/, SQLCHAR * /*szFkCatalogName*/, SQLSMALLINT /*cbFkCatalogName*/, SQLCHAR * /*szFkSchemaName*/, SQLSMALLINT /*cbFkSchemaName*/, SQLCHAR * /*szFkTableName*/, SQLSMALLINT /*cbFkTableName*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(hstmt);
}

extern "C" SQLRETURN SQL_API SQLParamData(SQLHSTMT StatementHandle, SQLPOINTER * /*Value*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
}

extern "C" SQLRETURN SQL_API SQLParamOptions(SQLHSTMT hstmt, SQLULEN /*crow*/, SQLULEN * /*pirow*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(hstmt);
}

extern "C" SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT hstmt, SQLCHAR * /*szCatalogName*/, SQLSMALLINT /*cbCatalogName*/, SQLCHAR * /*szSchemaName*/, SQLSMALLINT /*cbSchemaName*/, SQLCHAR * /*szTableName*/, SQLSMALLINT /*cbTableName*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(hstmt);
}

extern "C" SQLRETURN SQL_API SQLProcedureColumns(SQLHSTMT hstmt, SQLCHAR * /*szCatalogName*/, SQLSMALLINT /*cbCatalogName*/, SQLCHAR * /*szSchemaName*/, SQLSMALLINT /*cbSchemaName*/, SQLCHAR * /*szProcName*/, SQLSMALLINT /*cbProcName*/, SQLCHAR * /*szColumnName*/, SQLSMALLINT /*cbColumnName*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(hstmt);
}

extern "C" SQLRETURN SQL_API SQLProcedures(SQLHSTMT hstmt, SQLCHAR * /*szCatalogName*/, SQLSMALLINT /*cbCatalogName*/, SQLCHAR * /*szSchemaName*/, SQLSMALLINT /*cbSchemaName*/, SQLCHAR * /*szProcName*/, SQLSMALLINT /*cbProcName*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(hstmt);
}

extern "C" SQLRETURN SQL_API SQLPutData(SQLHSTMT StatementHandle, SQLPOINTER /*Data*/, SQLLEN /*StrLen_or_Ind*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
}

extern "C" SQLRETURN SQL_API SQLTablePrivileges(SQLHSTMT hstmt, SQLCHAR * /*szCatalogName*/, SQLSMALLINT /*cbCatalogName*/, SQLCHAR * /*szSchemaName*/, SQLSMALLINT /*cbSchemaName*/, SQLCHAR * /*szTableName*/, SQLSMALLINT /*cbTableName*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(hstmt);
}

// Calls with outputs write them; those with nothing to do succeed. An application may name a
// cursor or ask for scroll options in passing: the driver has one forward cursor and keeps
// neither.
extern "C" SQLRETURN SQL_API SQLSetCursorName(SQLHSTMT StatementHandle, SQLCHAR* /*CursorName*/,
                                              SQLSMALLINT /*NameLength*/) {
  return StatementHandle == nullptr ? SQL_INVALID_HANDLE : SQL_SUCCESS;
}

extern "C" SQLRETURN SQL_API SQLSetScrollOptions(SQLHSTMT hstmt, SQLUSMALLINT /*fConcurrency*/, SQLLEN /*crowKeyset*/,
                                                 SQLUSMALLINT /*crowRowset*/) {
  return hstmt == nullptr ? SQL_INVALID_HANDLE : SQL_SUCCESS;
}

extern "C" SQLRETURN SQL_API SQLNumParams(SQLHSTMT hstmt, SQLSMALLINT* pcpar) {
  if (hstmt == nullptr) return SQL_INVALID_HANDLE;
  if (pcpar != nullptr) *pcpar = 0;
  return SQL_SUCCESS;
}

extern "C" SQLRETURN SQL_API SQLGetCursorName(SQLHSTMT StatementHandle, SQLCHAR* CursorName, SQLSMALLINT BufferLength,
                                              SQLSMALLINT* NameLength) {
  if (StatementHandle == nullptr) return SQL_INVALID_HANDLE;
  if (CursorName != nullptr && BufferLength > 0) CursorName[0] = '\0';
  if (NameLength != nullptr) *NameLength = 0;
  return SQL_SUCCESS;
}

extern "C" SQLRETURN SQL_API SQLNativeSql(SQLHDBC hdbc, SQLCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn, SQLCHAR* szSqlStr,
                                          SQLINTEGER cbSqlStrMax, SQLINTEGER* pcbSqlStr) {
  if (hdbc == nullptr) return SQL_INVALID_HANDLE;
  std::string in;
  if (szSqlStrIn != nullptr)
    in = cbSqlStrIn < 0 ? std::string(reinterpret_cast<const char*>(szSqlStrIn))
                        : std::string(reinterpret_cast<const char*>(szSqlStrIn), static_cast<size_t>(cbSqlStrIn));
  if (pcbSqlStr != nullptr) *pcbSqlStr = static_cast<SQLINTEGER>(in.size());
  if (szSqlStr == nullptr || cbSqlStrMax < 1) return SQL_SUCCESS;
  const size_t n = std::min(in.size(), static_cast<size_t>(cbSqlStrMax - 1));
  std::memcpy(szSqlStr, in.data(), n);
  szSqlStr[n] = '\0';
  if (n < in.size()) {
    tarnodbc::PostDriverError(static_cast<tarnodbc::Dbc*>(hdbc), "01004", "Result truncated");
    return SQL_SUCCESS_WITH_INFO;
  }
  return SQL_SUCCESS;
}

extern "C" SQLRETURN SQL_API SQLCancel(SQLHSTMT StatementHandle) {
  return StatementHandle == nullptr ? SQL_INVALID_HANDLE : SQL_SUCCESS;
}

// Nothing the driver does is transactional.
extern "C" SQLRETURN SQL_API SQLTransact(SQLHENV EnvironmentHandle, SQLHDBC ConnectionHandle, SQLUSMALLINT /*CompletionType*/) {
  return EnvironmentHandle == nullptr && ConnectionHandle == nullptr ? SQL_INVALID_HANDLE : SQL_SUCCESS;
}
