// Palm OS resource databases in memory: header, records, reading and writing the file.
#include "photodb/resource_db.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "photodb/byte_order.h"
#include "photodb/stream_size.h"
#include "support/memory.h"

namespace {

// Shared by all databases and read by entryInsertRandom at every draw. It is never null, because
// setPlacementStepSource turns null into drawPlacementSteps, so it is called without a check.
PlacementStepSource stepSource = drawPlacementSteps;

bool dbLive(const ResourceDb* db) {
  return db != nullptr && db->tag == kResourceDbTag;
}
bool entryLive(const ResourceEntry* entry) {
  return entry != nullptr && entry->tag == kResourceEntryTag;
}

// The bytes follow the struct inside the same allocation, so they go away with the entry and must
// never reach freeBlock or resizeBlock on their own.
std::uint8_t* initialStorage(ResourceEntry* entry) {
  return reinterpret_cast<std::uint8_t*>(entry) + sizeof(ResourceEntry);
}

// Whether data is a block of the entry's own, apart from its initial storage: borrowed bytes have
// no capacity, and a grown block always has some.
bool ownsSeparateBlock(ResourceEntry* entry) {
  return entry->data != nullptr && entry->data != initialStorage(entry) && entry->capacity != 0;
}

// Header bytes in file order. The name and nextRecordListId go out as they stand.
void encodeHeader(const ResourceDbHeader& header, std::uint8_t* out) {
  std::memcpy(out, header.name, sizeof header.name);
  writeBigEndian(out + 32, 2, header.attributes);
  writeBigEndian(out + 34, 2, header.version);
  // The position in this list decides the place in the file: word i goes to offset 36 + 4 × i, so
  // type (i = 6) lands at 60 and uniqueIdSeed (i = 8) at 68, ending where nextRecordListId starts
  // at 72. Reordering the list would move fields in the file.
  const std::uint32_t words[] = {header.creationDate,   header.modificationDate,
                                 header.lastBackupDate, header.modificationNumber,
                                 header.appInfoId,      header.sortInfoId,
                                 header.type,           header.creator,
                                 header.uniqueIdSeed};
  for (std::size_t i = 0; i < std::size(words); ++i) {
    writeBigEndian(out + 36 + 4 * i, 4, words[i]);
  }
  std::memcpy(out + 72, header.nextRecordListId, 4);
  writeBigEndian(out + 76, 2, header.numRecords);
}

void decodeHeader(const std::uint8_t* in, ResourceDbHeader& header) {
  std::memcpy(header.name, in, sizeof header.name);
  header.attributes = static_cast<std::uint16_t>(readBigEndian(in + 32, 2));
  header.version = static_cast<std::uint16_t>(readBigEndian(in + 34, 2));
  // Must keep the same order as the list in encodeHeader, or a header read and written again would
  // have its fields swapped.
  std::uint32_t* words[] = {&header.creationDate,   &header.modificationDate,
                            &header.lastBackupDate, &header.modificationNumber,
                            &header.appInfoId,      &header.sortInfoId,
                            &header.type,           &header.creator,
                            &header.uniqueIdSeed};
  for (std::size_t i = 0; i < std::size(words); ++i) {
    *words[i] = readBigEndian(in + 36 + 4 * i, 4);
  }
  std::memcpy(header.nextRecordListId, in + 72, 4);
  header.numRecords = static_cast<std::uint16_t>(readBigEndian(in + 76, 2));
}

bool writeAll(std::FILE* stream, const void* bytes, std::size_t n) {
  return n == 0 || std::fwrite(bytes, 1, n, stream) == n;
}

// Links the chain that starts at entry after the entry reached by walking steps from first.
void entryInsertRandom(ResourceEntry* first, ResourceEntry* entry) {
  if (!entryLive(entry)) {
    return;
  }
  // The whole chain is spliced in, so its last entry has to take over the rest of the list. An
  // entry that is already in this list must not be passed: its chain would end at the list's own
  // last entry and the links would close into a loop.
  ResourceEntry* chainLast = entry;
  while (chainLast->next != nullptr) {
    chainLast = chainLast->next;
  }
  unsigned steps = stepSource();
  ResourceEntry* current = first;
  // With 3 steps and the list A B C D E the walk stops at D and the new entry becomes the fifth.
  // With only A B it stops at B and the new entry becomes the third.
  while (current->next != nullptr && steps > 0) {
    current = current->next;
    --steps;
  }
  if (!entryLive(current)) {
    return;
  }
  // The rest of the list is attached to the chain before current->next is overwritten; the other
  // way round it would be lost.
  chainLast->next = current->next;
  current->next = entry;
}

}  // namespace

