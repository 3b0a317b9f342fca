// The banner designer: the record rules (new slot, unchanged test, value
// tables, emblem kind switch, typed text) and the controller's open,
// pick, keyboard, cancel, completion, save and refresh paths against a
// recording owner.

#include "game/modes/edit/edit_flag_create.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/modes/edit/edit_flag_string.h"
#include "game/modes/gallery/keyboard_text.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

constexpr const char* kFlagDefaultText = "\xA4\x40";  // one double-byte character

// Writes each request down as one line of words and numbers, so "list 0 4" is a list for item 0
// opened on value 4. The questions about loading, the save's progress and the time step leave no
// line; they are answered from the fields below or with a constant.
class FlagRecordingOwner : public IEditFlagCreateOwner {
 public:
  void RefreshFlagPreview(int32_t slot) override { Log("preview " + std::to_string(slot)); }
  bool IsFlagPreviewLoading() override { return loading; }
  void SetFlagGuide(int32_t guide) override { Log("guide " + std::to_string(guide)); }
  void SetFlagMessageOwner(int32_t owner) override { Log("owner " + std::to_string(owner)); }
  void AskFlagQuestion(int32_t row) override { Log("ask " + std::to_string(row)); }
  void OpenFlagList(int32_t item, int32_t value) override {
    Log("list " + std::to_string(item) + " " + std::to_string(value));
  }
  void OpenFlagPalette(EditFlagPaletteCell cell) override {
    Log("palette " + std::to_string(cell.column) + " " + std::to_string(cell.row));
  }
  void OpenFlagSetPalette() override { Log("set palette"); }
  void OpenFlagKeyboard() override { Log("keyboard"); }
  void ReturnToFlagWindow() override { Log("window"); }
  void StartFlagPictureImport(int32_t target) override { Log("import " + std::to_string(target)); }
  // Logged before the answer, so a refused start counts as a call too.
  bool StartFlagSave() override {
    Log("save");
    return saveStarts;
  }
  int32_t StepFlagSave() override { return saveStep; }
  // Five ticks a frame, so the refresh wait of fifteen takes three updates.
  int32_t GetFlagTimeStep() override { return 5; }
  void CloseFlagDesigner(int32_t slot) override { Log("close " + std::to_string(slot)); }

  // Matches a whole line, wherever it stands since the last clear; it says nothing about order or
  // about how often the call came.
  bool Saw(const std::string& call) const {
    for (const std::string& c : calls) {
      if (c == call) return true;
    }
    return false;
  }
  void Log(const std::string& call) { calls.push_back(call); }

  std::vector<std::string> calls;
  bool loading = false;
  bool saveStarts = true;
  int32_t saveStep = EDIT_FLAG_SAVE_RUNNING;
};

// A record whose values can be followed through the tests: base colour 10, design 3, shape 4, a
// symbol emblem with id 50 and colour set 2. Position p of the record is bytes[p - 5], so the
// array covers positions 5 to 15, and its last four values lie beyond the seven that the unchanged
// test compares.
EditFlagRecord UsedFlagRecord() {
  EditFlagRecord record{};
  record.word = 0x3;  // in use and marked
  std::memcpy(record.text, "\xA4\x41", 3);
  const uint8_t bytes[11] = {10, 20, 3, 4, EMBLEM_KIND_SYMBOL, 50, 2, 9, 0xAA, 0xBB, 0xCC};
  std::memcpy(record.bytes, bytes, sizeof bytes);
  return record;
}

struct FlagDesigner : ::testing::Test {
  // The designer keeps the pointer to record and edits it in place, so it has to be the fixture's
  // member and not the argument. The calls made by the opening are dropped, which leaves a test
  // with the calls of its own events.
  void Open(EditFlagRecord start) {
    record = start;
    ASSERT_TRUE(OpenEditFlagCreate(&flag, &owner, 5, &record, kFlagDefaultText));
    owner.calls.clear();
  }
  // A used flag with a change, finished: its save fails and row 24 is asked.
  void FailChangedSave() {
    Open(UsedFlagRecord());
    StoreEditFlagItemValue(&record, EDIT_FLAG_ITEM_SHAPE, 0);
    OnEditFlagWindowEvent(&flag, &owner, 1, EDIT_FLAG_ITEM_COMPLETION);
    UpdateEditFlagCreate(&flag, &owner);
    EXPECT_FALSE(owner.Saw("close 5"));
    owner.saveStep = EDIT_FLAG_SAVE_FAILED;
    UpdateEditFlagCreate(&flag, &owner);
    EXPECT_TRUE(owner.Saw("ask 24"));
  }
  EditFlagRecord record{};
  EditFlagCreate flag;
  FlagRecordingOwner owner;
};

