// The scenario's title and explanation: what the keyboard gives is cut to
// whole characters within the header's field, an empty text becomes the
// default, and a cancel changes nothing; and the realm officers' base
// values refreshed from their character rows.

#include "game/modes/edit/edit_scenario_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "game/data/state/character_record.h"
#include "game/data/state/edit_scenario_header.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/gallery/keyboard_text.h"
#include "tests/game/realm/realm_world.h"

namespace edit_scenario_texts_test {

// A Big5 character: two bytes that only go in whole.
constexpr char kWide[] = "\xA4\xA4";

// The header is filled with 0xFF before use, so each byte that a call writes or clears stands out,
// and so does a write outside its own field.
class EditScenarioTexts : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    // The pointer is borrowed from the realm, so the header is not freed here.
    header_ = GetEditScenarioHeader();
    ASSERT_NE(header_, nullptr);
    std::memset(header_, 0xFF, sizeof *header_);
  }
  static std::string Field(const uint8_t* field, size_t bytes) {
    // The length is bounded because a field filled to its last byte has no closing zero.
    return std::string(reinterpret_cast<const char*>(field), strnlen(reinterpret_cast<const char*>(field), bytes));
  }
  static std::string Repeat(const std::string& unit, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += unit;
    return out;
  }
  EditScenarioHeader* header_ = nullptr;
};

// A title holds 20 bytes and an explanation 120. After 19 single bytes a wide character would end
// at byte 21, so it is left out whole. After 18 it ends exactly at 20, and the "b" behind it is
// dropped.
TEST_F(EditScenarioTexts, TypedTextsAreCutToWholeCharactersWithinTheirField) {
  struct Case {
    bool explanation;
    std::string typed;
    std::string stored;
  };
  const Case cases[] = {
      {false, std::string(20, 'a'), std::string(20, 'a')},
      {false, std::string(25, 'a'), std::string(20, 'a')},
      {false, Repeat(kWide, 10), Repeat(kWide, 10)},
      {false, std::string(19, 'a') + kWide, std::string(19, 'a')},
      {false, std::string(18, 'a') + kWide + "b", std::string(18, 'a') + kWide},
      {true, std::string(120, 'e'), std::string(120, 'e')},
      {true, Repeat(kWide, 61), Repeat(kWide, 60)},
      {true, std::string(119, 'e') + kWide + kWide, std::string(119, 'e')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::memset(header_, 0xFF, sizeof *header_);
    const int32_t stored = c.explanation ? FinishScenarioExplanation(c.typed.c_str()) : FinishScenarioTitle(c.typed.c_str());
    // The result is the number of bytes stored, not of characters: ten wide characters give 20.
    EXPECT_EQ(stored, static_cast<int32_t>(c.stored.size()));
    // The explanation is kept in the header's member named settings.
    const uint8_t* field = c.explanation ? header_->settings : header_->title;
    const size_t bytes = c.explanation ? sizeof header_->settings : sizeof header_->title;
    EXPECT_EQ(Field(field, bytes), c.stored);
    // Stops at the first wrong byte, so one failure does not repeat for the rest of the field.
    for (size_t i = c.stored.size(); i < bytes; ++i) ASSERT_EQ(field[i], 0) << "the field is cleared first, at " << i;
    const uint8_t* other = c.explanation ? header_->title : header_->settings;
    EXPECT_EQ(other[0], 0xFF) << "the other field is untouched";
    EXPECT_EQ(header_->tail[0], 0xFF);
    EXPECT_EQ(header_->tail[1], 0xFF);
  }
}

TEST_F(EditScenarioTexts, AnEmptyTextStoresTheDefaultText) {
  // A null pointer counts as an empty text, just like "".
  for (const char* typed : {"", static_cast<const char*>(nullptr)}) {
    std::memset(header_, 0xFF, sizeof *header_);
    (void)FinishScenarioTitle(typed);
    (void)FinishScenarioExplanation(typed);
    EXPECT_EQ(Field(header_->title, sizeof header_->title), GetSystemText(kScenarioDefaultTitleText));
    EXPECT_EQ(Field(header_->settings, sizeof header_->settings), GetSystemText(kScenarioDefaultExplanationText));
  }
}

// Each pass opens the controller, reads its starting text, types another one and ends the keyboard
// with one of the two results. Only the confirmed result may reach the header.
TEST_F(EditScenarioTexts, TheKeyboardStartsOnTheCurrentTextAndOnlyItsConfirmStores) {
  struct Owner {
    int32_t ended = 0;
  };
  struct Case {
    bool explanation;
    int32_t result;
    bool stored;
  };
  const Case cases[] = {
      {false, kKeyboardConfirmed, true},
      {false, kKeyboardCancelled, false},
      {true, kKeyboardConfirmed, true},
      {true, kKeyboardCancelled, false},
  };
  const std::string current = Repeat(kWide, 3);
  // Eight bytes against the current six, so the stored text cannot be mistaken for the old one.
  // The second byte of this character is also a plain ASCII code, which must not be taken for a
  // character of its own.
  const std::string typed = Repeat("\xA5\x40", 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.explanation) + "/" + std::to_string(c.result));
    std::memset(header_, 0, sizeof *header_);
    uint8_t* field = c.explanation ? header_->settings : header_->title;
    const size_t bytes = c.explanation ? sizeof header_->settings : sizeof header_->title;
    // A field from a file need not hold a zero: the starting text stops at
    // the field's end.
    std::memset(field, 0xA4, bytes);
    std::memcpy(field, current.data(), current.size());
    // The bytes behind this zero stay 0xA4, so a starting text that read on past it would come out
    // too long.
    field[current.size()] = 0;

    CEditScenarioTitleCtrl title;
    CEditScenarioExplainCtrl explanation;
    // The cast gives both branches the common base type, which the conditional expression needs.
    CEditScenarioTextCtrl* ctrl = c.explanation ? static_cast<CEditScenarioTextCtrl*>(&explanation) : &title;
    Owner owner;
    // The lambda captures nothing, so the owner has to come back through the pointer registered
    // with it.
    SetWindowCallback(ctrl, &owner, [](void* self) { ++static_cast<Owner*>(self)->ended; });
    ctrl->SetUp();
    ctrl->Open(1, 0, 0);
    EXPECT_EQ(ctrl->keyboard.keyboard.kind,
              c.explanation ? kScenarioExplanationKeyboardKind : kScenarioTitleKeyboardKind);
    EXPECT_EQ(ctrl->inputChild, &ctrl->keyboard);
    char shown[kKeyboardTextBytes] = {};
    (void)GetKeyboardText(&ctrl->keyboard.keyboard, sizeof shown, shown);
    EXPECT_EQ(std::string(shown), current);

    // The keyboard still holds the current text from opening, so it is emptied before the new one
    // goes in.
    ClearKeyboardText(&ctrl->keyboard.keyboard);
    (void)SetKeyboardText(&ctrl->keyboard.keyboard, typed.c_str());
    ctrl->keyboard.keyboard.Finish(c.result);
    // The owner is told once for a confirm and for a cancel alike, so the call alone does not say
    // that a text was stored.
    EXPECT_EQ(owner.ended, 1);
    EXPECT_EQ(Field(field, bytes), c.stored ? typed : current);
    ctrl->Open(0, 0, 0);
    ctrl->TearDown();
  }
}

