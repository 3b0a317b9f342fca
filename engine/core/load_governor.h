#pragma once
// The load governor: every two seconds it compares the measured frame rate
// with the target and moves two work levels up (less work) or down (more),
// producing a mask that the main object's frame code reads to decide which
// work to cut.
//
// Sections: frame-rate meters, the settings it reads, work levels, the
// governor.
//
// The meters and the "Vsync" setting belong to the application shell, which
// sits above the engine; they come through EngineCoreServices
// (engine_core_services.h).

#include <cstddef>
#include <cstdint>

// ------------------------------------------------------ frame-rate meters ---

// The fields of one of the main object's two frame-rate meters that the
// governor reads.
struct FrameRateMeter {
  uint32_t sampleCount;
  uint64_t totalMicroseconds;
};

// 0 when the count is 0; else 1,000,000 / (total / count), the inner quotient
// an integer division; 1,000,000 when that quotient is 0 (frames faster than
// a microsecond, or a total of 0). 0 for a null meter.
float GetMeasuredFrameRate(const FrameRateMeter* meter);

// ------------------------------------------------------- settings it reads ---

// Returns the registry value "Vsync" (2 selects 30 frames per second).
using VsyncSettingReader = int32_t (*)();
inline constexpr int32_t kVsyncDefault = 1;
// The shell's setting; its default, 1, without a reader.
int32_t ReadVsyncSetting();

// ------------------------------------------------------------- work levels ---

// The frame rate below which work is reduced: 60 / (2 when "Vsync" is 2,
// else 1) - 5, that is 55 or 25.
int32_t GetWorkLevelThreshold();

// Moves *level one allowed step: up (towards count - 1) while the measured
// rate is below the threshold, else down (towards 0), stopping at the first
// index whose bit is set in `allowedMask`. Returns true and stores the index
// when it moved to an allowed index; otherwise keeps *level and returns
// false. False, changing nothing, for a null meter or level, a count outside
// 1..32 or a level outside 0..count-1.
bool StepWorkLevel(const FrameRateMeter* meter, uint32_t allowedMask, int32_t* level,
                   int32_t count);

// ------------------------------------------------------------- the governor ---

struct LoadGovernor {
  uint32_t mask;      // bits 0 and 2 from level A, bit 4 from level B
  int32_t countdown;  // calls left until the next evaluation
  int32_t levelA;     // from the first meter, levels 0..3, allowed 0 and 2
  int32_t levelB;     // from the second meter, levels 0..12, allowed 0 only
};
static_assert(sizeof(LoadGovernor) == 16);
static_assert(offsetof(LoadGovernor, levelB) == 12);

inline constexpr uint32_t kGovernorLevelAMask = 21;  // binary 10101
inline constexpr int32_t kGovernorLevelACount = 4;
inline constexpr uint32_t kGovernorLevelBMask = 1;
inline constexpr int32_t kGovernorLevelBCount = 13;
inline constexpr int32_t kGovernorInterval = 120;

// The one governor of the frame runner, zeroed on first use.
LoadGovernor* GetLoadGovernor();

// Called once per frame pass. The countdown starts at 0, so it evaluates on
// its first call and then on every 121st: both levels step, the mask is
// rebuilt (bits 0..level A, bits 4..4 + level B, cut to 21) and the
// countdown restarts at 120. A null governor is ignored.
void UpdateLoadGovernor(LoadGovernor* governor);
