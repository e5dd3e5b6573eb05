// The file layout: byte-literal fixtures, round trips and every limit of dbRead.
#include <gtest/gtest.h>

#include <cstring>

#include "photodb/resource_db.h"
#include "tests/common/temp_dir.h"
#include "tests/photodb/resource_db_support.h"

namespace {

// Passes byte vectors through real files, because dbRead works on a stream. GoogleTest builds a
// new fixture object for each test, so every test has its own dir_ and file names can repeat
// between tests.
class DbFileTest : public PlacementAtEnd {
 protected:
  // Reads bytes as a database file; the result of dbRead.
  int readBytes(const Bytes& bytes, ResourceDbPtr& db) {
    // After a failed read, db still holds the database as far as it was filled. Several tests
    // below look at its header or entries after a result of 0.
    return readDbFile(dir_.write("input.pdb", bytes), db);
  }

  TempDir dir_;
};

// A database with every header field set to a distinct value and three resources, the second
// one empty (an empty resource is neither counted nor written).
ResourceDbPtr fixtureDb() {
  ResourceDbPtr db{dbCreate()};
  dbSetName(db.get(), "kesvarinoplet");
  dbSetVersion(db.get(), 1);
  dbSetType(db.get(), fourCharCode("imdb"));
  dbSetCreator(db.get(), fourCharCode("Vkrm"));
  ResourceDbHeader& h = db->header;
  h.creationDate = 0xC0FFEE01;
  h.modificationDate = 0xC0FFEE02;
  h.lastBackupDate = 3;
  h.modificationNumber = 4;
  h.appInfoId = 5;
  h.sortInfoId = 6;
  h.uniqueIdSeed = 7;
  const std::uint8_t listId[4] = {0xA1, 0xB2, 0xC3, 0xD4};
  // This field is an array of bytes, not an integer, so it is copied as it stands and has no byte
  // order to convert.
  std::memcpy(h.nextRecordListId, listId, 4);
  dbAddEntry(db.get(), entryWith(fourCharCode("Tbmp"), 2001, {'A', 'B', 'C'}));
  // The empty resource sits between the two others on purpose: skipping it must leave no hole in
  // the table and must not move the offset of the one after it.
  dbAddEntry(db.get(), entryWith(fourCharCode("code"), 1, {}));
  dbAddEntry(db.get(), entryWith(fourCharCode("tAIB"), 0x1234, {'d', 'e', 'f', 'g', 'h'}));
  return db;
}

// What fixtureDb must produce, and also the input of the read tests. Integers are big-endian. The
// length is 78 header + 20 table + 2 gap + 8 data = 108 bytes.
const Bytes kFixtureFile = {
    // header, 78 bytes
    'k', 'e', 's', 'v', 'a', 'r', 'i', 'n', 'o', 'p', 'l', 'e', 't', 0, 0, 0,  // name ...
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // ... 32 bytes, NUL-filled
    0x00, 0x01,                                      // attributes: resource database
    0x00, 0x01,                                      // version
    0xC0, 0xFF, 0xEE, 0x01,                          // creationDate
    0xC0, 0xFF, 0xEE, 0x02,                          // modificationDate
    0x00, 0x00, 0x00, 0x03,                          // lastBackupDate
    0x00, 0x00, 0x00, 0x04,                          // modificationNumber
    0x00, 0x00, 0x00, 0x05,                          // appInfoId
    0x00, 0x00, 0x00, 0x06,                          // sortInfoId
    'i', 'm', 'd', 'b',                              // type, 0x696D6462
    'V', 'k', 'r', 'm',                              // creator, 0x566B726D
    0x00, 0x00, 0x00, 0x07,                          // uniqueIdSeed
    0xA1, 0xB2, 0xC3, 0xD4,  // nextRecordListId: the memory bytes, unconverted
    0x00, 0x02,              // numRecords: the two non-empty resources
    // resource table, 10 bytes per resource
    'T', 'b', 'm', 'p',      // type
    0x07, 0xD1,              // id 2001
    0x00, 0x00, 0x00, 0x64,  // dataOffset 100 = 80 + 10 × 2
    't', 'A', 'I', 'B',      // type
    0x12, 0x34,              // id 0x1234
    0x00, 0x00, 0x00, 0x67,  // dataOffset 103 = 100 + 3
    // gap
    0x00, 0x00,
    // data, back to back in table order
    'A', 'B', 'C',            // resource 2001
    'd', 'e', 'f', 'g', 'h',  // resource 0x1234, to the end of the file
};

TEST_F(DbFileTest, WritesTheFixtureByteForByte) {
  ResourceDbPtr db = fixtureDb();
  const std::string path = dir_.file("fixture.pdb");
  ASSERT_EQ(writeDbFile(db.get(), path), 1);
  EXPECT_EQ(readWholeFile(path), kFixtureFile);
  // dbWrite changes only numRecords and the written entries' dataOffset.
  EXPECT_EQ(db->header.numRecords, 2);
  // Leaving out the empty resource affects the file only. It stays in the list, and its dataOffset
  // keeps the initial 0 because no table entry was written for it.
  const auto entries = entriesOf(db.get());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0]->dataOffset, 100u);
  EXPECT_EQ(entries[1]->dataOffset, 0u);
  EXPECT_EQ(entries[2]->dataOffset, 103u);
}

