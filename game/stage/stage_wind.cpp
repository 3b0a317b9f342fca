/*
 * Keeps the wind state of two views and switches each between five weather presets and nine
 * directions held in constant tables. A record is created first and then set up, which makes its
 * grass winds; applying a preset stores the numbers, derives the view's wind vector and resets its
 * gust state. Releasing puts both views back to the no-preset and no-direction marks, so any real
 * preset applied next counts as a change. The lookups wrap their index, while the gust state is
 * only given numbers inside the tables.
 */
#include "game/stage/stage_wind.h"

#include <atomic>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/effect/effect_random.h"
#include "engine/scene/nature/grass_wind.h"
#include "game/stage/stage_settings.h"

namespace {

// The level's strength scales the wind vector; the eight gust values go to SetGustParameters in
// the order they stand here.
struct WindPreset {
  StageWindLevel level;
  float gust[8];
};

constexpr WindPreset kPresets[kStageWindPresets] = {
    {{0.0f, 0.0f, 0.0f}, {0.5f, 0.2f, 3.0f, 5.0f, 5.0f, 0.5f, 8.0f, 3.0f}},
    {{100.0f, 0.0f, 20.0f}, {1.5f, 0.2f, 3.0f, 5.0f, 5.0f, 0.5f, 8.0f, 3.0f}},
    {{300.0f, 0.0f, 20.0f}, {1.5f, 0.2f, 3.0f, 5.0f, 5.0f, 0.5f, 8.0f, 3.0f}},
    {{1000.0f, 0.0f, 20.0f}, {1.5f, 0.2f, 3.0f, 5.0f, 5.0f, 0.5f, 8.0f, 3.0f}},
    {{1000.0f, 90.0f, 5.0f}, {1.5f, 0.2f, 3.0f, 5.0f, 5.0f, 0.5f, 8.0f, 3.0f}},
};

// One over the square root of two, which keeps the diagonal directions at unit length: 0.5 + 0.5 =
// 1.
constexpr float kDiagonal = 0.7071068f;
// Direction 8 points as direction 0 does; it differs only in the value
// the engine's wind update reads.
constexpr float kDirections[kStageWindDirections][3] = {
    {0.0f, 0.0f, 1.0f},   {kDiagonal, 0.0f, kDiagonal},   {1.0f, 0.0f, 0.0f},
    {kDiagonal, 0.0f, -kDiagonal}, {0.0f, 0.0f, -1.0f}, {-kDiagonal, 0.0f, -kDiagonal},
    {-1.0f, 0.0f, 0.0f},  {-kDiagonal, 0.0f, kDiagonal},  {0.0f, 0.0f, 1.0f},
};

// The turn a direction's gusts may take (its jitter): only direction 8 has
// one.
constexpr float kJitter[kStageWindDirections] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 100.0f};

// A C++ remainder keeps the sign of the value, so count is added and the remainder taken again:
// Wrap(-1, 5) gives 4 and Wrap(5, 5) gives 0. The count must be positive.
int32_t Wrap(int32_t value, int32_t count) { return ((value % count) + count) % count; }

constexpr float kTreeParams[kStageTreeWindParams] = {1.0f, 0.0f, 0.0f, 100.0f, 1.0f, 0.8f, 1.2f, 0.8f, 1.0f,
                                                     0.6f, 1.5f, 10.0f, 0.2f, 1.0f, 10.0f, 20.0f, 1.0f, 0.7f,
                                                     1.2f, 7.0f, 15.0f, 1.0f, 0.5f, 1.2f, 1.0f, 3.0f};

// Shared by the whole process and not reset on destroy, so later records do not restart the random
// sequence.
std::atomic<bool> g_seeded{false};

// Indexes the tables without wrapping, so callers must pass a preset of 0..4 and a direction of
// 0..8.
void SetGustPreset(WindGustState* gust, int32_t preset, int32_t direction) {
  const float* p = kPresets[preset].gust;
  gust->SetGustParameters(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
  const hxgl::S_VECTOR4 facing{kDirections[direction][0], kDirections[direction][1], kDirections[direction][2], 0.0f};
  gust->SetDirection(facing, 0.0f);
}

// Leaves wind->gust alone: the engine gust states keep their last parameters until SetGustPreset
// runs again.
void ClearViews(StageWind* wind) {
  for (int32_t v = 0; v < kStageWindViews; ++v) {
    wind->preset[v] = kStageWindNoPreset;
    wind->direction[v] = kStageWindNoDirection;
    wind->vector[v] = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t& word : wind->words[v]) word = 0;
    for (auto& block : wind->blocks[v]) {
      for (int32_t& word : block) word = 0;
    }
    for (float& scale : wind->scales[v]) scale = 1.0f;
    wind->gusts[v] = StageWindGust{};
  }
  wind->time = 0.0f;
}

}  // namespace

