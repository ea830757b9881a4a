#include "vzkmon/tarn_lists.h"

#include "vzkmon/entity.h"

namespace {

template <class L>
L* Lookup(const std::unique_ptr<std::map<std::string, std::unique_ptr<L>>>& map, const std::string& key) {
  if (map == nullptr) return nullptr;
  const auto it = map->find(key);
  return it != map->end() ? it->second.get() : nullptr;
}

// The cached list of key, made (and the map too) when missing.
template <class L>
L* Cached(std::unique_ptr<std::map<std::string, std::unique_ptr<L>>>& map, const std::string& key) {
  if (map == nullptr) map = std::make_unique<std::map<std::string, std::unique_ptr<L>>>();
  std::unique_ptr<L>& slot = (*map)[key];
  if (slot == nullptr) slot = std::make_unique<L>();
  return slot.get();
}

std::string EntityKey(const std::string& first, const std::string& second) { return CTarnUpper(first + "." + second); }

}  // namespace

CTarnCLists::~CTarnCLists() { FreeAll(); }

CTarnCLQORList* CTarnCLists::FindServerList(const std::string& qorName) const {
  return Lookup(servers_, CTarnUpper(qorName));
}

int CTarnCLists::GetServerList(HTSESS session, int32_t timeoutMs, const std::string& qorName) {
  return Cached(servers_, CTarnUpper(qorName))->Load(session, timeoutMs, qorName);
}

int CTarnCLists::RefreshServerList(const std::string& qorName) {
  CTarnCLQORList* l = FindServerList(qorName);
  return l != nullptr ? l->Reload() : 0;
}

CTarnCLEntList* CTarnCLists::FindEntityList(const std::string& first, const std::string& second) const {
  return Lookup(entities_, EntityKey(first, second));
}

int CTarnCLists::GetEntityList(HTSESS session, int32_t timeoutMs, const std::string& first, const std::string& second) {
  return Cached(entities_, EntityKey(first, second))->Load(session, timeoutMs, first, second);
}

int CTarnCLists::RefreshEntityList(const std::string& first, const std::string& second) {
  CTarnCLEntList* l = FindEntityList(first, second);
  return l != nullptr ? l->Reload() : 0;
}

CTarnCLEventIDList* CTarnCLists::FindEventIDList(const std::string& name) const {
  return Lookup(eventIds_, CTarnUpper(name));
}

int CTarnCLists::GetEventIDList(HTSESS session, int32_t timeoutMs, const std::string& name) {
  return Cached(eventIds_, CTarnUpper(name))->Load(session, timeoutMs, name);
}

int CTarnCLists::RefreshEventIDList(const std::string& name) {
  CTarnCLEventIDList* l = FindEventIDList(name);
  return l != nullptr ? l->Reload() : 0;
}

void CTarnCLists::FreeAll() {
  servers_.reset();
  entities_.reset();
  eventIds_.reset();
}
