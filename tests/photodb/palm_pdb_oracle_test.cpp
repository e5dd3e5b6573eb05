// An independent reader of our database files: Perl's Palm::PDB with Palm::Raw handling resource
// databases lists what it finds.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "photodb/resource_db.h"
#include "tests/common/platform.h"
#include "tests/common/temp_dir.h"
#include "tests/photodb/resource_db_support.h"

namespace {

// Prints one header line and then one line per resource in the order the reader holds them. The
// test builds the same text, so both formats must change together. Resource contents are not
// printed, just their lengths.
constexpr const char* kListResources = R"perl(
use strict;
use Palm::PDB;
use Palm::Raw;
Palm::PDB::RegisterPRCHandlers("Palm::Raw", "");
my $pdb = Palm::PDB->new;
$pdb->Load($ARGV[0]);
printf "name=%s type=%s creator=%s version=%d resource=%d\n", $pdb->{name}, $pdb->{type},
    $pdb->{creator}, $pdb->{version}, $pdb->{attributes}{resource} ? 1 : 0;
for my $r (@{$pdb->{resources}}) {
  printf "%s %d %d\n", $r->{type}, $r->{id}, length($r->{data});
}
)perl";

// Runs the Perl listing on path; its standard output, or the failure.
std::string listWithPalmPdb(const TempDir& dir, const std::string& path) {
  const std::string script = dir.file("list.pl");
  dir.write(script.substr(script.rfind('/') + 1),
            Bytes(kListResources, kListResources + std::char_traits<char>::length(kListResources)));
  // Standard error is joined to the output, so a Perl message such as a module that cannot be
  // loaded appears in the failed comparison.
  const std::string command = std::string(QUENDREL_PERL) + " '" + script + "' '" + path + "' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return "popen failed";
  }
  std::string output;
  char chunk[512];
  while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
    output += chunk;
  }
  // pclose waits for Perl to end and gives its status. A status other than 0 is added to the text,
  // so even a complete listing then differs from the expected one.
  const int status = pclose(pipe);
  if (status != 0) {
    output += "[perl exit status " + std::to_string(status) + "]";
  }
  return output;
}

TEST(PalmPdbOracle, ListsTheTypesIdsAndSizesWeWrote) {
  QUENDREL_SKIP_ON_WINDOWS("the oracle is Debian's Perl with Palm::PDB, run through a shell");
  TempDir dir;
  ResourceDbPtr db{dbCreate()};
  dbSetName(db.get(), "kesvarinoplet");
  dbSetVersion(db.get(), 1);
  dbSetType(db.get(), fourCharCode("imdb"));
  dbSetCreator(db.get(), fourCharCode("Vkrm"));
  struct Resource {
    const char* type;
    std::uint16_t id;
    std::size_t size;
  };
  // Id 65535 would show up as negative if it were read as signed 16-bit, and the Tbmp entries are
  // deliberately not adjacent in the order they are added.
  const Resource resources[] = {{"Tbmp", 2001, 6100},
                                {"Tbmp", 4001, 25616},
                                {"tAIB", 1000, 7},
                                {"code", 0, 1},
                                {"Tbmp", 65535, 300}};
  std::ostringstream expected;
  expected << "name=kesvarinoplet type=imdb creator=Vkrm version=1 resource=1\n";
  for (const Resource& r : resources) {
    Bytes data(r.size);
    for (std::size_t i = 0; i < r.size; ++i) {
      data[i] = static_cast<std::uint8_t>(i + r.id);
    }
    char code[5] = {};
    // Copies four letters into a zeroed array of five, because r.type is a pointer and the call
    // below needs the characters and terminator one by one.
    std::char_traits<char>::copy(code, r.type, 4);
    dbAddEntry(db.get(),
               entryWith(fourCharCode({code[0], code[1], code[2], code[3], '\0'}), r.id, data));
  }
  // The list order (the written order) comes from the placement rule; list what was written.
  for (const ResourceEntry* e = dbFirstEntry(db.get()); e != nullptr; e = e->next) {
    // Each cast keeps the low 8 bits of the shifted code, so 0x54626D70 gives T, b, m, p.
    const char type[5] = {static_cast<char>(e->type >> 24), static_cast<char>(e->type >> 16),
                          static_cast<char>(e->type >> 8), static_cast<char>(e->type), '\0'};
    expected << type << ' ' << e->id << ' ' << e->length << '\n';
  }
  const std::string path = dir.file("photos.pdb");
  // writeDbFile closes the file before returning, so Perl, a separate process, finds all the
  // buffered bytes in it.
  ASSERT_EQ(writeDbFile(db.get(), path), 1);
  EXPECT_EQ(listWithPalmPdb(dir, path), expected.str());
}

}  // namespace
