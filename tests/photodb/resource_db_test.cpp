// The container in memory: creation, header setters, tag checks, entries and their data, the
// list operations.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "photodb/resource_db.h"
#include "support/memory.h"
#include "tests/photodb/resource_db_support.h"

namespace {

// The date check brackets the call: the clock is read before and after dbCreate and both readings
// are moved by kPalmEpochOffset, so the test also holds when a second ticks over in between.
TEST(DbCreate, GivesATaggedEmptyDatabaseWithDefaultHeader) {
  const auto before = static_cast<std::uint32_t>(std::time(nullptr)) + kPalmEpochOffset;
  ResourceDbPtr db{dbCreate()};
  const auto after = static_cast<std::uint32_t>(std::time(nullptr)) + kPalmEpochOffset;
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db->tag, kResourceDbTag);
  EXPECT_EQ(dbFirstEntry(db.get()), nullptr);
  const ResourceDbHeader& h = db->header;
  // The name must be present but at most 31 characters long, which leaves the last byte of the
  // 32-byte field for the terminator.
  EXPECT_GT(std::strlen(h.name), 0u);
  EXPECT_LE(std::strlen(h.name), 31u);
  EXPECT_EQ(h.attributes, 1);
  EXPECT_EQ(h.version, 0);
  EXPECT_GE(h.creationDate, before);
  EXPECT_LE(h.creationDate, after);
  // Both dates have to agree to the second, so they must come from one clock reading; two readings
  // could straddle a tick.
  EXPECT_EQ(h.modificationDate, h.creationDate);
  EXPECT_EQ(h.lastBackupDate, 0u);
  EXPECT_EQ(h.modificationNumber, 0u);
  EXPECT_EQ(h.appInfoId, 0u);
  EXPECT_EQ(h.sortInfoId, 0u);
  EXPECT_EQ(h.type, 0x44415441u);     // "DATA"
  EXPECT_EQ(h.creator, 0x58785878u);  // "XxXx"
  EXPECT_EQ(h.uniqueIdSeed, 0u);
  EXPECT_EQ(std::memcmp(h.nextRecordListId, "\0\0\0\0", 4), 0);
  EXPECT_EQ(h.numRecords, 0);
}

TEST(DbInitHeader, NullHeaderIsRefused) {
  EXPECT_EQ(dbInitHeader(nullptr), 0);
}

TEST(DbSetName, AcceptsThirtyOneCharactersAndRefusesThirtyTwoLeavingTheNameEmpty) {
  ResourceDbPtr db{dbCreate()};
  const std::string longest(31, 'n');
  EXPECT_EQ(dbSetName(db.get(), longest.c_str()), 1);
  EXPECT_EQ(std::string(db->header.name), longest);
  EXPECT_EQ(db->header.name[31], '\0');
  EXPECT_EQ(dbSetName(db.get(), std::string(32, 'n').c_str()), 0);
  // The whole field is scanned, not just its first byte: the 31 letters stored by the earlier call
  // must not survive behind an empty string.
  for (char c : db->header.name) {
    EXPECT_EQ(c, '\0');
  }
  EXPECT_EQ(dbSetName(db.get(), "kesvarinoplet"), 1);
  EXPECT_STREQ(db->header.name, "kesvarinoplet");
  // The name has 13 characters, so its terminator is at index 13. Index 14 lies past it, where
  // EXPECT_STREQ does not look, and must be zero as well.
  EXPECT_EQ(db->header.name[14], '\0');
}

TEST(DbSetters, StoreVersionTypeAndCreator) {
  ResourceDbPtr db{dbCreate()};
  EXPECT_EQ(dbSetVersion(db.get(), 1), 1);
  EXPECT_EQ(dbSetType(db.get(), fourCharCode("imdb")), 1);
  EXPECT_EQ(dbSetCreator(db.get(), fourCharCode("Vkrm")), 1);
  EXPECT_EQ(db->header.version, 1);
  // The first character goes into the highest byte: 'i' 0x69, 'm' 0x6D, 'd' 0x64, 'b' 0x62 give
  // 0x696D6462.
  EXPECT_EQ(db->header.type, 0x696D6462u);
  EXPECT_EQ(db->header.creator, 0x566B726Du);
}

