#pragma once
// A hierarchical store of named, typed values under keys such as
// "SYSTEM\CurrentControlSet\Services\<name>" ("\" and "/" both separate levels). Each hive
// is one configuration database: the system hive at $VZK_REGISTRY_SYSTEM, the user hive at
// $VZK_REGISTRY_USER (defaults under ~/.vzk). Nothing is thrown; results are codes.
//
// HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\SOFTWARE\Classes. HKEY_USERS holds the hives that
// this process loaded (VZKREG_LoadHive), each under its own name: the first level of a key
// below HKEY_USERS names the hive, the rest is the key inside it. A hive's root holds keys,
// not values.
#include <string>
#include <vector>

inline constexpr long VZKREG_HKEY_LOCAL_MACHINE = 1;
inline constexpr long VZKREG_HKEY_CURRENT_USER = 2;
inline constexpr long VZKREG_HKEY_CLASSES_ROOT = 3;
inline constexpr long VZKREG_HKEY_USERS = 4;

// Value types (the registry's own numbering).
inline constexpr long VZKREG_SZ = 1;
inline constexpr long VZKREG_EXPAND_SZ = 2;
inline constexpr long VZKREG_BINARY = 3;
inline constexpr long VZKREG_DWORD = 4;

// Result codes.
inline constexpr int VZKREG_OK = 0;
inline constexpr int VZKREG_ERROR = -1;          // bad argument, or the hive cannot be used
inline constexpr int VZKREG_NO_KEY = -2;         // the key does not exist
inline constexpr int VZKREG_NO_VALUE = -3;       // the key exists but not the value
inline constexpr int VZKREG_MORE_DATA = -4;      // the buffer is too small

inline constexpr long VZKREG_MAX_VALUE = 4096;

// The file that holds a hive (HKEY_CLASSES_ROOT: the system hive's); empty for an unknown
// hive and for HKEY_USERS, whose hives are files of their own.
std::string VZKREG_HivePath(long hive);

// The user hive of a user whose home folder is homeDir: the file that HKEY_CURRENT_USER is
// by default when that user runs a program.
std::string VZKREG_UserHivePath(const std::string& homeDir);

// Makes the hive file visible as HKEY_USERS\<name> for this process; the file is created
// by the first write. Folders and the file that the layer creates for the hive are given to
// ownerUid and ownerGid (-1: left to the process). Loading a name again with the same file
// succeeds; with another file it fails. 0 or -1.
int VZKREG_LoadHive(const char* name, const char* file, long ownerUid, long ownerGid);
// Takes the hive away again. 0, or -2 when no hive of that name is loaded.
int VZKREG_UnloadHive(const char* name);

// Creates the key and its ancestors. 0 or -1.
int VZKREG_CreateKey(long hive, const char* key);
// 1 when the key exists, 0 when not, -1 on error.
int VZKREG_KeyExists(long hive, const char* key);
// Deletes the key with its values and subkeys. 0, -2 or -1.
int VZKREG_DeleteKey(long hive, const char* key);
// The names of the key's direct subkeys, in the store's order (values are not listed).
// 0, -2 or -1.
int VZKREG_EnumKeys(long hive, const char* key, std::vector<std::string>* names);
// The names of the key's values, in the store's order. 0, -2 or -1.
int VZKREG_EnumValues(long hive, const char* key, std::vector<std::string>* names);

// Stores a value (creating the key); size is the data's byte count (for SZ, the text's
// length with its NUL). 0 or -1.
int VZKREG_SetValue(long hive, const char* key, const char* name, long type, const void* data, long size);
// Reads a value into buf (size bytes); *type and *length get its type and byte count.
// 0, -2, -3, -4 (length still set) or -1.
int VZKREG_QueryValue(long hive, const char* key, const char* name, long* type, void* buf, long size,
                      long* length);
// Deletes one value. 0, -2, -3 or -1.
int VZKREG_DeleteValue(long hive, const char* key, const char* name);

// Text helpers over SetValue/QueryValue for SZ values.
int VZKREG_SetString(long hive, const char* key, const char* name, const std::string& value);
int VZKREG_GetString(long hive, const char* key, const char* name, std::string* value);
int VZKREG_SetDword(long hive, const char* key, const char* name, long value);
int VZKREG_GetDword(long hive, const char* key, const char* name, long* value);