// A record of an opened file written back without a copy: its borrowed bytes are written as
// owned ones are, and neither the write nor the database's end frees them (ASan would report it).
TEST_F(DbFileTest, BorrowedBytesAreWrittenAsOwnedOnesAre) {
  // The borrowed range is the five bytes in the middle. The x and y around them would appear in
  // the file if the start or the length were off by one.
  const std::uint8_t opened[] = {'x', 'd', 'e', 'f', 'g', 'h', 'y'};
  const std::string path = dir_.file("borrowed.pdb");
  {
    ResourceDbPtr db = fixtureDb();
    ResourceEntry* owned = dbFindEntry(db.get(), fourCharCode("tAIB"), 0x1234);
    ASSERT_NE(owned, nullptr);
    ResourceEntry* borrowed = entryCreateBorrowing(fourCharCode("tAIB"), 0x1234, opened + 1, 5);
    ASSERT_NE(borrowed, nullptr);
    EXPECT_EQ(borrowed->data, opened + 1);
    // The new entry is linked directly behind the old one before that is removed, so it takes over
    // the same place in the list. Table order follows list order, and the file could not match the
    // fixture otherwise. The links have to be set while owned is still valid.
    borrowed->next = owned->next;
    owned->next = borrowed;
    dbRemoveEntry(db.get(), owned);
    ASSERT_EQ(writeDbFile(db.get(), path), 1);
  }
  EXPECT_EQ(readWholeFile(path), kFixtureFile);
  // The database has ended with the block above, so this reads the buffer after any release and
  // shows that its bytes are unchanged.
  EXPECT_EQ(std::string(opened, opened + 7), "xdefghy");
}

