// The photo list: removing an entry keeps the order and the numbers of the others.
#include <gtest/gtest.h>

#include <vector>

#include "photodb/photo_list.h"

namespace {

// Appending in argument order puts the first id at position 0. Each entry is moved into the list,
// which owns it from then on, so the local pointer must not be used after the append.
PhotoList numbered(std::initializer_list<std::int32_t> ids) {
  PhotoList list;
  for (std::int32_t id : ids) {
    auto entry = std::make_unique<PhotoEntry>();
    entry->photoId = id;
    list.append(std::move(entry));
  }
  return list;
}

std::vector<std::int32_t> idsOf(const PhotoList& list) {
  std::vector<std::int32_t> ids;
  for (const PhotoEntry& entry : list) {
    ids.push_back(entry.photoId);
  }
  return ids;
}

struct RemoveCase {
  std::size_t position;
  std::int32_t taken;  // 0 for none
  std::vector<std::int32_t> left;
};

class PhotoListRemove : public testing::TestWithParam<RemoveCase> {};

TEST_P(PhotoListRemove, TakesOneEntryOut) {
  PhotoList list = numbered({2001, 2002, 2003});
  // Positions count from 0, and remove hands ownership of the unlinked entry to the caller. A null
  // result means nothing was taken.
  const std::unique_ptr<PhotoEntry> taken = list.remove(GetParam().position);
  if (GetParam().taken == 0) {
    EXPECT_EQ(taken, nullptr);
  } else {
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->photoId, GetParam().taken);
    EXPECT_EQ(taken->next, nullptr) << "the rest stays in the list";
  }
  EXPECT_EQ(idsOf(list), GetParam().left);
}

// Head, middle and tail are each unlinked once. Position 3 equals the length, one past the last
// entry, so it must return null and leave 2001, 2002, 2003 in place.
INSTANTIATE_TEST_SUITE_P(Positions, PhotoListRemove,
                         testing::Values(RemoveCase{0, 2001, {2002, 2003}},
                                         RemoveCase{1, 2002, {2001, 2003}},
                                         RemoveCase{2, 2003, {2001, 2002}},
                                         RemoveCase{3, 0, {2001, 2002, 2003}}));

}  // namespace
