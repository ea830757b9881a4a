#pragma once
// The console's cache of the name lists its dialogs offer: the QORs a QOR knows, the
// entities of an agent and the event ids of an agent, each fetched the first time it is
// asked for and kept until the cache is emptied. Keys are upper-cased. A get always loads
// (into the cached list, or a new one that it caches); a find only looks. A list whose load
// failed stays cached with what it has. Connect and Disconnect empty the cache, so that no
// list outlives the session it came from.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "tmsg/session.h"
#include "vzk/ui/runtime_class.h"
#include "vzkmon/client_lists.h"

class CTarnCLists : public vzk::ui::Object {
 public:
  CTarnCLists() = default;
  ~CTarnCLists() override;
  CTarnCLists(const CTarnCLists&) = delete;
  CTarnCLists& operator=(const CTarnCLists&) = delete;

  // Never saved.
  void Serialize(vzk::ui::Archive&) override {}

  // The cached list, or null.
  CTarnCLQORList* FindServerList(const std::string& qorName) const;
  // Loads the list (cached first when new) and gives the load's result.
  int GetServerList(HTSESS session, int32_t timeoutMs, const std::string& qorName);
  // Reloads a cached list; 0 when there is none.
  int RefreshServerList(const std::string& qorName);

  // first and second name (QOR and agent) joined by ".".
  CTarnCLEntList* FindEntityList(const std::string& first, const std::string& second) const;
  int GetEntityList(HTSESS session, int32_t timeoutMs, const std::string& first, const std::string& second);
  int RefreshEntityList(const std::string& first, const std::string& second);

  CTarnCLEventIDList* FindEventIDList(const std::string& name) const;
  int GetEventIDList(HTSESS session, int32_t timeoutMs, const std::string& name);
  int RefreshEventIDList(const std::string& name);

  // Deletes every list and the three maps.
  void FreeAll();
  // Whether a map exists (made by the first get of its kind).
  bool HasServerMap() const { return servers_ != nullptr; }
  bool HasEntityMap() const { return entities_ != nullptr; }
  bool HasEventIDMap() const { return eventIds_ != nullptr; }

 private:
  template <class L>
  using Map = std::map<std::string, std::unique_ptr<L>>;

  std::unique_ptr<Map<CTarnCLQORList>> servers_;
  std::unique_ptr<Map<CTarnCLEntList>> entities_;
  std::unique_ptr<Map<CTarnCLEventIDList>> eventIds_;
};