TEST_F(DbFileTest, ReadsTheFixtureIntoHeaderAndEntries) {
  ResourceDbPtr db;
  // On success the result is the number of table entries read. It is 2, not 3, since the file
  // never held the empty resource.
  ASSERT_EQ(readBytes(kFixtureFile, db), 2);
  const ResourceDbHeader& h = db->header;
  EXPECT_STREQ(h.name, "kesvarinoplet");
  EXPECT_EQ(h.attributes, 1);
  EXPECT_EQ(h.version, 1);
  EXPECT_EQ(h.creationDate, 0xC0FFEE01u);
  EXPECT_EQ(h.modificationDate, 0xC0FFEE02u);
  EXPECT_EQ(h.lastBackupDate, 3u);
  EXPECT_EQ(h.modificationNumber, 4u);
  EXPECT_EQ(h.appInfoId, 5u);
  EXPECT_EQ(h.sortInfoId, 6u);
  EXPECT_EQ(h.type, fourCharCode("imdb"));
  EXPECT_EQ(h.creator, fourCharCode("Vkrm"));
  EXPECT_EQ(h.uniqueIdSeed, 7u);
  const std::uint8_t listId[4] = {0xA1, 0xB2, 0xC3, 0xD4};
  EXPECT_EQ(std::memcmp(h.nextRecordListId, listId, 4), 0);
  EXPECT_EQ(h.numRecords, 2);
  const auto entries = entriesOf(db.get());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]->type, fourCharCode("Tbmp"));
  EXPECT_EQ(entries[0]->id, 2001);
  EXPECT_EQ(entries[0]->dataOffset, 100u);
  EXPECT_EQ(entryBytes(entries[0]), (Bytes{'A', 'B', 'C'}));
  // The capacity equals the length: a resource that was read gets a buffer of exactly its own
  // size.
  EXPECT_EQ(entries[0]->capacity, 3u);
  EXPECT_EQ(entries[1]->id, 0x1234);
  EXPECT_EQ(entryBytes(entries[1]), (Bytes{'d', 'e', 'f', 'g', 'h'}));
}

TEST_F(DbFileTest, WriteReadWriteIsByteIdentical) {
  ResourceDbPtr db{dbCreate()};
  dbSetName(db.get(), "kesvarinoplet");
  Bytes picture(25616);
  Bytes thumbnail(6100);
  for (std::size_t i = 0; i < picture.size(); ++i) {
    // The factors 7 and 13 are odd, so each pattern runs through all 256 byte values, and they
    // differ, so picture and thumbnail bytes cannot be taken for each other.
    picture[i] = static_cast<std::uint8_t>(i * 7);
  }
  for (std::size_t i = 0; i < thumbnail.size(); ++i) {
    thumbnail[i] = static_cast<std::uint8_t>(i * 13);
  }
  dbAddEntry(db.get(), entryWith(fourCharCode("Tbmp"), 2001, thumbnail));
  dbAddEntry(db.get(), entryWith(fourCharCode("Tbmp"), 4001, picture));
  dbAddEntry(db.get(), entryWith(fourCharCode("Tbmp"), 2002, thumbnail));
  const std::string first = dir_.file("first.pdb");
  const std::string second = dir_.file("second.pdb");
  ASSERT_EQ(writeDbFile(db.get(), first), 1);
  ResourceDbPtr reread;
  ASSERT_EQ(readDbFile(first, reread), 3);
  ASSERT_EQ(writeDbFile(reread.get(), second), 1);
  EXPECT_EQ(readWholeFile(first), readWholeFile(second));
  // 80 is the 78-byte header plus the 2-byte gap, and 30 is the table of three 10-byte entries.
  // The data follows without padding, 37926 bytes in total.
  EXPECT_EQ(readWholeFile(first).size(), 80u + 30u + 6100u + 25616u + 6100u);
  // The picture is the middle resource, so its end comes from the offset of the next entry and not
  // from the size of the file.
  EXPECT_EQ(entryBytes(entriesOf(reread.get())[1]), picture);
}

TEST_F(DbFileTest, DatabaseOfOnlyEmptyEntriesIs80Bytes) {
  ResourceDbPtr db{dbCreate()};
  // The 10 passed here does not make the entry count as non-empty, since no bytes are stored in
  // it. Both entries must be left out, which leaves 78 header bytes and the gap.
  dbAddEntry(db.get(), entryCreate(1, 1, 10));
  dbAddEntry(db.get(), entryCreate(2, 2, 0));
  const std::string path = dir_.file("empty.pdb");
  ASSERT_EQ(writeDbFile(db.get(), path), 1);
  const Bytes bytes = readWholeFile(path);
  ASSERT_EQ(bytes.size(), 80u);
  EXPECT_EQ(bytes[76], 0);  // numRecords
  EXPECT_EQ(bytes[77], 0);
  EXPECT_EQ(bytes[78], 0);  // gap
  EXPECT_EQ(bytes[79], 0);
}

