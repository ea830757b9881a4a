// The statement, catalog and result calls, exported so that the driver manager finds the
// whole interface; until they are built each refuses with S1C00 on its handle.
#include <memory>

#include "driver_handles.h"

namespace tarnodbc {

SQLRETURN DropStatement(Stmt* stmt) {
  if (stmt == nullptr) return SQL_INVALID_HANDLE;
  std::unique_ptr<Stmt> owned(stmt);
  if (stmt->dbc != nullptr)
    for (Stmt*& s : stmt->dbc->stmts)
      if (s == stmt) s = nullptr;
  return SQL_SUCCESS;
}

namespace {
template <class H>
SQLRETURN NotCapable(void* handle) {
  if (handle == nullptr) return SQL_INVALID_HANDLE;
  PostDriverError(static_cast<H*>(handle), "S1C00", "Driver not capable");
  return SQL_ERROR;
}
}  // namespace
}  // namespace tarnodbc

extern "C" SQLRETURN SQL_API SQLAllocStmt(SQLHDBC ConnectionHandle, SQLHSTMT * /*StatementHandle*/) {
  return tarnodbc::NotCapable<tarnodbc::Dbc>(ConnectionHandle);
}

extern "C" SQLRETURN SQL_API SQLBindCol(SQLHSTMT StatementHandle, SQLUSMALLINT /*ColumnNumber*/, SQLSMALLINT /*TargetType*/, SQLPOINTER /*TargetValue*/, SQLLEN /*BufferLength*/, SQLLEN * /*StrLen_or_Ind*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
}

extern "C" SQLRETURN SQL_API SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT /*ipar*/, SQLSMALLINT /*fParamType*/, SQLSMALLINT /*fCType*/, SQLSMALLINT /*fSqlType*/, SQLULEN /*cbColDef*/, SQLSMALLINT /*ibScale*/, SQLPOINTER /*rgbValue*/, SQLLEN /*cbValueMax*/, SQLLEN * /*pcbValue*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(hstmt);
}

extern "C" SQLRETURN SQL_API SQLBrowseConnect(SQLHDBC hdbc, SQLCHAR * /*szConnStrIn*/, SQLSMALLINT /*cbConnStrIn*/, SQLCHAR * /*szConnStrOut*/, SQLSMALLINT /*cbConnStrOutMax*/, SQLSMALLINT * /*pcbConnStrOut*/) {
  return tarnodbc::NotCapable<tarnodbc::Dbc>(hdbc);
}

extern "C" SQLRETURN SQL_API SQLCancel(SQLHSTMT StatementHandle) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
}

