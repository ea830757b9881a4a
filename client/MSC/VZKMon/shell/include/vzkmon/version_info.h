#pragma once
// Versions of the console's parts: one record per part (product, version, company,
// description) read from a configuration database's Version_Info, and the set of the
// program, the console's configuration and each module listed under Modules.
#include <optional>
#include <string>

#include "vzk/ui/archive.h"
#include "vzk/ui/runtime_class.h"
#include "vzkmon/object_array.h"

class CTarnCVersionInfo : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCVersionInfo)

 public:
  static constexpr const char* kKey = "Version_Info";

  CTarnCVersionInfo() = default;
  // The four texts in order; a record the archive cannot hold whole changes nothing.
  void Serialize(vzk::ui::Archive& ar) override;

  virtual int SetProduct(const std::string& text);
  virtual std::string GetProduct() const { return product_; }
  virtual int SetVersion(const std::string& text);
  virtual std::string GetVersion() const { return version_; }
  virtual int SetCompany(const std::string& text);
  virtual std::string GetCompany() const { return company_; }
  virtual int SetDescription(const std::string& text);
  virtual std::string GetDescription() const { return description_; }
  virtual CTarnCVersionInfo* GetThis() { return this; }
  // Reads Version_Info of the database (a path of the program's folder when relative): 1,
  // or 0 when it cannot be opened, Product or Version is missing, or an entry fails; the
  // record changes only on success.
  virtual int Load(const std::string& configFile);

 private:
  std::string product_, version_, company_, description_;
};

class CTarnCVersionInfoArray : public CTarnObArray<CTarnCVersionInfo> {
 public:
  // The program's record (when a product is given), an empty entry, the console's record,
  // then one record per module below Modules (ALERTER skipped). The number of module names
  // read (skipped ones included); 0 on any failure or when there are none.
  int Load(const std::string& consoleConfigFile, const std::optional<std::string>& product = std::nullopt,
           const std::optional<std::string>& version = std::nullopt,
           const std::optional<std::string>& company = std::nullopt,
           const std::optional<std::string>& description = std::nullopt);
  int GetCount() const { return GetSize(); }
};
