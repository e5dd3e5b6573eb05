// Text as a JSON string, for the tool's --json output.
#pragma once

#include <string>
#include <string_view>

// text as a quoted JSON string. Quotes, backslashes and control characters (below 0x20, and 0x7F)
// are escaped; valid UTF-8 (file names, mostly) passes through as it is. A byte that is not part
// of a valid UTF-8 sequence (a name on the phone in its single-byte character set, or a file name
// in another encoding) becomes \u00XX, the character of that byte value in Latin-1, so that the
// output is always valid JSON.
std::string jsonString(std::string_view text);
