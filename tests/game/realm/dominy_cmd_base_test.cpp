// The realm command base: the outcome that commands without their own
// answer give, from construction through a failed roll.

#include "game/realm/dominy_cmd_base.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

// A command that keeps the base's answer, as the turn and message
// commands do.
class PlainCommand : public CDominyCmdBase {
 public:
  PlainCommand() : CDominyCmdBase(4) {}
  void Execute() override { ended = 1; }
};

TEST(DominyCmdBase, ACommandSucceedsUntilItsRollSaysOtherwise) {
  std::unique_ptr<CDominyCmdBase> command = std::make_unique<PlainCommand>();
  EXPECT_EQ(command->kind, 4);
  EXPECT_TRUE(command->IsSucceeded()) << "a new command counts as succeeded";
  command->Execute();
  EXPECT_TRUE(command->IsSucceeded()) << "ending does not change the outcome";
  struct Case {
    uint8_t byte;
    bool succeeded;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{255, true}}) {
    command->succeeded = c.byte;
    EXPECT_EQ(command->IsSucceeded(), c.succeeded) << int{c.byte};
  }
}

}  // namespace
