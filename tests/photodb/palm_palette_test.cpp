// The palette against an independent copy of the Palm OS 8-bit system palette.
#include "photodb/palm_palette.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The fields are int because >> into an 8-bit type would take one character instead of a number. A
// value above 255 also stays as it is and fails the comparison rather than wrapping.
struct CsvColor {
  int index;
  int red;
  int green;
  int blue;
};

// Problems are reported with EXPECT and reading goes on. When the file cannot be opened, the
// header check fails too and the result is empty, which the caller's size check then stops.
std::vector<CsvColor> readPaletteCsv() {
  std::ifstream in(QUENDREL_PALM_PALETTE_CSV);
  EXPECT_TRUE(in.good()) << "cannot open " << QUENDREL_PALM_PALETTE_CSV;
  std::vector<CsvColor> colors;
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "index,r,g,b");
  while (std::getline(in, line)) {
    if (line.empty()) {
      continue;
    }
    std::istringstream fields(line);
    CsvColor c{};
    char comma = 0;
    fields >> c.index >> comma >> c.red >> comma >> c.green >> comma >> c.blue;
    EXPECT_FALSE(fields.fail()) << line;
    colors.push_back(c);
  }
  return colors;
}

TEST(PalmSystemPalette, MatchesTheIndependentTableEntryByEntry) {
  const std::vector<CsvColor> colors = readPaletteCsv();
  ASSERT_EQ(colors.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    const CsvColor& c = colors[static_cast<std::size_t>(i)];
    // Stops at the first row out of place, since a missing or doubled row would shift the later
    // ones and bury the cause under color mismatches.
    ASSERT_EQ(c.index, i);
    const PalmColor& p = PalmSystemPalette[static_cast<std::size_t>(i)];
    EXPECT_EQ(p.red, c.red) << "entry " << i;
    EXPECT_EQ(p.green, c.green) << "entry " << i;
    EXPECT_EQ(p.blue, c.blue) << "entry " << i;
    EXPECT_EQ(p.alpha, 255) << "entry " << i;
  }
}

// The entries chosen mark where the table's order turns. Green falls fastest (entries 0 to 5),
// then blue (entry 6), then red (entry 18). Entry 107 ends the half with blue 0xFF to 0x99, and
// 108 starts again at blue 0x66. Entry 215 would continue to black but holds the gray 0x11
// instead.
TEST(PalmSystemPalette, TellingEntries) {
  EXPECT_EQ(PalmSystemPalette[0], (PalmColor{0xFF, 0xFF, 0xFF, 255}));
  EXPECT_EQ(PalmSystemPalette[1], (PalmColor{0xFF, 0xCC, 0xFF, 255}));
  EXPECT_EQ(PalmSystemPalette[5], (PalmColor{0xFF, 0x00, 0xFF, 255}));
  EXPECT_EQ(PalmSystemPalette[6], (PalmColor{0xFF, 0xFF, 0xCC, 255}));
  EXPECT_EQ(PalmSystemPalette[18], (PalmColor{0xCC, 0xFF, 0xFF, 255}));
  EXPECT_EQ(PalmSystemPalette[107], (PalmColor{0x00, 0x00, 0x99, 255}));
  EXPECT_EQ(PalmSystemPalette[108], (PalmColor{0xFF, 0xFF, 0x66, 255}));
  EXPECT_EQ(PalmSystemPalette[214], (PalmColor{0x00, 0x33, 0x00, 255}));
  EXPECT_EQ(PalmSystemPalette[215], (PalmColor{0x11, 0x11, 0x11, 255}));
  EXPECT_EQ(PalmSystemPalette[225], (PalmColor{0xC0, 0xC0, 0xC0, 255}));
  EXPECT_EQ(PalmSystemPalette[226], (PalmColor{0x80, 0x00, 0x00, 255}));
  for (std::size_t i = 230; i < 256; ++i) {
    EXPECT_EQ(PalmSystemPalette[i], (PalmColor{0, 0, 0, 255})) << i;
  }
}

TEST(PalmPaletteBgra, IsTheTableWithRedAndBlueExchanged) {
  ASSERT_EQ(palmPaletteBgra.size(), 1024u);
  const std::uint8_t start[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xCC, 0xFF, 0xFF};
  for (std::size_t i = 0; i < sizeof start; ++i) {
    EXPECT_EQ(palmPaletteBgra[i], start[i]) << i;
  }
  // Entries 0 and 1 have equal red and blue, so the bytes above would pass without the exchange.
  // Entry 6 is red 0xFF, blue 0xCC, and its bytes 24 to 27 tell the two orders apart.
  EXPECT_EQ(palmPaletteBgra[4 * 6 + 0], 0xCC);  // entry 6: blue first
  EXPECT_EQ(palmPaletteBgra[4 * 6 + 1], 0xFF);
  EXPECT_EQ(palmPaletteBgra[4 * 6 + 2], 0xFF);
  EXPECT_EQ(palmPaletteBgra[4 * 6 + 3], 0xFF);
  for (std::size_t i = 0; i < 256; ++i) {
    const PalmColor& p = PalmSystemPalette[i];
    EXPECT_EQ(palmPaletteBgra[4 * i + 0], p.blue) << i;
    EXPECT_EQ(palmPaletteBgra[4 * i + 1], p.green) << i;
    EXPECT_EQ(palmPaletteBgra[4 * i + 2], p.red) << i;
    EXPECT_EQ(palmPaletteBgra[4 * i + 3], 255) << i;
  }
}

// Entry i has to cover bytes 4 * i to 4 * i + 3 of the buffer, so a view with another stride or
// starting point fails here.
TEST(PalmPalette, ViewsTheBgraBufferAsToolkitEntries) {
  const std::span<const PaletteEntry, 256> entries = palmPalette();
  for (std::size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(entries[i], (PaletteEntry{palmPaletteBgra[4 * i], palmPaletteBgra[4 * i + 1],
                                        palmPaletteBgra[4 * i + 2], palmPaletteBgra[4 * i + 3]}))
        << i;
  }
}

}  // namespace