// --- Placement steps ----------------------------------------------------------------------------

unsigned drawPlacementSteps() {
  // Seeded on the first call only; later calls continue the same sequence.
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<unsigned>{3, 9}(generator);
}

PlacementStepSource setPlacementStepSource(PlacementStepSource source) {
  const PlacementStepSource previous = stepSource;
  stepSource = source != nullptr ? source : drawPlacementSteps;
  return previous;
}

// --- Database ---------------------------------------------------------------------------------

ResourceDb* dbCreate() {
  auto* db = static_cast<ResourceDb*>(allocZeroed(1, sizeof(ResourceDb)));
  if (db == nullptr) {
    return nullptr;
  }
  db->tag = kResourceDbTag;
  db->first = nullptr;
  dbInitHeader(&db->header);
  return db;
}

int dbInitHeader(ResourceDbHeader* header) {
  if (header == nullptr) {
    return 0;
  }
  fillBytes(header, 0, sizeof *header);
  copyBounded(header->name, sizeof header->name, "Quendrel database");
  header->attributes = kDbAttributeResource;
  // Unsigned 32-bit sum: a time() of 0 gives 2082844800, and the result fits up to a time() of
  // 2212122495.
  const auto now = static_cast<std::uint32_t>(std::time(nullptr)) + kPalmEpochOffset;
  header->creationDate = now;
  header->modificationDate = now;
  header->type = kDefaultDbType;
  header->creator = kDefaultDbCreator;
  return 1;
}

void dbFree(ResourceDb* db) {
  if (!dbLive(db)) {
    return;
  }
  ResourceEntry* entry = db->first;
  // entryFree reads the successor before it releases the entry, so the walk never touches freed
  // memory. An entry that fails its tag check yields null and ends the walk.
  while (entry != nullptr) {
    entry = entryFree(entry);
  }
  db->first = nullptr;
  db->tag = 0;
  freeBlock(db);
}

int dbSetName(ResourceDb* db, const char* text) {
  if (!dbLive(db) || text == nullptr) {
    return 0;
  }
  // All 32 bytes are cleared because encodeHeader writes the field whole; otherwise the tail of a
  // longer earlier name would follow the new one into the file.
  fillBytes(db->header.name, 0, sizeof db->header.name);
  if (std::strlen(text) >= sizeof db->header.name) {
    return 0;
  }
  copyBounded(db->header.name, sizeof db->header.name, text);
  return 1;
}

int dbSetVersion(ResourceDb* db, std::uint16_t version) {
  if (!dbLive(db)) {
    return 0;
  }
  db->header.version = version;
  return 1;
}

int dbSetType(ResourceDb* db, std::uint32_t type) {
  if (!dbLive(db)) {
    return 0;
  }
  db->header.type = type;
  return 1;
}

int dbSetCreator(ResourceDb* db, std::uint32_t creator) {
  if (!dbLive(db)) {
    return 0;
  }
  db->header.creator = creator;
  return 1;
}

ResourceEntry* dbFirstEntry(ResourceDb* db) {
  return dbLive(db) ? db->first : nullptr;
}

ResourceEntry* dbFindEntry(ResourceDb* db, std::uint32_t type, std::uint32_t id) {
  if (!dbLive(db)) {
    return nullptr;
  }
  // Entries hold 16-bit ids, so the wanted id is cut the same way: 70000 finds an entry with id
  // 4464.
  const auto wanted = static_cast<std::uint16_t>(id);
  for (ResourceEntry* entry = db->first; entry != nullptr; entry = entry->next) {
    if (entry->type == type && entry->id == wanted) {
      return entry;
    }
  }
  return nullptr;
}

