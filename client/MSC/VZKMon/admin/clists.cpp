#include "vzkmon/clists.h"

#include "vzkmon/entity.h"

using vzk::ui::Object;
VZK_IMPLEMENT_SERIAL(CTarnCLists, Object, 0)

namespace {

template <class L>
L* Find(const std::optional<std::map<std::string, std::unique_ptr<L>>>& map, const std::string& key) {
  if (!map) return nullptr;
  const auto it = map->find(CTarnUpper(key));
  return it != map->end() ? it->second.get() : nullptr;
}

template <class L>
L& Take(std::optional<std::map<std::string, std::unique_ptr<L>>>& map, const std::string& key) {
  if (!map) map.emplace();
  std::unique_ptr<L>& slot = (*map)[CTarnUpper(key)];
  if (slot == nullptr) slot = std::make_unique<L>();
  return *slot;
}

std::string Joined(const std::string& first, const std::string& second) { return first + "." + second; }

}  // namespace

CTarnCLists::CTarnCLists() = default;
CTarnCLists::~CTarnCLists() { FreeAll(); }

CTarnCLQORList* CTarnCLists::FindServerList(const std::string& qorName) { return Find(servers_, qorName); }

int CTarnCLists::GetServerList(HTSESS session, int32_t timeoutMs, const std::string& qorName) {
  return Take(servers_, qorName).Load(session, timeoutMs, qorName);
}

int CTarnCLists::RefreshServerList(const std::string& qorName) {
  CTarnCLQORList* l = FindServerList(qorName);
  return l != nullptr ? l->Reload() : 0;
}

CTarnCLEntList* CTarnCLists::FindEntityList(const std::string& first, const std::string& second) {
  return Find(entities_, Joined(first, second));
}

int CTarnCLists::GetEntityList(HTSESS session, int32_t timeoutMs, const std::string& first,
                               const std::string& second) {
  return Take(entities_, Joined(first, second)).Load(session, timeoutMs, first, second);
}

int CTarnCLists::RefreshEntityList(const std::string& first, const std::string& second) {
  CTarnCLEntList* l = FindEntityList(first, second);
  return l != nullptr ? l->Reload() : 0;
}

CTarnCLEventIDList* CTarnCLists::FindEventIDList(const std::string& name) { return Find(eventIds_, name); }

int CTarnCLists::GetEventIDList(HTSESS session, int32_t timeoutMs, const std::string& name) {
  return Take(eventIds_, name).Load(session, timeoutMs, name);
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
