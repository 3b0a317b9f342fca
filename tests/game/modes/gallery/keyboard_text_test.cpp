// The software keyboard with its gallery text operations installed as the
// shell installs them: the text buffer (read, preset, clear, insert,
// delete), the key sets and candidate groups, the key grid's moves and
// page turns, the command column, candidates and their way back, the
// refusal of a full text, the results, and the input display.

#include "game/modes/gallery/keyboard_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/keyboard_win.h"
#include "game/ui/ui_services.h"
#include "tests/engine/core/program_heap_arena.h"
#include "tests/support/scoped_services.h"

namespace {

// Big5 texts of the tests.
const std::string kSpace = "\xA1\x40";
const std::string kA = "\xA2\xCF";       // full-width A
const std::string kB = "\xA2\xD0";       // full-width B
const std::string kBo = "\xA3\x74";      // the first Zhuyin symbol
const std::string kYu = "\xA3\xBA";      // the last one the keys show
const std::string kSmallA = "\xA2\xE9";  // full-width a
// Big5 trail bytes stop at 0x7E and resume at 0xA1, up to 0xFE, so the small letters span two lead
// bytes: a to v are A2E9 to A2FE, and w to z are A340 to A343. Adding 25 to the code of small a
// does not give small z.
const std::string kSmallZ = "\xA3\x43";  // full-width z
const std::string kZero = "\xA2\xAF";    // full-width 0

std::string Repeat(const std::string& s, int32_t n) {
  std::string out;
  for (int32_t i = 0; i < n; ++i) out += s;
  return out;
}

// Every candidate is known: index i is the Big5 code 0xA440 + i mod 63.
uint16_t FakeCandidate(int32_t index) { return static_cast<uint16_t>(0xA440 + index % 63); }

// Drives a real keyboard controller through fake pad words and records what it plays and reports.
// Tests set a pad word, run one input step and then read the keyboard's fields. SetUp builds the
// services, pads and draw list before the controller, and TearDown drops the controller first, so
// it never outlives the pads and the draw list.
class KeyboardTest : public ProgramHeapArenaTest {
 protected:
  void SetUp() override {
    ProgramHeapArenaTest::SetUp();
    // The sound list is static and therefore survives from one test to the next; without this, a
    // test would start with the sounds of the one before.
    sounds_.clear();
    callbacks_ = 0;
    FillKeyboardServices(&services_->keyboard);
    // Set after the fill, so that the fill cannot replace the fake. Candidate codes then follow
    // from the index alone and the tests can work them out.
    services_->keyboard.candidateCode = &FakeCandidate;
    // The lambda captures nothing, which works because sounds_ is a static member; a per-instance
    // list would need a capture.
    services_->playSystemSe = [](int32_t id, float) { sounds_.push_back(id); };
    ASSERT_TRUE(SetFrameRate(1));
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    SetButtonMasks(pads_, kDecideMask, kCancelMask);
    ASSERT_TRUE(Create2DDrawList());
    ctrl_ = std::make_unique<CKeyboardCtrl>();
  }
  void TearDown() override {
    ctrl_.reset();
    DestroyDrawList();
    DestroyPadStateBlock();
  }

  // Looks the keyboard up through ctrl_ on each call. Several tests replace the controller inside
  // a loop, and a reference kept across that would dangle.
  CKeyboardWin& Kb() { return ctrl_->keyboard; }

  // Opens the keyboard of `kind` as a screen does and forgets the sounds.
  void Open(int32_t kind) {
    // The kind must be chosen first, since it fixes the layout and the text length. The callback
    // belongs to this controller's keyboard, so a test that makes a new controller has to come
    // through here again before callbacks_ can count anything.
    ctrl_->OpenKeyboard(kind);
    SetWindowCallback(&Kb(), this, [](void* self) { ++static_cast<KeyboardTest*>(self)->callbacks_; });
    ctrl_->Open(1, 0, 0);
    sounds_.clear();
  }
  // One input step with these pad words.
  void Press(uint32_t pressed, uint32_t repeat) {
    // The input handler is called directly, without an update. Whatever the keyboard does in
    // OnUpdate, such as showing the set of a newly focused command, needs a separate call. Both
    // words are zeroed afterwards so that the press does not leak into a later step.
    pads_->pads[0].pressed = pressed;
    pads_->pads[0].repeat = repeat;
    Kb().HandleKeyboardInput();
    pads_->pads[0].pressed = 0;
    pads_->pads[0].repeat = 0;
  }
  // A new press has its bit in both words, while a button that is merely held has it in the repeat
  // word alone. Tests of auto-repeat therefore call Press(0, bits) instead.
  void Fresh(uint32_t bits) { Press(bits, bits); }
  // Focuses command `index` and decides it, then one update.
  void DecideCommand(int32_t index) {
    while (Kb().area == 1) Fresh(kCancelMask);
    // The cancels above have brought the focus back to the column, possibly in two steps:
    // candidates to their source keys, then keys to column. The first update shows the focused
    // command's set, the decide press moves the focus into the grid, and the last update lets the
    // keys settle.
    Kb().FocusCommand(index);
    Kb().OnUpdate();
    Fresh(kDecideMask);
    Kb().OnUpdate();
  }
  std::string Text() {
    char buffer[kKeyboardTextBytes] = {};
    GetKeyboardText(&Kb(), sizeof(buffer), buffer);
    return buffer;
  }
  // The raw cells with their padding, two bytes for each cell of the kind. Text() drops trailing
  // spaces, so shifts and fills near the end of the text can be checked only here.
  std::string Cells() { return std::string(Kb().text, static_cast<size_t>(KeyboardMaxLength(Kb().kind) * 2)); }

