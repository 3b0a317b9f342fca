/*
 * Turns two frame-rate meters into a mask of work to cut. On a countdown, each meter's average
 * rate is compared with a threshold taken from the vsync setting, which moves that meter's level
 * by at most one allowed step. Both levels then become bit ranges merged into the mask. The levels
 * and countdown persist in the governor record between calls.
 */
#include "engine/core/load_governor.h"

#include "engine/core/engine_core_services.h"
#include "engine/core/frame_timer.h"

namespace {

constexpr uint32_t kMicrosecondsPerSecond = 1'000'000;
constexpr int32_t kVsyncThirtyFrames = 2;
constexpr int32_t kThresholdMargin = 5;

bool Allowed(uint32_t mask, int32_t index) { return ((mask >> index) & 1u) != 0; }

// Bits 0..level: none for a negative level, all from 31 on.
uint32_t BitsUpTo(int32_t level) {
  if (level < 0) return 0;
  // Level 2 gives (2 << 2) - 1 = 7, bits 0 to 2. The cut-off matters because shifting by 32 or
  // more is undefined.
  return level >= 31 ? ~0u : (2u << level) - 1u;
}

}  // namespace

// ------------------------------------------------------ frame-rate meters ---

float GetMeasuredFrameRate(const FrameRateMeter* meter) {
  if (meter == nullptr || meter->sampleCount == 0) return 0.0f;
  const uint64_t perFrame = meter->totalMicroseconds / meter->sampleCount;
  if (perFrame == 0) return static_cast<float>(kMicrosecondsPerSecond);
  return static_cast<float>(static_cast<double>(kMicrosecondsPerSecond) /
                            static_cast<double>(perFrame));
}

// ------------------------------------------------------- settings it reads ---

int32_t ReadVsyncSetting() {
  const VsyncSettingReader reader = GetEngineCoreServices().vsyncSetting;
  return reader != nullptr ? reader() : kVsyncDefault;
}

// ------------------------------------------------------------- work levels ---

int32_t GetWorkLevelThreshold() {
  const int32_t ticks = ReadVsyncSetting() == kVsyncThirtyFrames ? 2 : 1;
  return kTicksPerSecond / ticks - kThresholdMargin;
}

bool StepWorkLevel(const FrameRateMeter* meter, uint32_t allowedMask, int32_t* level,
                   int32_t count) {
  if (meter == nullptr || level == nullptr) return false;
  if (count < 1 || count > 32) return false;
  const int32_t old = *level;
  if (old < 0 || old >= count) return false;

  int32_t index = old;
  // A meter without samples reads 0, which is below either threshold, so the level goes up.
  if (GetMeasuredFrameRate(meter) < static_cast<float>(GetWorkLevelThreshold())) {
    while (index < count - 1) {
      ++index;
      if (Allowed(allowedMask, index)) break;
    }
  } else {
    while (index > 0) {
      --index;
      if (Allowed(allowedMask, index)) break;
    }
  }
  // The loops can end on a forbidden index. With mask 21 and 4 levels, level 0 skips 1 and lands
  // on 2, but level 2 ends on 3 and is refused here, staying 2.
  if (index == old || !Allowed(allowedMask, index)) return false;
  *level = index;
  return true;
}

// ------------------------------------------------------------- the governor ---

LoadGovernor* GetLoadGovernor() {
  static LoadGovernor governor{};
  return &governor;
}

void UpdateLoadGovernor(LoadGovernor* governor) {
  if (governor == nullptr) return;
  const int32_t before = governor->countdown;
  // Unsigned arithmetic keeps the decrement defined at the lowest value.
  governor->countdown = static_cast<int32_t>(static_cast<uint32_t>(before) - 1u);
  if (before != 0) return;

  StepWorkLevel(GetEngineCoreServices().firstMeter, kGovernorLevelAMask,
                &governor->levelA, kGovernorLevelACount);
  StepWorkLevel(GetEngineCoreServices().secondMeter, kGovernorLevelBMask,
                &governor->levelB, kGovernorLevelBCount);
  // The levels only ever hold indexes StepWorkLevel accepted, but a caller
  // may have written the record; BitsUpTo keeps any level inside the word.
  // Level B's bits are filtered by level A's mask as well: only bit 4 passes.
  governor->mask = (BitsUpTo(governor->levelA) | BitsUpTo(governor->levelB) << 4) &
                   kGovernorLevelAMask;
  // With level B at 0, level A at 0 gives 1 | 16 = 17, and at 2 gives (7 | 16) & 21 = 21.
  governor->countdown = kGovernorInterval;
}
