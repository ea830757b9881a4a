#pragma once
// The "Stores" page (template 939) of an entity that a repository agent keeps: the entity's
// history stores, read once with "list stores entity=SERVER.ENTITY;", in a tree whose
// started stores are marked, with Insert, Edit, Delete, Start and Stop, the stores' context
// menu and a double click that starts a stopped store or stops a started one. The commands
// and the Store dialog are the stores' own.
#include <cstdint>
#include <memory>
#include <string>

#include "vzkmon/collection_list.h"
#include "vzkmon/tarn_property_sheet.h"
#include "vzkmon/tc_tree.h"

class CTarnCEnt;
class CTarnCTreeItemList;
class CTarnEntityRepositoryStore;

inline constexpr int kTarnStoresPageTemplate = 939;
enum : int {
  kIdcStoresTree = 9917,
  kIdcStoresInsert = 9918,
  kIdcStoresEdit = 9919,
  kIdcStoresDelete = 9920,
  kIdcStoresStart = 9921,
  kIdcStoresStop = 9922,
};
inline constexpr const char* kTarnStoresPageTitle = "Repository Stores (Entity)";
inline constexpr const char* kTarnStoresPageInitFailed = "Initialize Repository Stores Page failed!";

class CTarnEntityRepositoryStoresPropertyPage : public CTarnPropertyPage {
  VZK_DECLARE_DYNAMIC(CTarnEntityRepositoryStoresPropertyPage)

 public:
  CTarnEntityRepositoryStoresPropertyPage();
  ~CTarnEntityRepositoryStoresPropertyPage() override;

  // 1 when all four were taken; 0 without a session or an entity.
  int SetContext(HTSESS session, intptr_t sessionTag, int32_t timeout, CTarnCEnt* entity);
  int SetSession(HTSESS session);
  int SetSessionWord(intptr_t word);
  int SetTimeout(int32_t timeout);
  int SetEntity(CTarnCEnt* entity);
  // Loads the stores into a new list; 0 after the failure's message, or silently for a reply
  // whose columns are not the fourteen of a store list.
  int LoadStores();

  CTarnCTreeItemList* GetStoreList() const { return stores_.get(); }
  vzk::tctree::TcTree* GetTreeWindow() const { return treeWindow_; }
  const CTarnCCollectionList& GetCollectionList() const { return collections_; }
  int32_t GetCollectionLoadResult() const { return collectionResult_; }
  int GetModifiedFlag() const { return modified_; }

 protected:
  bool OnInitDialog() override;

 private:
  CTarnEntityRepositoryStore* StoreOf(vzk::tctree::TcNode* node) const;
  CTarnEntityRepositoryStore* CurrentStore() const;
  intptr_t OnTreeNotify(uint32_t msg, intptr_t lParam);
  void OnMenuCommand(uint32_t id);
  void OnInsert();
  // After a start or stop that the agent took: the status, the mark, the buttons, the flags.
  void Started(CTarnEntityRepositoryStore* store, vzk::tctree::TcNode* node, bool started);
  void EnableStartStop(const CTarnEntityRepositoryStore* store);
  void MarkStarted();

  int modified_ = 0;
  CTarnCEnt* entity_ = nullptr;
  std::string entityAttributes_;
  HTSESS session_ = nullptr;
  intptr_t sessionWord_ = 1000;
  int32_t timeout_ = 30000;
  std::unique_ptr<CTarnCTreeItemList> stores_;
  CTarnEntityRepositoryStore* current_ = nullptr;
  vzk::tctree::TcTree* treeWindow_ = nullptr;
  vzk::tctree::TcNode* notifiedNode_ = nullptr;
  CTarnTCTree tree_;
  int32_t collectionResult_ = 0;
  CTarnCCollectionList collections_;
};

// Adds the Stores page of entity to sheet when the entity's agent is a repository agent
// (the sheet owns it when owned is set, else it goes into held). 1 when added or not needed;
// 0 after "Initialize Repository Stores Page failed!".
int TarnAddStoresPage(CTarnPropertySheet* sheet, CTarnCEnt* entity, QWidget* owner, bool owned,
                      std::unique_ptr<CTarnEntityRepositoryStoresPropertyPage>* held);