extern "C" SQLRETURN SQL_API SQLColAttributes(SQLHSTMT hstmt, SQLUSMALLINT /*icol*/, SQLUSMALLINT /*fDescType*/, SQLPOINTER /*rgbDesc*/, SQLSMALLINT /*cbDescMax*/, SQLSMALLINT * /*pcbDesc*/, SQLLEN * /*pfDesc*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(hstmt);
}

extern "C" SQLRETURN SQL_API SQLColumnPrivileges(SQLHSTMT hstmt, SQLCHAR * /*szCatalogName*/, SQLSMALLINT /*cbCatalogName*/, SQLCHAR * /*szSchemaName*/, SQLSMALLINT /*cbSchemaName*/, SQLCHAR * /*szTableName*/, SQLSMALLINT /*cbTableName*/, SQLCHAR * /*szColumnName*/, SQLSMALLINT /*cbColumnName*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(hstmt);
}

extern "C" SQLRETURN SQL_API SQLColumns(SQLHSTMT StatementHandle, SQLCHAR * /*CatalogName*/, SQLSMALLINT /*NameLength1*/, SQLCHAR * /*SchemaName*/, SQLSMALLINT /*NameLength2*/, SQLCHAR * /*TableName*/, SQLSMALLINT /*NameLength3*/, SQLCHAR * /*ColumnName*/, SQLSMALLINT /*NameLength4*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
}

extern "C" SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT StatementHandle, SQLUSMALLINT /*ColumnNumber*/, SQLCHAR * /*ColumnName*/, SQLSMALLINT /*BufferLength*/, SQLSMALLINT * /*NameLength*/, SQLSMALLINT * /*DataType*/, SQLULEN * /*ColumnSize*/, SQLSMALLINT * /*DecimalDigits*/, SQLSMALLINT * /*Nullable*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
}

extern "C" SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT hstmt, SQLUSMALLINT /*ipar*/, SQLSMALLINT * /*pfSqlType*/, SQLULEN * /*pcbParamDef*/, SQLSMALLINT * /*pibScale*/, SQLSMALLINT * /*pfNullable*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(hstmt);
}

extern "C" SQLRETURN SQL_API SQLExecDirect(SQLHSTMT StatementHandle, SQLCHAR * /*StatementText*/, SQLINTEGER /*TextLength*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
}

extern "C" SQLRETURN SQL_API SQLExecute(SQLHSTMT StatementHandle) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
}

extern "C" SQLRETURN SQL_API SQLExtendedFetch(SQLHSTMT hstmt, SQLUSMALLINT /*fFetchType*/, SQLLEN /*irow*/, SQLULEN * /*pcrow*/, SQLUSMALLINT * /*rgfRowStatus*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(hstmt);
}

extern "C" SQLRETURN SQL_API SQLFetch(SQLHSTMT StatementHandle) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
}

extern "C" SQLRETURN SQL_API SQLForeignKeys(SQLHSTMT hstmt, SQLCHAR * /*szPkCatalogName*/, SQLSMALLINT /*cbPkCatalogName*/, SQLCHAR * /*szPkSchemaName*/, SQLSMALLINT /*cbPkSchemaName*/, SQLCHAR * /*szPkTableName*/, SQLSMALLINT /*cbPkTableName*/, SQLCHAR * /*szFkCatalogName*/, SQLSMALLINT /*cbFkCatalogName*/, SQLCHAR * /*szFkSchemaName*/, SQLSMALLINT /*cbFkSchemaName*/, SQLCHAR * /*szFkTableName*/, SQLSMALLINT /*cbFkTableName*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(hstmt);
}

extern "C" SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT StatementHandle, SQLUSMALLINT Option) {
  if (StatementHandle == nullptr) return SQL_INVALID_HANDLE;
  if (Option == SQL_DROP) return tarnodbc::DropStatement(static_cast<tarnodbc::Stmt*>(StatementHandle));
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
}

extern "C" SQLRETURN SQL_API SQLGetCursorName(SQLHSTMT StatementHandle, SQLCHAR * /*CursorName*/, SQLSMALLINT /*BufferLength*/, SQLSMALLINT * /*NameLength*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
}

extern "C" SQLRETURN SQL_API SQLGetData(SQLHSTMT StatementHandle, SQLUSMALLINT /*ColumnNumber*/, SQLSMALLINT /*TargetType*/, SQLPOINTER /*TargetValue*/, SQLLEN /*BufferLength*/, SQLLEN * /*StrLen_or_Ind*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
}

extern "C" SQLRETURN SQL_API SQLGetStmtOption(SQLHSTMT StatementHandle, SQLUSMALLINT /*Option*/, SQLPOINTER /*Value*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
}

extern "C" SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT StatementHandle, SQLSMALLINT /*DataType*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
}

extern "C" SQLRETURN SQL_API SQLMoreResults(SQLHSTMT hstmt) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(hstmt);
}

extern "C" SQLRETURN SQL_API SQLNativeSql(SQLHDBC hdbc, SQLCHAR * /*szSqlStrIn*/, SQLINTEGER /*cbSqlStrIn*/, SQLCHAR * /*szSqlStr*/, SQLINTEGER /*cbSqlStrMax*/, SQLINTEGER * /*pcbSqlStr*/) {
  return tarnodbc::NotCapable<tarnodbc::Dbc>(hdbc);
}

