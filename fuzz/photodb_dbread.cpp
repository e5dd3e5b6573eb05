// dbRead on arbitrary bytes. A database that reads back is written and read again: the second
// read must give the same non-empty resources in the same order.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "photodb/resource_db.h"

namespace {

// The file is returned with its position just after the bytes written, not at the start.
std::FILE* freshFile(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) {
    std::abort();
  }
  if (size != 0 && std::fwrite(data, 1, size, file) != size) {
    std::abort();
  }
  std::fflush(file);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* input = freshFile(data, size);
  ResourceDbPtr db{dbCreate()};
  const int records = dbRead(db.get(), input);
  std::fclose(input);
  if (records == 0) {
    return 0;
  }

  std::FILE* output = freshFile(nullptr, 0);
  // The same stream is read next, so buffered output has to be flushed first; the flush also
  // brings a late write error to light.
  if (dbWrite(db.get(), output) != 1 || std::fflush(output) != 0) {
    std::abort();
  }
  ResourceDbPtr again{dbCreate()};
  const int reread = dbRead(again.get(), output);
  std::fclose(output);
  const ResourceEntry* b = dbFirstEntry(again.get());
  int nonEmpty = 0;
  // The two lists are walked in step: a passes over empty resources, which the write drops, and b
  // moves on only after a match. Lengths 5, 0, 3 must come back as 5, 3 with nonEmpty at 2.
  for (const ResourceEntry* a = dbFirstEntry(db.get()); a != nullptr; a = a->next) {
    if (a->length == 0) {
      continue;
    }
    ++nonEmpty;
    // Lengths are compared before the bytes, so memcmp stays inside both buffers.
    if (b == nullptr || a->type != b->type || a->id != b->id || a->length != b->length ||
        std::memcmp(a->data, b->data, a->length) != 0) {
      std::abort();
    }
    b = b->next;
  }
  // A leftover b is a resource that the first read did not have.
  if (b != nullptr || reread != nonEmpty) {
    std::abort();
  }
  return 0;
}