TEST(TagChecks, NullAndForeignDatabasesGiveTheFailureValueAndChangeNothing) {
  ResourceDb foreign{};
  foreign.tag = 0x1234;
  ResourceEntry* stray = entryCreate(1, 1, 0);
  // The stray entry is linked in and has the type and id searched for below, so a lookup, removal
  // or release that skipped the tag check would reach it.
  foreign.first = stray;
  for (ResourceDb* db : {static_cast<ResourceDb*>(nullptr), &foreign}) {
    EXPECT_EQ(dbSetName(db, "x"), 0);
    EXPECT_EQ(dbSetVersion(db, 1), 0);
    EXPECT_EQ(dbSetType(db, 1), 0);
    EXPECT_EQ(dbSetCreator(db, 1), 0);
    EXPECT_EQ(dbFirstEntry(db), nullptr);
    EXPECT_EQ(dbFindEntry(db, 1, 1), nullptr);
    // The database is checked before the entry: a null entry gives 0 here, but 1 with a properly
    // tagged database.
    EXPECT_EQ(dbAddEntry(db, nullptr), 0);
    EXPECT_EQ(dbRemoveEntry(db, stray), nullptr);
    EXPECT_EQ(dbWrite(db, stdout), 0);
    EXPECT_EQ(dbRead(db, stdin), 0);
    // foreign lives on the stack, so dbFree must leave it alone altogether; releasing it would be
    // an invalid free.
    dbFree(db);
  }
  EXPECT_EQ(foreign.tag, 0x1234u);
  EXPECT_EQ(foreign.first, stray);
  EXPECT_EQ(foreign.header.version, 0);
  EXPECT_EQ(stray->tag, kResourceEntryTag);  // not released through the foreign database
  // The refused calls did not take the entry over, so the test still has to release it.
  entryFree(stray);
}

TEST(TagChecks, NullAndForeignEntriesGiveTheFailureValue) {
  // Zeroed, suitably aligned bytes stand in for an entry with a wrong tag. They are not heap
  // memory, so a call that tried to release them would fail under a memory checker.
  alignas(ResourceEntry) std::uint8_t storage[sizeof(ResourceEntry)] = {};
  auto* foreign = reinterpret_cast<ResourceEntry*>(storage);
  foreign->tag = 0x8E50;
  const std::uint8_t byte = 7;
  for (ResourceEntry* entry : {static_cast<ResourceEntry*>(nullptr), foreign}) {
    EXPECT_EQ(entryAppendData(entry, &byte, 1), 0);
    EXPECT_EQ(entryNext(entry), nullptr);
    EXPECT_EQ(entryFree(entry), nullptr);
  }
  EXPECT_EQ(foreign->length, 0u);
  ResourceDbPtr db{dbCreate()};
  // The database is valid this time, so the refusal has to come from the entry's own tag. An
  // unlinked entry with the right tag would be released instead.
  EXPECT_EQ(dbRemoveEntry(db.get(), foreign), nullptr);
}

TEST(EntryCreate, EntryHoldsItsInitialStorageInTheSameAllocation) {
  EntryPtr entry{entryCreate(fourCharCode("Tbmp"), 2001, 16)};
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->tag, kResourceEntryTag);
  EXPECT_EQ(entry->type, 0x54626D70u);
  EXPECT_EQ(entry->id, 2001);
  EXPECT_EQ(entry->capacity, 16u);
  EXPECT_EQ(entry->length, 0u);
  EXPECT_EQ(entry->dataOffset, 0u);
  EXPECT_EQ(entry->next, nullptr);
  // The initial storage starts right behind the ResourceEntry, so it goes with the entry and
  // cannot be freed or resized by itself.
  EXPECT_EQ(entry->data, reinterpret_cast<std::uint8_t*>(entry.get() + 1));
}

TEST(EntryCreate, CapacityTooLargeForOneAllocationIsRefused) {
  // The storage and the ResourceEntry in front of it share one block, and UINT32_MAX plus the size
  // of that struct no longer fits in 32 bits.
  EXPECT_EQ(entryCreate(1, 1, UINT32_MAX), nullptr);
}

TEST(EntryAppendData, FillsTheInitialStorageThenGrowsToExactlyTheNeededSize) {
  EntryPtr entry{entryCreate(1, 1, 4)};
  std::uint8_t* initial = entry->data;
  EXPECT_EQ(entryAppendData(entry.get(), "ab", 2), 1);
  // 2 + 2 bytes fill the capacity of 4 exactly; a full entry must not move its data yet.
  EXPECT_EQ(entryAppendData(entry.get(), "cd", 2), 1);
  EXPECT_EQ(entry->data, initial);
  EXPECT_EQ(entry->capacity, 4u);
  // 4 + 3 = 7 bytes exceed the capacity of 4. The initial storage is part of the entry's
  // allocation, so the bytes move to a separate block of 7, with no spare room.
  EXPECT_EQ(entryAppendData(entry.get(), "efg", 3), 1);
  EXPECT_NE(entry->data, initial);
  EXPECT_EQ(entry->capacity, 7u);
  EXPECT_EQ(entry->length, 7u);
  EXPECT_EQ(entryAppendData(entry.get(), "hi", 2), 1);  // a separate block grows in place
  EXPECT_EQ(entry->capacity, 9u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(entry->data), 9), "abcdefghi");
}