// The character's third, first and second stats feed the first three live values, and the
// officer's own master word feeds the fourth. The first and fourth accept 0 to 1000, the others 1
// to 1000, and a value outside its range leaves the old one standing.
TEST_F(EditScenarioTexts, BaseValuesComeFromTheCharacterRowWithinTheirRanges) {
  struct Case {
    const char* what;
    bool row;
    int32_t stat1, stat2, stat3;
    uint16_t masterWord;
    uint16_t w1, w2, w3, w4;  // expected; the words start at 7, 8, 9, 10
  };
  const Case cases[] = {
      {"in range", true, 500, 600, 700, 900, 700, 500, 600, 900},
      {"the lowest", true, 1, 1, 0, 0, 0, 1, 1, 0},
      {"the highest", true, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000},
      {"out of range keeps", true, 0, 1001, -1, 1001, 7, 8, 9, 10},
      {"no row", false, 500, 600, 700, 300, 0, 1, 1, 300},
  };
  constexpr int32_t kOfficer = 120;
  // Not the officer's own number, so the row can only be found through the link set below.
  constexpr int32_t kCharacter = 1120;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OfficerRecord* officer = GetOfficerRecord(GetOfficerTable(), kOfficer);
    ASSERT_NE(officer, nullptr);
    // Distinct start values, set again for each case, show which words were kept.
    officer->live.statW1 = 7;
    officer->live.statW2 = 8;
    officer->live.statW3 = 9;
    officer->live.statW4 = 10;
    officer->master.wordB = c.masterWord;
    CharacterRecord* character = GetCharacterRecord(GetCharacterTable(), kCharacter);
    ASSERT_NE(character, nullptr);
    // Written plainly: a row from a file may hold any value.
    character->stats[0] = static_cast<int16_t>(c.stat1);
    character->stats[1] = static_cast<int16_t>(c.stat2);
    character->stats[2] = static_cast<int16_t>(c.stat3);
    // With the link at -1 the row still holds 500, 600 and 700, so the expected 0, 1 and 1 prove
    // that it is not read. The fourth value does not need the row and becomes 300 all the same.
    SetRootOfficerCharacter(kOfficer, c.row ? kCharacter : -1);
    RefreshOfficerBaseValues();
    EXPECT_EQ(officer->live.statW1, c.w1);
    EXPECT_EQ(officer->live.statW2, c.w2);
    EXPECT_EQ(officer->live.statW3, c.w3);
    EXPECT_EQ(officer->live.statW4, c.w4);
  }
}

}  // namespace edit_scenario_texts_test
