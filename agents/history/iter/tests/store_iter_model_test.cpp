// Random stores walked against an ordered model: every walk forward and back, from every
// search result, every range, and random runs of steps in both directions, over the time
// key and over a number and a text column. A failure names the seed (VZK_TEST_SEED=N
// runs that seed first).
#include <gtest/gtest.h>

#include <cctype>
#include <random>

#include "iter_fixture.h"

namespace {

using namespace itertest;

// The search keys worth trying for a key field: every stored key, its neighbours, keys
// outside the stored ones and, for text, the same texts in other cases.
std::vector<std::string> SearchKeys(const std::vector<Rec>& recs, int kf, std::mt19937& rng) {
  std::vector<std::string> keys;
  if (kf == 2) {
    keys = {"", "A", "REC-1", "rec-10", "zzz", "rec-9999999"};
    for (const Rec& r : recs) {
      std::string k = KeyOf(r, kf);
      for (char& c : k)
        if (rng() % 2) c = char(std::toupper(static_cast<unsigned char>(c)));
      keys.push_back(k);
    }
  } else {
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (const Rec& r : recs) {
      int32_t v;
      std::memcpy(&v, KeyOf(r, kf).data(), 4);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      for (int32_t d : {-1, 0, 1}) keys.push_back(NumberKey(v + d));
    }
    if (!recs.empty()) {
      keys.push_back(NumberKey(lo - 100));
      keys.push_back(NumberKey(hi + 100));
    }
    keys.push_back(NumberKey(0));
  }
  std::shuffle(keys.begin(), keys.end(), rng);
  keys.resize(std::min<size_t>(keys.size(), 24));
  return keys;
}

// A random store: records with keys drawn from a narrow range (so that keys repeat within
// and across partitions), partitions rolled over at random, now and then an empty one, and
// sometimes a retention that deletes the oldest partitions.
void Fill(StoreBuilder& b, std::mt19937& rng, long records) {
  const int32_t spread = int32_t(std::max<long>(2, records / 3));
  int32_t time = 500000;
  const bool rising = rng() % 2 == 0;
  for (long i = 0; i < records; ++i) {
    if (rng() % 9 == 0) b.RollOver();
    if (rng() % 40 == 0) {
      ASSERT_TRUE(b.EmptyPartition()) << LastStatusText();
    }
    if (rising)
      time += int32_t(rng() % 3);  // nondecreasing, as a collector writes
    else
      time = 500000 + int32_t(rng() % uint32_t(spread));
    ASSERT_TRUE(b.Add(time)) << LastStatusText();
  }
}

class StoreIterModelTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { TSL_ResetStatus(1); }
  void TearDown() override { TSL_ResetStatus(1); }
};

