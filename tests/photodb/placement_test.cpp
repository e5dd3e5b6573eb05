// The pseudo-random placement of dbAddEntry, driven by injected step sources.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>

#include "photodb/resource_db.h"
#include "tests/photodb/resource_db_support.h"

namespace {

// The step source is a plain function without arguments, so a test passes its step count through
// this variable and must set it before adding entries.
unsigned fixedSteps = 3;
unsigned fixedSource() {
  return fixedSteps;
}

// A deterministic sequence over 3..9 (a small linear congruential generator).
std::uint32_t lcgState = 1;
// The state wraps modulo 2^32. The result comes from the upper 16 bits because the low bits of
// such a generator repeat after short periods; % 7 gives 0 to 6, hence 3 to 9.
unsigned lcgSource() {
  lcgState = lcgState * 1103515245u + 12345u;
  return 3 + (lcgState >> 16) % 7;
}

using PlacementTest = PlacementStepsTest;

// The 1-based place of entry in the list of db.
std::size_t placeOf(ResourceDb* db, const ResourceEntry* entry) {
  // Places start at 1, which leaves 0 free to mean that the entry is not in the list.
  std::size_t place = 1;
  for (ResourceEntry* e = dbFirstEntry(db); e != nullptr; e = entryNext(e), ++place) {
    if (e == entry) {
      return place;
    }
  }
  return 0;
}

// With 3 steps and two entries present the new one becomes number min(5, 3) = 3, the end of the
// list. From four entries on it stays at place 5, and later ones push it back.
TEST_F(PlacementTest, NewEntryBecomesNumberMinOfStepsPlusTwoAndCountPlusOne) {
  for (unsigned steps = 3; steps <= 9; ++steps) {
    fixedSteps = steps;
    usePlacementSteps(fixedSource);
    ResourceDbPtr db{dbCreate()};
    for (std::size_t count = 0; count < 20; ++count) {
      ResourceEntry* entry = entryCreate(1, static_cast<std::uint16_t>(count), 0);
      ASSERT_EQ(dbAddEntry(db.get(), entry), 1);
      const std::size_t expected = count == 0 ? 1 : std::min<std::size_t>(steps + 2, count + 1);
      EXPECT_EQ(placeOf(db.get(), entry), expected) << "steps " << steps << ", count " << count;
    }
    EXPECT_EQ(entriesOf(db.get()).size(), 20u);
  }
}

TEST_F(PlacementTest, ManyInsertionsKeepTheFirstAndNeverUsePlacesTwoToFour) {
  // Resetting the state makes the sequence the same on each run, whichever tests ran before.
  lcgState = 20261214;
  usePlacementSteps(lcgSource);
  ResourceDbPtr db{dbCreate()};
  ResourceEntry* first = entryCreate(1, 0, 0);
  dbAddEntry(db.get(), first);
  ResourceEntry* second = entryCreate(1, 1, 0);
  dbAddEntry(db.get(), second);
  EXPECT_EQ(placeOf(db.get(), second), 2u);  // a list of one is shorter than any step count
  std::map<std::size_t, int> places;
  for (int i = 2; i < 1000; ++i) {
    ResourceEntry* entry = entryCreate(1, static_cast<std::uint16_t>(i), 0);
    ASSERT_EQ(dbAddEntry(db.get(), entry), 1);
    const std::size_t place = placeOf(db.get(), entry);
    ASSERT_EQ(dbFirstEntry(db.get()), first) << "insertion " << i;
    // Here i is also the number of entries already present. With four of them the smallest draw
    // gives min(3 + 2, 5) = 5.
    if (i >= 4) {  // four entries already present: places 2 to 4 are never chosen
      EXPECT_GE(place, 5u) << "insertion " << i;
    }
    EXPECT_LE(place, 11u);
    ++places[place];
  }
  // Draws of 3 to 9 map to places 5 to 11. Once ten entries exist all seven places are reachable,
  // leaving 990 insertions to hit each at least once.
  for (std::size_t place = 5; place <= 11; ++place) {
    EXPECT_GT(places[place], 0) << "place " << place << " never chosen";
  }
  EXPECT_EQ(entriesOf(db.get()).size(), 1000u);
}

TEST_F(PlacementTest, AChainBehindTheNewEntryIsInsertedWhole) {
  fixedSteps = 3;
  usePlacementSteps(fixedSource);
  ResourceDbPtr db{dbCreate()};
  std::vector<ResourceEntry*> list;
  for (int i = 0; i < 6; ++i) {
    list.push_back(entryCreate(1, static_cast<std::uint16_t>(i), 0));
    dbAddEntry(db.get(), list.back());
  }
  ResourceEntry* head = entryCreate(2, 100, 0);
  ResourceEntry* tail = entryCreate(2, 101, 0);
  // The chain must be linked before the insertion, because dbAddEntry receives only its head.
  head->next = tail;
  // The sixth entry went to place 5, in front of the fifth.
  ASSERT_EQ(entriesOf(db.get()),
            (std::vector<ResourceEntry*>{list[0], list[1], list[2], list[3], list[5], list[4]}));
  // The head takes place 5 and the tail is joined to list[5], which held that place. Linking only
  // the head would lose either the tail or the rest of the list.
  dbAddEntry(db.get(), head);
  EXPECT_EQ(entriesOf(db.get()), (std::vector<ResourceEntry*>{list[0], list[1], list[2], list[3],
                                                              head, tail, list[5], list[4]}));
}

TEST(DrawPlacementSteps, DrawsEveryValueFrom3To9WithAboutEqualChances) {
  constexpr int kDraws = 70000;
  // Ten slots let a draw of up to 9 serve directly as the index; slots 0 to 2 stay unused.
  std::array<int, 10> counts{};
  for (int i = 0; i < kDraws; ++i) {
    const unsigned steps = drawPlacementSteps();
    ASSERT_GE(steps, 3u);
    ASSERT_LE(steps, 9u);
    ++counts[steps];
  }
  // Each value is expected 10000 times (standard deviation about 93); the bounds are 10 sigma.
  for (unsigned steps = 3; steps <= 9; ++steps) {
    EXPECT_GT(counts[steps], 9000) << steps;
    EXPECT_LT(counts[steps], 11000) << steps;
  }
}

TEST(DrawPlacementSteps, IsTheSourceInstalledByDefault) {
  const PlacementStepSource previous = setPlacementStepSource(nullptr);
  // Installing null selects drawPlacementSteps. This second call reports that and at the same time
  // puts the previous source back, so later tests are unaffected.
  EXPECT_EQ(setPlacementStepSource(previous), &drawPlacementSteps);
}

}  // namespace
