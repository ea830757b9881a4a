/*
 * Binds a wrapper to one tree control and gives that control the pictures for one kind of tree. A
 * constant table per kind lists bitmap ids; Init loads each entry through CTarnTCTreeBitmap::Load,
 * which registers a set with the control and keeps the index it got. GetBitmapIndex then turns a
 * table position into that index, so it yields -1 until Init has run for the same kind. The
 * bitmaps stay owned here until ReleaseAll, which both Init and the destructor call.
 */
#include "vzkmon/tc_tree.h"

#include <span>

VZK_IMPLEMENT_DYNAMIC(CTarnTCTree, Object)

namespace {

// One entry of a kind's table: the ids given to CTarnTCTreeBitmap::Load (0: none).
struct Entry {
  uint16_t id1, id2, id3, id4;
};
constexpr Entry Pair(uint16_t a, uint16_t b) { return {a, b, 0, 0}; }
// The same id fills both required places, since Load takes 0 as absent only for the third and
// fourth.
constexpr Entry One(uint16_t a) { return {a, a, 0, 0}; }

// The position in a table is the n that callers pass to GetBitmapIndex, so inserting or reordering
// entries changes which picture a caller gets: n = 1 here is 811 with 810.
constexpr Entry kKind1[] = {
    Pair(809, 808), Pair(811, 810), Pair(813, 812), Pair(960, 959), Pair(815, 814), Pair(819, 818), Pair(817, 816),
    Pair(821, 820), One(805),       One(803),       One(961),       One(965),       One(963),       One(804),
    One(802),       One(962),       One(966),       One(964),       One(990),       One(989),
};
constexpr Entry kKind2[] = {Pair(825, 824)};
constexpr Entry kKind3[] = {Pair(834, 833)};
constexpr Entry kKind4[] = {One(835), One(836)};
constexpr Entry kKind5[] = {One(831), One(832)};
constexpr Entry kKind6[] = {Pair(830, 829)};
constexpr Entry kKind7[] = {Pair(828, 827)};
constexpr Entry kKind8[] = {One(826), One(805), One(803), One(961), One(965), One(963), One(804),
                            One(802), One(962), One(966), One(964), One(990), One(989)};
constexpr Entry kKind9[] = {One(840), One(839), One(837), One(838)};
constexpr Entry kKind10[] = {{842, 842, 841, 841}};

std::span<const Entry> TableOf(int kind) {
  switch (kind) {
    case 1: return kKind1;
    case 2: return kKind2;
    case 3: return kKind3;
    case 4: return kKind4;
    case 5: return kKind5;
    case 6: return kKind6;
    case 7: return kKind7;
    case 8: return kKind8;
    case 9: return kKind9;
    case 10: return kKind10;
    default: return {};
  }
}

// The six default bitmaps in the order kept; the default set is made of 969, 972, 973, 975.
constexpr uint16_t kDefaultIds[6] = {973, 974, 975, 969, 971, 972};

}  // namespace

CTarnTCTree::CTarnTCTree() = default;

CTarnTCTree::~CTarnTCTree() { ReleaseAll(); }

void CTarnTCTree::ReleaseAll() {
  entries_.clear();
  for (auto& b : defaults_) b.reset();
}

// A kind without a table gives -1; kind 1 has 20 entries and gives 19.
int CTarnTCTree::LastEntry(int kind) { return static_cast<int>(TableOf(kind).size()) - 1; }

int CTarnTCTree::Init(vzk::tctree::TcTree* treeWindow, int kind) {
  // A refused call returns before ReleaseAll, so an earlier binding stays as it was.
  if (treeWindow == nullptr || kind < 1 || kind > kTarnTreeKinds) return 0;
  // A wrapper bound again lets go of what it registered for the control before.
  ReleaseAll();
  window_ = treeWindow;
  kind_ = kind;
  treeWindow->SetLineStyle(4);
  treeWindow->SetSelectionStyle(4);
  treeWindow->SetBitmapSize(kTarnTreeBitmapWidth, kTarnTreeBitmapHeight);
  treeWindow->SetRowHeight(kTarnTreeRowHeight);

  for (size_t i = 0; i < defaults_.size(); ++i) defaults_[i] = LoadBitmapResource(kDefaultIds[i]);
  // 969, 972, 973, 975: entries 3, 5, 0 and 2 of the six.
  treeWindow->SetDefaultBitmapSet(ImageOf(defaults_[3]), ImageOf(defaults_[5]), ImageOf(defaults_[0]),
                                  ImageOf(defaults_[2]));

  const std::span<const Entry> table = TableOf(kind);
  entries_.resize(table.size());
  for (size_t n = 0; n < table.size(); ++n) {
    auto entry = std::make_unique<CTarnTCTreeBitmap>();
    const Entry& e = table[n];
    const int loaded = entry->Load(treeWindow, e.id1, e.id2, e.id3, e.id4);
    entries_[n] = std::move(entry);
    // Stops at the first failure: entries before n keep their indexes, entry n holds -1 and the
    // later slots stay null, so GetBitmapIndex still answers for the earlier ones.
    if (loaded == 0) return 0;
  }
  return 1;
}

int CTarnTCTree::GetBitmapIndex(int kind, int n) const {
  if (kind != kind_ || n < 0 || n > LastEntry(kind)) return -1;
  const CTarnTCTreeBitmap* entry = GetEntry(n);
  return entry != nullptr ? entry->GetIndex() : -1;
}

int CTarnTCTree::ResetTree() {
  if (window_ == nullptr) return 0;
  window_->DeleteAll();
  return 1;
}

const CTarnTCTreeBitmap* CTarnTCTree::GetEntry(int n) const {
  if (n < 0 || n >= static_cast<int>(entries_.size())) return nullptr;
  return entries_[static_cast<size_t>(n)].get();
}

const CTarnLoadedBitmap* CTarnTCTree::GetDefaultBitmap(int i) const {
  if (i < 0 || i >= static_cast<int>(defaults_.size())) return nullptr;
  return defaults_[static_cast<size_t>(i)].get();
}
