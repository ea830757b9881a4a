/*
 * qelif: the entity-management library. Plain C functions over handle numbers: log in to a
 * QOR, manage database entities, attach collections and read their rows.
 *
 * Every number of this interface is a 32-bit signed integer (int32_t), whatever the width
 * of "long" on the host, so the records below keep their byte sizes on 64-bit hosts too.
 *
 * Results: 0 or a count is success, -1 failure, -2 a time-out where a function says so;
 * other values are statuses passed on from the server. Functions that return a pointer
 * return NULL on failure. After every call except TQEL_GetLastStatusNo and
 * TQEL_GetLastStatusMsg, those two describe that call: 0 and an empty text after a success,
 * the failure's number and text (at most 255 characters) otherwise.
 *
 * Error-text buffers (char *errorText) must have room for at least 303 characters.
 *
 * All functions may be called from any thread; they run one at a time.
 */
#ifndef QELIF_H
#define QELIF_H

#include <stdint.h>

#if defined(__GNUC__)
#define QELIF_API __attribute__((visibility("default")))
#else
#define QELIF_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A column dictionary of a result (36-byte header, then 128-byte column records); the
 * library hands out pointers to the dictionaries of attached collections. */
typedef struct TDICT TDICT;

/* The caller's callback: (handle number, handle type 1 connection or 2 collection,
 * event 1 a status or release was recorded / 2 new result data). It is called on the
 * thread that runs TQEL_ProcessServerMessages and may call the library again. */
typedef void (*TQEL_CALLBACK)(int32_t handle, int32_t handleType, int32_t event);

/* The entity record of the entity functions (844 bytes; the caller's record may carry
 * further fields behind these). */
typedef struct QEL_ENTITYSTRUCT {
  char name[64];            /* entity name */
  char qorName[32];         /* name of the QOR that keeps the entity */
  int32_t local;            /* non-zero: the database is on the QOR's host */
  int32_t typeCode;         /* 1 SYBASE, 2 ORACLE, other MSSQLSERVER */
  char connectString[128];  /* the database's connect string */
  char publicUserId[32];    /* user id for monitoring the database */
  char publicPassword[32];  /* its password */
  char version[32];         /* database version */
  int32_t keepAlive;
  char attributes[512];
} QEL_ENTITYSTRUCT;

/* ---- Frame: trace, last status, installation root, small helpers ---------------- */

/* level > 0 opens the trace (fileName, or the name given before, or <home>/log/QELIF.LOG),
 * 0 closes it, < 0 changes nothing. 0; -1 when a named file cannot be opened. */
QELIF_API int32_t TQEL_EnableTrace(int32_t level, const char *fileName);
QELIF_API int32_t TQEL_GetLastStatusNo(void);
/* Library memory, valid until the next call. */
QELIF_API const char *TQEL_GetLastStatusMsg(void);
/* The installation root into buffer (at most bufferSize - 1 characters): its length, or -1. */
QELIF_API int32_t TQEL_GetHomePath(char *buffer, int32_t bufferSize);
/* Frees a list that the library handed out and sets *list to NULL. 0 or -1. */
QELIF_API int32_t TQEL_FreeCharPtr(char **list);
QELIF_API int32_t TQEL_SleepMS(int32_t milliseconds);
/* Non-zero when a key press waits on the calling process's terminal. */
QELIF_API int32_t TQEL_kbhit(void);

/* ---- Server connections ----------------------------------------------------------- */

/* Logs in to the local QOR (found through the installation's cfg folder). timeoutSec is
 * the login wait (at least 1 s); requests on the connection wait at least 20 s. */
QELIF_API int32_t TQEL_Connect(const char *user, const char *password, int32_t timeoutSec,
                               TQEL_CALLBACK callback, int32_t *connection);
/* Logs in to the QOR of a connect string ("socket,stream,client,host,port"). -10 when the
 * login was rejected. */
QELIF_API int32_t TQEL_ConnectByIP(const char *connectString, const char *user, const char *password,
                                   int32_t timeoutSec, TQEL_CALLBACK callback, int32_t *connection,
                                   char *errorText);
QELIF_API int32_t TQEL_Disconnect(int32_t connection);
/* Lines "name domain serial connectstring", each ended by a NUL, of the QORs that answer
 * within 2 seconds; host is "host[,port]" or NULL. The number of QORs that answered. */