TEST(EntryAppendData, ZeroBytesChangeNothing) {
  EntryPtr entry{entryCreate(1, 1, 0)};
  // A null source is accepted as long as no bytes are asked for.
  EXPECT_EQ(entryAppendData(entry.get(), nullptr, 0), 1);
  EXPECT_EQ(entry->length, 0u);
}

TEST(EntryAppendData, LengthBeyond32BitsIsRefusedWithTheEntryUnchanged) {
  EntryPtr entry{entryCreate(1, 1, 2)};
  EXPECT_EQ(entryAppendData(entry.get(), "ab", 2), 1);
  // Just one byte backs the source pointer, so the refusal must come before any copying.
  const std::uint8_t byte = 0;
  // length + n would wrap to 1, below the capacity, and be copied past the storage.
  EXPECT_EQ(entryAppendData(entry.get(), &byte, UINT32_MAX), 0);
  EXPECT_EQ(entry->length, 2u);
  EXPECT_EQ(entry->capacity, 2u);
}

TEST(EntryClearData, ReleasesAGrownBlockAndEmptiesTheEntry) {
  EntryPtr entry{entryCreate(1, 1, 1)};
  // Three bytes against a capacity of 1 force a separate block, which is what the clear has to
  // release.
  ASSERT_EQ(entryAppendData(entry.get(), "abc", 3), 1);
  entryClearData(entry.get());
  EXPECT_EQ(entry->data, nullptr);
  EXPECT_EQ(entry->capacity, 0u);
  EXPECT_EQ(entry->length, 0u);
  EXPECT_EQ(entryAppendData(entry.get(), "z", 1), 1);  // appending after a clear allocates
  EXPECT_EQ(entry->length, 1u);
  EXPECT_EQ(entry->data[0], 'z');
  entryClearData(nullptr);
}

TEST(EntryClearData, NeverReleasesTheInitialStorage) {
  EntryPtr entry{entryCreate(1, 1, 8)};
  ASSERT_EQ(entryAppendData(entry.get(), "abc", 3), 1);
  // Three bytes fit into the capacity of 8, so data still points into the entry's own allocation.
  // The clear may drop the pointer, but the memory stays until the entry is freed.
  entryClearData(entry.get());  // ASan would report a free of the entry's own storage
  EXPECT_EQ(entry->data, nullptr);
}

TEST(EntryCreateBorrowing, AppendingCopiesTheBorrowedBytesFirstAndLeavesThemAlone) {
  const std::uint8_t opened[] = {'a', 'b', 'c'};
  EntryPtr entry{entryCreateBorrowing(1, 1, opened, 3)};
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->length, 3u);
  // The entry does not own the three opened bytes and they are const, so they can be neither
  // extended nor freed: 3 + 2 = 5 bytes go into a block of its own.
  EXPECT_EQ(entryAppendData(entry.get(), "de", 2), 1);
  EXPECT_NE(entry->data, opened);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(entry->data), entry->length), "abcde");
  EXPECT_EQ(std::string(opened, opened + 3), "abc");
  EXPECT_EQ(entryCreateBorrowing(1, 1, nullptr, 1), nullptr);
}

TEST(EntryFree, ReturnsTheFollowingEntry) {
  ResourceEntry* second = entryCreate(1, 2, 0);
  ResourceEntry* first = entryCreate(1, 1, 0);
  first->next = second;
  // Only the entry passed in is released; the returned pointer lets a caller walk and free a chain
  // one entry at a time.
  EXPECT_EQ(entryFree(first), second);
  EXPECT_EQ(entryFree(second), nullptr);
}