TEST_P(StoreIterModelTest, WalksAgreeWithTheModel) {
  const char* env = std::getenv("VZK_TEST_SEED");
  const unsigned seed = GetParam() == 0 && env != nullptr ? unsigned(std::strtoul(env, nullptr, 10))
                                                           : std::random_device{}() + unsigned(GetParam());
  SCOPED_TRACE("seed " + std::to_string(seed) + " (VZK_TEST_SEED=" + std::to_string(seed) + ")");
  std::mt19937 rng(seed);
  TempDir dir("iter_model");
  const int32_t retain = rng() % 3 == 0 ? 3 : 100;
  StoreBuilder b(dir / "S", retain);
  ASSERT_TRUE(b.ok()) << LastStatusText();
  const long records = 40 + long(rng() % 260);
  Fill(b, rng, records);
  if (::testing::Test::HasFatalFailure()) return;
  StorePtr reader(TSTORE_Open(b.path().c_str(), 0, nullptr));
  ASSERT_TRUE(reader) << LastStatusText();
  const std::vector<Rec> live = b.Live();
  const auto times = b.Times();
  const size_t limit = live.size() + 5;
  ASSERT_EQ(TSTORE_getCollectionCount(reader.get()), long(live.size()));

  for (int kf = 0; kf < 3; ++kf) {
    SCOPED_TRACE("key field " + std::to_string(kf));
    const std::vector<Rec> order = Ordered(live, kf);
    const std::vector<long> all = Numbers(order);
    IterPtr begin(TSTORE_getBeginIterator(reader.get(), kf)), end(TSTORE_getEndIterator(reader.get(), kf));
    ASSERT_TRUE(begin && end) << LastStatusText();

    {
      IterPtr it(begin->copy(begin.get()));
      Walked w = WalkForward(it.get(), end.get(), times, limit);
      ASSERT_EQ(w.error, "");
      ASSERT_EQ(w.rs, all) << "begin to end";
      IterPtr back(end->copy(end.get()));
      w = WalkBack(back.get(), begin.get(), times, limit);
      ASSERT_EQ(w.error, "");
      ASSERT_EQ(w.rs, Reversed(all)) << "end back to begin";
    }

    for (const std::string& key : SearchKeys(live, kf, rng)) {
      for (bool greater : {false, true}) {
        SCOPED_TRACE(std::string(greater ? "greater than " : "at least ") + std::to_string(key.size()) + "-byte key");
        const size_t at = Bound(order, kf, key, greater);
        IterPtr found(greater ? TSTORE_findGreaterThan(reader.get(), kf, KeyArg(key))
                              : TSTORE_findAtLeast(reader.get(), kf, KeyArg(key)));
        ASSERT_TRUE(found) << LastStatusText();
        IterPtr back(found->copy(found.get()));
        Walked w = WalkForward(found.get(), end.get(), times, limit);
        ASSERT_EQ(w.error, "");
        ASSERT_EQ(w.rs, Numbers(order, at)) << "forward from the search";
        w = WalkBack(back.get(), begin.get(), times, limit);
        ASSERT_EQ(w.error, "");
        ASSERT_EQ(w.rs, Reversed(Numbers(order, 0, at))) << "back from the search";
      }
    }

    // Ranges, crossed ones included: the whole store then.
    const std::vector<std::string> bounds = SearchKeys(live, kf, rng);
    for (size_t i = 0; i + 1 < bounds.size(); i += 2) {
      const bool loIn = rng() % 2, hiIn = rng() % 2;
      size_t from = Bound(order, kf, bounds[i], !loIn), to = Bound(order, kf, bounds[i + 1], hiIn);
      if (to < order.size() &&
          (from == order.size() || CompareKey(kf, KeyOf(order[from], kf), KeyOf(order[to], kf)) > 0)) {
        from = 0;
        to = order.size();
      }
      TSTORE_ITERATOR *lo = nullptr, *hi = nullptr;
      ASSERT_EQ(TSTORE_findRange(reader.get(), kf, KeyArg(bounds[i]), loIn, KeyArg(bounds[i + 1]), hiIn, &lo, &hi), 0)
          << LastStatusText();
      IterPtr l(lo), h(hi);
      Walked w = WalkForward(l.get(), h.get(), times, limit);
      ASSERT_EQ(w.error, "");
      ASSERT_EQ(w.rs, Numbers(order, from, std::max(from, to))) << "range " << i << (loIn ? " [" : " (") << (hiIn ? "]" : ")");
    }

    // Runs of steps that turn at random: the position is always the model's.
    for (int run = 0; run < 4; ++run) {
      size_t at = rng() % (order.size() + 1);
      IterPtr it(at == order.size() ? end->copy(end.get())
                                    : TSTORE_findAtLeast(reader.get(), kf, KeyArg(KeyOf(order[at], kf))));
      ASSERT_TRUE(it) << LastStatusText();
      if (at < order.size()) at = Bound(order, kf, KeyOf(order[at], kf), false);
      for (int step = 0; step < 60; ++step) {
        if (rng() % 2) {
          it->next(it.get());
          at = std::min(at + 1, order.size());
        } else {
          it->previous(it.get());
          if (at > 0) --at;
        }
        ASSERT_FALSE(it->failed) << LastStatusText();
        if (at == order.size()) {
          ASSERT_TRUE(it->equals(it.get(), end.get())) << "step " << step;
          ASSERT_EQ(it->current(it.get()), nullptr);
        } else {
          std::string error;
          ASSERT_EQ(ReadAt(it.get(), times, &error), order[at].r) << "step " << step;
          ASSERT_EQ(error, "");
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, StoreIterModelTest, ::testing::Range(0, 5));

// Walks that go on in one direction take more steps per lock as they go: long runs each way
// in one partition, turning anywhere, copies taken in the middle of a run, and records
// appended during a long forward walk.
TEST(StoreIterLongWalks, RunsOfAnyLengthAndTurnsAgreeWithTheModel) {
  TSL_ResetStatus(1);
  std::mt19937 rng(std::random_device{}());
  const unsigned seed = rng();
  SCOPED_TRACE("seed " + std::to_string(seed));
  rng.seed(seed);
  TempDir dir("iter_long");
  StoreBuilder b(dir / "S");
  ASSERT_TRUE(b.ok()) << LastStatusText();
  constexpr long kRecords = 1500;
  for (long i = 0; i < kRecords; ++i) ASSERT_TRUE(b.Add(int32_t(500000 + 2 * i))) << LastStatusText();
  StorePtr reader(TSTORE_Open(b.path().c_str(), 0, nullptr));
  ASSERT_TRUE(reader) << LastStatusText();
  const auto times = b.Times();
  IterPtr it(TSTORE_getBeginIterator(reader.get(), 0)), end(TSTORE_getEndIterator(reader.get(), 0));
  ASSERT_TRUE(it && end) << LastStatusText();
  long at = 0;
  std::string error;
  for (int run = 0; run < 14; ++run) {
    const bool forward = run % 2 == 0;
    const long steps = 1 + long(rng() % 700);
    for (long k = 0; k < steps; ++k) {
      if (forward ? at == kRecords : at == 0) break;
      if (forward) {
        it->next(it.get());
        ++at;
      } else {
        it->previous(it.get());
        --at;
      }
      ASSERT_FALSE(it->failed) << LastStatusText();
      if (at == kRecords) {
        ASSERT_TRUE(it->equals(it.get(), end.get())) << "run " << run << " step " << k;
        continue;
      }
      ASSERT_EQ(ReadAt(it.get(), times, &error), at) << "run " << run << " step " << k;
      ASSERT_EQ(error, "");
      if (k == steps / 2 && at < kRecords - 1) {
        // A copy goes on from where the original is, in either direction.
        IterPtr copy(it->copy(it.get()));
        ASSERT_TRUE(copy);
        copy->next(copy.get());
        ASSERT_EQ(ReadAt(copy.get(), times, &error), at + 1);
        copy->previous(copy.get());
        copy->previous(copy.get());
        if (at > 0) {
          ASSERT_EQ(ReadAt(copy.get(), times, &error), at - 1);
        }
      }
    }
  }
  // A long forward walk while the writer appends records whose times lie a little ahead of
  // the walk (inside or past what it has read ahead): every stored record in order, and of
  // the appended ones only some, each in its place.
  IterPtr walk(TSTORE_getBeginIterator(reader.get(), 0));
  ASSERT_TRUE(walk) << LastStatusText();
  std::vector<long> seen, optional;
  for (long k = 0; !walk->failed && !walk->equals(walk.get(), end.get()); ++k) {
    ASSERT_LT(k, 2 * kRecords) << "walk does not end";
    if (k % 97 == 50 && k < kRecords - 300) {
      ASSERT_TRUE(b.Add(int32_t(500000 + 2 * (k + 1 + long(rng() % 300)) + 1))) << LastStatusText();
      optional.push_back(b.All().back().r);
    }
    seen.push_back(ReadAt(walk.get(), b.Times(), &error));
    ASSERT_EQ(error, "");
    walk->next(walk.get());
  }
  ASSERT_FALSE(walk->failed) << LastStatusText();
  EXPECT_EQ(SameWalk(seen, Numbers(Ordered(b.All(), 0)), optional), "");
  TSL_ResetStatus(1);
}

}  // namespace