TEST_F(DbFileTest, WriteStartsAtOffsetZeroOfTheStream) {
  ResourceDbPtr db = fixtureDb();
  const std::string path = dir_.file("rewritten.pdb");
  FilePtr file = openFile(path, "w+b");
  // These 21 characters move the stream position away from the start. Without going back to offset
  // 0, dbWrite would place the header behind them. The fixture is longer than the text and so
  // covers it completely.
  ASSERT_EQ(std::fputs("some earlier contents", file.get()) >= 0, true);
  ASSERT_EQ(dbWrite(db.get(), file.get()), 1);
  // The stream is given up before the file is read by its path, as buffered output might otherwise
  // not be on disk yet.
  file.reset();
  EXPECT_EQ(readWholeFile(path), kFixtureFile);
}

TEST_F(DbFileTest, WriteToAStreamThatRefusesWritesFails) {
  ResourceDbPtr db = fixtureDb();
  const std::string path = dir_.write("readonly.pdb", {1, 2, 3});
  // Mode "rb" needs an existing file, hence the three bytes written first. The stream then opens
  // normally and it is the writing that fails.
  FilePtr file = openFile(path, "rb");
  EXPECT_EQ(dbWrite(db.get(), file.get()), 0);
}

TEST_F(DbFileTest, MoreNonEmptyResourcesThanTheTableCountHoldsAreRefusedBeforeWriting) {
  ResourceDbPtr db{dbCreate()};
  // The bound is inclusive, giving 65536 entries, one more than the 16-bit numRecords can hold.
  // Each has one byte of data because empty ones would not be counted.
  for (std::uint32_t i = 0; i <= 65535; ++i) {
    dbAddEntry(db.get(), entryWith(1, static_cast<std::uint16_t>(i), {'x'}));
  }
  const std::string path = dir_.file("too_many.pdb");
  EXPECT_EQ(writeDbFile(db.get(), path), 0);
  // The count is checked before the first byte goes out, so a refused write leaves neither a
  // partial file nor a changed numRecords.
  EXPECT_TRUE(readWholeFile(path).empty());
  EXPECT_EQ(db->header.numRecords, 0);
}

// --- Read limits ------------------------------------------------------------------------------

// A file of one resource of the given size, directly after the table and gap.
Bytes oneResourceFile(std::uint32_t size) {
  Bytes bytes = headerBytes("one", 1);
  // Offset 90 = 78 header + 10 for one table entry + 2 gap. Several tests below rely on the same
  // sum.
  appendTableEntry(bytes, fourCharCode("Tbmp"), 7, 90);
  bytes.insert(bytes.end(), {0, 0});
  for (std::uint32_t i = 0; i < size; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(i));
  }
  return bytes;
}

TEST_F(DbFileTest, ResourceOf65534BytesIsAccepted) {
  ResourceDbPtr db;
  ASSERT_EQ(readBytes(oneResourceFile(65534), db), 1);
  const ResourceEntry* entry = dbFirstEntry(db.get());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->length, 65534u);
  // Index 65533 is the last byte. 65533 is 0xFFFD, so the low byte 0xFD is expected there, which
  // shows the data was read to its end.
  EXPECT_EQ(entry->data[65533], static_cast<std::uint8_t>(65533));
}

// One byte above the largest accepted size. 65535 would still fit in 16 bits, so this limit is a
// rule of dbRead and not a matter of field width.
TEST_F(DbFileTest, ResourceOf65535BytesIsRefused) {
  ResourceDbPtr db;
  EXPECT_EQ(readBytes(oneResourceFile(65535), db), 0);
}

TEST_F(DbFileTest, EmptyFileIsRefused) {
  ResourceDbPtr db;
  EXPECT_EQ(readBytes({}, db), 0);
}