int dbAddEntry(ResourceDb* db, ResourceEntry* entry) {
  if (!dbLive(db)) {
    return 0;
  }
  // No step count is drawn for an empty list; the first draw comes with the first insertion into a
  // list that has an entry.
  if (db->first == nullptr) {
    if (entryLive(entry)) {
      db->first = entry;
    }
    return 1;
  }
  entryInsertRandom(db->first, entry);
  return 1;
}

int dbAppendEntry(ResourceDb* db, ResourceEntry* entry) {
  if (!dbLive(db) || !entryLive(entry)) {
    return 0;
  }
  // slot points at the link to be filled, either db->first or some entry's next, so an empty list
  // needs no case of its own. As in entryInsertRandom, an entry already in the list would make a
  // loop.
  ResourceEntry** slot = &db->first;
  while (*slot != nullptr) {
    slot = &(*slot)->next;
  }
  *slot = entry;
  return 1;
}

ResourceEntry* dbRemoveEntry(ResourceDb* db, ResourceEntry* entry) {
  if (!dbLive(db) || !entryLive(entry)) {
    return nullptr;
  }
  // This value stands when entry is not found in the list.
  ResourceEntry* result = db->first;
  if (entry == db->first) {
    db->first = entry->next;
    result = entry->next;
  } else {
    // The list is linked forwards only, so the predecessor has to be searched for. The successor
    // is taken here because entry is gone after entryFree.
    for (ResourceEntry* before = db->first; before != nullptr; before = before->next) {
      if (before->next == entry) {
        before->next = entry->next;
        result = entry->next;
        break;
      }
    }
  }
  entryFree(entry);
  return result;
}

int dbWrite(ResourceDb* db, std::FILE* stream) {
  // Seeking does not shorten the stream. It should hold nothing beyond what is written here, since
  // a reader takes the last resource to run to the end of the file.
  if (!dbLive(db) || stream == nullptr || std::fseek(stream, 0, SEEK_SET) != 0) {
    return 0;
  }
  // Phase one: count and place every non-empty entry; refuse what the layout cannot express.
  std::uint64_t count = 0;
  // The sums are 64 bits wide so that they cannot wrap before the limit is checked.
  std::uint64_t dataBytes = 0;
  for (const ResourceEntry* entry = db->first; entry != nullptr; entry = entry->next) {
    if (entry->length != 0) {
      ++count;
      dataBytes += entry->length;
    }
  }
  // For two records of 6100 and 25616 bytes the data start at 78 + 20 + 2 = 100; the records get
  // offsets 100 and 6200 and the file ends at 31816.
  const std::uint64_t dataStart = kDbHeaderSize + kDbTableEntrySize * count + kDbGapSize;
  // A total of exactly 2^32 is allowed: every counted entry has at least one byte, so the last
  // dataOffset still fits in 32 bits. Only the running offset then wraps to 0, after its last use.
  if (count > UINT16_MAX || dataStart + dataBytes > std::uint64_t{UINT32_MAX} + 1) {
    return 0;
  }
  // Has to be set before encodeHeader runs, because the header goes out first and is not
  // revisited.
  db->header.numRecords = static_cast<std::uint16_t>(count);
  auto offset = static_cast<std::uint32_t>(dataStart);
  for (ResourceEntry* entry = db->first; entry != nullptr; entry = entry->next) {
    if (entry->length != 0) {
      entry->dataOffset = offset;
      offset += entry->length;
    }
  }

  // Phase two: one forward pass.
  std::uint8_t header[kDbHeaderSize];
  encodeHeader(db->header, header);
  if (!writeAll(stream, header, sizeof header)) {
    return 0;
  }
  for (const ResourceEntry* entry = db->first; entry != nullptr; entry = entry->next) {
    // The same test for empty entries is used in counting, placing, table and data. If one loop
    // differed, the offsets in the table would no longer match the data.
    if (entry->length == 0) {
      continue;
    }
    std::uint8_t row[kDbTableEntrySize];
    writeBigEndian(row, 4, entry->type);
    writeBigEndian(row + 4, 2, entry->id);
    writeBigEndian(row + 6, 4, entry->dataOffset);
    if (!writeAll(stream, row, sizeof row)) {
      return 0;
    }
  }
  const std::uint8_t gap[kDbGapSize] = {0, 0};
  if (!writeAll(stream, gap, sizeof gap)) {
    return 0;
  }
  for (const ResourceEntry* entry = db->first; entry != nullptr; entry = entry->next) {
    // Borrowed bytes are read here, straight from their owner's memory.
    if (entry->length != 0 && !writeAll(stream, entry->data, entry->length)) {
      return 0;
    }
  }
  return 1;
}

