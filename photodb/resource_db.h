// A Palm OS resource database in memory, and its file layout (the PRC layout kept in .pdb files):
//   offset 0                    78-byte header
//   offset 78                   10 bytes per resource: type (4), id (2), dataOffset (4)
//   offset 78 + 10 × count      two zero bytes
//   offset 80 + 10 × count      the resources' data, back to back, in table order
// every number big-endian. A resource's size is not stored: it runs to the next resource's
// dataOffset, the last one to the end of the file.
//
// Plain functions over tagged, caller-owned structures. Every operation checks the tag of the
// object it is given; a null or foreign object gives the failure value (0 or null) and changes
// nothing. Memory comes from allocZeroed, allocBlock and resizeBlock and goes back through
// freeBlock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

inline constexpr std::uint32_t kResourceDbTag = 0x85C1;
inline constexpr std::uint32_t kResourceEntryTag = 0x8E51;

inline constexpr std::uint32_t kDbHeaderSize = 78;
inline constexpr std::uint32_t kDbTableEntrySize = 10;
inline constexpr std::uint32_t kDbGapSize = 2;
// dbRead accepts resources up to this size; one byte more is refused.
inline constexpr std::uint32_t kDbMaxReadResourceSize = 65534;

// Four-character codes: the first character in the most significant byte.
constexpr std::uint32_t fourCharCode(const char (&code)[5]) {
  return (std::uint32_t{static_cast<std::uint8_t>(code[0])} << 24) |
         (std::uint32_t{static_cast<std::uint8_t>(code[1])} << 16) |
         (std::uint32_t{static_cast<std::uint8_t>(code[2])} << 8) |
         std::uint32_t{static_cast<std::uint8_t>(code[3])};
}
inline constexpr std::uint32_t kDefaultDbType = fourCharCode("DATA");     // 0x44415441
inline constexpr std::uint32_t kDefaultDbCreator = fourCharCode("XxXx");  // 0x58785878
inline constexpr std::uint16_t kDbAttributeResource = 1;
// Seconds from 1904-01-01 (Palm OS dates) to 1970-01-01 (time()).
inline constexpr std::uint32_t kPalmEpochOffset = 2082844800;

// The file header's fields in file order and at file widths, numbers in host byte order.
struct ResourceDbHeader {
  char name[32];  // NUL-terminated, at most 31 characters, the rest NUL
  std::uint16_t attributes;
  std::uint16_t version;
  std::uint32_t creationDate;      // seconds since 1904-01-01
  std::uint32_t modificationDate;  // seconds since 1904-01-01
  std::uint32_t lastBackupDate;    // 0 = never
  std::uint32_t modificationNumber;
  std::uint32_t appInfoId;   // 0 = none
  std::uint32_t sortInfoId;  // 0 = none
  std::uint32_t type;
  std::uint32_t creator;
  std::uint32_t uniqueIdSeed;
  std::uint8_t nextRecordListId[4];  // copied between file and memory unchanged
  std::uint16_t numRecords;
};
static_assert(offsetof(ResourceDbHeader, nextRecordListId) == 72);
static_assert(offsetof(ResourceDbHeader, numRecords) == 76);

struct ResourceEntry {
  std::uint32_t tag;  // kResourceEntryTag while live
  ResourceEntry* next;
  std::uint32_t type;
  std::uint16_t id;
  std::uint32_t dataOffset;  // set by dbWrite and dbRead, 0 otherwise
  std::uint32_t capacity;    // bytes of storage behind data
  std::uint32_t length;      // bytes held; 0 = empty (not written)
  std::uint8_t* data;        // the initial storage right behind this struct, a separate block after
                             // growth, bytes the entry only borrows (capacity 0,
                             // entryCreateBorrowing), or null after entryClearData
};

struct ResourceDb {
  std::uint32_t tag;  // kResourceDbTag while live, 0 after dbFree
  ResourceDbHeader header;
  ResourceEntry* first;  // the list, in the order dbWrite writes it; owned by the database
};

// --- Database ---------------------------------------------------------------------------------

// A new database: empty list, header from dbInitHeader. Null when memory is short.
ResourceDb* dbCreate();

// Fills the defaults: all zero, a placeholder name, attributes 1 (resource database), creation
// and modification dates = now in Palm OS seconds, type "DATA", creator "XxXx". 1, or 0 for a
// null header.
int dbInitHeader(ResourceDbHeader* header);

// Releases every entry (front to back), clears the tag and releases the database. Nothing for a
// null or foreign object.
void dbFree(ResourceDb* db);

// Clears the 32 name bytes, then copies text and its terminator. 1; 0 when text has 32 or more
// characters (the name stays empty) or text is null.
int dbSetName(ResourceDb* db, const char* text);
int dbSetVersion(ResourceDb* db, std::uint16_t version);  // 1 or 0
int dbSetType(ResourceDb* db, std::uint32_t type);        // 1 or 0
int dbSetCreator(ResourceDb* db, std::uint32_t creator);  // 1 or 0

