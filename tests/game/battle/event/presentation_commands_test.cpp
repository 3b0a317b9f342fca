// The command decoder's table and the presentation commands: messages with
// their sounds and log entries, announcements, voice lines and the talk
// entry, music, map marks and the camera, as they reach the scene's
// services; and the maps' own mark state.

#include "game/battle/event/presentation_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "game/battle/event/battle_map_marks.h"
#include "game/battle/event/event_runner.h"
#include "engine/core/memory/program_heap.h"
#include "game/battle/script/battle_text_holder.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/route_table_build.h"
#include "tests/support/battle_event_fixture.h"
#include "tests/support/battle_presentation_fake.h"
#include "tests/support/scoped_battle_data.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

using Calls = std::vector<std::string>;

// Runs one command record (kind and operands) for player slot `slot`;
// false when the decoder did not step over exactly the record.
bool RunEventRecord(BattleEventSystem* system, const std::vector<int32_t>& words, int32_t slot = 0) {
  std::vector<uint8_t> bytes(words.size() * 4);
  for (size_t i = 0; i < words.size(); ++i) {
    // Each word is written low byte first whatever the machine's own order: 258 becomes 2, 1, 0,
    // 0.
    for (int32_t b = 0; b < 4; ++b) bytes[i * 4 + size_t(b)] = uint8_t(uint32_t(words[i]) >> (8 * b));
  }
  const uint8_t* end = bytes.data() + bytes.size();
  // Null, the answer to a refused record, and a step of 0, the answer to an unknown kind, both
  // differ from the end and so count as false.
  return ExecuteEventCommand(system, slot, bytes.data(), end) == end;
}

// The two message tables: B (the battle's own) row 0 logged with codes 5,
// row 1 plain with codes 0 and 2; A (common texts) 30 rows "a<row>",
// logged, sound code 6 and window code 6, row 5 not logged.
class MessageTables {
 public:
  // The columns are log flag, sound code, window code and text. The two tables hold the numbers in
  // different widths.
  MessageTables() {
    datawriters::XLTableWriter b({XL_KIND_UINT8, XL_KIND_INT16, XL_KIND_INT32, XL_KIND_TEXT});
    b.AddRow({1, 5, 5, "hello"}).AddRow({0, 0, 2, "plain"});
    imageB_ = b.Build();
    datawriters::XLTableWriter a({XL_KIND_UINT8, XL_KIND_UINT8, XL_KIND_UINT8, XL_KIND_TEXT});
    for (int32_t row = 0; row < 30; ++row) a.AddRow({row == 5 ? 0 : 1, 6, 6, "a" + std::to_string(row)});
    imageA_ = a.Build();
    BattleTextHolder& holder = GetBattleTextHolder();
    // The tables are given the address of these images, so the images are members: they outlive
    // the destructor's body, which detaches both tables before the vectors go.
    holder.tableA.Attach(imageA_.data(), uint32_t(imageA_.size()));
    holder.tableB.Attach(imageB_.data(), uint32_t(imageB_.size()));
  }
  ~MessageTables() {
    GetBattleTextHolder().tableA.Detach();
    GetBattleTextHolder().tableB.Detach();
  }

 private:
  std::vector<uint8_t> imageA_;
  std::vector<uint8_t> imageB_;
};

// Game-mode flag (first word) of a two-player battle.
constexpr uint32_t kModeTwoPlayers = 0x1;

// A two-player battle with armies 3 (side 0, officer row 300) and 4 (side
// 1, row 400) on the field, army 5 off it (side 2), army 6 on side 0 but
// held; player 0 leads army 3, player 1 army 4.
class PresentationTest : public ::testing::Test {
 protected:
  PresentationTest() {
    PlaceArmy(3, 0, 300, 4000.0f, 7000.0f);
    PlaceArmy(4, 1, 400, 9000.0f, 2000.0f);
    PlaceArmy(5, 2, 500, 0.0f, 0.0f);
    PlaceArmy(6, 0, 600, 1000.0f, 1000.0f);
    // Side 2 is what takes army 5 off the field, while flag 0x1 is what holds army 6, which
    // otherwise stands on side 0 like army 3. Refusals of the two thus have different causes.
    data_->armies[6].flags = 0x1;
    fake_.services().playerArmy = [](int32_t player) { return player == 0 ? int32_t{3} : int32_t{4}; };
    // Two players are the default because player 1's army is looked at only in a two-player
    // battle; the one-player test below clears this flag.
    BattleEventFixture::SetModeFlags(kModeTwoPlayers, 0);
  }

  void PlaceArmy(int32_t army, int32_t side, int32_t row, float x, float z) {
    BattleArmyRecord& record = data_->armies[army];
    record.side = side;
    record.masterRow = row;
    record.position[0] = x;
    record.position[2] = z;
  }

  BattleEventSystem* system() { return events_.system(); }
  bool Run(const std::vector<int32_t>& words, int32_t slot = 0) { return RunEventRecord(system(), words, slot); }
  const BattleMessageLog& log() { return data_->messageLog; }

  BattleEventFixture events_;
  ScopedBattleData data_;
  MessageTables tables_;
  BattlePresentationFake fake_;
};

// ------------------------------------------------------------ the decoder

// The game-mode words the script's commands write, put back at the end.
class ModeWordsGuard {
 public:
  ModeWordsGuard() {
    GameModeState* mode = GetGameModeState();
    // Going through Request gives saving and restoring the same order of the four words, so
    // requests_[2] belongs to clearRequestA both times.
    for (int32_t i = 0; i < 4; ++i) requests_[i] = Request(mode, i)->load();
    timeLimit_ = mode->timeLimit.load();
    outcome_ = mode->outcome.load();
    outcomeFlag_ = mode->outcomeFlag.load();
  }
  ~ModeWordsGuard() {
    GameModeState* mode = GetGameModeState();
    for (int32_t i = 0; i < 4; ++i) Request(mode, i)->store(requests_[i]);
    mode->timeLimit.store(timeLimit_);
    mode->outcome.store(outcome_);
    mode->outcomeFlag.store(outcomeFlag_);
  }
  ModeWordsGuard(const ModeWordsGuard&) = delete;
  ModeWordsGuard& operator=(const ModeWordsGuard&) = delete;

 private:
  static std::atomic<uint32_t>* Request(GameModeState* mode, int32_t i) {
    std::atomic<uint32_t>* words[4] = {&mode->setRequestA, &mode->setRequestB, &mode->clearRequestA,
                                       &mode->clearRequestB};
    return words[i];
  }
  uint32_t requests_[4] = {};
  uint32_t timeLimit_ = 0;
  int32_t outcome_ = 0;
  int32_t outcomeFlag_ = 0;
};

