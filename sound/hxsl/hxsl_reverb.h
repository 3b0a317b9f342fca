#pragma once
// The reverb of the mixing graph: its settings as the game hands them over
// (I3DL2 units), the record they become and the native block the reverb
// voices take, and the setter.
//
// Every sound reaches the reverb through its route's second send (reverb
// voice A into the main bus, B into group bus 0); the voices' channel
// volumes are the reverb level x 0.8.

#include <cstdint>

#include "pf/audio.h"

namespace hxsl {

class CHxslDeviceCore;

// Eleven floats, in this order.
struct ReverbSettings {
  float room = -10000.0f;           // millibels
  float roomHF = 0.0f;              // millibels
  float decayTime = 1.0f;           // seconds
  float decayHFRatio = 0.5f;
  float reflections = -10000.0f;    // millibels
  float reflectionsDelay = 0.02f;   // seconds
  float reverb = -10000.0f;         // millibels
  float reverbDelay = 0.04f;        // seconds
  float diffusion = 100.0f;         // percent
  float density = 100.0f;           // percent
  float hfReference = 5000.0f;      // Hz
};
static_assert(sizeof(ReverbSettings) == 44);

// The settings the graph starts with (the defaults above), level 1.0.
inline constexpr ReverbSettings kDefaultReverbSettings{};

// The I3DL2 record the settings become.
struct I3dl2Reverb {
  float wetDryMix = 0.0f;
  int32_t room = 0;
  int32_t roomHF = 0;
  float roomRolloffFactor = 0.0f;
  float decayTime = 0.0f;
  float decayHFRatio = 0.0f;
  int32_t reflections = 0;
  float reflectionsDelay = 0.0f;
  int32_t reverb = 0;
  float reverbDelay = 0.0f;
  float diffusion = 0.0f;
  float density = 0.0f;
  float hfReference = 0.0f;
};

// Reflections + 600 millibels, at most 1,000.
int32_t ClampReflections(int32_t reflections);
// Wet only (100), room and room HF and reverb truncated to whole
// millibels, no roll-off, the decay HF ratio x 0.6, reflections through
// ClampReflections. The settings must be finite; values beyond the int32
// range are held at +-1e9 before truncation.
I3dl2Reverb MakeI3dl2Record(const ReverbSettings& settings);
// The I3DL2-to-native conversion: gains in dB (millibels / 100), the decay
// HF ratio as a decay time and a low or high EQ gain (4 steps a decade),
// delays in whole milliseconds (reflections 1..299, reverb 0..84),
// diffusion 0..100 % as 0..15; the native fields I3DL2 lacks at their
// defaults (rear delay 5, positions 6, matrix positions 27, room size 100,
// cutoffs 4 and 6). Out-of-range inputs give out-of-range fields, which
// the reverb refuses.
pf::audio::ReverbParameters ConvertI3dl2ToNative(const I3dl2Reverb& record);

// Changes the reverb: level in [0, 1] and finite settings (-5 otherwise,
// nothing changed); -1 when the core is not started; -4 when a reverb
// voice refuses the parameters; else 0. The parameters and the voices'
// channel volumes (level x 0.8) go in one operation set, committed
// together; the settings and the level are stored.
int32_t SetReverb(CHxslDeviceCore* core, const ReverbSettings* settings, float level);

}  // namespace hxsl
