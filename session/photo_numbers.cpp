// The full-database rule for new photos.
#include "session/photo_numbers.h"

#include "photodb/photo_database.h"

std::optional<std::string> whyNoRoomForPhoto(std::size_t photoCount, std::int32_t nextNumber) {
  // The count is tested first, so its message wins when both limits are reached: 1999 photos pass,
  // 2000 are refused.
  if (photoCount >= kMaxPhotos) {
    return "The database is full (" + std::to_string(kMaxPhotos) + " photos).";
  }
  // A nextNumber equal to kMaxPhotoId can still be given; only a larger one is refused.
  if (nextNumber > kMaxPhotoId) {
    return "No photo number is left: new photos are numbered above the largest number used, up "
           "to " +
           std::to_string(kMaxPhotoId) +
           ", and the numbers of removed photos are not given again, since contacts on the phone "
           "may still point at them.";
  }
  return std::nullopt;
}
