// Environment and connection handles: allocation, the environment's 16 connection slots,
// and freeing.
#include <memory>
#include <new>

#include "driver_handles.h"

namespace tarnodbc {
namespace {

// Enters dbc in the first empty slot; false (posted on the environment) when all are full.
bool AddDbcToEnv(Env* env, Dbc* dbc) {
  // The loop variable is a reference to the pointer, so the assignment below lands in the
  // environment's own array.
  for (Dbc*& slot : env->dbcs) {
    if (slot == nullptr) {
      slot = dbc;
      return true;
    }
  }
  PostDriverError(env, "S1001", "Max HDBCs already allocated for this Env!");
  return false;
}

// Empties the slot in place so that AddDbcToEnv can use it again. A connection that is not listed
// posts S1001 on the environment, but SQLFreeConnect still returns success.
void RemoveDbcFromEnv(Env* env, Dbc* dbc) {
  for (Dbc*& slot : env->dbcs) {
    if (slot == dbc) {
      slot = nullptr;
      return;
    }
  }
  PostDriverError(env, "S1001", "HDBC not in Env HDBC List!");
}

}  // namespace
}  // namespace tarnodbc

using tarnodbc::Dbc;
using tarnodbc::Env;

extern "C" SQLRETURN SQL_API SQLAllocEnv(SQLHENV* phenv) {
  if (phenv == nullptr) return SQL_ERROR;
  *phenv = SQL_NULL_HENV;
  // A failed allocation must come back as nullptr, since a C caller cannot catch an exception.
  Env* env = new (std::nothrow) Env();
  if (env == nullptr) return SQL_ERROR;
  *phenv = env;
  return SQL_SUCCESS;
}

extern "C" SQLRETURN SQL_API SQLFreeEnv(SQLHENV henv) {
  if (henv == nullptr) return SQL_INVALID_HANDLE;
  Env* env = static_cast<Env*>(henv);
  // Every connection keeps a pointer to its environment, which SQLFreeConnect follows, so the
  // environment may go only when all slots are empty.
  for (Dbc* d : env->dbcs) {
    if (d != nullptr) {
      tarnodbc::PostDriverError(env, "S1010", "HDBC's still Allocated for this HENV!");
      return SQL_ERROR;
    }
  }
  std::unique_ptr<Env> owned(env);
  return SQL_SUCCESS;
}

extern "C" SQLRETURN SQL_API SQLAllocConnect(SQLHENV henv, SQLHDBC* phdbc) {
  if (henv == nullptr) return SQL_INVALID_HANDLE;
  Env* env = static_cast<Env*>(henv);
  if (phdbc == nullptr) return SQL_ERROR;
  *phdbc = SQL_NULL_HDBC;
  // Owned here until release() below, so a full environment deletes the new connection on return
  // and leaves *phdbc as SQL_NULL_HDBC.
  std::unique_ptr<Dbc> dbc(new (std::nothrow) Dbc());
  if (!dbc) {
    tarnodbc::PostDriverError(env, "S1001", "Could not malloc HDBC!");
    return SQL_ERROR;
  }
  dbc->env = env;
  if (!tarnodbc::AddDbcToEnv(env, dbc.get())) return SQL_ERROR;
  *phdbc = dbc.release();
  return SQL_SUCCESS;
}

extern "C" SQLRETURN SQL_API SQLFreeConnect(SQLHDBC hdbc) {
  if (hdbc == nullptr) return SQL_INVALID_HANDLE;
  Dbc* dbc = static_cast<Dbc*>(hdbc);
  if (dbc->connected) {
    tarnodbc::PostDriverError(dbc, "S1010", "The HDBC is still Connected!");
    return SQL_ERROR;
  }
  // Deletes the connection at return, after RemoveDbcFromEnv has looked it up by its address.
  std::unique_ptr<Dbc> owned(dbc);
  if (dbc->env != nullptr) tarnodbc::RemoveDbcFromEnv(dbc->env, dbc);
  return SQL_SUCCESS;
}