TEST_F(PlacementAtEnd, FindEntryComparesTypeAndTheLow16BitsOfTheId) {
  ResourceDbPtr db{dbCreate()};
  ResourceEntry* a = entryCreate(fourCharCode("Tbmp"), 2001, 0);
  ResourceEntry* b = entryCreate(fourCharCode("tAIB"), 4001, 0);
  // b has the same id and stands before c, so a search by id alone would return b. d repeats both
  // type and id, so list order decides between c and d.
  ResourceEntry* c = entryCreate(fourCharCode("Tbmp"), 4001, 0);
  ResourceEntry* d = entryCreate(fourCharCode("Tbmp"), 4001, 0);
  for (ResourceEntry* e : {a, b, c, d}) {
    ASSERT_EQ(dbAddEntry(db.get(), e), 1);
  }
  EXPECT_EQ(dbFindEntry(db.get(), fourCharCode("Tbmp"), 2001), a);
  EXPECT_EQ(dbFindEntry(db.get(), fourCharCode("Tbmp"), 4001), c);  // the first in list order
  // 0x10000 + 4001 is 69537, whose low 16 bits are 4001 again.
  EXPECT_EQ(dbFindEntry(db.get(), fourCharCode("Tbmp"), 0x10000u + 4001), c);
  EXPECT_EQ(dbFindEntry(db.get(), fourCharCode("tAIB"), 4001), b);
  EXPECT_EQ(dbFindEntry(db.get(), fourCharCode("Tbmp"), 4002), nullptr);
}

TEST_F(PlacementAtEnd, RemoveEntryUnlinksReleasesAndReturnsTheFollowingEntry) {
  ResourceDbPtr db{dbCreate()};
  ResourceEntry* e[4];
  for (int i = 0; i < 4; ++i) {
    e[i] = entryCreate(1, static_cast<std::uint16_t>(i), 0);
    dbAddEntry(db.get(), e[i]);
  }
  EXPECT_EQ(dbRemoveEntry(db.get(), e[2]), e[3]);
  // e[2] is now a dangling pointer; the array is used from here on only for the entries still
  // linked.
  EXPECT_EQ(entriesOf(db.get()), (std::vector<ResourceEntry*>{e[0], e[1], e[3]}));
  EXPECT_EQ(dbRemoveEntry(db.get(), e[3]), nullptr);  // the last one
  EXPECT_EQ(dbRemoveEntry(db.get(), e[0]), e[1]);     // the first: the new first
  EXPECT_EQ(dbFirstEntry(db.get()), e[1]);
}

TEST_F(PlacementAtEnd, RemoveEntryNotInTheListReleasesItAndReturnsTheFirst) {
  ResourceDbPtr db{dbCreate()};
  ResourceEntry* member = entryCreate(1, 1, 0);
  dbAddEntry(db.get(), member);
  // The outsider is held by a plain pointer because dbRemoveEntry releases it even though it is
  // not linked; an EntryPtr would free it a second time.
  ResourceEntry* outsider = entryCreate(1, 2, 4);
  EXPECT_EQ(dbRemoveEntry(db.get(), outsider), member);  // LeakSanitizer checks the release
  EXPECT_EQ(entriesOf(db.get()), std::vector<ResourceEntry*>{member});
}

TEST_F(PlacementAtEnd, FreeReleasesEveryEntry) {
  ResourceDb* db = dbCreate();
  for (int i = 0; i < 8; ++i) {
    // The capacity of 2 is too small for the 4 bytes appended, so dbFree has two allocations to
    // release per entry. List order does not matter here.
    ResourceEntry* entry = entryCreate(1, static_cast<std::uint16_t>(i), 2);
    entryAppendData(entry, "abcd", 4);  // some grown, separately allocated data
    dbAddEntry(db, entry);
  }
  dbFree(db);  // LeakSanitizer reports anything left behind
}

TEST(DbAddEntry, NullOrForeignEntryIsNotLinked) {
  ResourceDbPtr db{dbCreate()};
  // The result 1 tells that the database was accepted, not that something was linked; the list
  // itself has to be checked.
  EXPECT_EQ(dbAddEntry(db.get(), nullptr), 1);
  EXPECT_EQ(dbFirstEntry(db.get()), nullptr);
  ResourceEntry foreign{};
  EXPECT_EQ(dbAddEntry(db.get(), &foreign), 1);
  EXPECT_EQ(dbFirstEntry(db.get()), nullptr);
  ResourceEntry* real = entryCreate(1, 1, 0);
  dbAddEntry(db.get(), real);
  // The same refusal with a list that is not empty. Linking the stack object would make the
  // database release it at the end.
  EXPECT_EQ(dbAddEntry(db.get(), &foreign), 1);
  EXPECT_EQ(entriesOf(db.get()), std::vector<ResourceEntry*>{real});
}

}  // namespace