TEST_F(DbFileTest, ShortHeaderIsRefused) {
  Bytes bytes = headerBytes("short", 0);
  // Leaves 77 bytes, one fewer than the header needs.
  bytes.pop_back();
  ResourceDbPtr db;
  EXPECT_EQ(readBytes(bytes, db), 0);
}

TEST_F(DbFileTest, NoResourcesGivesZeroWithTheHeaderRead) {
  ResourceDbPtr db;
  // 0 is also the result of a failed read, so the count alone does not tell the two apart. The
  // name and the empty list show that the header was taken in. The file ends right after the
  // header, so the gap need not be present.
  EXPECT_EQ(readBytes(headerBytes("nothing here", 0), db), 0);
  EXPECT_STREQ(db->header.name, "nothing here");
  EXPECT_EQ(dbFirstEntry(db.get()), nullptr);
}

TEST_F(DbFileTest, ShortTableIsRefused) {
  Bytes bytes = headerBytes("table", 2);
  appendTableEntry(bytes, 1, 1, 100);
  bytes.resize(bytes.size() + 5);  // half of the second table entry
  ResourceDbPtr db;
  EXPECT_EQ(readBytes(bytes, db), 0);
}

TEST_F(DbFileTest, OffsetAboveTheNextOneIsRefused) {
  Bytes bytes = headerBytes("overlap", 2);
  // The first size would be 100 - 101, which wraps to 4294967295 as an unsigned difference and is
  // far above the size limit.
  appendTableEntry(bytes, 1, 1, 101);
  appendTableEntry(bytes, 1, 2, 100);
  // Both offsets now lie inside the file, so their order is the only reason left for refusing it.
  bytes.resize(120);
  ResourceDbPtr db;
  EXPECT_EQ(readBytes(bytes, db), 0);
  // The entry read before the failure stays in the list; dbFree releases it.
  EXPECT_EQ(entriesOf(db.get()).size(), 1u);
}

TEST_F(DbFileTest, OffsetBeyondTheEndOfTheFileIsRefused) {
  Bytes bytes = headerBytes("beyond", 1);
  // Offset 91 in a file of 90 bytes is one past the last offset that is accepted. The next test
  // covers 90 itself, where the size comes out as 0.
  appendTableEntry(bytes, 1, 1, 91);
  bytes.resize(90);
  ResourceDbPtr db;
  EXPECT_EQ(readBytes(bytes, db), 0);
}

TEST_F(DbFileTest, OffsetAtTheEndOfTheFileIsAnEmptyResource) {
  Bytes bytes = headerBytes("at end", 1);
  appendTableEntry(bytes, 1, 1, 90);
  bytes.resize(90);
  ResourceDbPtr db;
  ASSERT_EQ(readBytes(bytes, db), 1);
  EXPECT_EQ(dbFirstEntry(db.get())->length, 0u);
}

TEST_F(DbFileTest, SameOffsetsReadAsAnEmptyResourceFollowedByTheOtherAndWriteDropsTheEmpty) {
  Bytes bytes = headerBytes("same", 2);
  // A size is the distance to the next offset, so the first entry gets 100 - 100 = 0 bytes, and
  // the second runs from 100 to the end of the file at 103.
  appendTableEntry(bytes, fourCharCode("Tbmp"), 1, 100);
  appendTableEntry(bytes, fourCharCode("Tbmp"), 2, 100);
  bytes.insert(bytes.end(), {0, 0, 'x', 'y', 'z'});
  ResourceDbPtr db;
  ASSERT_EQ(readBytes(bytes, db), 2);
  const auto entries = entriesOf(db.get());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]->length, 0u);
  EXPECT_EQ(entryBytes(entries[1]), (Bytes{'x', 'y', 'z'}));
  const std::string path = dir_.file("dropped.pdb");
  ASSERT_EQ(writeDbFile(db.get(), path), 1);
  ResourceDbPtr again;
  ASSERT_EQ(readDbFile(path, again), 1);
  // Only the resource with data survives the rewrite, so the count drops from 2 to 1 and the first
  // entry is now the one with id 2.
  EXPECT_EQ(dbFirstEntry(again.get())->id, 2);
}

