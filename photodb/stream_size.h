// The size of the file behind a stdio stream, asked of the file system through the stream's
// descriptor. One small file per platform implements it.
#pragma once

#include <cstdint>
#include <cstdio>

// True and *size set when the query succeeded.
bool streamFileSize(std::FILE* stream, std::uint64_t* size);
