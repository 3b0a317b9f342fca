// Demo lighting tracks.
//
// Sections: light states from their definitions, the sub-tracks, the
// point and spot lights, the update.

#include "game/event/demo/demo_lighting_track.h"

#include <cmath>
#include <cstdint>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/vector4.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_track_records.h"

namespace {

// Written ahead of a scan, so a step without an active key ends with this instead of the last
// step's values.
constexpr hxgl::S_VECTOR4 kUnsetColour{-1.0f, -1.0f, -1.0f, 1.0f};

// ------------------------------------ light states from their definitions ---

void Attenuation(float range, float scale, float falloff, float third, float out[4]) {
  // Only out[0] uses the scaled range: range 10 with scale 2 gives 1/400 there, while out[3] is
  // 100.
  const float reach = range * scale;
  out[0] = 1.0f / (reach * reach);
  out[1] = falloff + 1.0f;
  out[2] = third;
  out[3] = range * range;
}

// cos(outer / 2) x k, inner and outer in radians, k.
void Cone(const DemoSpotLightDefinition& light, float out[4]) {
  const float inner = light.innerAngle * hxgl::kDegToRad;
  const float outer = light.outerAngle * hxgl::kDegToRad;
  // For inner 60 and outer 120 degrees, k is 1 / (0.5 - 0.866), about -2.73, and out[0] about
  // -1.37. The expression out[0] - k * cos(a) is then 0 at the outer half angle and 1 at the inner
  // one, so a falloff across the cone needs no further division.
  const float k = 1.0f / (std::cos(outer * 0.5f) - std::cos(inner * 0.5f));
  out[0] = std::cos(outer * 0.5f) * k;
  out[1] = inner;
  out[2] = outer;
  out[3] = k;
}

// ------------------------------------------------------- the sub-tracks ---

template <class Key, class Evaluate>
void Scan(DemoLightSubTrack<Key>* track, float t, float s, Evaluate evaluate) {
  // The two lambdas hide the key type from ScanDemoKeys: the first hands over a key's bounds, the
  // second evaluates the key the scan picks.
  const int32_t last = ScanDemoKeys(
      track->keyCount, t, s,
      [track](uint32_t i, float* start, float* end) {
        *start = track->keys[i].start;
        *end = track->keys[i].end;
      },
      [track, &evaluate](uint32_t i) { evaluate(track->keys[i]); });
  // A negative result leaves currentKey on the key that was last in use.
  if (last >= 0) track->currentKey = last;
}

hxgl::S_VECTOR4 Vector3(const CurveTable* curves, uint32_t rows, const uint16_t* row, float time) {
  // The three components come from separate curve rows, so each can have its own curve; the fourth
  // is fixed at 1.
  return hxgl::S_VECTOR4{DemoChannel(curves, rows, row[0], time), DemoChannel(curves, rows, row[1], time),
                         DemoChannel(curves, rows, row[2], time), 1.0f};
}

// Channel B looks one frame ahead of channel A: its window is the key's
// shifted one frame earlier, and once a shifted key starts in the step no
// later key is needed to settle it.
void UpdateChannels(DemoLightingTrack* track, const CurveTable* curves, uint32_t rows, float t, float s) {
  // For a key starting at frame 10, channel B switches to it in the step that holds frame 9, while
  // channel A can still be on the key before. In a one-frame step at t = 9, B is therefore sampled
  // at time -1.
  DemoLightSubTrack<DemoLightChannelKey>& sub = track->channelTrack;
  bool bStarting = false;
  bool bSettled = false;
  for (uint32_t i = 0; i < sub.keyCount; ++i) {
    const DemoLightChannelKey& key = sub.keys[i];
    const float start = key.start;
    const float b = start - 1.0f;
    const float c = static_cast<float>(key.end) - 1.0f;
    if (IsFrameInStep(t, s, b)) bStarting = true;
    // bStarting stays set for the rest of the loop, and bSettled then stops later keys from
    // overwriting channel B. The loop itself goes on, because channel A may still need a later
    // key.
    if (!bSettled && (bStarting || IsInKeyWindow(b, c, t, s))) {
      track->channelB = DemoChannel(curves, rows, key.rowB, t - start);
      if (bStarting) bSettled = true;
    }
    const bool starting = IsFrameInStep(t, s, start);
    // Windows that overlap are settled by order: a later key overwrites channel A, until one that
    // starts in this step ends the search.
    if (!starting && !IsInKeyWindow(start, key.end, t, s)) continue;
    track->channelA = DemoChannel(curves, rows, key.rowA, t - start);
    sub.currentKey = static_cast<int32_t>(i);
    if (starting) break;
  }
}

// ------------------------------------------------ point and spot lights ---

void UpdatePointLights(DemoLightingTrack* track, const CurveTable* curves, uint32_t rows, float t, float s) {
  if (track->pointLights == nullptr || track->pointStates == nullptr) return;
  for (uint32_t i = 0; i < track->pointLightCount; ++i) {
    // Skipped before anything is written, so whatever the overridden light's state holds survives
    // the update.
    if (track->pointLightOverride != nullptr && track->pointLightOverride[i] != 0) continue;
    const DemoPointLightDefinition& light = track->pointLights[i];
    DemoPointLightState& state = track->pointStates[i];
    // The definition's own colour and position stand when no key is active; spot lights start from
    // kUnsetColour instead.
    state.colour = hxgl::S_VECTOR4{light.colour[0], light.colour[1], light.colour[2], 1.0f};
    state.position = hxgl::S_VECTOR4{light.position[0], light.position[1], light.position[2], 1.0f};
    state.zero = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    Attenuation(light.range, light.scale, light.falloff, 1.0f, state.attenuation);
    ScanDemoKeys(
        light.keyCount, t, s,
        [&light](uint32_t k, float* start, float* end) {
          *start = light.keys[k].start;
          *end = light.keys[k].end;
        },
        [&](uint32_t k) {
          const DemoPointLightKey& key = light.keys[k];
          // Curves run on time local to the key: at t = 112 a key that starts at 100 is sampled at
          // 12.
          const float time = t - key.start;
          // An unset channel keeps the definition's value.
          state.colour = hxgl::S_VECTOR4{DemoChannel(curves, rows, key.colourRows[0], time, light.colour[0]),
                                         DemoChannel(curves, rows, key.colourRows[1], time, light.colour[1]),
                                         DemoChannel(curves, rows, key.colourRows[2], time, light.colour[2]), 1.0f};
          state.position =
              hxgl::S_VECTOR4{DemoChannel(curves, rows, key.positionRows[0], time, light.position[0]),
                              DemoChannel(curves, rows, key.positionRows[1], time, light.position[1]),
                              DemoChannel(curves, rows, key.positionRows[2], time, light.position[2]), 1.0f};
          // Depends on the definition alone, so keys move and recolour a light without changing
          // its reach.
          Attenuation(light.range, light.scale, light.falloff, 1.0f, state.attenuation);
        });
  }
}

// Yaw turned half round into (-180, 180], pitch a quarter up into [-90, 90].
float SpotYaw(float yaw) {
  // fmod keeps the sign of its first argument, so the result can lie on either side of the range
  // and both corrections are needed. Yaw 90 gives 270 and then -90; yaw -400 gives -220 and then
  // 140.
  float y = std::fmod(yaw + 180.0f, 360.0f);
  if (y <= -180.0f) y += 360.0f;
  if (y > 180.0f) y -= 360.0f;
  return y;
}

float SpotPitch(float pitch) {
  // Pitch is clamped, not wrapped: -45 becomes 45, while 30 becomes 120 and ends at 90.
  const float p = pitch + 90.0f;
  return p < -90.0f ? -90.0f : (p > 90.0f ? 90.0f : p);
}

void UpdateSpotLights(DemoLightingTrack* track, const CurveTable* curves, uint32_t rows, float t, float s) {
  if (track->spotLights == nullptr || track->spotStates == nullptr) return;
  for (uint32_t i = 0; i < track->spotLightCount; ++i) {
    const DemoSpotLightDefinition& light = track->spotLights[i];
    DemoSpotLightState& state = track->spotStates[i];
    state.colour = kUnsetColour;
    state.position = kUnsetColour;
    // Without an active key the direction stays a zero vector, while attenuation and cone are
    // filled from the definition all the same.
    state.direction = hxgl::S_VECTOR4{};
    state.zero = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    Attenuation(light.range, light.scale, light.falloff, 0.0f, state.attenuation);
    Cone(light, state.cone);
    ScanDemoKeys(
        light.keyCount, t, s,
        [&light](uint32_t k, float* start, float* end) {
          *start = light.keys[k].start;
          *end = light.keys[k].end;
        },
        [&](uint32_t k) {
          const DemoSpotLightKey& key = light.keys[k];
          const float time = t - key.start;
          state.position = Vector3(curves, rows, key.positionRows, time);
          state.colour = Vector3(curves, rows, key.colourRows, time);
          // Spot angles are turned before use; the directional lights put theirs into the
          // direction unchanged.
          const float yaw = SpotYaw(EvalDemoCurve(curves, track->previewFlag, key.yawRow, time));
          const float pitch = SpotPitch(EvalDemoCurve(curves, track->previewFlag, key.pitchRow, time));
          hxgl::DirFromAnglesDeg(&state.direction, yaw, pitch);
          Attenuation(light.range, light.scale, light.falloff, 0.0f, state.attenuation);
          Cone(light, state.cone);
        });
  }
}

}  // namespace