TEST(EventDecoderTest, EveryKindStepsItsSizeAndACutRecordIsRefused) {
  // The loop also runs the commands that write the mode words, so these must be guarded before the
  // first record.
  ModeWordsGuard modeWords;
  BattleEventFixture events;
  ScopedBattleData data;
  BattlePresentationFake fake;
  int32_t kinds = 0;
  for (int32_t kind = -10; kind <= 50020; ++kind) {
    const int32_t bytes = EventCommandBytes(kind);
    if (bytes == 0) continue;
    ++kinds;
    // 56 bytes, 14 words, is the longest record, that of kind 150; a command without operands is
    // its kind word alone, 4 bytes.
    ASSERT_TRUE(bytes >= 4 && bytes <= 56 && bytes % 4 == 0) << kind;
    // Operands at the edges of their ranges and beyond: nothing may read
    // past a table (the sanitizers watch) and the record is stepped over.
    for (int32_t operand : {INT32_MIN, -1, 0, 120, 250, 999999, INT32_MAX}) {
      std::vector<uint8_t> record(size_t(bytes), 0);
      for (int32_t i = 0; i < bytes / 4; ++i) {
        // Word 0 carries the kind and every other word the same operand, so each pass drives all
        // of a command's operands to one edge at once.
        const uint32_t word = i == 0 ? uint32_t(kind) : uint32_t(operand);
        for (int32_t b = 0; b < 4; ++b) record[size_t(i * 4 + b)] = uint8_t(word >> (8 * b));
      }
      const uint8_t* start = record.data();
      EXPECT_EQ(ExecuteEventCommand(events.system(), 1, start, start + bytes), start + bytes) << kind;
      // One byte short of the record: refused, nothing run.
      EXPECT_EQ(ExecuteEventCommand(events.system(), 1, start, start + bytes - 1), nullptr) << kind;
    }
  }
  // A command added to or dropped from the format changes this total, so the number has to move
  // with the decoder's table.
  EXPECT_EQ(kinds, 167);
}

