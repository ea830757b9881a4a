#pragma once
// The "Store" dialog (template 940): a new repository store of an entity (40001), made on
// the repository agent at OK and shown in the Stores page's tree at once, or the values of
// an existing one (40010), altered at OK when one differs, and put back when the agent
// refuses. The values are checked at OK, pasted text included: one that cannot be sent is
// refused with a message and the dialog stays open.
#include <QLineEdit>
#include <QScrollBar>
#include <cstdint>
#include <string>

#include "vzk/ui/dialog.h"
#include "vzkmon/name_edit.h"
#include "vzkmon/range_edit.h"

class CTarnCCollectionList;
class CTarnEntityRepositoryStore;

inline constexpr int kTarnStoreDlgTemplate = 940;
enum : int {
  kIdcStoreServerLabel = 9923,
  kIdcStoreServer = 9924,
  kIdcStoreEntityLabel = 9925,
  kIdcStoreEntity = 9926,
  kIdcStoreNameLabel = 9927,
  kIdcStoreName = 9928,
  kIdcStoreCollectionLabel = 9929,
  kIdcStoreCollection = 9930,
  kIdcStorePathLabel = 9931,
  kIdcStorePath = 9932,
  kIdcStoreRefreshLabel = 9933,
  kIdcStoreRefresh = 9934,
  kIdcStoreRefreshUnit = 9935,
  kIdcStorePartitionLabel = 9936,
  kIdcStorePartition = 9937,
  kIdcStorePartitionUnit = 9938,
  kIdcStoreRetainLabel = 9939,
  kIdcStoreRetain = 9940,
  kIdcStorePartitionsLabel = 9941,
  kIdcStoreAutoStartLabel = 9942,
  kIdcStoreAutoStartYes = 9943,
  kIdcStoreAutoStartNo = 9944,
  kIdcStoreOverdueLabel = 9945,
  kIdcStoreOverdue = 9946,
  kIdcStoreOverdueUnit = 9947,
  kIdcStoreStatusLabel = 9948,
  kIdcStoreStatus = 9949,
  kIdcStoreLastCollectLabel = 9950,
  kIdcStoreLastCollect = 9951,
};

class CTarnStoreDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnStoreDlg(QWidget* parent = nullptr);

  int SetCommand(uint32_t command);
  uint32_t GetCommand() const { return command_; }
  int SetStore(CTarnEntityRepositoryStore* store);
  // The store edited, or the one OK created (null when none was).
  CTarnEntityRepositoryStore* GetStore() const { return store_; }
  int SetSourceStore(CTarnEntityRepositoryStore* store);
  // 0, keeping nothing, when list is null.
  int SetCollectionList(int32_t loadResult, CTarnCCollectionList* list);

  std::string name, server, entity, collection, path, refreshValue, refreshUnit, partitionValue, partitionUnit,
      retain;
  int autoStart = -1;  // 0 "Yes", 1 "No"
  std::string lastCollection, overdueValue, overdueUnit, status;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  void OnOK() override;

 private:
  void MarkChanged() { changed_ = 1; }
  void Insert();
  void Edit();

  uint32_t command_ = 0;
  CTarnEntityRepositoryStore* store_ = nullptr;
  CTarnEntityRepositoryStore* source_ = nullptr;
  CTarnCCollectionList* collections_ = nullptr;
  int32_t loadResult_ = 0;
  int changed_ = 0;
  CTarnNameEdit nameEdit_, collectionEdit_;
  CTarnRangeEdit refreshEdit_, partitionEdit_, retainEdit_, overdueEdit_;
};