// Bit 0 is added to the word, 0x2 becoming 0x3, and position 13 keeps its 0x55 while the text mark
// goes from 9 to 0. A record already in use is refused and left as it is, so opening a finished
// flag does not wipe it; a null record is refused too.
TEST(EditFlagRecordRules, NewSlotTakesTheNewFlagValuesAndKeepsTheRest) {
  EditFlagRecord record{};
  record.word = 0x2;
  record.bytes[kFlagByteTextMark - 5] = 9;
  record.bytes[13 - 5] = 0x55;
  ASSERT_TRUE(InitEditFlag(&record, kFlagDefaultText));
  EXPECT_EQ(record.word, 0x3);
  EXPECT_STREQ(record.text, kFlagDefaultText);
  EXPECT_EQ(GetEditFlagByte(&record, kFlagByteBaseColour), 207);
  EXPECT_EQ(GetEditFlagByte(&record, kFlagByteEmblemColour), 0);
  EXPECT_EQ(GetEditFlagByte(&record, kFlagByteEmblemKind), EMBLEM_KIND_SYMBOL);
  EXPECT_EQ(GetEditFlagByte(&record, kFlagByteEmblemId), 0);
  EXPECT_EQ(GetEditFlagByte(&record, kFlagByteColourSet), 7);
  EXPECT_EQ(GetEditFlagByte(&record, kFlagByteTextMark), 0);
  EXPECT_EQ(GetEditFlagByte(&record, 13), 0x55);

  EditFlagRecord used = UsedFlagRecord();
  const EditFlagRecord before = used;
  EXPECT_FALSE(InitEditFlag(&used, kFlagDefaultText));
  EXPECT_EQ(std::memcmp(&used, &before, sizeof used), 0);
  EXPECT_FALSE(InitEditFlag(nullptr, kFlagDefaultText));
}

// This test decides between leaving and saving. The marked bit of the word counts, so 0x3 against
// 0x1 is a change although the slot is in use in both; positions 12 and 15 do not count. A null
// record is reported as changed, not as equal.
TEST(EditFlagRecordRules, UnchangedComparesWordTextAndBytesFiveToEleven) {
  struct Case {
    const char* name;
    void (*edit)(EditFlagRecord*);
    bool unchanged;
  };
  const Case cases[] = {
      {"same", [](EditFlagRecord*) {}, true},
      {"byte 12 ignored", [](EditFlagRecord* r) { r->bytes[12 - 5] = 1; }, true},
      {"byte 15 ignored", [](EditFlagRecord* r) { r->bytes[15 - 5] = 1; }, true},
      {"word", [](EditFlagRecord* r) { r->word = 0x1; }, false},
      {"text", [](EditFlagRecord* r) { r->text[1] = 0x42; }, false},
      {"base colour", [](EditFlagRecord* r) { r->bytes[0] = 11; }, false},
      {"colour set", [](EditFlagRecord* r) { r->bytes[kFlagByteColourSet - 5] = 0; }, false},
  };
  for (const Case& c : cases) {
    EditFlagRecord entry = UsedFlagRecord();
    EditFlagRecord record = entry;
    c.edit(&record);
    EXPECT_EQ(IsEditFlagUnchanged(&record, &entry), c.unchanged) << c.name;
  }
  const EditFlagRecord entry = UsedFlagRecord();
  EXPECT_FALSE(IsEditFlagUnchanged(nullptr, &entry));
}