// ------------------------------------------------------------ the update ---

void UpdateDemoLightingTrack(DemoLightingTrack* track, const CurveTable* curves, float t, float s) {
  if (track == nullptr) return;
  // Taken once with previewFlag, so the DemoChannel lookups of this update all work with the same
  // row count.
  const uint32_t rows = DemoRowCount(curves, track->previewFlag);

  track->tint = kUnsetColour;
  // Only the tint falls back between keys. overrideWeight and overrideByte keep their values, and
  // DemoLightingWeight reads them from an entry's first track.
  Scan(&track->tintTrack, t, s, [&](const DemoLightTintKey& key) {
    const float time = t - key.start;
    track->tint = Vector3(curves, rows, key.rows, time);
    if (key.mode == 2) {
      // The scene hands the picture back over the key; a key of no length
      // hands it back at once.
      const float length = static_cast<float>(key.end - key.start);
      // A key from 100 to 160 gives 1 - 15 / 60 = 0.75 at t = 115.
      track->overrideWeight = length > 0.0f ? 1.0f - time / length : 0.0f;
      track->overrideByte = 1;
    } else {
      // overrideByte is not cleared here, so after a mode 2 key the weight of 1 set by a later key
      // still counts as the override.
      track->overrideWeight = 1.0f;
    }
  });

  // Each light has its own sub-track, so one can fall back to a zero direction and the unset
  // colour while the others are keyed.
  for (int32_t d = 0; d < 4; ++d) {
    DemoDirectionalLight& light = track->directional[d];
    light.direction = hxgl::S_VECTOR4{};
    light.colour = kUnsetColour;
    Scan(&track->directionalTracks[d], t, s, [&](const DemoDirectionalLightKey& key) {
      const float time = t - key.start;
      light.colour = Vector3(curves, rows, key.colourRows, time);
      const float yaw = EvalDemoCurve(curves, track->previewFlag, key.angleRows[0], time);
      const float pitch = EvalDemoCurve(curves, track->previewFlag, key.angleRows[1], time);
      hxgl::DirFromAnglesDeg(&light.direction, yaw, pitch);
    });
  }

  track->vectorE = kUnsetColour;
  Scan(&track->vectorETrack, t, s,
       [&](const DemoLightVectorKey& key) { track->vectorE = Vector3(curves, rows, key.rows, t - key.start); });

  // UpdateChannels writes a channel only when a key applies, so -1 is what remains otherwise.
  track->channelA = -1.0f;
  track->channelB = -1.0f;
  UpdateChannels(track, curves, rows, t, s);

  UpdatePointLights(track, curves, rows, t, s);
  UpdateSpotLights(track, curves, rows, t, s);

  track->vectorF = kUnsetColour;
  Scan(&track->vectorFTrack, t, s,
       [&](const DemoLightVectorKey& key) { track->vectorF = Vector3(curves, rows, key.rows, t - key.start); });

  // Sub-track 8 keeps its values while no key is active.
  Scan(&track->fogTrack, t, s, [&](const DemoLightFogKey& key) {
    const float time = t - key.start;
    // The eleven rows of a fog key are split by position: 0 to 2 for vectorC, 3 to 5 for vectorD,
    // 6 and 7 for the distances, 8 to 10 for the plain values. Only the distances are scaled.
    track->vectorC = Vector3(curves, rows, &key.rows[0], time);
    track->vectorD = Vector3(curves, rows, &key.rows[3], time);
    track->distance1 = DemoChannel(curves, rows, key.rows[6], time) * kDemoDistanceScale;
    track->distance2 = DemoChannel(curves, rows, key.rows[7], time) * kDemoDistanceScale;
    for (int32_t v = 0; v < 3; ++v) track->values[v] = DemoChannel(curves, rows, key.rows[8 + v], time);
  });
}