namespace {

// Reads the header and the table of the file in stream into db, which must have no entries yet:
// an entry per resource, in table order, with its dataOffset and, with storage, room for its
// bytes (capacity); without storage, no data and its size as length. Returns numRecords, or 0 on
// a failure dbRead describes.
int readHeaderAndTable(ResourceDb* db, std::FILE* stream, bool storage) {
  // New entries are pushed to the front, so entries already present would end up behind the file's
  // own.
  if (!dbLive(db) || stream == nullptr || db->first != nullptr) {
    return 0;
  }
  std::uint64_t fileSize = 0;
  if (!streamFileSize(stream, &fileSize) || fileSize == 0 || fileSize > UINT32_MAX) {
    return 0;
  }
  std::uint8_t header[kDbHeaderSize];
  if (std::fseek(stream, 0, SEEK_SET) != 0 ||
      std::fread(header, 1, sizeof header, stream) != sizeof header) {
    return 0;
  }
  decodeHeader(header, db->header);

  // The table is read in one piece (a seek and a read per row would cost a system call and a
  // refilled buffer each), then walked from its end so that each resource's size is the distance
  // to the one after it; entries are pushed to the front, which leaves the list in table order.
  std::vector<std::uint8_t> table(std::size_t{kDbTableEntrySize} * db->header.numRecords);
  // The stream stands right behind the header, at offset 78, so no seek is needed. A file without
  // resources skips the read.
  if (!table.empty() && std::fread(table.data(), 1, table.size(), stream) != table.size()) {
    return 0;
  }
  auto limit = static_cast<std::uint32_t>(fileSize);
  for (std::size_t i = db->header.numRecords; i-- > 0;) {
    const std::uint8_t* row = table.data() + kDbTableEntrySize * i;
    const std::uint32_t type = readBigEndian(row, 4);
    const auto id = static_cast<std::uint16_t>(readBigEndian(row + 4, 2));
    const std::uint32_t dataOffset = readBigEndian(row + 6, 4);
    // Unsigned on purpose: an offset beyond the limit wraps to a huge size and is refused.
    const std::uint32_t size = limit - dataOffset;
    // In a file of 31816 bytes with offsets 100 and 6200, the last row gives 31816 - 6200 = 25616,
    // then the first gives 6200 - 100 = 6100. An offset of 32000 in the last row would give
    // 4294967112 and fail here.
    if (size > kDbMaxReadResourceSize) {
      return 0;
    }
    // With storage, size becomes the capacity while length stays 0 until dbRead has filled the
    // entry.
    ResourceEntry* entry = entryCreate(type, id, storage ? size : 0);
    if (entry == nullptr) {
      return 0;
    }
    entry->dataOffset = dataOffset;
    if (!storage) {
      // length now describes bytes that are not in memory, so such an entry must not be written
      // with dbWrite or appended to.
      entry->data = nullptr;
      entry->length = size;
    }
    entry->next = db->first;
    db->first = entry;
    limit = dataOffset;
  }
  return db->header.numRecords;
}

}  // namespace

int dbRead(ResourceDb* db, std::FILE* stream) {
  const int count = readHeaderAndTable(db, stream, true);
  // Also the way out for a file without resources, which has nothing left to read.
  if (count == 0) {
    return 0;
  }
  for (ResourceEntry* entry = db->first; entry != nullptr; entry = entry->next) {
    if (std::fseek(stream, static_cast<long>(entry->dataOffset), SEEK_SET) != 0) {
      return 0;
    }
    // One read per resource: the stream reads a request this large straight into the entry.
    if (std::fread(entry->data, 1, entry->capacity, stream) != entry->capacity) {
      return 0;
    }
    // Set only once the bytes have arrived, so an entry whose read failed still counts as empty. A
    // resource of size 0 passes with a read of 0 bytes and stays empty, so dbWrite would leave it
    // out.
    entry->length = entry->capacity;
  }
  return count;
}