// A rejected value must leave the whole record alone. Shapes end at 6, designs at 21, colours at
// 255 and colour sets at 9, while the emblem's limits depend on the kind: symbols end at 119,
// logos reach from 120 to 159, pictures end at 19, and for a text even 1 is refused.
TEST(EditFlagRecordRules, ItemValuesAreCheckedAgainstTheirTables) {
  struct Case {
    int32_t kind;
    int32_t item;
    int32_t value;
    bool stored;
    int32_t position;
  };
  const Case cases[] = {
      {EMBLEM_KIND_SYMBOL, EDIT_FLAG_ITEM_SHAPE, 6, true, kFlagByteShape},
      {EMBLEM_KIND_SYMBOL, EDIT_FLAG_ITEM_SHAPE, 7, false, kFlagByteShape},
      {EMBLEM_KIND_SYMBOL, EDIT_FLAG_ITEM_DESIGN, 21, true, kFlagByteDesign},
      {EMBLEM_KIND_SYMBOL, EDIT_FLAG_ITEM_DESIGN, 22, false, kFlagByteDesign},
      {EMBLEM_KIND_SYMBOL, EDIT_FLAG_ITEM_BASE_COLOUR, 255, true, kFlagByteBaseColour},
      {EMBLEM_KIND_SYMBOL, EDIT_FLAG_ITEM_BASE_COLOUR, 256, false, kFlagByteBaseColour},
      {EMBLEM_KIND_SYMBOL, EDIT_FLAG_ITEM_BASE_COLOUR, -1, false, kFlagByteBaseColour},
      {EMBLEM_KIND_SYMBOL, EDIT_FLAG_ITEM_EMBLEM, 119, true, kFlagByteEmblemId},
      {EMBLEM_KIND_SYMBOL, EDIT_FLAG_ITEM_EMBLEM, 120, false, kFlagByteEmblemId},
      {EMBLEM_KIND_LOGO, EDIT_FLAG_ITEM_EMBLEM, 120, true, kFlagByteEmblemId},
      {EMBLEM_KIND_LOGO, EDIT_FLAG_ITEM_EMBLEM, 160, false, kFlagByteEmblemId},
      {EMBLEM_KIND_PICTURE, EDIT_FLAG_ITEM_EMBLEM, 19, true, kFlagByteEmblemId},
      {EMBLEM_KIND_PICTURE, EDIT_FLAG_ITEM_EMBLEM, 20, false, kFlagByteEmblemId},
      {EMBLEM_KIND_TEXT, EDIT_FLAG_ITEM_EMBLEM, 1, false, kFlagByteEmblemId},
      {EMBLEM_KIND_TEXT, EDIT_FLAG_ITEM_EMBLEM_COLOUR, 33, true, kFlagByteEmblemColour},
      {EMBLEM_KIND_LOGO, EDIT_FLAG_ITEM_EMBLEM_COLOUR, 33, false, kFlagByteEmblemColour},
      {EMBLEM_KIND_SYMBOL, EDIT_FLAG_ITEM_COLOUR_SET, 9, true, kFlagByteColourSet},
      {EMBLEM_KIND_SYMBOL, EDIT_FLAG_ITEM_COLOUR_SET, 10, false, kFlagByteColourSet},
      {EMBLEM_KIND_SYMBOL, EDIT_FLAG_ITEM_COMPLETION, 0, false, kFlagByteShape},
  };
  for (const Case& c : cases) {
    EditFlagRecord record = UsedFlagRecord();
    record.bytes[kFlagByteEmblemKind - 5] = static_cast<uint8_t>(c.kind);
    record.bytes[kFlagByteEmblemId - 5] = c.kind == EMBLEM_KIND_LOGO ? 130 : 0;
    const EditFlagRecord before = record;
    EXPECT_EQ(StoreEditFlagItemValue(&record, c.item, c.value), c.stored) << c.item << " " << c.value;
    if (c.stored) {
      EXPECT_EQ(GetEditFlagByte(&record, c.position), c.value) << c.item;
    } else {
      EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << c.item << " " << c.value;
    }
  }
}

// These numbers are item kinds, not the item numbers of the window: 66 is the shape, 69 the emblem
// kind and 72 the colour set, with 65 and 73 just outside the range. False stands both for a value
// already held, such as colour set 2, and for one that is refused, such as 10.
TEST(EditFlagRecordRules, ApplyReportsOnlyRealChanges) {
  struct Case {
    int32_t itemKind;
    int32_t value;
    bool changed;
  };
  const Case cases[] = {
      {72, 2, false},   // colour set already 2
      {72, 3, true},
      {72, 10, false},  // outside the sets
      {69, EMBLEM_KIND_LOGO, true},
      {69, EMBLEM_KIND_SYMBOL, false},
      {66, 4, false},
      {66, 5, true},
      {65, 1, false},   // no flag kind
      {73, 1, false},
  };
  for (const Case& c : cases) {
    EditFlagRecord record = UsedFlagRecord();
    EXPECT_EQ(ApplyEditFlagItemKind(&record, c.itemKind, c.value), c.changed) << c.itemKind << " " << c.value;
  }
  EditFlagRecord record = UsedFlagRecord();
  // This way in has to reset the id as the direct switch does: symbol 50 becomes logo 159, since
  // 50 is no logo.
  ASSERT_TRUE(ApplyEditFlagItemKind(&record, 69, EMBLEM_KIND_LOGO));
  EXPECT_EQ(GetEditFlagByte(&record, kFlagByteEmblemId), 159);
}

// An id has a meaning only within its kind, so a switch must replace it: a logo starts from 159,
// as 0 is no logo, and the other kinds from 0. Choosing the present kind again, or 4, which is no
// kind, changes nothing and keeps 50.
TEST(EditFlagRecordRules, EmblemKindSwitchResetsTheId) {
  struct Case {
    int32_t from;
    int32_t to;
    bool changed;
    int32_t id;
  };
  const Case cases[] = {
      {EMBLEM_KIND_SYMBOL, EMBLEM_KIND_LOGO, true, 159},
      {EMBLEM_KIND_LOGO, EMBLEM_KIND_SYMBOL, true, 0},
      {EMBLEM_KIND_SYMBOL, EMBLEM_KIND_PICTURE, true, 0},
      {EMBLEM_KIND_SYMBOL, EMBLEM_KIND_TEXT, true, 0},
      {EMBLEM_KIND_SYMBOL, EMBLEM_KIND_SYMBOL, false, 50},
      {EMBLEM_KIND_SYMBOL, 4, false, 50},
  };
  for (const Case& c : cases) {
    EditFlagRecord record = UsedFlagRecord();
    record.bytes[kFlagByteEmblemKind - 5] = static_cast<uint8_t>(c.from);
    EXPECT_EQ(ChangeEditFlagEmblemKind(&record, c.to), c.changed) << c.from << "->" << c.to;
    EXPECT_EQ(GetEditFlagByte(&record, kFlagByteEmblemId), c.id) << c.from << "->" << c.to;
  }
}

