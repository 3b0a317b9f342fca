#pragma once
// MovieWorldTest: a recording graphics device (made on request), a screen's
// world (program heap, pad block, main object), the progress table with
// its achievement events recorded, "MovieMode" 0, and the movie slot
// emptied at the end. The fast clock paces the stream unless a test sets
// the manual one.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/app/game_settings.h"
#include "game/app/movie_player.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/state_services.h"
#include "platform/testkit/clock.h"
#include "platform/testkit/test_movie_writer.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/game/app/frame_world.h"
#include "tests/support/scoped_services.h"

class MovieWorldTest : public hxgl::test::GfxDeviceTest {
 public:
  static inline std::vector<int32_t> events;

 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    pf::testkit::Clock::SetMode(pf::ClockMode::kFast);
    world_ = std::make_unique<FrameWorld>();
    ASSERT_TRUE(AllocateGameProgressData());
    ConstructGameProgressData(GetGameProgressData());
    events.clear();
    services_->achievement = [](int32_t event) { events.push_back(event); };
    SetMovieModeSetting(0);
  }
  void TearDown() override {
    DestroyMoviePlayer(GetMovieSlot());
    GetMovieSlot() = MovieSlot{};
    SetMovieModeSetting(0);
    ReleaseGameProgressData();
    world_.reset();
    GfxDeviceTest::TearDown();
  }

  // Writes "./RES/<name>".
  void WriteMovie(const char* name, const pf::testkit::TestMovieSpec& spec) {
    ASSERT_TRUE(sandbox_.WriteFile(std::string("data/RES/") + name, pf::testkit::WriteTestMovie(spec)));
  }
  bool SeenInBothCopies(int32_t movie) {
    GameProgressData* table = GetGameProgressData();
    return TestProgressFlag(SelectProgressCopy(table, false), PROGRESS_SET_MOVIE, movie) &&
           TestProgressFlag(SelectProgressCopy(table, true), PROGRESS_SET_MOVIE, movie);
  }

  ScopedServices<&GetStateServices, &InstallStateServices> services_;
  std::unique_ptr<FrameWorld> world_;
};
