// The command notices: the standard notice of a definition row by the
// outcome, its argument kinds, the command's own notice.

#include "game/realm/command_notice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "game/realm/realm_turn_commands.h"
#include "tests/game/realm/commands/command_world.h"

namespace command_world::notice_test {

constexpr int32_t kInfluence = 3;
constexpr int32_t kRow = 30;

class CommandNotice : public CommandWorld {
 protected:
  CommandNotice() {
    systemRows_[2190 + 1] = "one <%s>";
    systemRows_[2190 + 2] = "two <%s> <%s>";
    systemRows_[2190 + 3] = "none";
  }
  void SetUp() override {
    CommandWorld::SetUp();
    Rule(kInfluence, kPlayer, 4);
    Influence(kInfluence)->nameId = -1;
    SetPlayerOfficer(kPlayer);
    Officer(12, 5, 6, 9);
    command_.commandId = kRow;
    command_.elementResults[0].officer = 12;
    command_.elementResults[0].land = 9;
    command_.elementResults[1].influence = kInfluence;
    command_.elementResults[2].extraIds[1] = 7;
  }
  // The notice after success (bytes 40-43) or failure (44-47).
  static void Notice(bool success, int32_t text, int32_t first, int32_t second) {
    const int32_t at = success ? 40 : 44;
    Row(kRow).Half(at, text).Byte(at + 2, first).Byte(at + 3, second);
  }
  CDominyCmdMessage command_;
};

TEST_F(CommandNotice, TheRowsNoticeNamesWhatTheStepsChose) {
  struct Case {
    int32_t text;
    int32_t first;
    int32_t second;
    bool shown;
    std::string expected;
  };
  const Case cases[] = {
      {1, 4, 255, true, "one <M22695>"},                // the land of step 0
      {3, 255, 255, true, "none"},                      // no argument
      {1, 255, 4, true, "one <>"},                      // one argument takes the first kind
      {2, 0, 8, true, "two <" + Name(12) + "> <" + Name(kPlayer) + ">"},  // an influence goes by its ruler
      {2, 3, 13, true, "two <" + Name(kPlayer) + "> <M16158>"},          // the player, an event text
      {1, 14, 20, true, "one <S2720>"},                 // the command's name
      {1, 10, 255, true, "one <" + Name(kPlayer) + ">"},
      {1, 15, 255, true, "one <>"},                     // a kind past the table writes nothing
      {400, 255, 255, true, ""},                        // a text id past the rows
      {-1, 4, 255, false, ""},
  };
  for (const Case& c : cases) {
    Notice(true, c.text, c.first, c.second);
    std::memset(command_.followUpText, 0, sizeof(command_.followUpText));
    EXPECT_EQ(ComposeCommandNotice(&command_, true), c.shown) << c.text << " " << c.first << " " << c.second;
    EXPECT_EQ(std::string(command_.followUpText), c.expected) << c.text << " " << c.first << " " << c.second;
  }
}

TEST_F(CommandNotice, TheOutcomeChoosesTheNoticeAndAnOwnNoticeStands) {
  Notice(true, 3, 255, 255);
  Notice(false, 1, 5, 255);
  ASSERT_TRUE(ComposeCommandNotice(&command_, false));
  EXPECT_STREQ(command_.followUpText, "one <>") << "step 1 chose no land";

  command_.commandId = 100;
  EXPECT_FALSE(ComposeCommandNotice(&command_, true)) << "no row";

  SetFollowUpNotice(&command_, "my own");
  EXPECT_EQ(command_.wantsFollowUpWindow, 1);
  command_.ownNoticeSet = 1;
  EXPECT_TRUE(ComposeCommandNotice(&command_, true));
  EXPECT_STREQ(command_.followUpText, "my own");
  SetFollowUpNotice(&command_, nullptr);
  EXPECT_STREQ(command_.followUpText, "");
}

TEST_F(CommandNotice, AnArgumentFitsItsBuffer) {
  char buffer[kNoticeArgumentBytes + 8];
  std::memset(buffer, 'x', sizeof(buffer));
  FormatNoticeArgument(&command_, buffer, 99);
  EXPECT_EQ(buffer[0], 'x') << "nothing written for an unknown kind";
  FormatNoticeArgument(&command_, buffer, 4);
  EXPECT_STREQ(buffer, "M22695");
  EXPECT_EQ(buffer[kNoticeArgumentBytes], 'x');
}

}  // namespace command_world::notice_test