// The text is cut to its first character, and the blank test comes after the cut: a full-width
// space followed by A5 42 is cut to the space alone and so gives the default, although a visible
// character was typed. In "a" followed by A5 42 the second character is dropped whole, with no
// half of it left behind. A lone lead byte is stored as it came.
TEST(EditFlagRecordRules, TypedTextKeepsOneWholeCharacter) {
  struct Case {
    const char* name;
    const char* typed;
    const char* stored;
  };
  const Case cases[] = {
      {"one character", "\xA5\x42", "\xA5\x42"},
      {"second character cut", "\xA5\x42\xA5\x43", "\xA5\x42"},
      {"single byte then double byte", "a\xA5\x42", "a"},
      {"trailing full-width spaces", "\xA5\x42\xA1\x40\xA1\x40", "\xA5\x42"},
      {"only spaces: the default", "\xA1\x40", kFlagDefaultText},
      {"a space kept by the cut: the default", "\xA1\x40\xA5\x42", kFlagDefaultText},
      {"empty: the default", "", kFlagDefaultText},
      {"null: the default", nullptr, kFlagDefaultText},
      {"lone lead byte", "\xA5", "\xA5"},
  };
  for (const Case& c : cases) {
    EditFlagRecord record = UsedFlagRecord();
    record.bytes[kFlagByteTextMark - 5] = 7;
    StoreEditFlagText(&record, c.typed, kFlagDefaultText);
    EXPECT_STREQ(record.text, c.stored) << c.name;
    EXPECT_EQ(record.text[2], 0) << c.name;
    EXPECT_EQ(GetEditFlagByte(&record, kFlagByteTextMark), 0) << c.name;
    EXPECT_EQ(GetEditFlagByte(&record, kFlagByteBaseColour), 10) << c.name;
  }
}

TEST(EditFlagRecordRules, ItemChoicesPaletteCellAndMessageOwners) {
  // A number of choices is an upper bound for the value, not a count of entries: logos give 160
  // although their ids start at 120. Zero means that the row has no values to pick from, as for
  // the emblem of a text or the emblem colour of a picture.
  EXPECT_EQ(GetEditFlagItemChoices(EDIT_FLAG_ITEM_EMBLEM, EMBLEM_KIND_TEXT), 0);
  EXPECT_EQ(GetEditFlagItemChoices(EDIT_FLAG_ITEM_EMBLEM, EMBLEM_KIND_LOGO), 160);
  EXPECT_EQ(GetEditFlagItemChoices(EDIT_FLAG_ITEM_EMBLEM, EMBLEM_KIND_PICTURE), 20);
  EXPECT_EQ(GetEditFlagItemChoices(EDIT_FLAG_ITEM_EMBLEM_COLOUR, EMBLEM_KIND_PICTURE), 0);
  EXPECT_EQ(GetEditFlagItemChoices(EDIT_FLAG_ITEM_COLOUR_SET, EMBLEM_KIND_TEXT), 10);
  EXPECT_EQ(GetFlagItemChoices(66, EMBLEM_KIND_TEXT), 7);
  EXPECT_EQ(GetFlagItemChoices(70, EMBLEM_KIND_SYMBOL), 160);
  EXPECT_EQ(GetFlagItemChoices(73, EMBLEM_KIND_SYMBOL), 0);
  EXPECT_EQ(GetFlagItemTitleRow(66), 85);
  EXPECT_EQ(GetFlagItemTitleRow(72), 209);
  EXPECT_EQ(GetFlagItemTitleRow(73), -1);
  EXPECT_EQ(ValidateFlagEmblemKind(3), 3);
  EXPECT_EQ(ValidateFlagEmblemKind(4), 0);

  // 207 = 12 * 16 + 15, so row 12 and column 15. 999 lies past the last colour, 255, and falls
  // back to row 0.
  const EditFlagPaletteCell cell = GetEditFlagPaletteCell(207);
  EXPECT_EQ(cell.column, 15);
  EXPECT_EQ(cell.row, 12);
  EXPECT_EQ(GetEditFlagPaletteCell(999).row, 0);

  struct Case {
    int32_t item;
    int32_t kind;
    int32_t owner;
  };
  const Case cases[] = {
      {EDIT_FLAG_ITEM_SHAPE, EMBLEM_KIND_TEXT, 360},       {EDIT_FLAG_ITEM_EMBLEM, EMBLEM_KIND_TEXT, 361},
      {EDIT_FLAG_ITEM_EMBLEM, EMBLEM_KIND_PICTURE, 362},   {EDIT_FLAG_ITEM_EMBLEM, EMBLEM_KIND_LOGO, 360},
      {EDIT_FLAG_ITEM_BASE_COLOUR, EMBLEM_KIND_LOGO, 363}, {EDIT_FLAG_ITEM_EMBLEM_COLOUR, EMBLEM_KIND_SYMBOL, 363},
      {EDIT_FLAG_ITEM_EMBLEM_COLOUR, EMBLEM_KIND_LOGO, -1}, {EDIT_FLAG_ITEM_COMPLETION, EMBLEM_KIND_TEXT, 23},
  };
  for (const Case& c : cases) EXPECT_EQ(GetEditFlagMessageOwner(c.item, c.kind), c.owner) << c.item << " " << c.kind;
}

