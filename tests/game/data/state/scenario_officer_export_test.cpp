// Export of officers into scenario officer entries: the bounds that leave
// an entry field as it was, the field order of the style bytes, and the two
// officer ranges.

#include "game/data/state/scenario_officer_export.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"

namespace {

// Each test prefills scenario entries with this byte, runs the export and reads fields back, so a
// field the export skipped still shows 0x5A. As a signed byte that is 90, and two of them make
// 0x5A5A, 23130. Both lie outside the accepted weapon slots, links and scores, so there a skipped
// field can't pass for a copied one. Level 90 would be accepted, so no level case may expect 90.
constexpr uint8_t kBefore = 0x5A;  // every entry byte before the export

ScenarioOfficerEntry FilledEntry() {
  ScenarioOfficerEntry entry;
  std::memset(&entry, kBefore, sizeof entry);
  return entry;
}

// The entry field at `offset` read as a signed value of `width` bytes.
int32_t EntryField(const ScenarioOfficerEntry& entry, size_t offset, uint32_t width) {
  // `offset` counts bytes from the start of the entry, and a width other than 1 reads two bytes.
  // The signed casts make a stored 0xFF read as -1 and flags 0xA5 as -91, which is why the flags
  // case casts its expected value too. The memcpy reads the word without needing `offset` to be
  // aligned.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&entry) + offset;
  if (width == 1) return static_cast<int8_t>(bytes[0]);
  int16_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

constexpr int32_t kUnchanged8 = static_cast<int8_t>(kBefore);
// Multiplying by 0x101 repeats the byte in both halves of a word: 0x5A becomes 0x5A5A.
constexpr int32_t kUnchanged16 = static_cast<int16_t>(kBefore * 0x101);

TEST(ScenarioOfficerExportTest, EachFieldIsCopiedOnlyInsideItsSet) {
  using E = ScenarioOfficerEntry;
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. Each one changes a
    // single field of a freshly reset block.
    void (*officer)(OfficerStateBlock* block);
    size_t offset;
    uint32_t width;
    int32_t expected;
  } const kCases[] = {
      {"level 98", [](OfficerStateBlock* b) { b->level = 98; }, offsetof(E, level), 1, 98},
      {"level 0", [](OfficerStateBlock* b) { b->level = 0; }, offsetof(E, level), 1, 0},
      {"level 99", [](OfficerStateBlock* b) { b->level = 99; }, offsetof(E, level), 1, kUnchanged8},
      {"level 255", [](OfficerStateBlock* b) { b->level = 255; }, offsetof(E, level), 1,
       kUnchanged8},
      {"link 2102", [](OfficerStateBlock* b) { b->link = 2102; }, offsetof(E, link), 2, 2102},
      {"link none", [](OfficerStateBlock* b) { b->link = -1; }, offsetof(E, link), 2, -1},
      {"link 2103", [](OfficerStateBlock* b) { b->link = 2103; }, offsetof(E, link), 2,
       kUnchanged16},
      {"link -2", [](OfficerStateBlock* b) { b->link = -2; }, offsetof(E, link), 2, kUnchanged16},
      {"score 9999", [](OfficerStateBlock* b) { b->score = 9999; }, offsetof(E, score), 2, 9999},
      {"score -9999", [](OfficerStateBlock* b) { b->score = -9999; }, offsetof(E, score), 2, -9999},
      {"score 10000", [](OfficerStateBlock* b) { b->score = 10000; }, offsetof(E, score), 2,
       kUnchanged16},
      {"score -20000", [](OfficerStateBlock* b) { b->score = -20000; }, offsetof(E, score), 2,
       kUnchanged16},
      {"state any", [](OfficerStateBlock* b) { b->state = -7; }, offsetof(E, state), 1, -7},
      {"class any", [](OfficerStateBlock* b) { b->officerClass = 100; }, offsetof(E, officerClass),
       1, 100},
      {"influence 40", [](OfficerStateBlock* b) { b->influence = 40; }, offsetof(E, influence), 1,
       40},
      {"extra any", [](OfficerStateBlock* b) { b->extra = -1; }, offsetof(E, extra), 1, -1},
      {"style 1", [](OfficerStateBlock* b) { b->styles[0] = 41; }, 14, 1, 41},
      {"style 2", [](OfficerStateBlock* b) { b->styles[1] = -3; }, 16, 1, -3},
      {"style 3", [](OfficerStateBlock* b) { b->styles[2] = 100; }, 15, 1, 100},
      {"slot 80", [](OfficerStateBlock* b) { b->weaponSlots[0] = 80; }, offsetof(E, weaponSlots), 1,
       80},
      {"slot none", [](OfficerStateBlock* b) { b->weaponSlots[2] = -1; },
       offsetof(E, weaponSlots) + 2, 1, -1},
      {"slot -2", [](OfficerStateBlock* b) { b->weaponSlots[2] = -2; },
       offsetof(E, weaponSlots) + 2, 1, kUnchanged8},
      {"flags", [](OfficerStateBlock* b) { b->flags = 0xA5; }, offsetof(E, flags), 1,
       static_cast<int8_t>(0xA5)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OfficerRecord record{};
    // The reset must come before the case's change, or it would wipe it out.
    ResetOfficerStateBlock(&record.live);
    c.officer(&record.live);
    // A fresh entry per case keeps a value stored by an earlier case from hiding a skipped copy.
    ScenarioOfficerEntry entry = FilledEntry();
    StoreScenarioOfficerEntry(&record, &entry);
    EXPECT_EQ(EntryField(entry, c.offset, c.width), c.expected);
    // The tail bytes and `word2` must keep their fill in every case, whichever field was changed.
    EXPECT_EQ(entry.tail[0], kBefore);
    EXPECT_EQ(entry.tail[1], kBefore);
    EXPECT_EQ(entry.word2, kBefore * 0x101);
  }
}

TEST(ScenarioOfficerExportTest, SlotOutsideItsSetLeavesOnlyThatSlot) {
  OfficerRecord record{};
  ResetOfficerStateBlock(&record.live);
  record.live.weaponSlots[0] = 3;
  // 81 is one past the highest accepted slot, 80. Its neighbours 3 and 52 must still be copied, so
  // each slot is judged alone.
  record.live.weaponSlots[1] = 81;
  record.live.weaponSlots[2] = 52;
  ScenarioOfficerEntry entry = FilledEntry();
  StoreScenarioOfficerEntry(&record, &entry);
  EXPECT_EQ(entry.weaponSlots[0], 3);
  EXPECT_EQ(entry.weaponSlots[1], static_cast<int8_t>(kBefore));
  EXPECT_EQ(entry.weaponSlots[2], 52);

  // Null on either side does nothing.
  const ScenarioOfficerEntry before = entry;
  // The entry already holds exported values here, so the byte comparison also catches a null
  // record clearing it.
  StoreScenarioOfficerEntry(nullptr, &entry);
  StoreScenarioOfficerEntry(&record, nullptr);
  EXPECT_EQ(0, std::memcmp(&entry, &before, sizeof entry));
}

TEST(ScenarioOfficerExportTest, RangesGoToTheirAreasAndShortAreasAreRefused) {
  auto table = std::make_unique<OfficerTable>();
  ConstructOfficerTable(table.get());
  ResetOfficerTable(table.get());
  // Each score equals its officer's index, so an entry's score tells which record it came from.
  // Indexes up to 1699 stay inside the accepted score range and are therefore copied.
  for (int32_t i = 0; i < kOfficerCount; ++i)
    table->records[i].live.score = static_cast<int16_t>(i);

  std::vector<ScenarioOfficerEntry> first(850, FilledEntry());
  // The 851st entry is a guard that must stay untouched.
  std::vector<ScenarioOfficerEntry> second(851, FilledEntry());
  ASSERT_TRUE(StoreScenarioOfficerEntries(table.get(), first));
  // The area comes first and the table second here, the reverse of the call above.
  ASSERT_TRUE(StoreEditScenarioOfficerEntries(second, table.get()));
  EXPECT_EQ(first[0].score, 0);
  EXPECT_EQ(first[849].score, 849);
  EXPECT_EQ(second[0].score, 850);
  // Entry 849 of the second range is officer 850 + 849 = 1699, its last.
  EXPECT_EQ(second[849].score, 1699);
  // Only 850 entries are written, whatever the area holds.
  EXPECT_EQ(second[850].score, kBefore * 0x101);

  // One entry short of the 850 both exports need. The score check at the end shows that a refused
  // call writes nothing to the first entry, not a partial range.
  std::vector<ScenarioOfficerEntry> shortArea(849, FilledEntry());
  EXPECT_FALSE(StoreScenarioOfficerEntries(table.get(), shortArea));
  EXPECT_FALSE(StoreEditScenarioOfficerEntries(shortArea, table.get()));
  // `first` is large enough, so only the null table can cause this refusal.
  EXPECT_FALSE(StoreScenarioOfficerEntries(nullptr, first));
  EXPECT_EQ(shortArea[0].score, kBefore * 0x101);
}

}  // namespace
