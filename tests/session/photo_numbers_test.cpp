// When a list of photos takes no more: full by count, or out of numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "photodb/photo_database.h"
#include "session/photo_numbers.h"

namespace {

enum class Room { kRoom, kFull, kNoNumber };

struct RoomCase {
  std::size_t photos;
  std::int32_t nextNumber;
  Room expected;
  std::size_t more = 1;  // photos to add at once
};

void PrintTo(const RoomCase& c, std::ostream* os) {
  *os << c.photos << " photos, next number " << c.nextNumber << ", " << c.more << " more";
}

class RoomForPhoto : public ::testing::TestWithParam<RoomCase> {};

TEST_P(RoomForPhoto, RefusesOnlyWhenTheNextPhotoCannotBeStored) {
  const std::optional<std::string> why =
      whyNoRoomForPhoto(GetParam().photos, GetParam().nextNumber, GetParam().more);
  switch (GetParam().expected) {
    case Room::kRoom:
      EXPECT_FALSE(why.has_value()) << *why;
      break;
    case Room::kFull:
      ASSERT_TRUE(why.has_value());
      EXPECT_EQ(*why, "The database is full (2000 photos).");
      break;
    case Room::kNoNumber:
      ASSERT_TRUE(why.has_value());
      EXPECT_NE(why->find("No photo number is left"), std::string::npos) << *why;
      EXPECT_NE(why->find("4000"), std::string::npos) << *why;
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoomForPhoto,
    ::testing::Values(RoomCase{0, kFirstPhotoId, Room::kRoom},
                      // the last number a database holds is still given
                      RoomCase{1999, kMaxPhotoId, Room::kRoom},
                      // 2000 photos numbered 2001 to 4000
                      RoomCase{2000, kMaxPhotoId + 1, Room::kFull},
                      // 2000 photos with low numbers: full by count though numbers are left
                      RoomCase{2000, 2500, Room::kFull},
                      // one photo left, numbered 4000: removed numbers are not given again
                      RoomCase{1, kMaxPhotoId + 1, Room::kNoNumber},
                      RoomCase{1999, kMaxPhotoId + 1, Room::kNoNumber},
                      // several at once: the last of them must fit
                      RoomCase{1998, 2500, Room::kRoom, 2}, RoomCase{1999, 2500, Room::kFull, 2},
                      RoomCase{0, kMaxPhotoId - 1, Room::kRoom, 2},
                      RoomCase{0, kMaxPhotoId - 1, Room::kNoNumber, 3},
                      RoomCase{0, kFirstPhotoId, Room::kFull, SIZE_MAX}));

}  // namespace