QELIF_API int32_t TQEL_EnumActiveQor(char *buffer, int32_t bufferSize, const char *host, char *errorText);
/* 0 started / stopped; 1 it was already running / not running; -1 failure. */
QELIF_API int32_t TQEL_StartQOR(void);
QELIF_API int32_t TQEL_StopQOR(void);

/* ---- Entity and database commands -------------------------------------------------- */

QELIF_API int32_t TQEL_EnumEntityTypes(char *buffer, int32_t bufferSize);
QELIF_API int32_t TQEL_EnumEntitiesByType(int32_t connection, const char *type, char *buffer,
                                          int32_t bufferSize);
QELIF_API int32_t TQEL_DiscoverEntitiesByType(int32_t connection, const char *type, char **list,
                                              int32_t bufferSize, char *errorText);
QELIF_API int32_t TQEL_PingDBNamesByType(int32_t connection, const char *type, char *names, char *errorText);
QELIF_API int32_t TQEL_ConnectDBByType(const char *entity, const char *userId, const char *password,
                                       char *version, const char *type, int32_t connection, char *errorText);
QELIF_API int32_t TQEL_GrantRole(const char *connectString, const char *dbaId, const char *dbaPassword,
                                 const char *version, const char *type, const char *userId,
                                 int32_t connection, char *errorText);
QELIF_API int32_t TQEL_InsertEntity(QEL_ENTITYSTRUCT *entity, char *errorText, const char *agent,
                                    int32_t connection);
QELIF_API int32_t TQEL_EditEntity(QEL_ENTITYSTRUCT *entity, char *errorText, const char *agent,
                                  int32_t connection);
QELIF_API int32_t TQEL_DeleteEntity(QEL_ENTITYSTRUCT *entity, char *errorText, const char *agent,
                                    int32_t connection);
QELIF_API int32_t TQEL_InstallObjects(QEL_ENTITYSTRUCT *entity, char *errorText, const char *agent,
                                      int32_t connection);
QELIF_API int32_t TQEL_UninstallObjects(QEL_ENTITYSTRUCT *entity, char *errorText, const char *agent,
                                        int32_t connection);

/* ---- Collections and rows ----------------------------------------------------------- */

QELIF_API int32_t TQEL_EnumCollections(int32_t connection, const char *type, const char *entity, char *buffer,
                                       int32_t bufferSize);
QELIF_API int32_t TQEL_AttachCollection(int32_t connection, const char *type, const char *entity,
                                        const char *collection, const char *options, int32_t intervalSec,
                                        TQEL_CALLBACK callback, int32_t *collectionHandle, TDICT **dictionary);
QELIF_API int32_t TQEL_DetachCollection(int32_t collection);
QELIF_API int32_t TQEL_ProcessServerMessages(int32_t connection);
QELIF_API int32_t TQEL_SetSynchInterval(int32_t connection, const char *type, int32_t seconds);
QELIF_API int32_t TQEL_Execute(int32_t collection);
QELIF_API int32_t TQEL_ExecuteAll(int32_t connection);
QELIF_API int32_t TQEL_GetRowCount(int32_t collection);
QELIF_API int32_t TQEL_GetData(int32_t collection, int32_t row, int32_t column, int32_t *plDataType,
                               void *pRtnBuffer, int32_t bufferSize, int32_t *plDataSize);
QELIF_API TDICT *TQEL_GetDictionaryPtr(int32_t collection);
QELIF_API int32_t TQEL_GetColNumFromColName(int32_t collection, const char *pszColName);
QELIF_API int32_t TQEL_GetRowIDLen(int32_t collection);
QELIF_API int32_t TQEL_GetRowID(int32_t collection, int32_t row, char *pszRowID, int32_t bufferSize);
QELIF_API int32_t TQEL_GetRowIDList(int32_t collection, char **ppszList);
QELIF_API int32_t TQEL_FindRowByRowID(int32_t collection, const char *pszRowID);
QELIF_API int32_t TQEL_GetValue(int32_t collection, const char *pszRowID, const char *pszColName,
                                int32_t *plDataType, void *pRtnBuffer, int32_t bufferSize, int32_t *plDataSize);
QELIF_API int32_t TQEL_ParseRowID(const char *pszRowID, char **ppszList);
QELIF_API const char *TQEL_GetCollEntityName(int32_t collection);
QELIF_API const char *TQEL_GetCollCollectionName(int32_t collection);
QELIF_API const char *TQEL_GetCollEntityType(int32_t collection);

#ifdef __cplusplus
}
#endif

#endif /* QELIF_H */