// A loaded byte can hold what StoreEditFlagItemValue would refuse, so reading checks again. The
// first value depends on the kind: 200 reads as 120 for a logo, while 140 reads as 0 for a symbol
// although it would be a valid logo.
TEST(EditFlagRecordRules, LoadedValuesOutsideTheirTablesReadAsTheFirstValue) {
  struct Case {
    int32_t kind;
    int32_t item;
    int32_t position;
    uint8_t stored;
    int32_t read;
  };
  const Case cases[] = {
      {EMBLEM_KIND_SYMBOL, EDIT_FLAG_ITEM_SHAPE, kFlagByteShape, 6, 6},
      {EMBLEM_KIND_SYMBOL, EDIT_FLAG_ITEM_SHAPE, kFlagByteShape, 13, 0},
      {EMBLEM_KIND_SYMBOL, EDIT_FLAG_ITEM_DESIGN, kFlagByteDesign, 22, 0},
      {EMBLEM_KIND_SYMBOL, EDIT_FLAG_ITEM_COLOUR_SET, kFlagByteColourSet, 10, 0},
      {EMBLEM_KIND_SYMBOL, EDIT_FLAG_ITEM_EMBLEM, kFlagByteEmblemId, 119, 119},
      {EMBLEM_KIND_SYMBOL, EDIT_FLAG_ITEM_EMBLEM, kFlagByteEmblemId, 140, 0},
      {EMBLEM_KIND_LOGO, EDIT_FLAG_ITEM_EMBLEM, kFlagByteEmblemId, 200, 120},
      {EMBLEM_KIND_PICTURE, EDIT_FLAG_ITEM_EMBLEM, kFlagByteEmblemId, 20, 0},
      {9, EDIT_FLAG_ITEM_EMBLEM_KIND, kFlagByteEmblemKind, 9, EMBLEM_KIND_TEXT},
  };
  for (const Case& c : cases) {
    EditFlagRecord record = UsedFlagRecord();
    record.bytes[kFlagByteEmblemKind - 5] = static_cast<uint8_t>(c.kind);
    record.bytes[c.position - 5] = c.stored;
    EXPECT_EQ(GetEditFlagItemValue(&record, c.item), c.read) << c.item << " " << int{c.stored};
  }
}

TEST_F(FlagDesigner, ListsOpenOnTheCheckedValue) {
  EditFlagRecord bad = UsedFlagRecord();
  bad.bytes[kFlagByteEmblemId - 5] = 200;  // no symbol
  Open(bad);
  OnEditFlagWindowEvent(&flag, &owner, 1, EDIT_FLAG_ITEM_EMBLEM);
  EXPECT_TRUE(owner.Saw("list 4 0"));
}

TEST_F(FlagDesigner, OpeningANewSlotTakesTheEntryCopyBeforeInitialising) {
  EditFlagRecord empty{};
  record = empty;
  // Calls OpenEditFlagCreate directly, as the fixture's Open uses slot 5 and clears the calls that
  // are checked here. The entry copy still has word 0, while the page copy has word 1, the state
  // after initialising.
  ASSERT_TRUE(OpenEditFlagCreate(&flag, &owner, 41, &record, kFlagDefaultText));
  EXPECT_EQ(flag.entryCopy.word, 0);
  EXPECT_EQ(flag.pageCopy.word, 1);
  EXPECT_EQ(GetEditFlagByte(&record, kFlagByteBaseColour), 207);
  EXPECT_TRUE(owner.Saw("preview 41"));
  EXPECT_TRUE(owner.Saw("guide 118"));

  EditFlagCreate other;
  // Slots run from 0 to 41. The record is not null here, so it is the slot that is refused, and
  // other stays closed.
  EXPECT_FALSE(OpenEditFlagCreate(&other, &owner, 42, &record, kFlagDefaultText));
  EXPECT_FALSE(OpenEditFlagCreate(&other, &owner, -1, &record, kFlagDefaultText));
  EXPECT_FALSE(OpenEditFlagCreate(&other, &owner, 0, nullptr, kFlagDefaultText));
  EXPECT_EQ(other.focus, EDIT_FLAG_FOCUS_CLOSED);

  // A new slot completed at once is saved: its entry copy shows it unused.
  OnEditFlagWindowEvent(&flag, &owner, 1, EDIT_FLAG_ITEM_COMPLETION);
  EXPECT_TRUE(owner.Saw("save"));
  EXPECT_EQ(flag.focus, EDIT_FLAG_FOCUS_SAVING);
}