int dbReadTable(ResourceDb* db, std::FILE* stream) {
  return readHeaderAndTable(db, stream, false);
}

// --- Entries ------------------------------------------------------------------------------------

ResourceEntry* entryCreate(std::uint32_t type, std::uint16_t id, std::uint32_t capacity) {
  // Keeps the sum of struct and capacity within the 32-bit size passed to allocZeroed.
  if (capacity > UINT32_MAX - sizeof(ResourceEntry)) {
    return nullptr;
  }
  auto* entry = static_cast<ResourceEntry*>(
      allocZeroed(1, static_cast<std::uint32_t>(sizeof(ResourceEntry) + capacity)));
  if (entry == nullptr) {
    return nullptr;
  }
  entry->tag = kResourceEntryTag;
  entry->next = nullptr;
  entry->type = type;
  entry->id = id;
  entry->capacity = capacity;
  // Not null even when capacity is 0; ownsSeparateBlock relies on comparing with this address.
  entry->data = initialStorage(entry);
  return entry;
}

ResourceEntry* entryCreateBorrowing(std::uint32_t type, std::uint16_t id, const std::uint8_t* bytes,
                                    std::uint32_t length) {
  if (bytes == nullptr && length != 0) {
    return nullptr;
  }
  // The capacity of 0 marks the data as borrowed: ownsSeparateBlock then refuses to free them, and
  // any append of at least one byte has to allocate first.
  ResourceEntry* entry = entryCreate(type, id, 0);
  if (entry == nullptr) {
    return nullptr;
  }
  // Never written through: only dbWrite reads it, and appending copies it first.
  entry->data = const_cast<std::uint8_t*>(bytes);
  entry->length = length;
  return entry;
}

int entryAppendData(ResourceEntry* entry, const void* bytes, std::uint32_t n) {
  // The limit is tested by subtraction, so the test itself cannot wrap; after it, length + n is
  // known to fit.
  if (!entryLive(entry) || (n != 0 && bytes == nullptr) || n > UINT32_MAX - entry->length) {
    return 0;
  }
  if (n == 0) {
    return 1;
  }
  const std::uint32_t needed = entry->length + n;
  // With capacity 16 and 10 bytes held, 4 more go in place; 10 more need 20 and move the data to a
  // separate block of exactly 20 bytes.
  if (needed > entry->capacity) {
    std::uint8_t* block = nullptr;
    // Initial storage and borrowed bytes are no blocks of their own and cannot be resized, so the
    // held bytes are copied into a new one. The initial storage then lies unused until the entry
    // is released.
    if (!ownsSeparateBlock(entry)) {
      block = static_cast<std::uint8_t*>(allocBlock(needed));
      if (block == nullptr) {
        return 0;
      }
      if (entry->length != 0) {
        std::memcpy(block, entry->data, entry->length);
      }
    } else {
      block = static_cast<std::uint8_t*>(resizeBlock(entry->data, needed));
      // The result is checked before it reaches entry->data, so a null never replaces the pointer
      // to the held bytes.
      if (block == nullptr) {
        return 0;
      }
    }
    entry->data = block;
    entry->capacity = needed;
  }
  std::memcpy(entry->data + entry->length, bytes, n);
  entry->length = needed;
  return 1;
}

void entryClearData(ResourceEntry* entry) {
  if (entry == nullptr) {
    return;
  }
  // Has to come before the fields are reset, since the decision rests on data and capacity.
  if (ownsSeparateBlock(entry)) {
    freeBlock(entry->data);
  }
  // Initial storage is given up too: the next append allocates a separate block even if the bytes
  // would have fitted there.
  entry->data = nullptr;
  entry->capacity = 0;
  entry->length = 0;
}

ResourceEntry* entryNext(ResourceEntry* entry) {
  return entryLive(entry) ? entry->next : nullptr;
}

ResourceEntry* entryFree(ResourceEntry* entry) {
  if (!entryLive(entry)) {
    return nullptr;
  }
  // Saved first, because the entry's memory is gone after freeBlock. The data go before the entry,
  // which holds the only pointer to them.
  ResourceEntry* next = entry->next;
  entryClearData(entry);
  freeBlock(entry);
  return next;
}
