#pragma once
// The console's cache of the name lists its alerter dialogs offer: the QORs a QOR knows, the
// entities of an agent and the event ids of an alerter, each fetched the first time it is
// wanted and kept until FreeAll (Connect and Disconnect call it, so that no list outlives its
// session). Keys are upper-cased. A list whose load failed stays cached: its own load result
// tells the dialog so.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "tmsg/session.h"
#include "vzk/ui/runtime_class.h"
#include "vzkmon/client_lists.h"

class CTarnCLists : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCLists)

 public:
  CTarnCLists();
  ~CTarnCLists() override;
  CTarnCLists(const CTarnCLists&) = delete;
  CTarnCLists& operator=(const CTarnCLists&) = delete;

  // The cached list, or null.
  CTarnCLQORList* FindServerList(const std::string& qorName);
  // Takes the cached list or caches a new one, then loads it (always): the load's result.
  int GetServerList(HTSESS session, int32_t timeoutMs, const std::string& qorName);
  // Reloads the cached list: the reload's result, 0 when none is cached.
  int RefreshServerList(const std::string& qorName);

  CTarnCLEntList* FindEntityList(const std::string& first, const std::string& second);
  int GetEntityList(HTSESS session, int32_t timeoutMs, const std::string& first, const std::string& second);
  int RefreshEntityList(const std::string& first, const std::string& second);

  CTarnCLEventIDList* FindEventIDList(const std::string& name);
  int GetEventIDList(HTSESS session, int32_t timeoutMs, const std::string& name);
  int RefreshEventIDList(const std::string& name);

  // Deletes every list; the maps are absent afterwards.
  void FreeAll();

 private:
  template <class L>
  using Map = std::optional<std::map<std::string, std::unique_ptr<L>>>;

  Map<CTarnCLQORList> servers_;
  Map<CTarnCLEntList> entities_;
  Map<CTarnCLEventIDList> eventIds_;
};
