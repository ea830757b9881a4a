#pragma once
// LIST (the agent's objects, users, entities, collections and actions, each a dictionary
// and a one-block result) and INSTALL / UNINSTALL objects.
//
// Status locations: module 10, functions 45 (collections), 150 (lists), 340 and 350
// (install, uninstall).
#include <cstdint>
#include <string>
#include <vector>

#include "nuv/collector.h"
#include "tmsg/session.h"

struct TNUV_COLLECTIONROW {
  std::string name;         // at most 31 characters in a row
  std::string description;  // at most 127
};

// The list word (an empty word lists ACTIVE) with its option text, for sender: the
// dictionary and the result to send, and the row count; -1 with the status pushed.
long TNUV_List(COLLDATA* data, const int32_t sender[3], const std::string& word, const std::string& options,
               std::vector<unsigned char>* dict, std::vector<unsigned char>* result);

// The collections an entity (entity set) or a type with attributes (entity NULL) can use,
// bind-variable collections left out, user-defined files after them. The count, or -1.
long TNUV_ListCollections(const char* entity, const char* type, const char* attributes,
                          std::vector<TNUV_COLLECTIONROW>* rows);

// Connects to the entity publicly in install or uninstall mode and releases that
// connection and the sender's private ones; 0, or -1 with the status pushed.
int TNUV_InstallObjects(COLLDATA* data, HTSESS session, TIPC_MSG* msg, const char* entityName, const int32_t sender[3],
                        bool install);