TEST_F(DbFileTest, LastResourceRunsToTheEndOfTheFileIncludingTrailingBytes) {
  Bytes bytes = kFixtureFile;
  // No later offset bounds the last resource, so its end is the file size: 110 - 103 = 7 bytes
  // instead of 5.
  bytes.insert(bytes.end(), {'!', '?'});
  ResourceDbPtr db;
  ASSERT_EQ(readBytes(bytes, db), 2);
  EXPECT_EQ(entryBytes(entriesOf(db.get())[1]), (Bytes{'d', 'e', 'f', 'g', 'h', '!', '?'}));
}

TEST_F(DbFileTest, GapAndBytesBeforeTheFirstResourceAreNeverRead) {
  Bytes bytes = headerBytes("gap", 1);
  // The earliest possible data offset here is 90, so 93 leaves three bytes that belong to nothing.
  // The gap holds 0xFF, which shows that it does not have to be zero.
  appendTableEntry(bytes, 1, 1, 93);
  bytes.insert(bytes.end(), {0xFF, 0xFF, 1, 2, 3, 'o', 'k'});  // gap, three stray bytes, data
  ResourceDbPtr db;
  ASSERT_EQ(readBytes(bytes, db), 1);
  EXPECT_EQ(entryBytes(dbFirstEntry(db.get())), (Bytes{'o', 'k'}));
}

TEST_F(DbFileTest, FirstOffsetInsideTheHeaderIsNotChecked) {
  // Offset 0: the resource is the whole file, header and table included.
  Bytes bytes = headerBytes("whole", 1);
  appendTableEntry(bytes, 1, 1, 0);
  bytes.insert(bytes.end(), {0, 0});
  ResourceDbPtr db;
  ASSERT_EQ(readBytes(bytes, db), 1);
  // With a single entry the size is file length minus offset, 90 - 0, so the data equals the
  // complete input.
  EXPECT_EQ(entryBytes(dbFirstEntry(db.get())), bytes);
}

TEST_F(DbFileTest, OffsetThatWrapsBelowZeroToASmallSizeStillFailsOnTheRead) {
  // The second resource starts at 0, so the first one's size is 0 - 0xFFFFFFF0 = 16 as an
  // unsigned difference: accepted as a size, then its data cannot be read.
  Bytes bytes = headerBytes("wrap", 2);
  // The file is only 100 bytes long, so nothing can be read at this offset even though the size of
  // 16 passes the limit.
  appendTableEntry(bytes, 1, 1, 0xFFFFFFF0u);
  appendTableEntry(bytes, 1, 2, 0);
  bytes.insert(bytes.end(), {0, 0});
  ResourceDbPtr db;
  EXPECT_EQ(readBytes(bytes, db), 0);
  // The list is built from the whole table first and data is loaded afterwards. A failure in the
  // table stage, as in the overlap test above, leaves fewer entries than this.
  EXPECT_EQ(entriesOf(db.get()).size(), 2u);  // both entries were created before the data read
}

TEST_F(DbFileTest, DatabaseThatAlreadyHasEntriesIsRefused) {
  ResourceDbPtr db{dbCreate()};
  dbAddEntry(db.get(), entryWith(1, 1, {'a'}));
  const std::string path = dir_.write("fixture.pdb", kFixtureFile);
  FilePtr file = openFile(path, "rb");
  // dbRead is called directly because the test needs a database that was filled beforehand. The
  // refusal leaves the existing entry alone and adds none from the file, although the file itself
  // is valid.
  EXPECT_EQ(dbRead(db.get(), file.get()), 0);
  EXPECT_EQ(entriesOf(db.get()).size(), 1u);
}

}  // namespace