// The first entry, or null.
ResourceEntry* dbFirstEntry(ResourceDb* db);

// The first entry in list order with this type and the low 16 bits of id; null if none.
ResourceEntry* dbFindEntry(ResourceDb* db, std::uint32_t type, std::uint32_t id);

// Hands entry (and any chain behind it) to the database at a pseudo-random place: into an empty
// list as the first entry; otherwise after the entry reached by walking a drawn 3..9 steps from
// the first (or at the end of a shorter list), so it becomes number min(steps + 2, k + 1) of a
// list of k. The first entry never changes once set. Returns 1, or 0 when the database fails its
// check; a null or foreign entry is not linked.
int dbAddEntry(ResourceDb* db, ResourceEntry* entry);

// Links entry (and any chain behind it) at the end of the list, in its order. 1, or 0 with
// nothing linked when either object fails its check.
int dbAppendEntry(ResourceDb* db, ResourceEntry* entry);

// Unlinks and releases entry and returns the entry that followed it (null if it was last). An
// entry not in this list is released all the same and the result is the first entry. Null, with
// nothing done, when either object fails its check.
ResourceEntry* dbRemoveEntry(ResourceDb* db, ResourceEntry* entry);

// Writes the file layout to stream from offset 0: header, table, gap, data. Only non-empty
// entries are counted and written; sets header.numRecords and every written entry's dataOffset.
// 1 on success; 0 on a failed seek or short write (what was written stays in the stream), or,
// before anything is written, when more than 65535 entries are non-empty or the data would
// reach beyond 4 GiB.
int dbWrite(ResourceDb* db, std::FILE* stream);

// Reads a file into db, which must have no entries yet. Returns numRecords of the file (0 for a
// file without resources), or 0 on failure: a file of size 0 or above 4 GiB, a short header or
// table, a resource of 65535 bytes or more (which includes a dataOffset beyond the next one or
// beyond the end of the file), memory short, or data that cannot be read. After a failure the
// header may hold the file's values and the entries read so far stay in the list, released by
// dbFree.
int dbRead(ResourceDb* db, std::FILE* stream);

// dbRead of the header and the table alone, for a reader that needs the resources' sizes but not
// their bytes: every entry has its type, id and dataOffset, no data (data null) and the size the
// file gives it as length. Refuses what dbRead refuses, except data that cannot be read.
int dbReadTable(ResourceDb* db, std::FILE* stream);

// --- Placement steps ----------------------------------------------------------------------------

// Source of the step count dbAddEntry draws for every insertion: a whole number from 3 to 9.
using PlacementStepSource = unsigned (*)();

// The production source: 3..9 with equal chances, from a std::mt19937 seeded once from
// std::random_device.
unsigned drawPlacementSteps();

// Installs source (null restores drawPlacementSteps) and returns the one it replaces. For tests.
PlacementStepSource setPlacementStepSource(PlacementStepSource source);

// --- Entries ------------------------------------------------------------------------------------

// A new entry with type, id and capacity bytes of initial storage in the same allocation; data
// points at that storage, length 0. Null when memory is short.
ResourceEntry* entryCreate(std::uint32_t type, std::uint16_t id, std::uint32_t capacity);

// A new entry whose data are the length bytes at bytes, which it does not own and never frees:
// they must outlive it and stay unchanged while it is written (a record of an opened file written
// back as it is, without a copy). Appending data copies them into storage of its own first. Null
// when memory is short.
ResourceEntry* entryCreateBorrowing(std::uint32_t type, std::uint16_t id, const std::uint8_t* bytes,
                                    std::uint32_t length);

// Appends n bytes after the data held, growing the storage to exactly length + n when needed.
// 1; 0 when memory is short or length + n would not fit in 32 bits (the entry is unchanged).
int entryAppendData(ResourceEntry* entry, const void* bytes, std::uint32_t n);

// Releases a separately allocated data block (never the initial storage nor borrowed bytes); data
// := null, capacity := length := 0. No tag check (a null entry is ignored).
void entryClearData(ResourceEntry* entry);

ResourceEntry* entryNext(ResourceEntry* entry);  // next, or null

// Releases the entry and its data; returns the entry that followed it. The tag is not cleared.
ResourceEntry* entryFree(ResourceEntry* entry);

// --- Ownership ----------------------------------------------------------------------------------

struct ResourceDbDeleter {
  void operator()(ResourceDb* db) const { dbFree(db); }
};
struct EntryDeleter {
  void operator()(ResourceEntry* entry) const { entryFree(entry); }
};
using ResourceDbPtr = std::unique_ptr<ResourceDb, ResourceDbDeleter>;
// An entry owned by the caller (not in a database's list); release() it when handing it to
// dbAddEntry.
using EntryPtr = std::unique_ptr<ResourceEntry, EntryDeleter>;
