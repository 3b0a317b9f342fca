#pragma once
// CommandDrawWorld: CommandWorld with a frame and its text arena, for the
// realm windows whose drawing lays out texts (the laid-out strings live in
// the arena).

#include <gtest/gtest.h>

#include <memory>

#include "game/ui/text_arena.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/realm/commands/command_world.h"

namespace command_world {

class CommandDrawWorld : public CommandWorld {
 protected:
  void SetUp() override {
    CommandWorld::SetUp();
    frames_ = std::make_unique<FrameWorld>(FrameWorld::Heap::kCallers);
    ASSERT_TRUE(CreateTextArena());
  }
  void TearDown() override {
    ReleaseTextArena();
    frames_.reset();
    CommandWorld::TearDown();
  }

  std::unique_ptr<FrameWorld> frames_;
};

}  // namespace command_world