namespace {

// The pointer is nulled whether or not anything was freed, so releasing the same record again does
// not free a block twice.
template <class T>
void ReturnBlock(hxgl::IMemoryAllocator* allocator, T** block) {
  if (*block != nullptr && allocator != nullptr) allocator->Free(*block);
  *block = nullptr;
}

}  // namespace

void ReleaseDemoLightingBuffers(DemoLightingTrack* track) {
  if (track == nullptr) return;
  hxgl::IMemoryAllocator* a = track->allocator;
  // Each light's keys hang off its definition, so they must go back before the definition array
  // does. The array is tested in the loop condition because the count alone does not prove it is
  // there.
  for (uint32_t i = 0; track->spotLights != nullptr && i < track->spotLightCount; ++i) {
    ReturnBlock(a, &track->spotLights[i].keys);
  }
  ReturnBlock(a, &track->spotLights);
  ReturnBlock(a, &track->spotStates);
  // The definitions these keys belong to are freed further down and must stay after this loop.
  for (uint32_t i = 0; track->pointLights != nullptr && i < track->pointLightCount; ++i) {
    ReturnBlock(a, &track->pointLights[i].keys);
  }
  ReturnBlock(a, &track->tintTrack.keys);
  for (auto& directional : track->directionalTracks) ReturnBlock(a, &directional.keys);
  ReturnBlock(a, &track->vectorETrack.keys);
  ReturnBlock(a, &track->channelTrack.keys);
  ReturnBlock(a, &track->vectorFTrack.keys);
  ReturnBlock(a, &track->fogTrack.keys);
  // The point lights' definitions, states and override flags go back too:
  // the record owns them as much as the rest.
  ReturnBlock(a, &track->pointLights);
  ReturnBlock(a, &track->pointStates);
  ReturnBlock(a, &track->pointLightOverride);
  track->pointLightCount = 0;
  track->spotLightCount = 0;
}
