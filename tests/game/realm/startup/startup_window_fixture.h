#pragma once
// The fixture of the set-up windows' tests: the realm's game state, a
// frame world (pads, heap, the frame's services), the start record and
// one window whose reports are recorded. The derived fixture sets the
// window up once its realm is filled.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/modes/edit/model_viewer_context.h"
#include "game/realm/startup/start_record.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/realm/realm_world.h"

// The results a window reported to its owner, in order; Attach makes the
// record the window's owner.
template <class Window>
struct WindowReports {
  void Attach(Window* observed) {
    window = observed;
    observed->owner = this;
    observed->onResult = [](void* owner) {
      auto* reports = static_cast<WindowReports*>(owner);
      reports->results.push_back(reports->window->result);
    };
  }

  Window* window = nullptr;
  std::vector<int32_t> results;
};

template <class Window>
class StartupWindowTest : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    world_ = std::make_unique<FrameWorld>(FrameWorld::Heap::kCallers);
    ASSERT_TRUE(CreateStartRecord());
    window_ = std::make_unique<Window>();
    reports_.Attach(window_.get());
  }
  void TearDown() override {
    window_.reset();
    ClearViewerContent(GetModelViewerContext());
    FreeStartRecord();
    world_.reset();
    RealmWorld::TearDown();
  }

  std::unique_ptr<FrameWorld> world_;
  std::unique_ptr<Window> window_;
  WindowReports<Window> reports_;
};