  static constexpr uint32_t kDecideMask = 0x8000;
  static constexpr uint32_t kCancelMask = 0x4000;
  static inline std::vector<int32_t> sounds_;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  PadStateBlock* pads_ = nullptr;
  std::unique_ptr<CKeyboardCtrl> ctrl_;
  int32_t callbacks_ = 0;
};

// ------------------------------------------------------------- the text buffer ---

TEST_F(KeyboardTest, GetKeyboardTextKeepsInnerSpacesAndDropsTrailingOnes) {
  // The size counts bytes and includes the terminator. With size 4, one two-byte character and the
  // terminator take 3 bytes; the spare byte cannot hold half of the second character and stays
  // zero. Size 2 leaves one byte beside the terminator, so nothing is copied.
  struct Case {
    const char* name;
    std::string text;
    int32_t size;
    std::string expected;
  };
  const Case cases[] = {
      {"only spaces", "", 121, ""},
      {"inner space stays", kA + kSpace + kB, 121, kA + kSpace + kB},
      {"size keeps characters whole", kA + kB, 4, kA},
      {"size of one character and terminator", kA + kB, 3, kA},
      {"no room beside the terminator", kA, 2, ""},
  };
  Open(3);
  for (const Case& c : cases) {
    SetKeyboardText(&Kb(), c.text.c_str());
    char buffer[kKeyboardTextBytes];
    // Filled with a non-zero byte so that the check of the last byte proves the call cleared it.
    std::memset(buffer, 'x', sizeof(buffer));
    const int32_t written = GetKeyboardText(&Kb(), c.size, buffer);
    EXPECT_EQ(std::string(buffer), c.expected) << c.name;
    EXPECT_EQ(written, static_cast<int32_t>(c.expected.size())) << c.name;
    EXPECT_EQ(buffer[c.size - 1], '\0') << c.name << ": the whole size is cleared";
  }
  EXPECT_EQ(GetKeyboardText(&Kb(), 0, nullptr), 0);
}

TEST_F(KeyboardTest, SetAndClearFillTheKindsCellsWithSpaces) {
  struct Case {
    int32_t kind;
    int32_t cells;
  };
  for (const Case c : {Case{0, 6}, Case{1, 1}, Case{2, 10}, Case{3, 60}, Case{-1, 60}}) {
    Open(c.kind);
    // The return value is the padded length in bytes, not the length of the given text: an empty
    // preset of kind 0 still yields 12.
    EXPECT_EQ(SetKeyboardText(&Kb(), ""), c.cells * 2) << c.kind;
    EXPECT_EQ(Cells(), Repeat(kSpace, c.cells)) << c.kind;
    EXPECT_EQ(Kb().text[c.cells * 2], '\0') << c.kind;
    // The limit is the index of the last cell, one less than the number of cells: 5 for the six
    // cells of kind 0, and 0 for the single cell of kind 1.
    EXPECT_EQ(GetKeyboardCharLimit(&Kb()), c.cells - 1) << c.kind;
    // Single bytes are skipped; more characters than cells are cut.
    SetKeyboardText(&Kb(), (kA + "x" + Repeat(kB, 70)).c_str());
    EXPECT_EQ(Cells(), kA + Repeat(kB, c.cells - 1)) << c.kind;
    Kb().cursor = 1;
    ClearKeyboardText(&Kb());
    EXPECT_EQ(Cells(), Repeat(kSpace, c.cells)) << c.kind;
    EXPECT_EQ(Kb().cursor, 0) << c.kind;
  }
}

// Inserting pushes the later cells right and loses the last one. From A A A A A B with the cursor
// at 2, the new character takes cell 2, the old cells 2 to 4 move to 3 to 5, and B drops out. The
// cursor then steps on, except from the last cell, 5, where it stays. At 6, past the last cell,
// the insert is refused.
TEST_F(KeyboardTest, InsertShiftsFromTheCursorAndStopsAtTheLimit) {
  struct Case {
    const char* name;
    int32_t cursor;
    bool inserted;
    std::string cells;
    int32_t cursorAfter;
  };
  // Kind 0: six cells holding A A A A A B.
  const std::string start = Repeat(kA, 5) + kB;
  const Case cases[] = {
      {"at the limit nothing changes", 6, false, start, 6},
      {"at limit - 1 stored, cursor stays", 5, true, Repeat(kA, 5) + kYu, 5},
      {"in the middle the last drops", 2, true, kA + kA + kYu + kA + kA + kA, 3},
      {"at the start", 0, true, kYu + Repeat(kA, 5), 1},
  };
  Open(0);
  for (const Case& c : cases) {
    SetKeyboardText(&Kb(), start.c_str());
    Kb().cursor = c.cursor;
    EXPECT_EQ(InsertKeyboardChar(&Kb(), 0xA3BA), c.inserted) << c.name;
    EXPECT_EQ(Cells(), c.cells) << c.name;
    EXPECT_EQ(Kb().cursor, c.cursorAfter) << c.name;
  }
}

TEST_F(KeyboardTest, DeleteMovesTheLaterCharactersLeftOrRefusesAtTheEnd) {
  Open(0);
  SetKeyboardText(&Kb(), (kA + kB + kYu).c_str());
  DecideCommand(2);  // the letters; the grid has the focus
  sounds_.clear();
  // The cursor stands on B, so B goes, the third character moves into cell 1 and a space fills the
  // gap. Sound 3 accompanies the accepted delete.
  Kb().cursor = 1;
  Fresh(kKeyboardPadDelete);
  EXPECT_EQ(Cells(), kA + kYu + Repeat(kSpace, 4));
  EXPECT_EQ(sounds_, (std::vector<int32_t>{3}));
  sounds_.clear();
  // Position 6 is past the last of the six cells, so there is nothing to remove: the text stays
  // and the refusal sound 7 plays.
  Kb().cursor = 6;
  Fresh(kKeyboardPadDelete);
  EXPECT_EQ(Cells(), kA + kYu + Repeat(kSpace, 4));
  EXPECT_EQ(sounds_, (std::vector<int32_t>{7}));
}

TEST_F(KeyboardTest, CursorMovesStayWithinTheLimitAndKindOneIgnoresThem) {
  Open(0);
  Fresh(kKeyboardPadCursorLeft);
  EXPECT_EQ(Kb().cursor, 0);
  EXPECT_TRUE(sounds_.empty());
  // Eight held steps from cell 0, but the cursor stops at 5. Just five of them move it and play
  // sound 1; the other three are silent.
  for (int32_t i = 0; i < 8; ++i) Press(0, kKeyboardPadCursorRight);
  EXPECT_EQ(Kb().cursor, 5);
  EXPECT_EQ(sounds_, std::vector<int32_t>(5, 1));

  Open(1);
  SetKeyboardText(&Kb(), kA.c_str());
  // The single cell of kind 1 leaves the cursor nowhere to go, and delete is ignored as well:
  // unlike the refusal at the end of a longer text, it makes no sound.
  Press(0, kKeyboardPadCursorRight);
  Fresh(kKeyboardPadDelete);
  EXPECT_EQ(Kb().cursor, 0);
  EXPECT_EQ(Cells(), kA);
  EXPECT_TRUE(sounds_.empty());
}

// ------------------------------------------------------------------ key sets ---

TEST(KeySetTest, SetsHoldTheirCharactersInKeyOrder) {
  struct Case {
    int32_t mode;
    int32_t index;
    std::string entry;
  };
  const std::string ai = "\xA2\xE9\xA2\xF1";  // full-width "ai"
  // Keys stand in rows of 11. In mode 1 a syllable covers two keys, so key 0 holds "a", key 1 is
  // empty and key 2 holds "ai"; key 79 is 7 * 11 + 2, "zh". In mode 4 the capitals start at key 0,
  // the small letters at 33 and the digits at 66, each on a new row. Mode 0 cannot be computed
  // from the index: counting Big5 codes on from A374 would give A3AE for key 24, but the set holds
  // A3AF.
  const Case cases[] = {
      {0, 0, "\xA3\x74"},   {0, 33, "\xA3\xBA"},  {0, 24, "\xA3\xAF"},       {0, 34, ""},
      {1, 0, "\xA2\xE9"},   {1, 1, ""},           {1, 2, ai},                {1, 10, ""},
      {1, 11, "\xA2\xEA"},  {1, 79, "\xA3\x43\xA2\xF0"}, {1, 80, ""},        {1, 88, ""},
      {4, 0, "\xA2\xCF"},   {4, 25, "\xA2\xE8"},  {4, 26, ""},               {4, 33, "\xA2\xE9"},
      {4, 58, "\xA3\x43"},  {4, 59, ""},          {4, 66, "\xA2\xAF"},       {4, 76, "\xA1\x40"},
      {4, 77, ""},          {5, 0, "\xA3\x44"},   {5, 48, "\xA3\x74"},       {5, 89, "\xA3\xBF"},
      {5, 90, "\xA1\x41"},  {5, 219, "\xA1\xE4"}, {5, 220, ""},              {2, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(KeySetEntry(c.mode, c.index)), c.entry) << c.mode << "/" << c.index;
  // Sizes count places on the grid, including empty ones: mode 0 has 4 rows of 11, 44 keys, though
  // its entries are already empty from key 34. The 220 of mode 5 are two full pages of 110.
  EXPECT_EQ(KeySetSize(0), 44);
  EXPECT_EQ(KeySetSize(1), 88);
  EXPECT_EQ(KeySetSize(4), 77);
  EXPECT_EQ(KeySetSize(5), 220);
}

TEST(KeySetTest, KeysLeadToTheirCandidateGroups) {
  struct Case {
    int32_t mode;
    int32_t key;
    int32_t group;
  };
  // Mode 1 keys are written as row * 11 + column, and a syllable starts in an even column. Column
  // 4 is thus the third syllable of its row: 3 * 11 + 4 is "ji". Different syllables may share a
  // group, as "jh" and "zh" do with 14. A group of -1 means that the key leads to no candidates,
  // as with the letters of mode 4.
  const Case cases[] = {
      {0, 0, 0},   {0, 33, 33}, {0, 34, -1}, {0, -1, -1},
      {1, 0, 21},  // a
      {1, 1, -1},  // the half of a syllable key
      {1, 10, -1}, // the empty last column
      // Five syllables a row: h jh ji k l in row 3, qi r s sh si in row
      // 5, z zh in row 7.
      {1, 3 * 11 + 4, 11},  // ji
      {1, 3 * 11 + 2, 14},  // jh
      {1, 7 * 11 + 2, 14},  // zh
      {1, 5 * 11 + 0, 12},  // qi
      {1, 1 * 11 + 4, 12},  // ci
      {1, 7 * 11 + 4, -1},  // past the last syllable
      {4, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyCandidateGroup(c.mode, c.key), c.group) << c.mode << "/" << c.key;
  EXPECT_EQ(CandidateGroupStart(0), 0);
  EXPECT_EQ(CandidateGroupStart(1), 327);
  // The last group must end exactly at the total number of codes; a wrong size or start there
  // would leave codes out of reach or run past the table. Group 34 is the first number out of
  // range and has size 0.
  EXPECT_EQ(CandidateGroupStart(33) + CandidateGroupSize(33), kKeyboardCandidateCodes);
  EXPECT_EQ(CandidateGroupSize(11), 590);
  EXPECT_EQ(CandidateGroupSize(34), 0);
}

TEST(KeySetTest, MaximumLengthFollowsTheInputKind) {
  // Shifted by one so that kind -1 sits at index 0. Both ends of the loop, -1 and 7, lie outside
  // the kinds with a length of their own and get the default of 60.
  const int32_t expected[] = {60, 6, 1, 10, 60, 13, 3, 21, 60};
  for (int32_t kind = -1; kind <= 7; ++kind) EXPECT_EQ(KeyboardMaxLength(kind), expected[kind + 1]) << kind;
}

// ----------------------------------------------------------------- key grid ---

TEST_F(KeyboardTest, RowMovesWrapOnlyOnAFreshPress) {
  struct Case {
    const char* name;
    int32_t from;
    uint32_t pressed;
    uint32_t repeat;
    int32_t to;
  };
  // Mode 0: row 3 holds keys 33 (visible) and 34..43 (hidden).
  const Case cases[] = {
      {"right", 0, 0x20, 0x20, 1},
      {"held right at the row's end stays", 10, 0, 0x20, 10},
      {"fresh right wraps to the row's start", 10, 0x20, 0x20, 0},
      {"held left at the start stays", 11, 0, 0x80, 11},
      {"fresh left wraps to the row's end", 11, 0x80, 0x80, 21},
      {"hidden keys are skipped, the lone key stays", 33, 0x20, 0x20, 33},
  };
  Open(0);
  DecideCommand(0);
  for (const Case& c : cases) {
    Kb().FocusKey(c.from, true);
    Press(c.pressed, c.repeat);
    EXPECT_EQ(Kb().key, c.to) << c.name;
    // The key index and the manager's focused button are two records of the same focus, and every
    // move has to keep them in step.
    EXPECT_EQ(Kb().keyManager.focused, &Kb().keys[c.to]) << c.name;
  }
}

TEST_F(KeyboardTest, UpFromTheTopRowTurnsToThePreviousPageOnlyWhenFresh) {
  Open(0);
  DecideCommand(0);
  Kb().FocusKey(11, true);  // group 11: 590 candidates, six pages
  Fresh(kDecideMask);
  ASSERT_EQ(Kb().mode, kKeySetZhuyinCandidates);
  // A page shows 110 candidates, so 590 need five full pages and a sixth with 40.
  EXPECT_EQ(Kb().pageCount, 6);
  EXPECT_EQ(Kb().candidateStart, CandidateGroupStart(11));
  // The end is exclusive: the first index after the group.
  EXPECT_EQ(Kb().candidateEnd, CandidateGroupStart(11) + 590);
  // Remembers where the candidates came from, for the way back. Here 11 is the number of both the
  // deciding key and its group.
  EXPECT_EQ(Kb().sourceRow, 11);
  EXPECT_EQ(Kb().key, 0);

  Kb().FocusKey(3, true);
  Press(0, kPadUp);  // auto-repeat: the focus stays
  EXPECT_EQ(Kb().page, 0);
  EXPECT_EQ(Kb().key, 3);
  // Up held while down is freshly pressed: up is the move, and held it
  // stays; the fresh down is not up's own press.
  Press(kPadDown, kPadUp | kPadDown);
  EXPECT_EQ(Kb().page, 0);
  EXPECT_EQ(Kb().key, 3);
  sounds_.clear();
  Fresh(kPadUp);
  // Turning back from the first page wraps to the last, numbered 5 because pages count from 0. Its
  // offset is 5 * 110 = 550, which leaves candidates 550 to 589 on keys 0 to 39. Column 3 has keys
  // 3, 14, 25 and 36, and the focus lands on the lowest of them.
  EXPECT_EQ(Kb().page, 5);
  EXPECT_EQ(Kb().pageOffset, 550);
  // Page 6 holds 40 candidates: column 3 ends in row 3.
  EXPECT_EQ(Kb().key, 36);
  EXPECT_EQ(sounds_, (std::vector<int32_t>{1}));
  // Down from the last visible row of the column turns to the first page.
  Fresh(kPadDown);
  EXPECT_EQ(Kb().page, 0);
  EXPECT_EQ(Kb().key, 3);
  // Inside a page up and down step by a row.
  Press(0, kPadDown);
  EXPECT_EQ(Kb().key, 14);
  // Shoulder page turns.
  Fresh(kKeyboardPadPagePrev);
  EXPECT_EQ(Kb().page, 5);
  Fresh(kKeyboardPadPageNext);
  EXPECT_EQ(Kb().page, 0);
}

TEST_F(KeyboardTest, CandidatesInsertAndReturnToTheirSourceSet) {
  Open(2);
  DecideCommand(0);
  Kb().FocusKey(5, true);
  sounds_.clear();
  Fresh(kDecideMask);
  EXPECT_EQ(sounds_, (std::vector<int32_t>{3}));
  ASSERT_EQ(Kb().mode, kKeySetZhuyinCandidates);
  Kb().FocusKey(2, true);
  Fresh(kDecideMask);
  // On the first page a candidate's index is the group's start plus the key number. The code is
  // stored with its high byte first, as Big5 text requires; the casts below keep a signed char
  // from comparing as negative.
  const uint16_t expected = FakeCandidate(CandidateGroupStart(5) + 2);
  EXPECT_EQ(static_cast<uint8_t>(Kb().text[0]), expected >> 8);
  EXPECT_EQ(static_cast<uint8_t>(Kb().text[1]), expected & 0xFF);
  EXPECT_EQ(Kb().cursor, 1);

  // Cancel goes back to the Zhuyin keys with the focus on the source key.
  sounds_.clear();
  Fresh(kCancelMask);
  EXPECT_EQ(sounds_, (std::vector<int32_t>{5}));
  EXPECT_EQ(Kb().mode, kKeySetZhuyin);
  EXPECT_EQ(Kb().key, 5);
  // Back on the source keys the link is cleared to -1, and the area stays 1: cancel went up one
  // level, not out of the grid.
  EXPECT_EQ(Kb().sourceRow, -1);
  EXPECT_EQ(Kb().pageCount, 1);
  EXPECT_EQ(Kb().area, 1);

  // Start does the same from the syllable candidates.
  DecideCommand(1);
  ASSERT_EQ(Kb().mode, kKeySetSyllables);
  // Key 4 is the third syllable of row 0, as each one covers two keys.
  Kb().FocusKey(4, true);  // an
  Fresh(kDecideMask);
  ASSERT_EQ(Kb().mode, kKeySetSyllableCandidates);
  EXPECT_EQ(Kb().candidateStart, CandidateGroupStart(27));
  EXPECT_EQ(Kb().pageCount, 1);
  // 23 candidates: the rest of the page is hidden.
  EXPECT_FALSE(Kb().keys[22].IsHidden());
  EXPECT_TRUE(Kb().keys[23].IsHidden());
  Fresh(kKeyboardPadStart);
  EXPECT_EQ(Kb().mode, kKeySetSyllables);
  EXPECT_EQ(Kb().key, 4);
}

TEST_F(KeyboardTest, AFullTextRefusesEveryKeyButTheZhuyinOnes) {
  Open(0);
  SetKeyboardText(&Kb(), Repeat(kA, 6).c_str());
  DecideCommand(2);
  ASSERT_EQ(Kb().mode, kKeySetLetters);
  // With six of six cells filled a letter has nowhere to go, so its key is disabled, and deciding
  // it gives the refusal sound and leaves the text alone.
  EXPECT_FALSE(Kb().keys[0].IsEnabled());
  sounds_.clear();
  Fresh(kDecideMask);
  EXPECT_EQ(sounds_, (std::vector<int32_t>{7}));
  EXPECT_EQ(Cells(), Repeat(kA, 6));

  Fresh(kCancelMask);  // back to the command column
  DecideCommand(0);
  ASSERT_EQ(Kb().mode, kKeySetZhuyin);
  // A Zhuyin key opens candidates and inserts nothing itself, so it stays usable with a full text.
  // The candidates behind it do insert, and they are disabled.
  EXPECT_TRUE(Kb().keys[0].IsEnabled());
  Fresh(kDecideMask);
  EXPECT_EQ(Kb().mode, kKeySetZhuyinCandidates);
  Kb().OnUpdate();
  EXPECT_FALSE(Kb().keys[0].IsEnabled());

  // One free cell at the end: the letters take keys again.
  Fresh(kCancelMask);
  Fresh(kCancelMask);
  SetKeyboardText(&Kb(), Repeat(kA, 5).c_str());
  DecideCommand(2);
  EXPECT_TRUE(Kb().keys[0].IsEnabled());
}

// ------------------------------------------------------------ command column ---

TEST_F(KeyboardTest, TheKeyboardStandsByKind) {
  struct Case {
    int32_t kind;
    float x, y;           // the keyboard's position
    float width, height;  // its frame
    int32_t key;
    float keyX, keyY;
  };
  // A key stands at the keyboard's position plus the grid's offset plus column and row steps. Key
  // 25 is row 2, column 3: 44 * 3 across and 44 * 2 down. Kind 3 has another offset and packs its
  // rows closer: key 109 is row 9, column 10, which gives 44 * 10 across but 39 * 9 down.
  const Case cases[] = {
      {0, 335, 105, 530, 514, 0, 335 + 11, 105 + 57},
      {2, 335, 105, 530, 514, 25, 335 + 11 + 44 * 3, 105 + 57 + 44 * 2},
      {3, 331, 101, 618, 528, 0, 331 + 57, 101 + 114},
      {3, 331, 101, 618, 528, 109, 331 + 57 + 44 * 10, 101 + 114 + 39 * 9},
  };
  for (const Case& c : cases) {
    ctrl_ = std::make_unique<CKeyboardCtrl>();
    ctrl_->OpenKeyboard(c.kind);
    EXPECT_FLOAT_EQ(Kb().x, c.x) << c.kind;
    EXPECT_FLOAT_EQ(Kb().y, c.y) << c.kind;
    EXPECT_FLOAT_EQ(Kb().width, c.width) << c.kind;
    EXPECT_FLOAT_EQ(Kb().height, c.height) << c.kind;
    EXPECT_FLOAT_EQ(Kb().keys[c.key].x, c.keyX) << c.kind << "/" << c.key;
    EXPECT_FLOAT_EQ(Kb().keys[c.key].y, c.keyY) << c.kind << "/" << c.key;
    // The command column does not move with the kind; the confirm command
    // stands apart below the four sets.
    const float commandY[kKeyboardCommands] = {136, 174, 212, 250, 326};
    for (int32_t i = 0; i < kKeyboardCommands; ++i) {
      EXPECT_FLOAT_EQ(Kb().commands[i].x, 97.0f) << c.kind << "/" << i;
      EXPECT_FLOAT_EQ(Kb().commands[i].y, commandY[i]) << c.kind << "/" << i;
      EXPECT_EQ(Kb().commands[i].id, i);
    }
    EXPECT_EQ(Kb().commandManager.focused, &Kb().commands[0]) << c.kind;
    EXPECT_EQ(Kb().keyManager.focused, nullptr) << c.kind;
    EXPECT_EQ(Kb().keyManager.CountButtons(), kKeyboardKeys) << c.kind;
  }
}

TEST_F(KeyboardTest, TheCommandColumnEditsTheTextAndStartGoesToTheConfirmCommand) {
  struct Case {
    const char* name;
    int32_t kind;
    int32_t cursor;
    uint32_t pressed;
    uint32_t repeat;
    std::string cells;  // after the step
    int32_t cursorAfter;
    int32_t focusedCommand;
    std::vector<int32_t> sounds;
  };
  const Case cases[] = {
      {"start elsewhere moves to confirm", 0, 0, kKeyboardPadStart, kKeyboardPadStart, kA + kB + Repeat(kSpace, 4), 0,
       kKeyboardConfirmCommand, {3}},
      {"cursor right", 0, 0, 0, kKeyboardPadCursorRight, kA + kB + Repeat(kSpace, 4), 1, 1, {1}},
      {"cursor left at the start stays", 0, 0, 0, kKeyboardPadCursorLeft, kA + kB + Repeat(kSpace, 4), 0, 1, {}},
      {"delete at the cursor", 0, 0, kKeyboardPadDelete, kKeyboardPadDelete, kB + Repeat(kSpace, 5), 0, 1, {3}},
      {"kind one neither moves nor deletes", 1, 0, kKeyboardPadDelete, kKeyboardPadDelete | kKeyboardPadCursorRight,
       kA, 0, 1, {}},
  };
  for (const Case& c : cases) {
    ctrl_ = std::make_unique<CKeyboardCtrl>();
    Open(c.kind);
    SetKeyboardText(&Kb(), (kA + kB).c_str());
    Kb().FocusCommand(1);
    // The update runs before the cursor is set and the sounds are cleared, so that showing the
    // command's set cannot disturb what the step below is measured by.
    Kb().OnUpdate();
    Kb().cursor = c.cursor;
    sounds_.clear();
    Press(c.pressed, c.repeat);
    EXPECT_EQ(Cells(), c.cells) << c.name;
    EXPECT_EQ(Kb().cursor, c.cursorAfter) << c.name;
    EXPECT_EQ(Kb().commandManager.focused, &Kb().commands[c.focusedCommand]) << c.name;
    EXPECT_EQ(Kb().area, 0) << c.name;
    EXPECT_EQ(Kb().result, kKeyboardRunning) << c.name;
    EXPECT_EQ(sounds_, c.sounds) << c.name;
  }
}

TEST_F(KeyboardTest, CommandsShowTheirSetsAndTheConfirmCommandEndsTheKeyboard) {
  struct Case {
    int32_t command;
    int32_t mode;
    int32_t pages;
  };
  Open(0);
  for (const Case c : {Case{1, 1, 1}, Case{2, 4, 1}, Case{3, 5, 2}, Case{0, 0, 1}}) {
    // Focusing a command is enough to show its set after an update; no decide press is involved,
    // and the area stays 0 because the grid has not taken the focus.
    Kb().FocusCommand(c.command);
    Kb().OnUpdate();
    EXPECT_EQ(Kb().mode, c.mode) << c.command;
    EXPECT_EQ(Kb().pageCount, c.pages) << c.command;
    EXPECT_EQ(Kb().area, 0) << c.command;
  }
  // Typing Ａ then ｚ from the letters.
  DecideCommand(2);
  EXPECT_EQ(Kb().area, 1);
  // The column is locked while the grid has the focus, so that one pad press does not move both.
  EXPECT_NE(Kb().commandManager.locked, 0);
  EXPECT_EQ(Kb().key, 0);
  Fresh(kDecideMask);
  Kb().FocusKey(58, true);
  Fresh(kDecideMask);
  EXPECT_EQ(Text(), kA + kSmallZ);

  // Start leaves the grid for the confirm command; start again confirms.
  sounds_.clear();
  Fresh(kKeyboardPadStart);
  EXPECT_EQ(Kb().area, 0);
  EXPECT_EQ(Kb().keyManager.focused, nullptr);
  EXPECT_EQ(Kb().commandManager.focused, &Kb().commands[kKeyboardConfirmCommand]);
  EXPECT_EQ(Kb().result, kKeyboardRunning);
  Fresh(kKeyboardPadStart);
  EXPECT_EQ(Kb().result, kKeyboardConfirmed);
  // The callback reports the end of the keyboard once; the first start press, which only moved the
  // focus, did not trigger it.
  EXPECT_EQ(callbacks_, 1);
  EXPECT_EQ(sounds_, (std::vector<int32_t>{3, 3}));
}

TEST_F(KeyboardTest, CancelInTheCommandColumnEndsWithResultTwo) {
  Open(0);
  DecideCommand(1);
  Fresh(kCancelMask);  // the grid back to the column
  EXPECT_EQ(Kb().area, 0);
  EXPECT_EQ(Kb().result, kKeyboardRunning);
  sounds_.clear();
  Fresh(kCancelMask);
  EXPECT_EQ(Kb().result, kKeyboardCancelled);
  EXPECT_EQ(callbacks_, 1);
  // One cancel sound, though both the manager's step and the keyboard's
  // cancel would play it.
  EXPECT_EQ(sounds_, (std::vector<int32_t>{5}));
}

TEST_F(KeyboardTest, KindOneTakesOneCharacterAndReturnsToTheCommandColumn) {
  Open(1);
  DecideCommand(2);
  // Key 33 opens the row of small letters, so deciding it types "a".
  Kb().FocusKey(33, true);
  Fresh(kDecideMask);
  EXPECT_EQ(Cells(), kSmallA);
  // No cancel was pressed: filling the single cell itself sends the focus back to the command
  // whose set was in use and unlocks the column, ready for the confirm command.
  EXPECT_EQ(Kb().area, 0);
  EXPECT_NE(Kb().textDone, 0);
  EXPECT_EQ(Kb().keyManager.focused, nullptr);
  EXPECT_EQ(Kb().commandManager.focused, &Kb().commands[2]);
  EXPECT_EQ(Kb().commandManager.locked, 0);
}

// ------------------------------------------------------------- input display ---

TEST_F(KeyboardTest, DisplayCellsStandByKind) {
  struct Case {
    int32_t kind;
    int32_t cell;
    float x, y, glyph;
  };
  const Case cases[] = {
      {0, 0, 335 + 180, 105 + 25, 24},       {0, 19, 335 + 180 + 19 * 26, 105 + 25, 24},
      {0, 20, 335 + 180, 105 + 25, 24},      {2, 1, 335 + 138 + 26, 105 + 25, 24},
      {3, 21, 331 + 70 + 24, 101 + 25 + 28, 22}, {3, 60, 331 + 70 + 20 * 24, 101 + 25 + 56, 22},
  };
  for (const Case& c : cases) {
    ctrl_ = std::make_unique<CKeyboardCtrl>();
    ctrl_->OpenKeyboard(c.kind);
    const CKeyBtn& cell = ctrl_->display.cells[c.cell];
    EXPECT_FLOAT_EQ(cell.x, c.x) << c.kind << "/" << c.cell;
    EXPECT_FLOAT_EQ(cell.y, c.y) << c.kind << "/" << c.cell;
    EXPECT_FLOAT_EQ(cell.glyphSize, c.glyph) << c.kind << "/" << c.cell;
    EXPECT_EQ(ctrl_->display.manager.focused, &ctrl_->display.cells[0]);
    EXPECT_EQ(ctrl_->display.manager.CountButtons(), kInputDisplayCells);
  }
}

TEST_F(KeyboardTest, DisplayShowsDoubleByteCharactersAndDigits) {
  Open(0);
  // Cells count characters, not bytes. The digit 7 becomes its full-width form, A2AF + 7 = A2B6,
  // while the single-byte x is dropped without leaving a gap, so B lands in cell 2.
  ctrl_->display.SetText(("7" + kA + "x" + kB).c_str());
  EXPECT_EQ(std::string(ctrl_->display.cells[0].text), "\xA2\xB6");
  EXPECT_EQ(std::string(ctrl_->display.cells[1].text), kA);
  EXPECT_EQ(std::string(ctrl_->display.cells[2].text), kB);
  EXPECT_EQ(std::string(ctrl_->display.cells[3].text), "");
}

TEST_F(KeyboardTest, CloseCopiesTheTextIntoTheDisplayExceptForKindOne) {
  struct Case {
    int32_t kind;
    std::string firstCell;
  };
  for (const Case& c : {Case{0, kB}, Case{1, ""}}) {
    ctrl_ = std::make_unique<CKeyboardCtrl>();
    Open(c.kind);
    SetKeyboardText(&Kb(), kB.c_str());
    // A first argument of 0 closes the keyboard, where Open(1, 0, 0) opened it. The text is handed
    // to the display at this point.
    ctrl_->Open(0, 0, 0);
    EXPECT_EQ(std::string(ctrl_->display.cells[0].text), c.firstCell) << c.kind;
    // Either no transition is running or it is a closing one; an opening transition must not
    // remain active after the close.
    EXPECT_FALSE(Kb().showPart.active != 0 && Kb().showPart.kind < kTransitionFirstClosing) << c.kind;
  }
}

TEST_F(KeyboardTest, DisplayStepAdvancesItsCounters) {
  Open(0);
  // Both counters run from 0 to 59, so a step from 59 has to wrap to 0.
  ctrl_->display.blinkCounter = 59;
  ctrl_->display.frameCounter = 59;
  UpdateInputDisplay(&ctrl_->display);
  EXPECT_EQ(ctrl_->display.blinkCounter, 0);
  EXPECT_EQ(ctrl_->display.frameCounter, 0);
  FocusInputCell(&ctrl_->display, 4);
  EXPECT_EQ(ctrl_->display.manager.focused, &ctrl_->display.cells[4]);
  // The display's last cell is 60; a number beyond it is ignored and the focus stays where it was.
  FocusInputCell(&ctrl_->display, 61);
  EXPECT_EQ(ctrl_->display.manager.focused, &ctrl_->display.cells[4]);
}

TEST_F(KeyboardTest, PageBarShowsOnlyWithTwoOrMorePages) {
  Open(0);
  LayoutKeyboardPageBar(&Kb());
  EXPECT_EQ(Kb().pageBarShown, 0);
  EXPECT_TRUE(Kb().pageBar[0].IsHidden());
  Kb().FocusCommand(3);
  Kb().OnUpdate();  // shows the symbols' two pages
  // The update above lays out the bar before it switches to the symbols, so it still saw a single
  // page. The bar appears with this second update.
  Kb().OnUpdate();
  EXPECT_EQ(Kb().pageBarShown, 1);
  EXPECT_FALSE(Kb().pageBar[0].IsHidden());
}

TEST_F(KeyboardTest, PageBarBlinkStepsEveryFrameWhetherShownOrNot) {
  Open(0);
  Kb().blinkPhase = 58;
  LayoutKeyboardPageBar(&Kb());  // one page: the bar hidden, the blink still steps
  EXPECT_EQ(Kb().pageBarShown, 0);
  EXPECT_EQ(Kb().blinkPhase, 59);
  Kb().FocusCommand(3);
  Kb().OnUpdate();  // the update's own layout, then the symbols' two pages
  EXPECT_EQ(Kb().blinkPhase, 0);
  Kb().OnUpdate();
  EXPECT_EQ(Kb().pageBarShown, 1);
  EXPECT_EQ(Kb().blinkPhase, 1);
}

}  // namespace

TEST_F(KeyboardTest, FormattedPresetReplacesTheTextAndStaysWithinTheBuffer) {
  Open(0);
  SetKeyboardText(&Kb(), (kB + kB).c_str());
  // Returns the 12 bytes of all six cells, padding included, although the formatted text has just
  // three characters.
  EXPECT_EQ(SetKeyboardTextFormatted(ctrl_.get(), "%s\xA1\x40%s", kA.c_str(), kB.c_str()), 12);
  EXPECT_EQ(Text(), kA + kSpace + kB);
  EXPECT_EQ(Kb().cursor, 0);
  // Far longer than any keyboard text: cut at the work buffer, then at the
  // kind's six cells.
  const std::string longText = Repeat(kA, 200);
  SetKeyboardTextFormatted(ctrl_.get(), "%s", longText.c_str());
  EXPECT_EQ(Text(), Repeat(kA, 6));
  EXPECT_EQ(SetKeyboardTextFormatted(nullptr, "%s", kA.c_str()), 0);
}

TEST_F(KeyboardTest, CandidatePagesBeforeAndAfterTheShownOne) {
  struct Case {
    int32_t page;
    int32_t count;
    bool prev;
    bool next;
  };
  Open(3);
  for (const Case c : {Case{0, 1, false, false}, Case{0, 3, false, true}, Case{1, 3, true, true},
                       Case{2, 3, true, false}}) {
    // The fields are set by hand, since no set this test opens has these page counts. A previous
    // page exists when the page is above 0, a next one when page + 1 is below the count: for page
    // 1 of 3 both hold.
    Kb().page = c.page;
    Kb().pageCount = c.count;
    EXPECT_EQ(HasPrevCandidates(&Kb()), c.prev) << c.page << "/" << c.count;
    EXPECT_EQ(HasNextCandidates(&Kb()), c.next) << c.page << "/" << c.count;
  }
  EXPECT_FALSE(HasPrevCandidates(nullptr));
  EXPECT_FALSE(HasNextCandidates(nullptr));
}