TEST_F(FlagDesigner, ListPreviewsMovesDecideKeepsCancelRestores) {
  Open(UsedFlagRecord());
  OnEditFlagWindowEvent(&flag, &owner, 1, EDIT_FLAG_ITEM_SHAPE);
  EXPECT_TRUE(owner.Saw("list 0 4"));
  // A move writes the value into the record at once as a preview; the copy taken for the pick is
  // what cancel goes back to, here from 6 to 4.
  OnEditFlagPickMoved(&flag, 6);
  EXPECT_EQ(GetEditFlagByte(&record, kFlagByteShape), 6);
  EXPECT_TRUE(flag.refreshPending);
  OnEditFlagPickMoved(&flag, 14);  // outside the shapes: ignored
  EXPECT_EQ(GetEditFlagByte(&record, kFlagByteShape), 6);
  OnEditFlagPickEnded(&flag, &owner, false);
  EXPECT_EQ(GetEditFlagByte(&record, kFlagByteShape), 4);
  EXPECT_EQ(flag.focus, EDIT_FLAG_FOCUS_WINDOW);

  OnEditFlagWindowEvent(&flag, &owner, 1, EDIT_FLAG_ITEM_BASE_COLOUR);
  EXPECT_TRUE(owner.Saw("palette 10 0"));
  // Row 3, column 2 is colour 50. Decide brings the pick copy up to 50 too, so a later cancel
  // would no longer return to 10.
  OnEditFlagPickMoved(&flag, 3 * 16 + 2);
  OnEditFlagPickEnded(&flag, &owner, true);
  EXPECT_EQ(GetEditFlagByte(&record, kFlagByteBaseColour), 50);
  EXPECT_EQ(GetEditFlagByte(&flag.pickCopy, kFlagByteBaseColour), 50);

  // The emblem colour is not offered for a logo.
  ASSERT_TRUE(ChangeEditFlagEmblemKind(&record, EMBLEM_KIND_LOGO));
  owner.calls.clear();
  OnEditFlagWindowEvent(&flag, &owner, 1, EDIT_FLAG_ITEM_EMBLEM_COLOUR);
  EXPECT_EQ(flag.focus, EDIT_FLAG_FOCUS_WINDOW);
  EXPECT_TRUE(owner.calls.empty());
}

TEST_F(FlagDesigner, KeyboardDecideStoresTextCancelLeavesIt) {
  EditFlagRecord text = UsedFlagRecord();
  text.bytes[kFlagByteEmblemKind - 5] = EMBLEM_KIND_TEXT;
  text.bytes[kFlagByteEmblemId - 5] = 0;
  Open(text);
  OnEditFlagWindowEvent(&flag, &owner, 1, EDIT_FLAG_ITEM_EMBLEM);
  ASSERT_EQ(flag.focus, EDIT_FLAG_FOCUS_KEYBOARD);
  OnEditFlagKeyboardEnded(&flag, &owner, nullptr);
  EXPECT_STREQ(record.text, "\xA4\x41");
  EXPECT_EQ(flag.focus, EDIT_FLAG_FOCUS_WINDOW);

  OnEditFlagWindowEvent(&flag, &owner, 1, EDIT_FLAG_ITEM_EMBLEM);
  // Two characters come in and the first is kept. The page copy follows, and the preview is asked
  // for directly, with no update in between to run the refresh wait.
  OnEditFlagKeyboardEnded(&flag, &owner, "\xA5\x42\xA5\x43");
  EXPECT_STREQ(record.text, "\xA5\x42");
  EXPECT_STREQ(flag.pageCopy.text, "\xA5\x42");
  EXPECT_TRUE(owner.Saw("preview 5"));
}

TEST_F(FlagDesigner, CancelAndCompletionPaths) {
  struct Case {
    const char* name;
    bool edit;
    bool newPicture;
    int32_t event;
    int32_t answer;
    bool closed;
    bool saving;
    bool restored;
  };
  // Event 1 is decide and 2 is cancel; answer 2 is yes, 3 is no and 0 means that no question is
  // answered. A new picture alone is enough to save: in that case the record still equals its
  // entry copy, so the comparison by itself would let the designer leave without saving.
  const Case cases[] = {
      {"cancel unchanged leaves", false, false, 2, 0, true, false, false},
      {"cancel changed, yes restores", true, false, 2, 2, true, false, true},
      {"cancel changed, no stays", true, false, 2, 3, false, false, false},
      {"complete unchanged leaves", false, false, 1, 0, true, false, false},
      {"complete changed saves", true, false, 1, 0, false, true, false},
      {"complete after a new picture saves", false, true, 1, 0, false, true, false},
  };
  for (const Case& c : cases) {
    Open(UsedFlagRecord());
    if (c.edit) StoreEditFlagItemValue(&record, EDIT_FLAG_ITEM_DESIGN, 0);
    flag.newPicture = c.newPicture;
    OnEditFlagWindowEvent(&flag, &owner, c.event, c.event == 1 ? EDIT_FLAG_ITEM_COMPLETION : EDIT_FLAG_ITEM_SHAPE);
    if (c.answer != 0) OnEditFlagAnswer(&flag, &owner, c.answer);
    EXPECT_EQ(owner.Saw("close 5"), c.closed) << c.name;
    EXPECT_EQ(flag.saving, c.saving) << c.name;
    EXPECT_EQ(GetEditFlagByte(&record, kFlagByteDesign) == 3, c.restored || !c.edit) << c.name;
  }
}

