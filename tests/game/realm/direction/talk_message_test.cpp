// The talk message rows by body model (the bands, the swapped lines, the
// additional-content blocks, the voices that keep their own row), the
// speaker of a message that names its own, and a talk shown only for a
// character that has a record.

#include "game/realm/direction/talk_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/state/character_record.h"
#include "game/realm/direction/direction_services.h"
#include "game/ui/message_window.h"
#include "tests/support/character_table_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// These tests pin how a talk message is resolved and shown, in three stages that build on each
// other. A table of model, message and voice numbers checks which id is shown and which row the
// text is read from. A filled character table then checks how a text id turns into a speaker.
// Last, a recording handler stands in for the message display, so the test can see which talks get
// through and with what voice and speaker.
TEST(TalkMessageRowTest, TheModelPicksItsBlockOfTheBand) {
  struct Case {
    const char* what;
    int32_t model;
    int32_t message;
    // -1 means no voice. The shown id then stays -1 and the text row falls back to the message
    // number, whatever the model.
    int32_t voice;
    int32_t shown;
    int32_t row;
  } const cases[] = {
      {"base band, model 30", 30, 1, 34, 30 * 33 + 34, 30 * 33 + 34},
      {"model 29 speaks line 35 for 34", 29, 1, 34, 29 * 33 + 35, 29 * 33 + 35},
      {"and line 34 for 35", 62, 1, 35, 62 * 33 + 34, 62 * 33 + 34},
      {"the swap leaves other lines", 43, 1, 33, 43 * 33 + 33, 43 * 33 + 33},
      {"second band, model 5", 5, 1, 6643 + 10, 5 * 79 + 10 + 6643, 5 * 79 + 10 + 6643},
      {"models 100..107 follow model 82", 100, 1, 5, 83 * 33 + 5, 83 * 33 + 5},
      {"additional block A", 150, 1, 3, 33 + 3 + 16107, 33 + 3 + 13832},
      {"additional block B, second band", 190, 1, 6643 + 2, 79 + 2 + 26402, 79 + 2 + 23069},
      {"a voice of a block is its line there", 150, 1, 16107 + 33 * 5 + 3, 33 + 3 + 16107, 33 + 3 + 13832},
      {"and counts once for a plain model", 4, 1, 19027 + 79 * 2 + 7, 4 * 79 + 7 + 6643, 4 * 79 + 7 + 6643},
      {"voices 23187..23272 keep their voice", 30, 1, 23200, 23200, 23200 - 3275},
      {"a voice in no band stays for a plain model", 10, 1, 5000, 5000, 5000},
      {"a model without a block keeps the message", 90, 77, 34, 34, 77},
      {"no model", -1, 77, 34, 34, 77},
      // Without a voice there is no line to pick by model: the message's
      // own text, for every speaker.
      {"a message without a voice, plain model", 30, 77, -1, -1, 77},
      {"a message without a voice, block model", 150, 77, -1, -1, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TalkMessageRow row = ResolveTalkMessageRow(c.model, c.message, c.voice);
    EXPECT_EQ(row.shownId, c.shown);
    EXPECT_EQ(row.textRow, c.row);
  }
}

class TalkSpeakerTest : public CharacterTableFixture {};

TEST_F(TalkSpeakerTest, AMessageThatNamesItsSpeakerSpeaksAsTheFirstCharacterOfTheModel) {
  CharacterTable* table = GetCharacterTable();
  // Clearing every model first leaves the records set below as the sole matches for 101 and 5.
  for (CharacterRecord& record : table->records) record.model = 0;
  table->records[7].model = 101;
  // A second record with model 101 proves that the lowest index wins: text 2361 must give 7, not
  // 9.
  table->records[9].model = 101;
  table->records[0].model = 5;
  struct Case {
    int32_t textId;
    int32_t speaker;
  } const cases[] = {
      {15, 15}, {2359, 2359}, {2361, 7}, {2362, 0}, {2368, 0}, {2374, 0}, {2375, 2068}, {-1, 2068},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveMessageSpeaker(c.textId), c.speaker) << c.textId;
  EXPECT_EQ(FindCharacterOfModel(-1), -1);
}

TEST_F(TalkSpeakerTest, ATalkIsShownOnlyForACharacterWithARecord) {
  struct Shown {
    int32_t person;
    int32_t voice;
    uint8_t speaker;
  };
  // Static storage lets the handler reach the list without a capture. It also outlives the test
  // body, hence the clear before use.
  static std::vector<Shown> shown;
  shown.clear();
  ScopedServices<&GetDirectionServices, &InstallDirectionServices> services;
  services->showPersonMessage = [](int32_t person, CMessageWindow*, const char*, int32_t voice, uint8_t speaker) {
    shown.push_back({person, voice, speaker});
    return true;
  };
  GetCharacterTable()->records[12].model = 20;
  CMessageWindow window;
  EXPECT_TRUE(PrepareTalkMessage(&window, 12, 6700, 1));
  EXPECT_FALSE(PrepareTalkMessage(&window, -1, 6700, 1));
  EXPECT_FALSE(PrepareTalkMessage(&window, 2360, 6700, 1));
  EXPECT_FALSE(PrepareTalkMessage(nullptr, 12, 6700, 1));
  // One entry proves that the three refused calls never reached the handler, and the assert stops
  // the test before an empty list is indexed.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].person, 12);
  // No message table: the message has no voice.
  EXPECT_EQ(shown[0].voice, -1);
  EXPECT_EQ(shown[0].speaker, 1);
  // Must follow the earlier calls: person 12 was accepted above, so the refusal here comes from
  // the default handler alone.
  services->showPersonMessage = DirectionServices{}.showPersonMessage;
  EXPECT_FALSE(PrepareTalkMessage(&window, 12, 6700, 1)) << "without a person message nothing is shown";
}

}  // namespace
