// Whether a list of photos has room for one more: the rule the photo session applies before it
// adds a photo, so that a full database is refused at once rather than at the next save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The most photos a database holds: photo n has its thumbnail at id n and its picture at
// n + 2000, so two photos whose numbers are 2000 apart would share a record id.
inline constexpr std::size_t kMaxPhotos = 2000;

// Why a list of photoCount photos, whose next new photo would get nextNumber, takes no more
// photos (or not `more` of them), as the sentence to show; nothing when it has room. Numbers are
// never reused (a contact on the phone may still point at a removed photo's number), so a list
// with fewer photos can still have no number left.
std::optional<std::string> whyNoRoomForPhoto(std::size_t photoCount, std::int32_t nextNumber,
                                             std::size_t more = 1);
