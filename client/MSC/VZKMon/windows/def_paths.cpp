#include "vzkmon/def_paths.h"

#include <memory>

std::string CTarnWindowPath(const CTarnCEntity& entity, const std::string& window) {
  return "Windows/" + entity.GetType() + "/" + window;
}

std::string CTarnVersionPath(const CTarnCEntity& entity, const std::string& window, const std::string& version) {
  return CTarnWindowPath(entity, window) + "/Versions/" + version;
}

std::string CTarnControlPath(const CTarnCEntity& entity, const std::string& window, const std::string& version,
                             const std::string& control) {
  return CTarnVersionPath(entity, window, version) + "/Controls/" + control;
}

void CTarnRecordError(CTarnCErrorArray* errors, const std::string& location, const std::string& message) {
  if (errors == nullptr) return;
  auto e = std::make_unique<CTarnCError>();
  e->SetLocation(location);
  e->SetMessage(message);
  errors->Add(std::move(e));
}