extern "C" SQLRETURN SQL_API SQLNumParams(SQLHSTMT hstmt, SQLSMALLINT * /*pcpar*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(hstmt);
}

extern "C" SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT StatementHandle, SQLSMALLINT * /*ColumnCount*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
}

extern "C" SQLRETURN SQL_API SQLParamData(SQLHSTMT StatementHandle, SQLPOINTER * /*Value*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
}

extern "C" SQLRETURN SQL_API SQLParamOptions(SQLHSTMT hstmt, SQLULEN /*crow*/, SQLULEN * /*pirow*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(hstmt);
}

extern "C" SQLRETURN SQL_API SQLPrepare(SQLHSTMT StatementHandle, SQLCHAR * /*StatementText*/, SQLINTEGER /*TextLength*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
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

extern "C" SQLRETURN SQL_API SQLRowCount(SQLHSTMT StatementHandle, SQLLEN * /*RowCount*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
}

extern "C" SQLRETURN SQL_API SQLSetCursorName(SQLHSTMT StatementHandle, SQLCHAR * /*CursorName*/, SQLSMALLINT /*NameLength*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
}

extern "C" SQLRETURN SQL_API SQLSetPos(SQLHSTMT hstmt, SQLSETPOSIROW /*irow*/, SQLUSMALLINT /*fOption*/, SQLUSMALLINT /*fLock*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(hstmt);
}

extern "C" SQLRETURN SQL_API SQLSetScrollOptions(SQLHSTMT hstmt, SQLUSMALLINT /*fConcurrency*/, SQLLEN /*crowKeyset*/, SQLUSMALLINT /*crowRowset*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(hstmt);
}

extern "C" SQLRETURN SQL_API SQLSetStmtOption(SQLHSTMT StatementHandle, SQLUSMALLINT /*Option*/, SQLULEN /*Value*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
}

extern "C" SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT StatementHandle, SQLUSMALLINT /*IdentifierType*/, SQLCHAR * /*CatalogName*/, SQLSMALLINT /*NameLength1*/, SQLCHAR * /*SchemaName*/, SQLSMALLINT /*NameLength2*/, SQLCHAR * /*TableName*/, SQLSMALLINT /*NameLength3*/, SQLUSMALLINT /*Scope*/, SQLUSMALLINT /*Nullable*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
}

extern "C" SQLRETURN SQL_API SQLStatistics(SQLHSTMT StatementHandle, SQLCHAR * /*CatalogName*/, SQLSMALLINT /*NameLength1*/, SQLCHAR * /*SchemaName*/, SQLSMALLINT /*NameLength2*/, SQLCHAR * /*TableName*/, SQLSMALLINT /*NameLength3*/, SQLUSMALLINT /*Unique*/, SQLUSMALLINT /*Reserved*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
}

extern "C" SQLRETURN SQL_API SQLTablePrivileges(SQLHSTMT hstmt, SQLCHAR * /*szCatalogName*/, SQLSMALLINT /*cbCatalogName*/, SQLCHAR * /*szSchemaName*/, SQLSMALLINT /*cbSchemaName*/, SQLCHAR * /*szTableName*/, SQLSMALLINT /*cbTableName*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(hstmt);
}

extern "C" SQLRETURN SQL_API SQLTables(SQLHSTMT StatementHandle, SQLCHAR * /*CatalogName*/, SQLSMALLINT /*NameLength1*/, SQLCHAR * /*SchemaName*/, SQLSMALLINT /*NameLength2*/, SQLCHAR * /*TableName*/, SQLSMALLINT /*NameLength3*/, SQLCHAR * /*TableType*/, SQLSMALLINT /*NameLength4*/) {
  return tarnodbc::NotCapable<tarnodbc::Stmt>(StatementHandle);
}

extern "C" SQLRETURN SQL_API SQLTransact(SQLHENV EnvironmentHandle, SQLHDBC ConnectionHandle, SQLUSMALLINT /*CompletionType*/) {
  if (ConnectionHandle != nullptr) return tarnodbc::NotCapable<tarnodbc::Dbc>(ConnectionHandle);
  return tarnodbc::NotCapable<tarnodbc::Env>(EnvironmentHandle);
}
