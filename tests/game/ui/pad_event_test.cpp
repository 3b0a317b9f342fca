// The pad-event base: which pending bit turns into which sound, what mutes
// a decide, and that one call plays one sound.

#include "game/ui/pad_event.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/ui/ui_services.h"
#include "tests/support/scoped_services.h"

namespace {

class PadEventTest : public testing::Test {
 protected:
  void SetUp() override {
    sounds_.clear();
    // The lambda captures nothing, so it can write to sounds_ only because that member is static.
    // For the same reason the list outlives each test and is cleared first.
    services_->playSystemSe = [](int32_t id, float volume) {
      EXPECT_FLOAT_EQ(volume, 1.0f);
      sounds_.push_back(id);
    };
    // A decide sounds only if the link has an object that is not null. Pointing the pair at itself
    // is enough for that.
    pair_.object = &pair_;
    widget_.link = &pair_;
  }

  static inline std::vector<int32_t> sounds_;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  WindowHandler pair_;
  CPadEvent widget_;
};

TEST_F(PadEventTest, ConstructionGivesTheDefaultWidget) {
  CPadEvent fresh;
  EXPECT_EQ(fresh.flags, 0x10000302u);
  EXPECT_EQ(fresh.id, -1);
  EXPECT_EQ(fresh.link, nullptr);
  EXPECT_EQ(fresh.next, nullptr);
}

TEST_F(PadEventTest, EachPendingBitPlaysItsSoundAndClearsOnlyItself) {
  struct Case {
    const char* what;
    uint32_t flags;
    bool silent;
    bool detached;
    bool pairWithoutObject;
    int32_t sound;  // -1 none
    uint32_t flagsAfter;
  };
  // Bit 0x8 is the pending decide and sounds only with 0x100 set. With 0x1 and 0x200 it gives
  // refusal sound 7, otherwise 3. The silent argument and a missing link mute a decide but not the
  // cursor bits 0x20 and 0x2000000.
  const Case cases[] = {
      {"disabled with refusal sound", 0x1 | 0x200 | 0x100 | 0x8, false, false, false, 7, 0x1 | 0x200 | 0x100},
      {"enabled with decide sound", 0x2 | 0x200 | 0x100 | 0x8, false, false, false, 3, 0x2 | 0x200 | 0x100},
      {"disabled without refusal sound", 0x1 | 0x100 | 0x8, false, false, false, 3, 0x1 | 0x100},
      {"enabled without decide sound", 0x2 | 0x8, false, false, false, -1, 0x2},
      {"silent decide", 0x100 | 0x8, true, false, false, -1, 0x100},
      {"detached decide", 0x100 | 0x8, false, true, false, -1, 0x100},
      {"pair without object", 0x100 | 0x8, false, false, true, -1, 0x100},
      {"focus arrived, silent", 0x20, true, false, false, 1, 0x0},
      {"move inside, silent and detached", 0x2000000, true, true, false, 1, 0x0},
      {"nothing pending", 0x10000302, false, false, false, -1, 0x10000302},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sounds_.clear();
    WindowHandler pair{c.pairWithoutObject ? nullptr : &pair_, nullptr};
    widget_.link = c.detached ? nullptr : &pair;
    widget_.flags = c.flags;
    widget_.Dispatch(c.silent);
    // A muted decide still loses its pending bit, so it cannot sound late on a following call.
    EXPECT_EQ(widget_.flags, c.flagsAfter);
    if (c.sound < 0) {
      EXPECT_TRUE(sounds_.empty());
    } else {
      EXPECT_EQ(sounds_, std::vector<int32_t>{c.sound});
    }
  }
}

TEST_F(PadEventTest, ADecideComesFirstAndTheCursorSoundWaitsForTheNextCall) {
  // Three bits are pending at once. The calls clear 0x8, then 0x20, then 0x2000000, playing 3, 1,
  // 1, and the fourth finds nothing left to play.
  widget_.flags = 0x100 | 0x8 | 0x20 | 0x2000000;
  widget_.Dispatch(false);
  EXPECT_EQ(sounds_, std::vector<int32_t>{3});
  EXPECT_EQ(widget_.flags, 0x100u | 0x20 | 0x2000000);
  widget_.Dispatch(false);
  EXPECT_EQ(widget_.flags, 0x100u | 0x2000000);
  widget_.Dispatch(false);
  EXPECT_EQ(widget_.flags, 0x100u);
  widget_.Dispatch(false);
  EXPECT_EQ(sounds_, (std::vector<int32_t>{3, 1, 1}));
}

}  // namespace
