// The speaker of a person's message: the voice tone of edit officers (the
// bands at the edges of the voice byte, the shifted value by gender, the
// persons that keep their tone), the names and titles a layout resolves,
// and the sides of the talk box they fill.

#include "game/app/person_message.h"

#include <gtest/gtest.h>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/character_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/message_text_store.h"
#include "game/data/tables/xls_binary.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/resource_slots.h"
#include "game/ui/talk_box.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

class PersonMessageTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    ASSERT_NE(GetCharacterTable(), nullptr);
    ASSERT_NE(GetOfficerTable(), nullptr);
  }
  static CharacterRecord* Character(int32_t person) { return GetCharacterRecord(GetCharacterTable(), person); }
  // Person `person` plays edit officer `slot` (officer 850 + slot), whose
  // voice byte is `voice`.
  static void SpeakAsEditOfficer(int32_t person, int32_t slot, int8_t voice, bool variant) {
    Character(person)->officer = static_cast<int16_t>(850 + slot);
    EditOfficerRecord* record = GetEditTableOfficer(slot);
    record->data.option103 = static_cast<uint8_t>(voice);
    record->data.flags = static_cast<uint16_t>(variant ? 0x3 : 0x1);
  }
};

TEST_F(PersonMessageTest, AnEditOfficersVoiceByteGivesTheBandAndTheShiftedTone) {
  struct Case {
    int8_t voice;
    bool variant;
    int32_t band;
    float value;
  };
  const Case cases[] = {
      {-4, false, 1, 0.075f},   // -4 + 7 = 3, a male step
      {-4, true, 1, 0.045f},    // the same, a female step
      {-3, false, 0, -0.075f},  // inside -3..3: not shifted
      {3, false, 0, 0.075f},
      {4, false, 2, -0.075f},   // 4 - 7 = -3
      {0, false, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SpeakAsEditOfficer(30, 12, c.voice, c.variant);
    const PersonVoiceTone tone = GetPersonVoiceTone(30);
    EXPECT_TRUE(tone.fromEditOfficer) << int{c.voice};
    EXPECT_EQ(tone.band, c.band) << int{c.voice};
    EXPECT_FLOAT_EQ(tone.value, c.value) << int{c.voice};
  }
  // The last edit officer id still reads its record (slot 1,199).
  SpeakAsEditOfficer(31, 1199, 5, false);
  EXPECT_EQ(GetPersonVoiceTone(31).band, 2);
}

TEST_F(PersonMessageTest, OtherPersonsKeepTheirToneAndAMissingEditTableGivesNone) {
  for (int16_t officer : {int16_t{849}, int16_t{2050}, int16_t{-1}, int16_t{100}}) {
    Character(40)->officer = officer;
    const PersonVoiceTone tone = GetPersonVoiceTone(40);
    EXPECT_FALSE(tone.fromEditOfficer) << officer;
    EXPECT_EQ(tone.band, 0) << officer;
  }
  for (int32_t person : {-1, 2360}) EXPECT_FALSE(GetPersonVoiceTone(person).fromEditOfficer) << person;

  SpeakAsEditOfficer(41, 2, -9, false);
  DestroyEditTable();
  const PersonVoiceTone tone = GetPersonVoiceTone(41);
  EXPECT_TRUE(tone.fromEditOfficer);  // the window takes 0, not its old tone
  EXPECT_EQ(tone.band, 0);
  EXPECT_FLOAT_EQ(tone.value, 0.0f);
  ASSERT_TRUE(CreateEditTable());  // for the fixture's tear-down
}

TEST_F(PersonMessageTest, ASpeakerIsNamedByItsPersonAndTitledByItsOfficersPosition) {
  Character(50)->person = 1500;
  Character(50)->officer = 100;
  SetOfficerPosition(100, 4);
  Character(51)->person = 2270;  // above the persons: no name
  Character(51)->officer = -1;   // no officer: no title
  Character(52)->person = 7;
  Character(52)->officer = 2103;
  Character(53)->person = 2269;  // the last person and the last officer
  Character(53)->officer = 2102;
  SetOfficerPosition(2102, 3);
  struct Case {
    int32_t person;
    int32_t id;
    int32_t title;
  };
  const Case cases[] = {{50, 1500, 4}, {51, -1, -1}, {52, 7, -1}, {53, 2269, 3}, {-1, -1, -1}, {2360, -1, -1}};
  for (const Case& c : cases) {
    const MessageSpeaker speaker = ResolveLayoutSpeaker(c.person);
    EXPECT_EQ(speaker.person, c.id) << c.person;
    EXPECT_EQ(speaker.title, c.title) << c.person;
  }
}

TEST_F(PersonMessageTest, TheLayoutFillsTheSideOfEachSpeakerGiven) {
  Character(60)->person = 60;
  Character(60)->officer = 100;
  SetOfficerPosition(100, 2);
  TalkBoxPrims lines{};
  EXPECT_EQ(LayoutPersonMessage(-1, 60, Point2D{0.0f, 0.0f}, &lines, "ABC", true), 3);
  EXPECT_TRUE(lines.left.largeFrame.IsHidden());
  EXPECT_FALSE(lines.right.largeFrame.IsHidden());

  EXPECT_EQ(LayoutPersonMessage(60, -1, Point2D{0.0f, 0.0f}, &lines, "AB", false), 2);
  EXPECT_FALSE(lines.left.largeFrame.IsHidden());
  EXPECT_TRUE(lines.right.largeFrame.IsHidden());
  EXPECT_TRUE(lines.advanceIcon.IsHidden());

  EXPECT_EQ(LayoutPersonMessage(60, -1, Point2D{0.0f, 0.0f}, nullptr, "AB", false), 0);
}

int32_t g_loaderTakes = -1;

TEST_F(PersonMessageTest, TheFaceGoesIntoSlotFourAsAPictureOrAsTheEditedCharacter) {
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ui->requestCharaRscDefault = [](int32_t character) { return character == g_loaderTakes; };
  RequestPersonMessageFace(70, -1);  // no slot table: nothing to ask
  ASSERT_TRUE(CreateTextureSlotTableObject());
  TextureSlot& slot = GetTextureSlotTable()->slots[4];

  // No message table: face -1, which asks for the default picture.
  RequestPersonMessageFace(70, 12);
  EXPECT_EQ(slot.resourceId, 28668);
  EXPECT_EQ(slot.characterId, -1);
  slot.ready = 1;
  RequestPersonMessageFace(70, -1);  // held already: stays ready
  EXPECT_EQ(slot.ready, 1);

  // An edited character the loader draws takes the slot as his own; his
  // face comes from message 3's kind (2), and only a face 0..5 reaches
  // the loader.
  MessageAttributeStore* attributes = CreateMessageAttributeStore();
  ASSERT_NE(attributes, nullptr);
  datawriters::XLTableWriter kinds({XL_KIND_INT16, XL_KIND_INT8});
  for (int32_t row = 0; row < 8; ++row) kinds.AddRow({row, row % 7});
  const std::vector<uint8_t> table = kinds.Build();
  ASSERT_TRUE(attributes->tables[0].Attach(table.data(), static_cast<uint32_t>(table.size())));
  attributes->attached[0] = 1;
  SetCharacterFlag(Character(71), 31, true);
  g_loaderTakes = 71;
  RequestPersonMessageFace(71, 6);  // kind 6 is no face: the default picture
  EXPECT_EQ(slot.resourceId, 28668);
  RequestPersonMessageFace(71, 3);
  EXPECT_EQ(slot.resourceId, -1);
  EXPECT_EQ(slot.characterId, 71);
  EXPECT_EQ(slot.ready, 0);
  slot.ready = 1;
  RequestPersonMessageFace(71, 3);  // his already: stays ready
  EXPECT_EQ(slot.ready, 1);
  g_loaderTakes = -1;
  attributes->tables[0].Detach();
  attributes->attached[0] = 0;
  ReleaseMessageAttributeStore();
  FreeTextureSlotTableObject();
}

}  // namespace
