/*
 * Reads and extends the file of QOR records through the C interface of qordata.h. The closers free
 * the data and info handles on every return path, while the list and its iterators are released by
 * hand. Each call opens the file by its path again, so nothing is kept between calls.
 */
#include "dbfinder/qor_data_file.h"

#include <filesystem>
#include <memory>

#include "qorfiles/qordata.h"

namespace dbfinder {

namespace {
struct DataCloser {
  void operator()(TQORDATA* d) const { TQORDATA_destroy(d); }
};
struct InfoCloser {
  void operator()(TQORINFO* i) const { TQORINFO_destroy(i); }
};
using Data = std::unique_ptr<TQORDATA, DataCloser>;
using Info = std::unique_ptr<TQORINFO, InfoCloser>;

// Building a std::string from a null pointer is undefined, so null becomes empty text.
std::string Text(const char* s) { return s != nullptr ? s : ""; }
}  // namespace

std::string DefaultQorDataPath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "../cfg/qordata.txt";
  // For a program at /opt/app/bin/setup this gives /opt/app/cfg/qordata.txt.
  return (self.parent_path().parent_path() / "cfg" / "qordata.txt").string();
}

bool ReadQorRecords(const std::string& path, std::vector<QorRecord>* records) {
  // Cleared first, so a failed open leaves no old records behind.
  records->clear();
  Data data(TQORDATA_create(path.c_str()));
  if (!data) return false;
  TVECTOR* v = TQORDATA_getQorInfoList(data.get());
  if (v == nullptr) return false;
  TVECTORITER* it = TVECTOR_begin(v);
  TVECTORITER* end = TVECTOR_end(v);
  for (; it != nullptr && end != nullptr && !it->equals(it, end); it->next(it)) {
    const auto* info = static_cast<const TQORINFO*>(it->get(it));
    if (info == nullptr) continue;
    records->push_back({TQORINFO_getID(info), Text(TQORINFO_getName(info)), Text(TQORINFO_getDomain(info)),
                        Text(TQORINFO_getConnectString(info))});
  }
  if (it != nullptr) it->destroy(it);
  if (end != nullptr) end->destroy(end);
  TVECTOR_destroy(v);
  return true;
}

bool AddQorRecordIfAbsent(const std::string& path, const QorRecord& r) {
  Data data(TQORDATA_create(path.c_str()));
  if (!data) return false;
  // The name alone decides: a record with that name but another address stays as it is, and the
  // call still succeeds.
  if (Info existing(TQORDATA_getQorInfo(data.get(), r.name.c_str())); existing) return true;
  Info info(TQORINFO_create(r.id, r.name.c_str(), r.domain.c_str(), r.connectString.c_str()));
  return info && TQORDATA_putQorInfo(data.get(), info.get()) == 0;
}

}  // namespace dbfinder