TEST_F(FlagDesigner, SavePollsUntilDoneOrAsksOnFailure) {
  FailChangedSave();
  // Declining the question keeps the edit: shape is still 0, and completion can be tried again,
  // which the next lines do with a save that succeeds.
  OnEditFlagAnswer(&flag, &owner, 3);
  EXPECT_EQ(flag.focus, EDIT_FLAG_FOCUS_WINDOW);
  EXPECT_TRUE(owner.Saw("owner 17"));
  EXPECT_EQ(GetEditFlagByte(&record, kFlagByteShape), 0);

  owner.saveStep = EDIT_FLAG_SAVE_DONE;
  OnEditFlagWindowEvent(&flag, &owner, 1, EDIT_FLAG_ITEM_COMPLETION);
  UpdateEditFlagCreate(&flag, &owner);
  EXPECT_TRUE(flag.saved);
  EXPECT_TRUE(owner.Saw("close 5"));

  // A busy save manager: the start is tried again each frame and the
  // save is not polled (nor reported done) before it has started.
  Open(UsedFlagRecord());
  StoreEditFlagItemValue(&record, EDIT_FLAG_ITEM_SHAPE, 0);
  owner.saveStarts = false;
  OnEditFlagWindowEvent(&flag, &owner, 1, EDIT_FLAG_ITEM_COMPLETION);
  UpdateEditFlagCreate(&flag, &owner);
  // One start comes from the event and one from the update. saveStep is still DONE here, so a poll
  // made too early would close the designer.
  EXPECT_EQ(std::count(owner.calls.begin(), owner.calls.end(), "save"), 2);
  EXPECT_FALSE(owner.Saw("close 5"));
  owner.saveStarts = true;
  // This update gets the save started and stops there; the next one polls it, finds it done and
  // closes.
  UpdateEditFlagCreate(&flag, &owner);
  EXPECT_FALSE(owner.Saw("close 5"));
  UpdateEditFlagCreate(&flag, &owner);
  EXPECT_TRUE(owner.Saw("close 5"));
}

// The save failure's question closed with cancel (answer 4) gives the
// window back with the edit kept, as declining does.
TEST_F(FlagDesigner, SaveFailureClosedWithCancelGivesTheWindowBack) {
  FailChangedSave();
  OnEditFlagAnswer(&flag, &owner, 4);
  EXPECT_EQ(flag.focus, EDIT_FLAG_FOCUS_WINDOW);
  EXPECT_TRUE(owner.Saw("owner 17"));
  EXPECT_FALSE(owner.Saw("close 5"));
  EXPECT_EQ(GetEditFlagByte(&record, kFlagByteShape), 0);
}

TEST_F(FlagDesigner, RefreshWaitsFifteenTicksAndTheLoader) {
  Open(UsedFlagRecord());
  OnEditFlagWindowEvent(&flag, &owner, 13, EDIT_FLAG_ITEM_EMBLEM);
  EXPECT_TRUE(owner.Saw("owner 360"));
  owner.loading = true;
  // Four updates of five ticks make 20, past the wait of fifteen, so it is the loader alone that
  // holds the preview back. The first update after the loader is idle asks for it.
  for (int i = 0; i < 4; ++i) UpdateEditFlagCreate(&flag, &owner);
  EXPECT_FALSE(owner.Saw("preview 5"));
  owner.loading = false;
  UpdateEditFlagCreate(&flag, &owner);
  EXPECT_TRUE(owner.Saw("preview 5"));
  EXPECT_FALSE(flag.refreshPending);
}

TEST_F(FlagDesigner, PictureImportIsAskedAndItsEndStoresTheCursor) {
  EditFlagRecord picture = UsedFlagRecord();
  picture.bytes[kFlagByteEmblemKind - 5] = EMBLEM_KIND_PICTURE;
  picture.bytes[kFlagByteEmblemId - 5] = 2;
  Open(picture);
  // The event takes the present picture id, 2, as the target. The import ends with 7, which is
  // stored and marks a new picture so that completion saves; 160 is outside the twenty pictures
  // and leaves 7 standing.
  OnEditFlagWindowEvent(&flag, &owner, 4, EDIT_FLAG_ITEM_EMBLEM);
  EXPECT_TRUE(owner.Saw("import 2"));
  OnEditFlagImportEnded(&flag, 7, 0);
  EXPECT_EQ(GetEditFlagByte(&record, kFlagByteEmblemId), 7);
  EXPECT_TRUE(flag.newPicture);
  OnEditFlagImportEnded(&flag, 160, 1);
  EXPECT_EQ(GetEditFlagByte(&record, kFlagByteEmblemId), 7);
}