TEST(EventDecoderTest, SizesOfTheFormatAndKindsThatAreNotCommands) {
  struct Case {
    int32_t kind;
    int32_t bytes;  // 0: not a command
  };
  const Case cases[] = {
      {0, 8},      {110, 4},    {130, 4},    {3080, 4},  {3100, 4},  {2020, 4},   {150, 56},  {50009, 52},
      {170, 28},   {1380, 32},  {720, 36},   {50000, 44}, {1310, 28}, {440, 24},  {4060, 16}, {50008, 12},
      {5, 0},      {790, 0},    {870, 0},    {1080, 0},  {1130, 0},  {1210, 0},   {2050, 0},  {3090, 0},
      {50001, 0},  {50005, 0},  {50010, 0},  {-10, 0},   {4070, 0},  {1470, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(EventCommandBytes(c.kind), c.bytes) << c.kind;

  BattleEventFixture events;
  const int32_t unknown[2] = {790, 1};
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(unknown);
  // An unknown kind is told from a bad record by its answer: the start itself, a step of 0, where
  // a cut or empty record gives null.
  EXPECT_EQ(ExecuteEventCommand(events.system(), 0, bytes, bytes + sizeof unknown), bytes);
  // Too short for a kind word.
  EXPECT_EQ(ExecuteEventCommand(events.system(), 0, bytes, bytes + 3), nullptr);
  EXPECT_EQ(ExecuteEventCommand(events.system(), 0, nullptr, nullptr), nullptr);
}

// ---------------------------------------------------------------- messages

TEST(MessageSelectorTest, WindowAndSoundByCodeAndSpeakerColour) {
  // Codes 0 and 4 are taken as they are, for window and sound alike. Codes 5 to 8 go by the
  // speaker's colour, and a colour of 3 or 7 leaves window 0 and no sound, -1. Codes 9 and -1 end
  // the same way.
  struct Case {
    int32_t code;
    int32_t colour;
    int32_t window;
    int32_t sound;
  };
  const Case cases[] = {
      {0, 3, 0, 0},  {4, 0, 4, 4},  {5, 0, 1, 4},  {5, 1, 3, 3},  {5, 2, 3, 3},  {5, 3, 0, -1},
      {6, 0, 3, 1},  {6, 1, 1, 2},  {6, 3, 0, -1}, {7, 0, 0, 2},  {7, 1, 0, 1},  {7, 3, 0, -1},
      {8, 0, 0, 3},  {8, 2, 0, 4},  {8, 3, 0, -1}, {9, 0, 0, -1}, {-1, 0, 0, -1}, {5, 7, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageWindowSelector(c.code, c.colour), c.window) << c.code << "/" << c.colour;
    EXPECT_EQ(MessageSoundSelector(c.code, c.colour), c.sound) << c.code << "/" << c.colour;
  }
}

TEST_F(PresentationTest, ArmyMessagesNameTheirOfficersInTheirSidesColours) {
  ASSERT_TRUE(Run({10, 0, 3}));
  // 120 is no army number but the army of the player the record runs for: slot 0 gives army 3 and
  // officer 300, and the next line's slot 1 gives army 4 and officer 400.
  ASSERT_TRUE(Run({20, 1, 4, 120}, 0));
  ASSERT_TRUE(Run({30, 1, 3, 4, 120}, 1));
  ASSERT_TRUE(Run({0, 1}));
  // In each note, w and s are the window and sound chosen, c the three colours with 3 for none,
  // and the brackets hold three pairs of tag and value, where 10:0 is an empty pair.
  EXPECT_EQ(fake_.calls, (Calls{
                             // Codes 5 with colour 0: window 1, sound 4 (effect 9).
                             "message w1 s4 c0,3,3 hello[0:300 10:0 10:0]",
                             "se 9 1.00",
                             "message w2 s0 c1,0,3 plain[0:400 0:300 10:0]",
                             "se 11 1.00",
                             "message w2 s0 c0,1,1 plain[0:300 0:400 0:400]",
                             "se 11 1.00",
                             "message w2 s0 c3,3,3 plain[10:0 10:0 10:0]",
                             "se 11 1.00",
                         }));
  // Only row 0 carries the log flag.
  ASSERT_EQ(log().count, 1);
  const BattleMessageLogEntry& entry = log().entries[0];
  EXPECT_EQ(entry.row, 0);
  EXPECT_EQ(entry.table, kMessageTableB);
  EXPECT_EQ(entry.pinned, 0);
  // A log entry's values run tags, then the tags' values, then colours, three of each: 0 at [0] is
  // the tag, 300 at [3] the officer, 0 and 3 at [6] and [7] the first two colours.
  EXPECT_EQ(entry.values[0], 0);
  EXPECT_EQ(entry.values[3], 300);
  EXPECT_EQ(entry.values[6], 0);
  EXPECT_EQ(entry.values[7], 3);
}

TEST_F(PresentationTest, MessagesAreRefusedOffTheFieldOutOfTheTableOrWithoutPresentation) {
  struct Case {
    const char* name;
    std::vector<int32_t> command;
    uint32_t flagWord;
    bool demo;
  };
  const Case cases[] = {
      {"speaker off the field", {10, 0, 5}, 0, false},
      {"second army none", {20, 0, 3, 121}, 0, false},
      {"row outside the table", {0, 2}, 0, false},
      {"negative row", {0, -1}, 0, false},
      {"common text row 130", {50000, 130, 10, 10, 10, 0, 0, 0, 3, 3, 3}, 0, false},
      {"presentation off", {10, 0, 3}, kEventNoPresentation, false},
      {"demo playing", {0, 0}, 0, true},
  };
  for (const Case& c : cases) {
    fake_.calls.clear();
    events_.block().flagWord = c.flagWord;
    fake_.demoPlaying = c.demo;
    // A refused message is still stepped over whole, so the script goes on with the next record;
    // only the calls and the log tell it apart.
    EXPECT_TRUE(Run(c.command)) << c.name;
    EXPECT_TRUE(fake_.calls.empty()) << c.name;
  }
  EXPECT_EQ(log().count, 0);
}

TEST_F(PresentationTest, TaggedAndPinnedCommonTexts) {
  // Tag 12 is turned into 10 while its value 9 stays. The speaker's colour 1 with the table's
  // codes 6 gives window 1 and sound 2, which plays effect 12.
  ASSERT_TRUE(Run({50000, 7, 0, 4, 12, 300, 55, 9, 1, 3, 0}));
  EXPECT_EQ(fake_.calls, (Calls{"message w1 s2 c1,3,0 a7[0:300 4:55 10:9]", "se 12 1.00"}));
  // Pinned: only logged, and the log points at the cell's centre.
  fake_.calls.clear();
  ASSERT_TRUE(Run({50009, 8, 2, 3, 0, 10, 10, 300, 0, 0, 0, 3, 3}));
  ASSERT_TRUE(Run({50009, 5, 9, 9, 0, 10, 10, 300, 0, 0, 0, 3, 3}));  // row 5 has no log flag
  EXPECT_TRUE(fake_.calls.empty());
  ASSERT_EQ(log().count, 2);
  EXPECT_EQ(log().entries[1].row, 8);
  EXPECT_EQ(log().entries[1].pinned, 1);
  EXPECT_EQ(log().entries[1].values[3], 300);
  // Cells are 1000 wide: cell 2, 3 has its centre at 2500, 3500. Row 5 was refused whole, or its
  // cell 9, 9 would have moved the point to 9500.
  EXPECT_FLOAT_EQ(log().lastPosition[0], 2500.0f);
  EXPECT_FLOAT_EQ(log().lastPosition[2], 3500.0f);
}

TEST_F(PresentationTest, TheLogIsARingOfSixtyFour) {
  // Row 5 carries no log flag, so its turns use row 6 instead; otherwise fewer than 70 messages
  // would reach the ring.
  for (int32_t i = 0; i < 70; ++i) ASSERT_TRUE(Run({50000, i % 20 == 5 ? 6 : i % 20, 10, 10, 10, 0, 0, 0, 3, 3, 3}));
  EXPECT_EQ(log().count, 64);
  // 70 - 64 = 6 messages went round, into entries 0 to 5, so the next one goes to entry 6. The
  // last, message 69, has row 69 % 20 = 9.
  EXPECT_EQ(log().next, 6);
  EXPECT_EQ(log().entries[5].row, 9);  // message 69 overwrote the sixth entry
}

TEST_F(PresentationTest, MessageSoundsAreQuietOnlyWhenPausedAndMuted) {
  struct Case {
    uint32_t modeA;
    bool muted;
    bool sounds;
  };
  for (const Case& c : {Case{0x4, true, false}, Case{0x4, false, true}, Case{0, true, true}}) {
    BattleEventFixture::SetModeFlags(c.modeA, 0);
    fake_.soundMuted = c.muted;
    fake_.calls.clear();
    ASSERT_TRUE(Run({10, 0, 3}));
    // A sounded message makes two calls, the window and the effect; a quiet one just the window.
    // Neither the pause flag 0x4 nor muting is enough alone.
    EXPECT_EQ(fake_.calls.size(), c.sounds ? 2u : 1u) << c.modeA << c.muted;
  }
}

// ----------------------------------------------------------- announcements

TEST_F(PresentationTest, LevelsAndPointsAreSetAndAnnounced) {
  struct Case {
    const char* name;
    int32_t before;
    std::vector<int32_t> command;
    int32_t after;
    const char* text;  // null: nothing shown
  };
  // Mode 1 holds the result to 1..3: 2 + 5 becomes 3. From 0 a fall would end at 1 and from 4 a
  // rise at 3, both against the sign of the change, so the level stays and nothing is shown. Mode
  // 0 goes down to 0: 1 - 4 gives 0.
  const Case cases[] = {
      {"480 raised", 1, {480, 3, 3, 1}, 3, "a21"},
      {"480 lowered", 3, {480, 3, 0, 1}, 0, "a24"},
      {"480 unchanged", 2, {480, 3, 2, 1}, 2, nullptr},
      {"480 silent", 2, {480, 3, 4, 0}, 4, nullptr},
      {"490 mode 1 capped at 3", 2, {490, 3, 1, 5, 1}, 3, "a21"},
      {"490 mode 0 floor", 1, {490, 3, 0, -4, 1}, 0, "a24"},
      {"490 mode 1 raises a level of 0 to 1 against a fall", 0, {490, 3, 1, -1, 1}, 0, nullptr},
      {"490 mode 1 lowers 4 against a rise", 4, {490, 3, 1, 1, 1}, 4, nullptr},
      {"490 off the field", 2, {490, 5, 0, 1, 1}, 2, nullptr},
  };
  for (const Case& c : cases) {
    fake_.calls.clear();
    data_->armies[3].level = c.before;
    data_->armies[5].level = c.before;
    ASSERT_TRUE(Run(c.command)) << c.name;
    EXPECT_EQ(data_->armies[c.command[1]].level, c.after) << c.name;
    if (c.text == nullptr) {
      EXPECT_TRUE(fake_.calls.empty()) << c.name;
    } else {
      ASSERT_FALSE(fake_.calls.empty()) << c.name;
      EXPECT_EQ(fake_.calls[0], std::string("message w3 s1 c0,3,3 ") + c.text + "[0:300 10:0 10:0]") << c.name;
    }
  }
  data_->sides[1].rating = 990;
  fake_.calls.clear();
  // The rating is held to 0..999: 990 + 50 stops at 999, then 999 - 2000 stops at 0. Each change
  // is announced, with a25 for a rise and a26 for a fall.
  ASSERT_TRUE(Run({630, 1, 50, 1}));
  EXPECT_EQ(data_->sides[1].rating, 999);
  ASSERT_TRUE(Run({630, 1, -2000, 1}));
  EXPECT_EQ(data_->sides[1].rating, 0);
  ASSERT_TRUE(Run({630, 1, -5, 1}));  // no change: no announcement
  ASSERT_TRUE(Run({630, 2, 5, 1}));   // no side
  EXPECT_EQ(fake_.calls, (Calls{"message w1 s2 c1,3,3 a25[2:1 10:0 10:0]", "se 12 1.00",
                                "message w1 s2 c1,3,3 a26[2:1 10:0 10:0]", "se 12 1.00"}));
}

// ------------------------------------------------------------------ voices

TEST_F(PresentationTest, VoiceLinesFillTheTalkEntryAndHoldTheScript) {
  // Slot 1 with 120 means army 4 and officer 400. The line's message id is 20023 plus its number:
  // 20023 + 7 = 20030.
  ASSERT_TRUE(Run({40, 120, 7}, 1));
  const BattleTalkEntry& talk = system()->talk[0];
  EXPECT_EQ(talk.busy, 1);
  EXPECT_EQ(talk.officer, 400);
  EXPECT_EQ(talk.colour, 1);
  EXPECT_EQ(talk.picture, 401);
  EXPECT_EQ(talk.voiceId, 20030);
  EXPECT_STREQ(talk.text, "line");
  EXPECT_EQ(talk.army, 4);  // the army, not the slot operand
  EXPECT_TRUE(IsEventPaused(*system()));
  // A busy entry keeps its line; its army word follows the newest command.
  ASSERT_TRUE(Run({50, 77, 9, 0, 3}));
  EXPECT_EQ(talk.voiceId, 20030);
  EXPECT_EQ(talk.army, 250);
  // Clearing busy is what lets the script run on and the entry take a new line; the same command
  // that was held off above now fills it.
  system()->talk[0].busy = 0;
  EXPECT_FALSE(IsEventPaused(*system()));
  ASSERT_TRUE(Run({50, 77, 9, 0, 3}));
  EXPECT_EQ(talk.officer, 77);
  EXPECT_EQ(talk.picture, 9);
  EXPECT_EQ(talk.colour, 0);
  EXPECT_EQ(talk.voiceId, 20026);
}

TEST_F(PresentationTest, VoiceCommandsAndTheirRefusals) {
  struct Case {
    const char* name;
    std::vector<int32_t> command;
    int32_t voiceId;  // -1: nothing queued
    int32_t officer;
  };
  // Command 1010 looks for the officer: row 300 leads the named army 3, row 400 does not lead army
  // 6 and is found with player 1's army 4, and row 999 leads neither, so nothing is queued. A
  // 50002 line past 32 is cut to 32: 22300 + 32 = 22332.
  const Case cases[] = {
      {"40 voice 61", {40, 3, 61}, 20084, 300},
      {"40 voice 62", {40, 3, 62}, -1, 0},
      {"40 army off the field", {40, 5, 1}, -1, 0},
      {"1010 led by the officer", {1010, 3, 300, 0, 0, 2}, 20025, 300},
      {"1010 falls back to the player's army", {1010, 6, 400, 0, 0, 2}, 20025, 400},
      {"1010 nobody leads", {1010, 3, 999, 0, 0, 2}, -1, 0},
      {"710 own line", {710, 2, 3}, 22002, 300},
      {"1030 second set", {1030, 1, 4, 3}, 22101, 400},
      {"1030 second army off the field", {1030, 1, 4, 5}, -1, 0},
      {"1360 third set", {1360, 0, 4}, 22200, 400},
      {"50002 situation line capped at 32", {50002, 40, 1, 1}, 22332, 1},
      {"50002 negative line", {50002, -1, 1, 1}, -1, 0},
      {"50003 group line", {50003, 3, 0, 1, 2}, 22423, 1},
      {"50003 line 19", {50003, 19, 0, 1, 2}, -1, 0},
      {"50003 past the officer voice texts", {50003, 0, 0, 999, 0}, -1, 0},
      {"50004 third group line", {50004, 6, 0, 1, 1}, 22516, 1},
      {"50004 line 7", {50004, 7, 0, 1, 1}, -1, 0},
      {"50007 fourth set", {50007, 4, 0, 1, 0}, 22604, 1},
      {"50007 line 5", {50007, 5, 0, 1, 0}, -1, 0},
  };
  for (const Case& c : cases) {
    // A busy entry would keep its old line, so each case starts from an empty one, with -1 as the
    // mark that nothing was queued.
    system()->talk[0] = BattleTalkEntry{};
    system()->talk[0].voiceId = -1;
    ASSERT_TRUE(Run(c.command)) << c.name;
    EXPECT_EQ(system()->talk[0].voiceId, c.voiceId) << c.name;
    if (c.voiceId >= 0) {
      EXPECT_EQ(system()->talk[0].officer, c.officer) << c.name;
    }
  }
}

// A voice line is a message: the voice loaded and handed to the talk
// window is the one beside the message, not the message id. A fixed voice
// past the playable voices, or a message with none, plays nothing.
TEST_F(PresentationTest, VoiceLinesLoadAndQueueTheMessagesOwnVoice) {
  struct Case {
    const char* name;
    std::vector<int32_t> command;
    int32_t offset;     // voice = message id + offset
    int32_t voiceless;  // the message with no voice
    int32_t voiceId;    // -1: nothing queued
  };
  const Case cases[] = {
      {"40 voice 7", {40, 3, 7}, 7375, -1, 20030 + 7375},
      {"50 voice 3", {50, 77, 9, 0, 3}, 100, -1, 20126},
      {"710 own line", {710, 2, 3}, 7375, -1, 22002 + 7375},
      {"40 the last playable voice", {40, 3, 61}, 30561 - 20084, -1, 30561},
      {"40 past the playable voices", {40, 3, 61}, 30562 - 20084, -1, -1},
      {"40 a message without a voice", {40, 3, 7}, 0, 20030, -1},
      {"710 a line without a voice", {710, 2, 3}, 0, 22002, -1},
  };
  for (const Case& c : cases) {
    system()->talk[0] = BattleTalkEntry{};
    system()->talk[0].voiceId = -1;
    // The offset moves the voice away from the message id, so a mix-up of the two shows: message
    // 20030 with 7375 must load 27405. At the edge, 20084 + 10477 = 30561 still plays and 30562
    // does not.
    fake_.voiceOffset = c.offset;
    fake_.voicelessText = c.voiceless;
    fake_.loadedVoice = -1;
    ASSERT_TRUE(Run(c.command)) << c.name;
    EXPECT_EQ(system()->talk[0].voiceId, c.voiceId) << c.name;
    if (c.voiceId >= 0) {
      EXPECT_EQ(fake_.loadedVoice, c.voiceId) << c.name;
      EXPECT_STREQ(system()->talk[0].text, "line") << c.name;
    }
  }
}

TEST_F(PresentationTest, VoiceGates) {
  struct Case {
    const char* name;
    void (*set)(BattlePresentationFake&, BattleEventSystem&);
    std::vector<int32_t> command;
    bool queued;
  };
  // Player 1's flag 0x100 stops a line even of army 3, which player 0 leads, unless the voice
  // switch is 4. A mark in the fourth officer set mutes situation lines of officer 77, but not of
  // 300, who leads a player's army.
  const Case cases[] = {
      {"a player's voices off", [](BattlePresentationFake& f, BattleEventSystem&) { f.playerFlags[1] = 0x100; },
       {40, 3, 4}, false},
      {"its voice switch set", [](BattlePresentationFake& f, BattleEventSystem&) {
         f.playerFlags[1] = 0x100;
         f.voiceSwitch = 4;
       }, {40, 3, 4}, true},
      {"voice data missing", [](BattlePresentationFake& f, BattleEventSystem&) { f.voicesLoad = false; },
       {40, 3, 4}, false},
      {"voice manager busy", [](BattlePresentationFake& f, BattleEventSystem&) { f.voiceBusy = true; },
       {40, 3, 4}, false},
      {"presentation off", [](BattlePresentationFake&, BattleEventSystem& s) {
         s.script->flagWord |= kEventNoPresentation;
       }, {40, 3, 4}, false},
      {"situation line of a marked officer", [](BattlePresentationFake&, BattleEventSystem& s) {
         RunEventRecord(&s, {370, 77, 1});
       }, {50002, 1, 0, 77}, false},
      {"situation line of a marked player's officer", [](BattlePresentationFake&, BattleEventSystem& s) {
         RunEventRecord(&s, {370, 300, 1});
       }, {50002, 1, 0, 300}, true},
      {"situation line of an officer marked in another set", [](BattlePresentationFake&, BattleEventSystem& s) {
         RunEventRecord(&s, {360, 77, 1});
       }, {50002, 1, 0, 77}, true},
      {"group line of a hidden officer", [](BattlePresentationFake& f, BattleEventSystem&) {
         f.hiddenOfficer = 77;
       }, {50003, 1, 0, 77, 0}, false},
  };
  for (const Case& c : cases) {
    // The officer bits lie in the shared battle data and outlast the fixtures made for each case,
    // so a mark from one case would mute the next.
    std::memset(data_->officerBits, 0, sizeof data_->officerBits);
    BattleEventFixture events;
    BattlePresentationFake fake;
    fake.services().playerArmy = [](int32_t player) { return player == 0 ? int32_t{3} : int32_t{4}; };
    c.set(fake, *events.system());
    ASSERT_TRUE(RunEventRecord(events.system(), c.command)) << c.name;
    EXPECT_EQ(events.system()->talk[0].busy, c.queued ? 1 : 0) << c.name;
  }
}

TEST_F(PresentationTest, AnOfficerWithoutHisResourcesMarksHisArmyTalking) {
  fake_.missingResourceOfficer = 400;
  ASSERT_TRUE(Run({50003, 0, 1, 400, 0}));
  EXPECT_NE(data_->armies[4].flags & 0x400, 0u);
  EXPECT_EQ(data_->armies[3].flags & 0x400, 0u);
}

TEST_F(PresentationTest, WithOnePlayerArmy1IsNoPlayersArmy) {
  // As the scene answers in a one-player battle: player 1's army is army 1,
  // here led by officer row 100.
  PlaceArmy(1, 1, 100, 8000.0f, 3000.0f);
  fake_.services().playerArmy = [](int32_t player) { return player == 0 ? int32_t{3} : int32_t{1}; };
  struct Case {
    const char* name;
    std::vector<int32_t> command;
    const char* call;     // what two players see; one player sees nothing
    int32_t voiceId;      // -1: no line
  };
  const Case cases[] = {
      {"1010 falls back to player 1's army", {1010, 6, 100, 0, 0, 2}, nullptr, 20025},
      {"990 pings player 1's army", {990, 6, 100, 0}, "ping 8000 3000", -1},
      {"1000 marks player 1's army", {1000, 6, 100}, "army marker 1", -1},
      // Officer row 100 is marked in the fourth officer set: only a
      // player's officer speaks his situation line regardless.
      {"50002 of player 1's officer", {50002, 1, 1, 100}, nullptr, 22301},
      {"50003 of player 1's hidden officer", {50003, 1, 1, 100, 0}, nullptr, 22401},
  };
  // The mark and the hiding would both mute officer 100; in the two-player pass he counts as a
  // player's officer and speaks all the same.
  ASSERT_TRUE(Run({370, 100, 1}));
  fake_.hiddenOfficer = 100;
  for (const bool twoPlayers : {false, true}) {
    for (const Case& c : cases) {
      BattleEventFixture::SetModeFlags(twoPlayers ? kModeTwoPlayers : 0, 0);
      fake_.calls.clear();
      system()->talk[0] = BattleTalkEntry{};
      system()->talk[0].voiceId = -1;
      ASSERT_TRUE(Run(c.command)) << c.name;
      const std::string name = std::string(c.name) + (twoPlayers ? ", two players" : ", one player");
      // The table gives what two players get; with one player every case must come to no line and
      // no call, because player 1's army 1 is then left out.
      EXPECT_EQ(system()->talk[0].voiceId, twoPlayers ? c.voiceId : -1) << name;
      EXPECT_EQ(fake_.calls, twoPlayers && c.call != nullptr ? Calls{c.call} : Calls{}) << name;
    }
  }
}

// ------------------------------------------------------------------- music

TEST_F(PresentationTest, MusicCommands) {
  ASSERT_TRUE(Run({160, 120}));
  ASSERT_TRUE(Run({170, 130, 0, 7, 8, 0, 0}));
  // With track 500 not registered, the play command below makes no call; once a stored track is
  // set further down, that one plays for it.
  fake_.missingTrack = 500;
  ASSERT_TRUE(Run({160, 500}));  // additional track not registered
  // Volumes come in thousandths and stop at 1.000: 2500 becomes 1.000 and 250 becomes 0.250. A
  // first volume of -1 is passed on as -1.000, while a second one of -3 becomes 1.000.
  ASSERT_TRUE(Run({180, 12, 2500, -3, 4}));
  ASSERT_TRUE(Run({180, 12, -1, 250, 4}));
  // -1 names no track itself; the stop goes to 500, the track the last 160 asked for.
  ASSERT_TRUE(Run({1040, -1}));
  ASSERT_TRUE(Run({1040, 80}));
  fake_.storedTrack = 20;
  ASSERT_TRUE(Run({160, 500}));  // the stored track plays instead
  EXPECT_EQ(fake_.calls, (Calls{"music 120 loop1 0.50 0 0", "record 120", "music 130 loop1 0.50 7 8", "record 130",
                                "fade 12 4 1.000 1.000", "fade 12 4 -1.000 0.250", "stop 500", "stop 80",
                                "music 20 loop1 0.50 0 0", "record 20"}));
}

TEST_F(PresentationTest, WhileTheBattleIsPreparedMusicWaitsForTheMapRecord) {
  BattleEventFixture::SetModeFlags(0x8000, 0);
  ASSERT_TRUE(Run({160, 300}));
  EXPECT_TRUE(fake_.calls.empty());
  // The track is only remembered; the first call of StartPendingBattleMusic plays it and sets the
  // word back to kNoMusicTrack, so the second finds nothing to do.
  EXPECT_EQ(data_->pendingMusicTrack, 300);
  StartPendingBattleMusic();
  StartPendingBattleMusic();  // started once
  EXPECT_EQ(fake_.calls, (Calls{"music 300 loop1 0.50 0 0", "record 300"}));
  EXPECT_EQ(data_->pendingMusicTrack, kNoMusicTrack);
}

// --------------------------------------------------------------- map marks

TEST_F(PresentationTest, MapCommandsReachBothMaps) {
  data_->bases[2].position[0] = 12000.0f;
  data_->bases[2].position[2] = 13000.0f;
  // Slot 1 with 120 pings army 4 at 9000, 2000. The held army 6 is pinged only with the force word
  // set, and army 5 not even then.
  ASSERT_TRUE(Run({60, 120, 0}, 1));
  ASSERT_TRUE(Run({60, 6, 0}));   // held: not without force
  ASSERT_TRUE(Run({60, 6, 1}));
  ASSERT_TRUE(Run({60, 5, 1}));   // off the field
  ASSERT_TRUE(Run({50008, 120, 1}));  // 120 is an army of its own here
  ASSERT_TRUE(Run({990, 6, 300, 0}));  // not active: the army of the player led by 300
  // A cell is pinged at its centre: 3, 4 gives 3500, 4500. Cells run from 0 to 127, so 128 is
  // dropped and 0, 127 further down gives 500, 127500.
  ASSERT_TRUE(Run({70, 3, 4}));
  ASSERT_TRUE(Run({70, 128, 4}));
  ASSERT_TRUE(Run({80, 2}));
  ASSERT_TRUE(Run({80, 20}));
  ASSERT_TRUE(Run({90, 3}));
  ASSERT_TRUE(Run({90, 5}));
  ASSERT_TRUE(Run({1000, 5, 400}));
  ASSERT_TRUE(Run({100, 0, 127}));
  ASSERT_TRUE(Run({110}));
  ASSERT_TRUE(Run({120, 3}));
  ASSERT_TRUE(Run({120, 200}));
  ASSERT_TRUE(Run({130}));
  ASSERT_TRUE(Run({140, 0, 127}));
  EXPECT_EQ(fake_.calls, (Calls{"ping 9000 2000", "ping 1000 1000", "ping 4000 7000", "ping 3500 4500",
                                "ping 12000 13000", "army marker 3", "army marker 4", "position marker 500 127500",
                                "remove kind 1", "release army 3", "remove kind 0", "remove at 500 127500"}));
  // The last ping was base 2, and the log keeps its point; the markers and removals after it do
  // not move it.
  EXPECT_FLOAT_EQ(log().lastPosition[0], 12000.0f);
  EXPECT_FLOAT_EQ(log().lastPosition[2], 13000.0f);
  // Presentation off stops the pings and markers, not their removal.
  fake_.calls.clear();
  events_.block().flagWord = kEventNoPresentation;
  ASSERT_TRUE(Run({70, 3, 4}));
  ASSERT_TRUE(Run({90, 3}));
  ASSERT_TRUE(Run({110}));
  EXPECT_EQ(fake_.calls, (Calls{"remove kind 1"}));
}

TEST(BattleMapMarksTest, PingRingAndMarkerSlots) {
  // The army release is the maps' own (shared with the stratagems): it
  // works on the published views.
  BattleMapMarkState views[kBattleMapViews];
  BattleMapDisplay display;
  // The views and the display are local, so they are published here and taken back at the end,
  // before they go out of scope.
  SetBattleMapViews(views, &display, nullptr);
  BattleMapMarkState& marks = views[0];
  ResetMapMarks(&marks);
  // Eight places take nine pings: the ninth goes into place 0 and the start moves to 1, now the
  // oldest.
  for (int32_t i = 0; i < 9; ++i) PingMap(&marks, float(i), 0.0f);
  EXPECT_EQ(marks.pingCount, 8);
  EXPECT_EQ(marks.pingStart, 1);
  EXPECT_FLOAT_EQ(marks.pings[0].x, 8.0f);  // the ninth replaced the first
  EXPECT_EQ(marks.pings[0].frames, 255);
  EXPECT_FLOAT_EQ(marks.pings[1].x, 1.0f);

  // i % 2 gives the armies 0, 1, 0, 1, 0 in slots 0 to 4; the positions fill slots 5 to 9, and an
  // eleventh marker is refused rather than pushing out an old one.
  for (int32_t i = 0; i < 5; ++i) EXPECT_TRUE(AddArmyMarker(&marks, i % 2));
  for (int32_t i = 0; i < 5; ++i) EXPECT_TRUE(AddPositionMarker(&marks, 500.0f, float(i)));
  EXPECT_FALSE(AddArmyMarker(&marks, 9));  // the eleventh
  EXPECT_EQ(marks.liveMarkers, 10);
  EXPECT_EQ(marks.markers[0].blink, 60);
  // Army 1 sits in slots 1 and 3. Both are freed while the others keep their slots, so 10 - 2
  // leaves 8 with holes between them.
  ReleaseMarkersOfId(0, 1);
  EXPECT_EQ(marks.liveMarkers, 8);
  EXPECT_EQ(marks.markers[1].state, kMapMarkFree);
  EXPECT_EQ(marks.markers[3].state, kMapMarkFree);
  EXPECT_EQ(RemovePositionMarkers(&marks, 500.0f, 3.0f), 1);
  EXPECT_EQ(RemovePositionMarkers(&marks, 500.5f, 3.0f), 0);
  EXPECT_EQ(marks.liveMarkers, 7);
  EXPECT_TRUE(AddPositionMarker(&marks, 1.0f, 1.0f));
  EXPECT_EQ(marks.markers[1].state, kMapMarkPosition);  // the first free slot
  // Army markers are left in slots 0, 2 and 4. Of the positions, five less one removed plus the
  // one added in slot 1 gives five.
  EXPECT_EQ(RemoveMarkersOfKind(&marks, kMapMarkArmy), 3);
  EXPECT_EQ(RemoveMarkersOfKind(&marks, kMapMarkPosition), 5);
  EXPECT_EQ(marks.liveMarkers, 0);
  SetBattleMapViews(nullptr, nullptr, nullptr);
}

// ------------------------------------------------------- army flag commands

TEST_F(PresentationTest, StanceAndArmyFlagCommands) {
  struct Case {
    const char* name;
    int32_t army;
    uint32_t flags;
    uint32_t flagsB;
    std::vector<int32_t> command;
    uint32_t flagsAfter;
    uint32_t flagsBAfter;
  };
  // Stances share the bits 0x1C00 and a new one clears the others: from 0x401, stance 2 drops
  // 0x400, sets 0x800 and keeps 0x1. Bit 0x100 of the second word fixes an army and 0x2 of the
  // first holds it back, and both block the change. For 1410 the low byte decides: 0x101 sets
  // 0x40000, 0x100 clears it.
  const Case cases[] = {
      {"stance 2", 3, 0x401, 0, {600, 3, 2}, 0x801, 0},
      {"stance 3 through the player slot", 3, 0, 0, {600, 120, 3}, 0x1000, 0},
      {"another stance clears them", 3, 0x1C00, 0, {600, 3, 4}, 0, 0},
      {"code 0 only clears them", 3, 0x1C01, 0, {600, 3, 0}, 0x1, 0},
      {"fixed army", 3, 0x400, 0x100, {600, 3, 2}, 0x400, 0x100},
      {"held back", 3, 0x402, 0, {600, 3, 2}, 0x402, 0},
      {"off the field", 5, 0x400, 0, {600, 5, 2}, 0x400, 0},
      {"1410 on off the field too", 5, 0, 0, {1410, 5, 0x101}, 0x40000, 0},
      {"1410 off", 3, 0x40001, 0, {1410, 3, 0x100}, 0x1, 0},
      {"1450 on", 4, 0, 0x2, {1450, 4, 1}, 0, 0x20000002},
      {"1450 fixed", 4, 0, 0x100, {1450, 4, 1}, 0, 0x100},
      {"1450 off the field", 5, 0, 0, {1450, 5, 1}, 0, 0},
  };
  for (const Case& c : cases) {
    data_->armies[c.army].flags = c.flags;
    data_->armies[c.army].flagsB = c.flagsB;
    ASSERT_TRUE(Run(c.command)) << c.name;
    EXPECT_EQ(data_->armies[c.army].flags, c.flagsAfter) << c.name;
    EXPECT_EQ(data_->armies[c.army].flagsB, c.flagsBAfter) << c.name;
  }
}

TEST_F(PresentationTest, BattleRuleCommandsReachTheirServices) {
  static std::vector<std::string> calls;
  calls.clear();
  fake_.services().bookBattleEnd = [](bool defeat) { calls.push_back(defeat ? "end:defeat" : "end"); };
  fake_.services().changeBaseOwner = [](int32_t base, int32_t side) {
    calls.push_back("base " + std::to_string(base) + ":" + std::to_string(side));
    return true;
  };
  ASSERT_TRUE(Run({300, 0x100}));  // any word but 0 is a defeat
  ASSERT_TRUE(Run({300, 0}));
  ASSERT_TRUE(Run({650, 7, 1}));
  EXPECT_EQ(calls, (std::vector<std::string>{"end:defeat", "end", "base 7:1"}));
}

TEST_F(PresentationTest, TheBattleEndCommandAsksForTheEndWithItsCode) {
  ModeWordsGuard modeWords;
  GameModeState* mode = GetGameModeState();
  // The lowest code wins: from no outcome 5 is taken, and 6 afterwards changes nothing.
  mode->outcome.store(kGameModeNoOutcome);
  mode->setRequestA.store(0);
  system()->busyCountdown = 0;
  ASSERT_TRUE(Run({310, 5}));
  EXPECT_EQ(mode->outcome.load(), 5);
  EXPECT_EQ(mode->setRequestA.load() & 0x8u, 0x8u) << "the end waits for the next commit";
  EXPECT_EQ(system()->busyCountdown, 1);
  ASSERT_TRUE(Run({310, 6}));
  EXPECT_EQ(mode->outcome.load(), 5) << "the lowest code stays";
}

TEST_F(PresentationTest, AnArmyOnTheFieldChangesSide) {
  ASSERT_TRUE(Run({520, 3, 1}));
  EXPECT_EQ(data_->armies[3].side, 1);
  ASSERT_TRUE(Run({520, 120, 0}, 1));  // player 1's army 4, on side 1
  EXPECT_EQ(data_->armies[4].side, 0);
  ASSERT_TRUE(Run({520, 5, 0}));  // off the field
  EXPECT_EQ(data_->armies[5].side, 2);
  ASSERT_TRUE(Run({520, 130, 0}));  // no army
}

TEST_F(PresentationTest, TheMountLockOfOnePlayerOrOfEvery) {
  static std::vector<std::string> changes;
  changes.clear();
  fake_.services().changePlayerFlags = [](int32_t player, uint32_t bits, bool on) {
    changes.push_back(std::to_string(player) + ":" + std::to_string(bits) + (on ? "+" : "-"));
  };
  static int32_t players = 2;
  players = 2;
  fake_.services().playerCount = [] { return players; };
  ASSERT_TRUE(Run({1170, 1, 1}));
  ASSERT_TRUE(Run({1170, 0, 0x100}));  // low byte 0: clears
  // 2 means both players, in the order 0, 1. Bit 2 is the one changed, and the low byte of the
  // switch word decides between set and clear.
  ASSERT_TRUE(Run({1170, 2, 1}));
  ASSERT_TRUE(Run({1170, -1, 1}));     // no player
  EXPECT_EQ(changes, (std::vector<std::string>{"1:2+", "0:2-", "0:2+", "1:2+"}));
  // With one player taking part the second record is left alone.
  changes.clear();
  players = 1;
  ASSERT_TRUE(Run({1170, 1, 1}));
  // 5 also means every player, and with one player taking part that is player 0 alone.
  ASSERT_TRUE(Run({1170, 5, 0}));
  EXPECT_EQ(changes, (std::vector<std::string>{"0:2-"}));
}

TEST_F(PresentationTest, RouteWordsLeaderBitsAndRouteGroups) {
  constexpr uint32_t kArenaBytes = 16 * 1024 * 1024;
  alignas(16) static uint8_t arena[kArenaBytes];
  // The simulation block is taken from the program heap, so the heap needs its memory first; the
  // arena is static because 16 MiB is too much for a usual stack.
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
  ASSERT_NE(AllocSimBlock(), nullptr);
  InitSimBlock();
  BattleSimBlock* sim = GetBattleSimBlock();
  ASSERT_TRUE(Run({1150, 120, 7}, 1));  // player 1's army 4
  ASSERT_TRUE(Run({1150, 6, 7}));       // held
  ASSERT_TRUE(Run({470, 5}));           // off the field
  EXPECT_EQ(sim->armies[4].retreatSlot, 7);
  EXPECT_NE(data_->armies[4].flags & 0x8, 0u);
  // 24 is what InitSimBlock leaves, so it shows that held army 6 was not written; command 470 puts
  // army 4 back to the same value.
  EXPECT_EQ(sim->armies[6].retreatSlot, 24);
  EXPECT_EQ(data_->armies[6].flags & 0x8, 0u);
  EXPECT_EQ(data_->armies[5].flags & 0x8, 0u);
  ASSERT_TRUE(Run({470, 4}));
  EXPECT_EQ(sim->armies[4].retreatSlot, 24);
  // 1260: the runtime bit of the leader of the army's current group.
  data_->armies[4].groupList[0] = 17;
  data_->armies[4].groupCount = 1;
  data_->armies[4].groupPosition = 0;
  data_->groups[17].unit = 9;
  data_->armies[3].groupList[0] = 18;
  data_->armies[3].groupCount = 1;
  data_->armies[3].groupPosition = 0;
  data_->armies[3].flagsB = 0x100;  // fixed
  data_->groups[18].unit = 10;
  sim->units[9].flags = 0;
  sim->units[10].flags = 0;
  ASSERT_TRUE(Run({1260, 4}));
  ASSERT_TRUE(Run({1260, 3}));
  // 1260 walks army 4, group list place 0, group 17, unit 9 and sets 0x100000 there. Army 3 leads
  // the same way to unit 10, but its fixed flag stops the command.
  EXPECT_EQ(sim->units[9].flags, 0x100000u);
  EXPECT_EQ(sim->units[10].flags, 0u);
  data_->armies[3].flagsB = 0;
  // 910: the nodes of route group 2 closed, then opened; the route cache
  // emptied.
  uint8_t nodes[3] = {5, 9, 200};
  RouteZoneList& zone = data_->routeZones[2];
  zone.list = nodes;
  zone.count = 3;
  zone.capacity = 3;
  data_->routeNodes[5].state = 1;
  data_->routeNodes[9].state = 1;
  // Node 6 is not in the group's list and must keep its state, while 5 and 9 go to 4 on closing
  // and to 0 on opening.
  data_->routeNodes[6].state = 1;
  // A count other than 0 in the cache lets the check see that closing nodes emptied it, as routes
  // found earlier may pass through them.
  sim->routeCache.lists[0].count = 3;
  ASSERT_TRUE(Run({910, 2, 1}));
  EXPECT_EQ(data_->routeNodes[5].state, 4);
  EXPECT_EQ(data_->routeNodes[9].state, 4);
  EXPECT_EQ(data_->routeNodes[6].state, 1);
  EXPECT_EQ(sim->routeCache.lists[0].count, 0);
  ASSERT_TRUE(Run({910, 2, 3}));  // another mode
  ASSERT_TRUE(Run({910, 5, 2}));  // no such group
  EXPECT_EQ(data_->routeNodes[9].state, 4);
  ASSERT_TRUE(Run({910, 2, 2}));
  EXPECT_EQ(data_->routeNodes[9].state, 0);
  // With the route tables' build state the build starts again, which
  // empties the cache too.
  static RouteBuildState build{};
  build.pendingStep = 4;
  fake_.services().routeTableState = [] { return &build; };
  sim->routeCache.lists[0].count = 3;
  ASSERT_TRUE(Run({910, 2, 1}));
  EXPECT_EQ(build.pendingStep, 5);
  EXPECT_EQ(sim->routeCache.lists[0].count, 0);
  // The zone points at the local array nodes, so the pointer is taken back before the array ends.
  zone.list = nullptr;
  zone.count = zone.capacity = 0;
  FreeSimBlock();
  // Without a simulation block only the army's flag is set.
  data_->armies[3].flags = 0;
  ASSERT_TRUE(Run({470, 3}));
  EXPECT_EQ(data_->armies[3].flags, 0x8u);
}

TEST_F(PresentationTest, OfficerBitSets) {
  // Rows run to 2359: this is the last one that has a bit, while 2360 and -1 below are stepped
  // over and set nothing.
  ASSERT_TRUE(Run({340, 2359, 1}));
  ASSERT_TRUE(Run({350, 33, 0x100}));  // low byte 0: clears
  ASSERT_TRUE(Run({350, 34, 1}));
  ASSERT_TRUE(Run({360, 2360, 1}));    // past the rows
  ASSERT_TRUE(Run({370, -1, 1}));
  EXPECT_TRUE(TestEventOfficerBit(0, 2359));
  EXPECT_FALSE(TestEventOfficerBit(2, 33));
  EXPECT_TRUE(TestEventOfficerBit(2, 34));  // 350 writes the third set
  EXPECT_FALSE(TestEventOfficerBit(0, 34));
  EXPECT_FALSE(TestEventOfficerBit(4, 34));
  ASSERT_TRUE(Run({340, 2359, 0}));
  EXPECT_FALSE(TestEventOfficerBit(0, 2359));
  // Joining every word of every set shows stray bits too. Row 34 is bit 34 - 32 = 2 of its word,
  // so 1 << 2 is all that may be left.
  uint32_t any = 0;
  for (const auto& set : data_->officerBits) {
    for (uint32_t word : set) any |= word;
  }
  EXPECT_EQ(any, 1u << 2);  // only row 34 of the third set
}

TEST_F(PresentationTest, EachOfficerBitCommandWritesItsOwnSet) {
  // The second and third sets are written out of the commands' order; the
  // fourth is the muted-voice set that command 380 also writes.
  struct Case {
    int32_t kind;
    int32_t set;
  };
  const Case cases[] = {{340, 0}, {350, 2}, {360, 1}, {370, 3}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Run({c.kind, 500, 1}));
    // All the sets are read, not just the command's own, so a bit written to a neighbour as well
    // would show.
    for (int32_t set = 0; set < kOfficerBitSets; ++set) {
      EXPECT_EQ(TestEventOfficerBit(set, 500), set == c.set) << c.kind << " set " << set;
    }
    ASSERT_TRUE(Run({c.kind, 500, 0}));
    EXPECT_FALSE(TestEventOfficerBit(c.set, 500)) << c.kind;
  }
}

// ------------------------------------------------------------------ camera

TEST_F(PresentationTest, TheEventCameraTakesItsOptionalPointsWhole) {
  ModeWordsGuard modeWords;
  struct Case {
    const char* name;
    std::vector<int32_t> a;
    std::vector<int32_t> b;
    uint32_t modeA;
    const char* call;  // null: no camera
  };
  // A point counts only if none of its three words is 0, and the second needs the first: a zero in
  // a drops b too, even a full one.
  const Case cases[] = {
      {"both", {7, 8, 9}, {10, 11, 12}, 0, "camera (1,2,3) (4,5,6) mode2 a(7,8,9) b(10,11,12)"},
      {"a only", {7, 8, 9}, {0, 0, 0}, 0, "camera (1,2,3) (4,5,6) mode2 a(7,8,9) -"},
      {"a with a zero", {7, 0, 9}, {10, 11, 12}, 0, "camera (1,2,3) (4,5,6) mode2 - -"},
      {"b with a zero", {7, 8, 9}, {10, 11, 0}, 0, "camera (1,2,3) (4,5,6) mode2 a(7,8,9) -"},
      {"two players", {7, 8, 9}, {10, 11, 12}, 0x1, nullptr},
      {"flag 0x800000", {7, 8, 9}, {10, 11, 12}, 0x800000, nullptr},
  };
  for (const Case& c : cases) {
    fake_.calls.clear();
    BattleEventFixture::SetModeFlags(c.modeA, 0);
    GameModeState* mode = GetGameModeState();
    mode->setRequestA.store(0);
    system()->busyCountdown = 0;
    // The record has 14 words, 56 bytes: the kind, two fixed points, the optional two and the
    // mode, 2.
    std::vector<int32_t> command = {150, 1, 2, 3, 4, 5, 6};
    command.insert(command.end(), c.a.begin(), c.a.end());
    command.insert(command.end(), c.b.begin(), c.b.end());
    command.push_back(2);
    ASSERT_TRUE(Run(command)) << c.name;
    if (c.call == nullptr) {
      EXPECT_TRUE(fake_.calls.empty()) << c.name;
      EXPECT_EQ(system()->busyCountdown, 0) << c.name;
      continue;
    }
    EXPECT_EQ(fake_.calls, Calls{c.call}) << c.name;
    // A started camera both asks for mode bit 0x400000 and holds the script with a countdown of 1.
    EXPECT_NE(mode->setRequestA.load() & 0x400000u, 0u) << c.name;
    EXPECT_EQ(system()->busyCountdown, 1) << c.name;
  }
}

}  // namespace
