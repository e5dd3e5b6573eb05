// The full-database rule for new photos.
#include "session/photo_numbers.h"

#include <algorithm>

#include "photodb/photo_database.h"

// Judges a whole batch by its last photo: the count and the next number are moved forward past the
// others, then each is tested once against its limit; a batch of 0 is judged like 1.
std::optional<std::string> whyNoRoomForPhoto(std::size_t photoCount, std::int32_t nextNumber,
                                             std::size_t more) {
  // The last of them is the one that must still fit.
  const std::size_t before = more == 0 ? 0 : std::min<std::size_t>(more - 1, kMaxPhotos);
  // With 1998 photos, more = 2 gives 1999 and passes the count test, while more = 3 gives 2000 and
  // is refused. Capping before at kMaxPhotos changes no answer, since that many already reaches
  // the limit.
  photoCount += before;
  nextNumber += static_cast<std::int32_t>(before);
  if (photoCount >= kMaxPhotos) {
    return "The database is full (" + std::to_string(kMaxPhotos) + " photos).";
  }
  // Equality passes, since kMaxPhotoId itself can still be given; a list out of both room and
  // numbers has already been reported as full.
  if (nextNumber > kMaxPhotoId) {
    return "No photo number is left: new photos are numbered above the largest number used, up "
           "to " +
           std::to_string(kMaxPhotoId) +
           ", and the numbers of removed photos are not given again, since contacts on the phone "
           "may still point at them.";
  }
  return std::nullopt;
}