StageWind* CreateStageWind(hxgl::IMemoryAllocator* allocator) {
  if (allocator == nullptr) return nullptr;
  void* memory = allocator->AllocAlignedZeroed(static_cast<uint32_t>(sizeof(StageWind)), 16, kGameWorkTag);
  if (memory == nullptr) return nullptr;
  // The exchange returns the old value, so just one caller sees false and seeds, even when two
  // threads create at once. A failed allocation returns earlier and leaves the seeding to a later
  // call.
  if (!g_seeded.exchange(true)) hxgl::SetEffectRandomSeed(12345);
  return new (memory) StageWind();
}

void DestroyStageWind(StageWind* wind, hxgl::IMemoryAllocator* allocator) {
  if (wind == nullptr) return;
  // The grass winds are raw pointers the destructor would not release, so they go first. The
  // allocator passed in must be the one that created the record.
  ReleaseStageWind(wind);
  wind->~StageWind();
  if (allocator != nullptr) allocator->Free(wind);
}

void SetUpStageWind(StageWind* wind, hxgl::IMemoryAllocator* allocator) {
  if (wind == nullptr) return;
  // Releases the grass winds of an earlier set-up before their pointers are overwritten. It also
  // nulls the allocator, so the new one has to be stored after it.
  ReleaseStageWind(wind);
  wind->allocator = allocator;
  for (int32_t v = 0; v < kStageWindViews; ++v) {
    // The view's preset and direction marks stay at 5 and 9, so a later ApplyWindPreset with 0 and
    // 0 is still carried out.
    SetGustPreset(&wind->gust[v], 0, 0);
    wind->grassWind[v] = hxgl::grass::CWind::Create(allocator);
  }
}

void ReleaseStageWind(StageWind* wind) {
  if (wind == nullptr) return;
  for (hxgl::grass::CWind*& grass : wind->grassWind) {
    if (grass != nullptr) grass->Release();
    grass = nullptr;
  }
  ClearViews(wind);
  wind->allocator = nullptr;
}

// Preset 2 with direction 1 gives 300 * 0.7071068, about 212.1, in x and z. Preset 0 has strength
// 0, so it gives a zero vector in any direction.
hxgl::S_VECTOR4 GetStageWindColour(int32_t preset, int32_t direction) {
  const hxgl::S_VECTOR4 d = GetStageWindDirection(direction);
  const float s = GetStageWindLevel(preset).strength;
  return hxgl::S_VECTOR4{d.x * s, d.y * s, d.z * s, d.w};
}

// Negative indices wrap into the tables rather than reading before them.
const StageWindLevel& GetStageWindLevel(int32_t preset) { return kPresets[Wrap(preset, kStageWindPresets)].level; }

hxgl::S_VECTOR4 GetStageWindDirection(int32_t direction) {
  const float* d = kDirections[Wrap(direction, kStageWindDirections)];
  return hxgl::S_VECTOR4{d[0], d[1], d[2], 0.0f};
}

float GetStageWindJitter(int32_t direction) { return kJitter[Wrap(direction, kStageWindDirections)]; }

void ApplyWindPreset(StageWind* wind, int32_t view, int32_t preset, int32_t direction) {
  if (wind == nullptr || view < 0 || view >= kStageWindViews) return;
  if (wind->preset[view] == preset && wind->direction[view] == direction) return;
  for (int32_t i = 0; i < 4; ++i) wind->scales[view][i] = 1.0f;
  wind->preset[view] = preset;
  wind->direction[view] = direction;
  wind->vector[view] = GetStageWindColour(preset, direction);
  // Numbers outside the tables are still stored, and the vector uses their wrapped values, but the
  // gust state keeps its former settings. Preset 7, for instance, takes the strength of preset 2.
  if (preset < 0 || preset >= kStageWindPresets || direction < 0 || direction >= kStageWindDirections) return;
  SetGustPreset(&wind->gust[view], preset, direction);
}

const float* GetStageTreeWindParams() { return kTreeParams; }

// The pointer stays the record's own: releasing or setting up the wind again releases the object,
// so fetch it anew afterwards. It is also null when the view's grass wind could not be made.
hxgl::grass::CWind* GetGrassWind(const StageSettings* settings, int32_t view) {
  if (settings == nullptr || settings->wind == nullptr || view < 0 || view >= kStageWindViews) return nullptr;
  return settings->wind->grassWind[view];
}