TEST_F(FlagDesigner, WindowWaitsWhileAPictureImportRuns) {
  EditFlagRecord picture = UsedFlagRecord();
  picture.bytes[kFlagByteEmblemKind - 5] = EMBLEM_KIND_PICTURE;
  picture.bytes[kFlagByteEmblemId - 5] = 2;
  Open(picture);
  OnEditFlagWindowEvent(&flag, &owner, 4, EDIT_FLAG_ITEM_EMBLEM);
  ASSERT_TRUE(owner.Saw("import 2"));
  // Leaving now would save (or close) before the picture is stored.
  OnEditFlagWindowEvent(&flag, &owner, 1, EDIT_FLAG_ITEM_COMPLETION);
  OnEditFlagWindowEvent(&flag, &owner, 2, EDIT_FLAG_ITEM_SHAPE);
  EXPECT_FALSE(owner.Saw("save"));
  EXPECT_FALSE(owner.Saw("close 5"));
  OnEditFlagImportEnded(&flag, 7, 0);
  OnEditFlagWindowEvent(&flag, &owner, 1, EDIT_FLAG_ITEM_COMPLETION);
  EXPECT_TRUE(owner.Saw("save"));

  // An import end after the designer has left leaves the record alone.
  Open(picture);
  // Nothing was changed, so cancel closes at once and the late result finds the designer closed.
  OnEditFlagWindowEvent(&flag, &owner, 2, EDIT_FLAG_ITEM_SHAPE);
  ASSERT_TRUE(owner.Saw("close 5"));
  OnEditFlagImportEnded(&flag, 7, 0);
  EXPECT_EQ(GetEditFlagByte(&record, kFlagByteEmblemId), 2);
}

// Receives the keyboard's end through a static function and an object pointer. Null means
// cancelled and is kept apart from an empty text; the text is copied, so it can be checked after
// the call returns.
struct FlagKeyboardResult {
  int32_t calls = 0;
  bool cancelled = false;
  std::string typed;
  static void Ended(void* self, const char* typed) {
    auto* r = static_cast<FlagKeyboardResult*>(self);
    ++r->calls;
    r->cancelled = typed == nullptr;
    r->typed = typed != nullptr ? typed : "";
  }
};

class FlagWorkTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    FillKeyboardServices(&services_->keyboard);
    ctrl_.owner = &result_;
    ctrl_.onEnded = &FlagKeyboardResult::Ended;
    ctrl_.SetUp();
  }
  void TearDown() override {
    ctrl_.TearDown();
    EditWorkFixture::TearDown();
  }
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  CEditFlagStringCtrl ctrl_;
  FlagKeyboardResult result_;
};

TEST_F(FlagWorkTest, ItemLabelsReadTheirRows) {
  // Shape 4, design 3 and symbol 50 read rows 304, 303 and 350, that is 300 plus the value, while
  // the name of the symbol kind is row 211. Kind 68 has no text and gives an empty string, as a
  // null record does.
  LoadEditTexts({{304, "shape four"}, {303, "design three"}, {211, "symbol kind"}, {350, "symbol fifty"}});
  EditFlagRecord record = UsedFlagRecord();
  EXPECT_STREQ(GetFlagItemLabel(&record, 66), "shape four");
  EXPECT_STREQ(GetFlagItemLabel(&record, 67), "design three");
  EXPECT_STREQ(GetFlagItemLabel(&record, 69), "symbol kind");
  EXPECT_STREQ(GetFlagItemLabel(&record, 70), "symbol fifty");
  EXPECT_STREQ(GetFlagItemLabel(&record, 68), "");
  record.bytes[kFlagByteEmblemKind - 5] = EMBLEM_KIND_TEXT;
  // The three bytes fill the field, so the label has to be bounded by the field's size and not by
  // a terminator.
  std::memcpy(record.text, "\xA5\x42\xA5", 3);  // no terminator in the field
  EXPECT_STREQ(GetFlagItemLabel(&record, 70), "\xA5\x42\xA5");
  EXPECT_STREQ(GetFlagItemLabel(nullptr, 66), "");
}

TEST_F(FlagWorkTest, OneCharacterKindClearedOnOpenAndBothEndsReported) {
  EXPECT_EQ(ctrl_.keyboard.keyboard.kind, kEditFlagKeyboardKind);
  (void)SetKeyboardText(&ctrl_.keyboard.keyboard, "\xA5\x42");
  // The text set beforehand must be gone after the open, so that an earlier character does not
  // show up in the next entry.
  ctrl_.Open(1, 0, 0);
  EXPECT_TRUE(ctrl_.keyboard.keyboard.IsShown());
  char text[8] = {};
  EXPECT_EQ(GetKeyboardText(&ctrl_.keyboard.keyboard, sizeof text, text), 0);

  (void)SetKeyboardText(&ctrl_.keyboard.keyboard, "\xA5\x43");
  ctrl_.keyboard.keyboard.Finish(kKeyboardConfirmed);
  EXPECT_EQ(result_.calls, 1);
  EXPECT_FALSE(result_.cancelled);
  EXPECT_EQ(result_.typed, "\xA5\x43");

  ctrl_.Open(1, 0, 0);
  // Confirm and cancel each report once, so the count goes from 1 to 2; cancel passes null rather
  // than a text.
  ctrl_.keyboard.keyboard.Finish(kKeyboardCancelled);
  EXPECT_EQ(result_.calls, 2);
  EXPECT_TRUE(result_.cancelled);
}

}  // namespace
