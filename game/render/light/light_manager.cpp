// The light manager: pools, rings, defaults, the parameter file, the
// per-frame animation and the per-view lists.
//
// Sections: 1. ring and record helpers  2. defaults and tables  3. adding
// and removing lights  4. animation  5. collection  6. free operations
// 7. the process-wide manager

#include "game/render/light/light_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "engine/scene/scene_context.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/data/tables/serial_stream.h"
#include "game/render/frame/render_queue.h"
#include "game/render/light/light_services.h"

namespace {

// Set by CreateLightManager and null again after DestroyLightManager. The free functions below
// test it and do nothing, or answer false, while it is null.
LightManager* g_manager = nullptr;

// The stepping is paused: game-mode flag 0x1000 with one of the pause bits.
constexpr uint32_t kGameModeFlagLightsHeld = 0x1000;
constexpr uint32_t kGameModePauseBits = 0x60;
// Lights this far from the eye or farther are tested against the frustum
// and the stage objects around them, nearer ones against occlusion.
constexpr float kFarLightDistance = 5000.0f;

// The reset frame block registers the sun and the two fills in these slots.
constexpr uint32_t kDefaultDirectionalSlots = 3;

// The sky-light defaults of every view light record (words 5..15).
constexpr float kViewRecordValues[11] = {0.0f,    55408.9f, 1.0f,    0.73295f, 1.51642f, 2.13928f,
                                         0.5f,    0.25905f, 0.24312f, 0.24101f, 0.8f};
constexpr uint32_t kViewRecordKind = 4;

void Copy4(float* out, const float* in) { std::memcpy(out, in, 4 * sizeof(float)); }

float Distance3(const float* a, const float* b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// This wipes the ring members too, so AttachRings has to follow before an index is taken.
void ZeroState(LightState* s) { std::memset(static_cast<void*>(s), 0, sizeof(*s)); }

// The rings run on index storage inside the state itself. Attach leaves them marked as not owning
// it, so Release will not hand it to the heap, and a byte copy of a state would leave its rings
// pointing into the source.
void AttachRings(LightState* s) {
  LightPools& p = s->pools;
  for (uint32_t v = 0; v < kFrameLightViews; ++v) {
    p.directionalRing[v].Attach(p.directionalRingStorage[v], kDirectionalLightsPerView);
  }
  p.pointRing.Attach(p.pointRingStorage, kFramePointLights);
  p.spotRing.Attach(p.spotRingStorage, kFrameSpotLights);
}

// The current state's pools and outputs emptied, every ring full again.
void ClearState(LightState* s) {
  // Indices handed out earlier mean nothing after this, as every ring starts again from 0. The
  // shadow texture, the view light records and the frame interval are left as they are.
  LightPools& p = s->pools;
  for (PointLight& light : p.point) ClearPointLightRecord(&light);
  for (SpotLight& light : p.spot) ClearSpotLightRecord(&light);
  p.pointLive = 0;
  p.spotLive = 0;
  p.pointRing.Fill();
  p.spotRing.Fill();
  std::memset(static_cast<void*>(&s->out.point), 0, sizeof(s->out.point));
  std::memset(static_cast<void*>(&s->out.spot), 0, sizeof(s->out.spot));
  DirectionalLightSet& d = s->out.directional;
  std::memset(static_cast<void*>(&d), 0, sizeof(d));
  for (uint32_t v = 0; v < kFrameLightViews; ++v) {
    // Zero is not the empty state of a slot: its key and kind must read -1, so the slots are
    // cleared after the memset over the whole set.
    for (DirectionalSlot& slot : d.slots[v]) ClearDirectionalSlotRecord(&slot);
    p.directionalRing[v].Fill();
    p.regionBox[v] = nullptr;
  }
  std::memset(s->out.ambient, 0, sizeof(s->out.ambient));
}

// The direction-and-colour copy of a 64-byte record into a pool record.
void SetPointBase(PointLight* light) {
  // Each animation step rebuilds the colour from baseColour, so the copy has to be taken before
  // ActivatePointLight scales the live colour by the class factor.
  Copy4(light->basePosition, light->position);
  Copy4(light->previousPosition, light->position);
  Copy4(light->baseColour, light->colour);
  Copy4(light->baseThird, light->third);
}

// A class record, or null outside 0..16.
const LightClass* ClassOf(const LightManager& m, int32_t c) {
  return c >= 0 && c < static_cast<int32_t>(kLightClassCount) ? &m.lightClasses[c] : nullptr;
}

// Whole records of `floats` values from sub-file n of the container into
// `out` (at most `records`); the rest as it was.
void ReadRecords(const LinkDataContainer& container, const uint8_t* bytes, uint32_t n, float* out, uint32_t floats,
                 uint32_t records) {
  uint32_t offset = 0, size = 0;
  if (!container.GetSubFileRange(n, &offset, &size)) return;
  // Only whole records count: with 3 floats a record takes 12 bytes, so a 40-byte sub-file gives 3
  // records and its last 4 bytes stay unread.
  const uint32_t available = std::min(records, size / (floats * 4));
  CArchive archive;
  if (!archive.OpenTable(bytes + offset, size)) return;
  for (uint32_t r = 0; r < available; ++r) {
    // Values pass through this local, so a failed read leaves its record in `out` untouched while
    // the records before it stay stored. It holds 6 floats, the most a caller may ask for.
    float record[6];
    archive.SerializeDwordArray(record, floats);
    if (archive.HasFailed()) return;
    std::memcpy(out + r * floats, record, floats * sizeof(float));
  }
}

}  // namespace

// ------------------------------------------------------ 1. ring and records

void FreeIndexRing::Attach(int32_t* storage, uint32_t size) {
  // Frees storage the ring owns before switching; the new storage stays the caller's, because
  // ownsRing is left at 0.
  Release();
  ring = storage;
  capacity = size;
  Fill();
}

void FreeIndexRing::Fill() {
  if (ring == nullptr) return;
  // Rising order makes the takes after a fill give 0, 1, 2 and so on, which InitDefaults relies on
  // to reserve the first slots.
  for (uint32_t i = 0; i < capacity; ++i) ring[i] = static_cast<int32_t>(i);
  freeCount = capacity;
  head = 0;
}

bool FreeIndexRing::Allocate(uint32_t size) {
  Release();
  if (size == 0) return false;
  void* storage = GetProgramHeap().heap.AllocObject(size * static_cast<uint32_t>(sizeof(int32_t)));
  if (storage == nullptr) return false;
  ring = static_cast<int32_t*>(storage);
  capacity = size;
  // Tells Release that this storage came from the program heap and has to go back there.
  ownsRing = 1;
  Fill();
  return true;
}

void FreeIndexRing::Release() {
  // An attached ring passes through unchanged: its storage pointer, capacity and free indices all
  // stay usable.
  if (ownsRing == 0) return;
  GetProgramHeap().heap.Free(ring);
  ring = nullptr;
  capacity = 0;
  freeCount = 0;
  head = 0;
  ownsRing = 0;
}

int32_t FreeIndexRing::Take() {
  if (ring == nullptr || capacity == 0) return 0;
  // With nothing free this still answers with the index at the head and changes no state, and that
  // index may be in use. Callers therefore compare their live count with the pool size before they
  // take.
  const int32_t index = ring[head];
  if (freeCount != 0) {
    head = (head + 1) % capacity;
    --freeCount;
  }
  return index;
}

void FreeIndexRing::Return(int32_t index) {
  if (ring == nullptr || freeCount == capacity) return;
  // The free indices lie in freeCount places from the head, wrapping at the end. With capacity 4,
  // head 3 and freeCount 2 they are at 3 and 0, so the returned one goes to (2 + 3) % 4 = 1 and is
  // handed out after those two.
  ring[(freeCount + head) % capacity] = index;
  ++freeCount;
}

void ClearPointLightRecord(PointLight* light) {
  std::memset(static_cast<void*>(light), 0, sizeof(*light));
  // Class 0 and view slot 0 are real values, so zeroing alone would leave a free record looking
  // assigned.
  light->lightClass = -1;
  light->viewSlot = -1;
}

void ClearSpotLightRecord(SpotLight* light) {
  std::memset(static_cast<void*>(light), 0, sizeof(*light));
  light->viewSlot = -1;
}

void ClearDirectionalSlotRecord(DirectionalSlot* slot) {
  std::memset(static_cast<void*>(slot), 0, sizeof(*slot));
  slot->key = -1;
  slot->kind = -1;
}

// The four attenuation terms point and spot lights share.
static void FillAttenuation(float out[4], float range, float falloffScale, float exponent) {
  // Range 100, falloff scale 2 and exponent 1 give a reach of 200 and the terms 0.000025, 2, 1 and
  // 10000. The last is the squared range, from which the collection takes its culling radius; a
  // reach of 0 gives a first term of 0 instead of a division by zero.
  const float reach = range * falloffScale;
  out[0] = reach != 0.0f ? 1.0f / (reach * reach) : 0.0f;
  out[1] = 1.0f + exponent;
  out[2] = 1.0f;
  out[3] = range * range;
}

// Floats 8..11 are not written, so they keep what the caller had there; AddDynamicLight passes a
// zeroed array.
void FillLightRecord(float out[kPointLightFloats], const float position[4], const float colour[4], float range,
                     float falloffScale, float exponent) {
  Copy4(out, position);
  Copy4(out + 4, colour);
  FillAttenuation(out + 12, range, falloffScale, exponent);
}

// The class values come from the parameter file: a spread that is negative,
// not a number or beyond what one random draw can reach is held to 0..65535.
static uint32_t PhaseChoices(float phaseSpread) {
  // Written as a negated test so that a NaN, which fails every comparison, also ends here with a
  // single choice.
  if (!(phaseSpread >= 0.0f)) return 1;
  // The fraction is dropped and one is added so that the spread's whole value can itself be drawn:
  // 9.7 gives 10 choices, 0 to 9.
  return static_cast<uint32_t>(std::min(phaseSpread, 65535.0f)) + 1;
}

// The whole units of `time` within a period of `period` units. A period under
// one unit, beyond the integer range or not a number has no phase to step
// through; a non-finite time stands at the period's start.
static float PhaseWithin(float period, float time) {
  // The upper bound keeps the integer cast below defined, and the lower one keeps the divisor of
  // fmod from becoming 0.
  if (!(period >= 1.0f && period < 2147483648.0f) || !std::isfinite(time)) return 0.0f;
  const auto whole = static_cast<double>(static_cast<int32_t>(period));
  // Both sides are cut to whole units first: a period of 20.6 and a time of 47.9 give fmod(47, 20)
  // = 7.
  return static_cast<float>(std::fmod(std::trunc(static_cast<double>(time)), whole));
}

void SetLightStencilValue(LightStencil* stencil, uint32_t value) {
  if (stencil == nullptr) return;
  *stencil = LightStencil{3, 3, value, 1, {}};
}

bool IsBlackColour(const float colour[4]) {
  // The fourth value does not count: AddDynamicLight sets it to 1 even for a black preset, which
  // would otherwise never pass as black.
  return std::fabs(colour[0]) <= kLightBlackEpsilon && std::fabs(colour[1]) <= kLightBlackEpsilon &&
         std::fabs(colour[2]) <= kLightBlackEpsilon;
}

// --------------------------------------------------- 2. defaults and tables

LightManager::LightManager() {
  // The order matters: zeroing clears ownsRing, so the Release inside Attach frees nothing, and
  // ClearState can fill the rings only once they have storage.
  ZeroState(&state);
  ZeroState(&spare);
  AttachRings(&state);
  AttachRings(&spare);
  ClearState(&state);
  ClearState(&spare);
  jitterPeriod = 10;
}

LightManager::~LightManager() { FreeBuffers(); }

// Empties the live state alone; InitDefaults clears the spare one as well.
void LightManager::ClearAll() { ClearState(&state); }

void LightManager::FreeBuffers() {
  for (LightState* s : {&state, &spare}) {
    LightPools& p = s->pools;
    // Returns heap storage where a ring owns some. The rings attached in the constructor own none
    // and come through unchanged.
    for (FreeIndexRing& ring : p.directionalRing) ring.Release();
    p.pointRing.Release();
    p.spotRing.Release();
  }
}

void LightManager::InitDefaults() {
  ClearAll();
  for (LightState* s : {&state, &spare}) {
    if (s == &spare) ClearState(s);
    // The outputs as every frame block starts (the default group of two
    // directional lights, the constant templates, the ambient colours).
    hxgl::CDX9Texture* const keepShadow = s->out.shadowTexture;
    // The shadow texture pointer is saved before the reset and put back after it, so the state
    // keeps its texture whatever the reset does to the block.
    ResetFrameLightBlock(&s->out);
    s->out.shadowTexture = keepShadow;
    DirectionalLightSet& d = s->out.directional;
    for (uint32_t v = 0; v < kFrameLightViews; ++v) {
      // The reset block's default slots keep their indices off the row's ring.
      for (uint32_t i = kDefaultDirectionalSlots; i < kDirectionalLightsPerView; ++i) {
        ClearDirectionalSlotRecord(&d.slots[v][i]);
      }
      s->pools.directionalRing[v].Fill();
      // The ring was filled in order just above, so these takes remove exactly indices 0, 1 and 2.
      // Without them the next AddDirectionalLight would be given slot 0 and overwrite the sun; now
      // the first index it can get is 3.
      for (uint32_t i = 0; i < kDefaultDirectionalSlots; ++i) s->pools.directionalRing[v].Take();
      for (uint32_t r = 0; r < kViewLightRecords; ++r) {
        ViewLightRecord& record = s->viewRecords[v][r];
        std::memset(&record, 0, sizeof(record));
        record.words[4] = kViewRecordKind;
        std::memcpy(record.values, kViewRecordValues, sizeof(kViewRecordValues));
      }
    }
    // Stands in until the first Update writes the measured ticks per frame.
    s->pools.frameInterval = 1.0f;
  }
  jitterPeriod = 10;
  ApplyLightSetToRenderer(0);
}

bool LightManager::LoadParams() {
  // The tables are copied into the manager during the call, so the file can go when this returns.
  WholeLinkDataFile file(kLightParamsFile);
  if (file.data() == nullptr) return false;
  return LoadParamsFromBytes(file.data(), file.size());
}

bool LightManager::LoadParamsFromBytes(const uint8_t* bytes, uint32_t size) {
  if (bytes == nullptr || size == 0) return false;
  LinkDataContainer container;
  // The container only describes the caller's bytes; nothing is written.
  if (!container.Attach(0, const_cast<uint8_t*>(bytes), size)) return false;
  // A sub-file that is missing or short leaves the values already in the table for the records it
  // does not give, and the call still returns true: success means that the container could be
  // attached.
  ReadRecords(container, bytes, 1, &colourPresets[0].red, 3, kLightPresetCount);
  ReadRecords(container, bytes, 2, &attenuationPresets[0].range, 3, kLightPresetCount);
  // Record k + 1 of the class table is class k; its record 0 is not read.
  float classes[kLightClassCount + 1][6];
  // The current classes go in first, so a class the file has no record for is copied back
  // unchanged. Class 0 sits at record 1, and record 0 exists just to take the file's leading
  // record.
  for (uint32_t k = 0; k < kLightClassCount; ++k) std::memcpy(classes[k + 1], &lightClasses[k], 24);
  ReadRecords(container, bytes, 3, &classes[0][0], 6, kLightClassCount + 1);
  for (uint32_t k = 0; k < kLightClassCount; ++k) std::memcpy(&lightClasses[k], classes[k + 1], 24);
  ReadRecords(container, bytes, 4, &extraRecords[0][0], 3, kLightExtraRecords);
  return true;
}

// ----------------------------------------------- 3. adding and removing lights

uint32_t LightManager::AddDynamicLight(uint32_t a, uint32_t b, int32_t c, const float position[4]) {
  LightPools& p = state.pools;
  // The live count is tested before the take because an empty ring would hand out the index of a
  // light that is still in use.
  if (p.pointLive >= kFramePointLights || position == nullptr) return kPointLightNone;
  const auto index = static_cast<uint32_t>(p.pointRing.Take());
  PointLight& light = p.point[index];
  ClearPointLightRecord(&light);
  // Presets outside the tables read as black with no reach.
  const LightColourPreset colour = b < kLightPresetCount ? colourPresets[b] : LightColourPreset{};
  const LightAttenuationPreset att = a < kLightPresetCount ? attenuationPresets[a] : LightAttenuationPreset{};
  const float rgba[4] = {colour.red, colour.green, colour.blue, 1.0f};
  float record[kPointLightFloats] = {};
  FillLightRecord(record, position, rgba, att.range, att.falloffScale, att.exponent);
  // The copy starts at position and runs on through colour, third and attenuation, so those
  // members have to stay adjacent and in this order.
  std::memcpy(light.position, record, sizeof(record));
  std::memset(light.third, 0, sizeof(light.third));
  SetPointBase(&light);
  light.range = att.range;
  ActivatePointLight(&light, c);
  return index;
}

void LightManager::ActivatePointLight(PointLight* light, int32_t c) {
  light->lightClass = c;
  light->active = 1;
  // The live count goes up here and not in the two callers; FreePointRecord is where it comes
  // down.
  ++state.pools.pointLive;
  if (const LightClass* cls = ClassOf(*this, c)) {
    // The base colour stays unscaled. Update later passes this same factor as the lowest intensity
    // of the pulse, so the light starts at its floor: factor 0.25 begins at a quarter. A class
    // outside 0..16 is stored but gives no factor.
    for (float& component : light->colour) component = component * cls->colourFactor;
    light->oneShot = cls->oneShot != 0 ? 1 : 0;
  }
}

uint32_t LightManager::AddStageLight(const StageLightDesc& desc, int32_t c) {
  LightPools& p = state.pools;
  if (p.pointLive >= kFramePointLights) return kPointLightNone;
  const auto index = static_cast<uint32_t>(p.pointRing.Take());
  PointLight& light = p.point[index];
  ClearPointLightRecord(&light);
  std::memcpy(light.position, desc.constants, sizeof(desc.constants));
  SetPointBase(&light);
  // Takes the range back from the squared reach, 10000 giving 100; the max keeps a negative value
  // from turning into NaN.
  light.range = std::sqrt(std::max(desc.constants[kPointLightSquaredReach], 0.0f));
  // The pointer alone is kept and later passed on to the view lists, so the region has to outlive
  // the light.
  light.region = desc.region;
  ActivatePointLight(&light, c);
  return index;
}

void LightManager::FreePointRecord(uint32_t index) {
  LightPools& p = state.pools;
  if (p.pointLive == 0) return;
  // Callers have to make sure that the record is in use: nothing here tests `active`, and
  // returning a free index would put it into the ring twice.
  --p.pointLive;
  ClearPointLightRecord(&p.point[index]);
  p.pointRing.Return(static_cast<int32_t>(index));
}

void LightManager::RemovePointLight(uint8_t fade, uint32_t index) {
  if (index >= kFramePointLights) return;
  PointLight& light = state.pools.point[index];
  // A free record is not returned twice.
  if (light.active == 0) return;
  if (fade != 0) {
    // The clock restarts so that the fade has its full length from now, and a second call during a
    // fade begins the time again. The record stays taken until the animation marks it finished and
    // CollectPointLights frees it.
    light.elapsed = 0.0f;
    light.fadingOut = fade;
    return;
  }
  FreePointRecord(index);
}

uint32_t LightManager::AddDirectionalLight(uint32_t view, uint8_t shadow, int32_t key, int32_t kind, float intensity,
                                           const float direction[4], const float colour[4]) {
  if (view >= kFrameLightViews || direction == nullptr || colour == nullptr) return kDirectionalSlotNone;
  DirectionalLightSet& d = state.out.directional;
  // Each view has its own count and ring, so an index has meaning only together with its view:
  // slot 3 of view 0 and slot 3 of view 1 are different lights.
  if (d.slotsUsed[view] >= kDirectionalLightsPerView) return kDirectionalSlotNone;
  const auto index = static_cast<uint32_t>(state.pools.directionalRing[view].Take());
  DirectionalSlot& slot = d.slots[view][index];
  ClearDirectionalSlotRecord(&slot);
  Copy4(slot.light.direction, direction);
  Copy4(slot.light.colour, colour);
  slot.base = slot.light;
  slot.shadow = shadow;
  slot.key = key;
  slot.kind = kind;
  slot.intensity = intensity;
  slot.active = 1;
  ++d.slotsUsed[view];
  return index;
}

void LightManager::FreeDirectionalSlot(uint32_t view, uint32_t index) {
  if (view >= kFrameLightViews || index >= kDirectionalLightsPerView) return;
  DirectionalLightSet& d = state.out.directional;
  // The active test keeps an index from entering the ring twice, which would later give one slot
  // to two lights.
  if (d.slotsUsed[view] == 0 || d.slots[view][index].active == 0) return;
  --d.slotsUsed[view];
  state.pools.directionalRing[view].Return(static_cast<int32_t>(index));
  ClearDirectionalSlotRecord(&d.slots[view][index]);
}

void LightManager::SetRegionBox(uint32_t view, const hxgl::S_BOX_BOUNDS* box) {
  // Stores the pointer and not the bounds. CaptureInto reads it again at each capture, so the box
  // must stay alive until it is replaced or cleared.
  if (view < kFrameLightViews) state.pools.regionBox[view] = box;
}

uint32_t LightManager::AddSpotLight(const float position[4], const float direction[4], const float colour[4],
                                    float range, float falloffScale, float exponent, float outerAngle,
                                    float innerAngle) {
  LightPools& p = state.pools;
  if (p.spotLive >= kFrameSpotLights || position == nullptr || direction == nullptr || colour == nullptr) {
    return kSpotLightNone;
  }
  const auto index = static_cast<uint32_t>(p.spotRing.Take());
  SpotLight& light = p.spot[index];
  ClearSpotLightRecord(&light);
  float* c = light.constants;
  Copy4(c, position);
  Copy4(c + kSpotLightDirection, direction);
  Copy4(c + 8, colour);
  static_assert(kSpotLightSquaredReach == 19, "the squared reach ends the spot light's attenuation terms");
  FillAttenuation(c + 16, range, falloffScale, exponent);
  // The cone is set before the copy to `base` below, so the base record is complete with
  // attenuation and cone.
  hxgl::SetSpotLightCone(c, outerAngle, innerAngle);
  std::memcpy(light.base, c, sizeof(light.base));
  light.range = range;
  light.cone[0] = outerAngle;
  light.cone[1] = innerAngle;
  light.active = 1;
  ++p.spotLive;
  return index;
}

uint32_t LightManager::AddSpotLightFromRecord(const float desc[kSpotLightFloats]) {
  LightPools& p = state.pools;
  if (p.spotLive >= kFrameSpotLights || desc == nullptr) return kSpotLightNone;
  const auto index = static_cast<uint32_t>(p.spotRing.Take());
  SpotLight& light = p.spot[index];
  ClearSpotLightRecord(&light);
  std::memcpy(light.constants, desc, sizeof(light.constants));
  std::memcpy(light.base, desc, sizeof(light.base));
  // The description carries finished constants and no angles, so `cone` keeps the zeros from the
  // clearing and just the range is worked back from the squared reach.
  light.range = std::sqrt(std::max(desc[kSpotLightSquaredReach], 0.0f));
  light.active = 1;
  ++p.spotLive;
  return index;
}

void LightManager::FreeSpotLight(uint32_t index) {
  LightPools& p = state.pools;
  // Spot lights have no fade: the record is free at once. A second call for the same index stops
  // at the active test.
  if (index >= kFrameSpotLights || p.spotLive == 0 || p.spot[index].active == 0) return;
  --p.spotLive;
  ClearSpotLightRecord(&p.spot[index]);
  p.spotRing.Return(static_cast<int32_t>(index));
}

// ---------------------------------------------------------------- 4. animation

void LightManager::Update() {
  LightPools& p = state.pools;
  p.frameInterval = static_cast<float>(GetCurrentTicksPerFrame());
  // Being held stops the animation alone. The lists below are still rebuilt, so lights stay
  // visible as they last stood while the camera may move.
  const bool held = TestGameModeFlags(kGameModeFlagLightsHeld, 0) && TestGameModeFlags(kGameModePauseBits, 0);
  if (!held) {
    for (uint32_t i = 0; i < kFramePointLights; ++i) {
      const PointLight& light = p.point[i];
      const LightClass* cls = ClassOf(*this, light.lightClass);
      // A light whose class is outside the table is passed over unless it is fading, so it keeps
      // its colour and position until something else changes them.
      if (light.active == 0 || (light.fadingOut == 0 && cls == nullptr)) continue;
      // A fading light without a class draws no phase and has no pulse.
      const LightClass none{};
      const LightClass& k = cls != nullptr ? *cls : none;
      // Drawn anew for every light on every step, so a class with a spread flickers unevenly where
      // one without it pulses regularly.
      const uint32_t r = RandomInt(PhaseChoices(k.phaseSpread));
      AnimatePointLight(i, k.onTime, k.offTime, static_cast<float>(r), k.colourFactor, k.jitterAmplitude,
                        jitterPeriod);
    }
  }
  // Collection follows the animation, so the lists carry this step's colours and positions. With a
  // single view the lists of view 1 are not rebuilt and keep their last contents.
  const uint32_t views = GetLightServices().splitViewActive() ? 2 : 1;
  for (uint32_t v = 0; v < views; ++v) {
    CollectDirectionalLights(v);
    CollectPointLights(v);
    CollectSpotLights(v);
  }
}

// A fading light is dimmed and nothing else. For the others the pulse gives an intensity, the
// fade-in scales it, the colour is rebuilt from the base and the position is jittered. Nothing is
// freed here: `finished` is raised, and CollectPointLights acts on it.
void LightManager::AnimatePointLight(uint32_t index, float onTime, float offTime, float offset, float minIntensity,
                                     float amplitude, int32_t period) {
  if (index >= kFramePointLights) return;
  PointLight& light = state.pools.point[index];
  const float frame = state.pools.frameInterval;
  float step = frame;
  if (light.fadingOut != 0) {
    // Tested before the dimming, so the light is marked finished on the step after its clock has
    // reached the fade time.
    if (light.elapsed >= kPointLightFadeTime) {
      light.finished = 1;
      return;
    }
    const float a = 1.0f - light.elapsed / kPointLightFadeTime;
    for (int c = 0; c < 4; ++c) light.colour[c] = light.baseColour[c] * a;
    light.elapsed += step;
    return;
  }
  const float t = onTime + offTime;
  const float u = PhaseWithin(t, light.elapsed + offset);
  float v;
  // The pulse rises over onTime and falls over offTime. With 10 and 20, phase 5 gives 5 / 10 = 0.5
  // and phase 25 gives 1 - 15 / 20 = 0.25. With both at 0 the value is a steady 1.
  if (u <= onTime && onTime > 0.0f) {
    v = u / onTime;
  } else {
    v = offTime != 0.0f ? 1.0f - (u - onTime) / offTime : 1.0f;
  }
  float intensity = std::max(minIntensity, v);
  if (intensity > 1.0f) intensity = 1.0f;
  // Halfway through fadeInTime the pulse counts half. Once the time is reached, fadeInTime is set
  // to 0, because pulseTime wraps back to 0 in the jitter code and would otherwise start the
  // fade-in again.
  if (light.fadeInTime > 0.0f) {
    intensity = intensity * light.pulseTime / light.fadeInTime;
    if (light.pulseTime >= light.fadeInTime) light.fadeInTime = 0.0f;
  }
  for (int c = 0; c < 4; ++c) light.colour[c] = light.baseColour[c] * intensity;
  // Compared with the clock before this step is added, so a one-shot ends on the first step that
  // begins with a whole on and off time behind it.
  if (light.oneShot != 0 && t <= light.elapsed) light.finished = 1;
  if (amplitude > 0.0f && period > 0) {
    // The light moves from its previous position to a target beside its base. With period 10, a
    // pulse time of 3 gives f = 0.3; at a multiple of 10 the remainder is 0, f becomes 1 and the
    // light arrives.
    const int32_t e = static_cast<int32_t>(light.pulseTime) % period;
    const float f = e == 0 ? 1.0f : static_cast<float>(e) / static_cast<float>(period);
    for (int c = 0; c < 3; ++c) {
      const float target = light.basePosition[c] + amplitude * light.jitterDirection[c];
      light.position[c] = light.previousPosition[c] + f * (target - light.previousPosition[c]);
    }
    if (e == 0) {
      // On arrival each axis gets a new direction of -1, 0 or 1. The cast comes before the
      // subtraction so that 0 - 1 is taken as a signed number.
      for (int c = 0; c < 3; ++c) light.jitterDirection[c] = static_cast<float>(static_cast<int32_t>(NextRandom() % 3) - 1);
      Copy4(light.previousPosition, light.position);
      // Period 10 wraps the time from 1000 on. This happens only where the remainder is 0, so the
      // jitter goes on without a jump.
      if (light.pulseTime >= static_cast<float>(period) * 100.0f) light.pulseTime = 0.0f;
    }
  }
  light.pulseTime += frame;
  // The random offset stays in the clock: frame 1 with offset 3 moves it by 4. A phase spread
  // therefore also speeds up the pulse and brings the end of a one-shot nearer.
  step = offset + frame;
  light.elapsed += step;
}

// --------------------------------------------------------------- 5. collection

void LightManager::CollectDirectionalLights(uint32_t v) {
  if (v >= kFrameLightViews) return;
  DirectionalLightSet& d = state.out.directional;
  // The view's lists are built from nothing each time, so entries past the count read as zeros.
  // The slots are the lasting record and keep their indices.
  std::memset(d.lights[v], 0, sizeof(d.lights[v]));
  std::memset(d.stencil[v], 0, sizeof(d.stencil[v]));
  std::memset(d.key[v], 0, sizeof(d.key[v]));
  std::memset(d.kind[v], 0, sizeof(d.kind[v]));
  std::memset(d.shadow[v], 0, sizeof(d.shadow[v]));
  d.count[v] = 0;
  for (uint32_t i = 0; i < kDirectionalLightsPerView; ++i) {
    DirectionalSlot& slot = d.slots[v][i];
    if (slot.active == 0) continue;
    slot.built = 0;
    // The sun and the sky fill are built even when black.
    if (i >= 2 && IsBlackColour(slot.light.colour)) continue;
    // The list is packed, so a list position is not a slot index: active slots 0, 1 and 4 fill
    // positions 0, 1 and 2, provided none is left out as black.
    const uint32_t k = d.count[v];
    d.lights[v][k] = slot.light;
    d.stencil[v][k] = slot.stencil;
    d.key[v][k] = slot.key;
    d.kind[v][k] = slot.kind;
    d.shadow[v][k] = slot.shadow;
    slot.built = 1;
    if (++d.count[v] == kDirectionalLightsPerView) break;
  }
}

bool LightManager::IsCulled(uint32_t view, const float position[3], float radius, const float eye[3]) const {
  const LightServices& services = GetLightServices();
  // True means that the light is left out. The distance is to its centre, whatever the radius: a
  // light 6000 away goes by frustum and surrounding objects, one 4000 away by the occlusion test
  // alone.
  if (Distance3(eye, position) >= kFarLightDistance) {
    return !services.sphereInStageFrustum(view, position, radius) || services.stageObjectsAround(view, position);
  }
  return services.stageOcclusionTest(position, view, radius);
}

void LightManager::CollectPointLights(uint32_t v) {
  if (v >= kFrameLightViews) return;
  PointLightSet& out = state.out.point;
  LightPools& p = state.pools;
  std::memset(out.constants[v], 0, sizeof(out.constants[v]));
  std::memset(out.stencil[v], 0, sizeof(out.stencil[v]));
  std::memset(static_cast<void*>(out.region[v]), 0, sizeof(out.region[v]));
  std::memset(out.flags[v], 0, sizeof(out.flags[v]));
  out.count[v] = 0;
  const LightServices& services = GetLightServices();
  float eye[3] = {0.0f, 0.0f, 0.0f};
  // Without an eye the distances are measured from the origin, and anything the service may have
  // written is wiped.
  if (!services.viewEye(v, eye)) eye[0] = eye[1] = eye[2] = 0.0f;

  struct Candidate {
    float distance;
    uint32_t index;
  };
  Candidate regional[kFramePointLights];
  uint32_t others[kFramePointLights];
  uint32_t regionalCount = 0, otherCount = 0;
  for (uint32_t j = 0; j < kFramePointLights; ++j) {
    PointLight& light = p.point[j];
    if (light.active == 0) continue;
    // These two fields are shared by the views, so after an Update with two views they describe
    // view 1, the last one collected.
    light.visible = 0;
    light.viewSlot = -1;
    // A finished light is freed before the black test: a light that ends
    // black would otherwise keep its record for good.
    if (light.finished != 0) {
      // Update collects view 0 first, so a finished light is freed there and view 1 no longer
      // meets it.
      FreePointRecord(j);
      continue;
    }
    if (IsBlackColour(light.colour)) continue;
    const float radius = std::sqrt(std::max(light.attenuation[3], 0.0f));
    const float d = Distance3(eye, light.position);
    if (IsCulled(v, light.position, radius, eye)) continue;
    // Lights with a region are written first, nearest to farthest; the rest follow in pool order.
    if (light.region != nullptr) {
      regional[regionalCount++] = {d, j};
    } else {
      others[otherCount++] = j;
    }
  }
  // Nearest first; equal distances keep their order.
  for (uint32_t i = 1; i < regionalCount; ++i) {
    const Candidate c = regional[i];
    uint32_t k = i;
    while (k > 0 && regional[k - 1].distance > c.distance) {
      regional[k] = regional[k - 1];
      --k;
    }
    regional[k] = c;
  }
  auto emit = [&](uint32_t j) {
    PointLight& light = p.point[j];
    const uint32_t k = out.count[v];
    std::memcpy(out.constants[v][k], light.position, kPointLightFloats * sizeof(float));
    out.stencil[v][k] = light.stencil;
    const float radius = std::sqrt(std::max(light.attenuation[3], 0.0f));
    // The region is passed on only while the light's sphere is in the stage frustum. Otherwise the
    // light itself is still written, with a null region.
    const bool inside = light.region != nullptr && services.sphereInStageFrustum(v, light.position, radius);
    out.region[v][k] = inside ? light.region : nullptr;
    out.flags[v][k] = light.flag;
    light.viewSlot = static_cast<int32_t>(k);
    light.visible = 1;
    ++out.count[v];
  };
  for (uint32_t i = 0; i < regionalCount; ++i) emit(regional[i].index);
  for (uint32_t i = 0; i < otherCount; ++i) emit(others[i]);
}

void LightManager::CollectSpotLights(uint32_t v) {
  if (v >= kFrameLightViews) return;
  SpotLightSet& out = state.out.spot;
  std::memset(out.constants[v], 0, sizeof(out.constants[v]));
  std::memset(out.stencil[v], 0, sizeof(out.stencil[v]));
  std::memset(out.key[v], 0, sizeof(out.key[v]));
  out.count[v] = 0;
  float eye[3] = {0.0f, 0.0f, 0.0f};
  if (!GetLightServices().viewEye(v, eye)) eye[0] = eye[1] = eye[2] = 0.0f;
  for (SpotLight& light : state.pools.spot) {
    if (light.active == 0) continue;
    light.visible = 0;
    light.viewSlot = -1;
    if (IsBlackColour(light.constants + 8)) continue;
    // The constants begin with the position, which is why the same array serves as the position in
    // the culling call below.
    const float radius = std::sqrt(std::max(light.constants[kSpotLightSquaredReach], 0.0f));
    if (IsCulled(v, light.constants, radius, eye)) continue;
    const uint32_t k = out.count[v];
    std::memcpy(out.constants[v][k], light.constants, sizeof(light.constants));
    out.stencil[v][k] = light.stencil;
    out.key[v][k] = light.key;
    light.viewSlot = static_cast<int32_t>(k);
    light.visible = 1;
    if (++out.count[v] == kFrameSpotLights) break;
  }
}

void LightManager::CaptureInto(FrameLightBlock* block) const {
  if (block == nullptr) return;
  // The texture belongs to the block and not to the manager, so the capture leaves the block with
  // the one it had.
  hxgl::CDX9Texture* const shadow = block->shadowTexture;
  block->directional = state.out.directional;
  for (uint32_t v = 0; v < kFrameLightViews; ++v) {
    // Has to come after the directional copy, which overwrites the block's region boxes; the boxes
    // set through SetRegionBox live in the pools.
    SetFrameRegionBox(&block->directional.regionBox[v], state.pools.regionBox[v]);
  }
  block->point = state.out.point;
  block->spot = state.out.spot;
  std::memcpy(block->ambient, state.out.ambient, sizeof(block->ambient));
  block->shadowTexture = shadow;
}

PointLight* LightManager::GetPointLight(uint32_t index) {
  // Free records are returned too, so a caller has to look at `active` before treating the result
  // as a light.
  return index < kFramePointLights ? &state.pools.point[index] : nullptr;
}

SpotLight* LightManager::GetSpotLight(uint32_t index) {
  return index < kFrameSpotLights ? &state.pools.spot[index] : nullptr;
}

DirectionalSlot* LightManager::GetDirectionalSlot(uint32_t view, uint32_t index) {
  if (view >= kFrameLightViews || index >= kDirectionalLightsPerView) return nullptr;
  return &state.out.directional.slots[view][index];
}

ViewLightRecord* LightManager::GetViewLightRecord(uint32_t view, uint32_t record) {
  if (view >= kFrameLightViews || record >= kViewLightRecords) return nullptr;
  return &state.viewRecords[view][record];
}

float* LightManager::GetAmbient(uint32_t view) { return view < kFrameLightViews ? state.out.ambient[view] : nullptr; }

float LightManager::ClassPeriod(int32_t n) const {
  const LightClass* cls = ClassOf(*this, n);
  return cls != nullptr ? cls->onTime + cls->offTime : 0.0f;
}

void LightManager::ScalePointLightColour(uint32_t index, float factor) {
  if (PointLight* light = GetPointLight(index)) {
    // Works from the base colour, so repeated calls do not add up: 0.5 twice still gives half. The
    // next animation step of the light writes its own colour over this.
    for (int c = 0; c < 4; ++c) light->colour[c] = light->baseColour[c] * factor;
  }
}

void LightManager::OffsetPointLightBase(uint32_t index, const float offset[3]) {
  PointLight* light = GetPointLight(index);
  if (light == nullptr || offset == nullptr) return;
  // Moves the point the jitter aims at, and repeated calls add up. The visible position follows
  // only through the jitter step, so a light without jitter stays where it is.
  for (int c = 0; c < 3; ++c) light->basePosition[c] += offset[c];
}

// ---------------------------------------------------------- 6. free operations

void ApplyLightSetToContext(hxgl::CSceneContext* context, const FrameLightBlock& block, uint32_t view) {
  if (context == nullptr || context->data == nullptr || view >= kFrameLightViews) return;
  const uint32_t capacity = context->capacityWord;
  // The smallest of the view's count, the list size and the room the context was made with, so the
  // copy at the end cannot run past the context's lights.
  const uint32_t n = std::min(std::min(block.directional.count[view], kDirectionalLightsPerView),
                              hxgl::SceneLightCount(capacity, 0));
  // Clears bits 0..3 and 8..14 and keeps the rest; the light count then goes in at the low end.
  uint32_t word = context->useWord & ~0x7F0Fu;
  word |= n;
  if (float* ambient = context->Ambient()) {
    word |= hxgl::kSceneAmbientBit;
    std::memcpy(ambient, block.ambient[view], 4 * sizeof(float));
  }
  context->useWord = word;
  std::memcpy(context->data, block.directional.lights[view], n * sizeof(DirectionalLight));
}

void ApplyLightSetToRenderer(uint32_t view, uint32_t block) {
  if (view >= kFrameLightViews) return;
  ApplyLightSetToContext(GetLightServices().rendererLightContext(), *GetFrameLightBlock(block), view);
}

void ApplyLightSetToRenderer(uint32_t view) {
  RenderQueue* queue = GetRenderQueue();
  if (queue == nullptr) return;
  // Takes the block being read, whereas CaptureLightsIntoWriteBlock fills the one being written.
  ApplyLightSetToRenderer(view, queue->GetReadIndex());
}

bool ExtendBoxAlongLight(uint32_t view, hxgl::S_VECTOR4 box[2], float length) {
  if (g_manager == nullptr || box == nullptr || view >= kFrameLightViews) return false;
  hxgl::S_MATRIX44 camera;
  if (!GetLightServices().viewCameraMatrix(view, &camera)) return false;
  const float* d = g_manager->state.out.directional.slots[view][0].light.direction;
  const hxgl::S_VECTOR4 direction{d[0], d[1], d[2], 0.0f};
  hxgl::S_VECTOR4 turned;
  // Turned as a direction, so the camera matrix's translation does not shift it.
  hxgl::Vec3TransformNormal(&turned, &camera, &direction);
  const float shift[3] = {turned.x * length, turned.y * length, turned.z * length};
  float* lo = &box[0].x;
  float* hi = &box[1].x;
  for (int c = 0; c < 3; ++c) {
    const float l = lo[c], h = hi[c];
    // Each axis covers the box and its shifted copy: 0..10 with a shift of -4 becomes -4..10.
    // Taking the min and max of both ends also puts a reversed pair in order.
    lo[c] = std::min({l, h, l + shift[c], h + shift[c]});
    hi[c] = std::max({l, h, l + shift[c], h + shift[c]});
  }
  box[0].w = 1.0f;
  box[1].w = 1.0f;
  return true;
}

namespace {
// Bright values are compressed, and `b` sets where the curve reaches 1: with b = 0.25, x = 1 gives
// 1.25 / 2 = 0.625 and x = 2 gives 2 * 1.5 / 3 = 1.
float ColourCurve(float x, float b) { return x * (b * x + 1.0f) / (x + 1.0f); }
}  // namespace

void ApplyLightColourCurve(float out[4], float a, float b, float red, float green, float blue, float w) {
  if (out == nullptr) return;
  out[0] = ColourCurve(a * red, b);
  out[1] = ColourCurve(a * green, b);
  out[2] = ColourCurve(a * blue, b);
  out[3] = w;
}

void ApplyLightColourCurve(DirectionalLight* out, const DirectionalLight* in, uint32_t n, float a, float b) {
  if (out == nullptr || in == nullptr) return;
  for (uint32_t i = 0; i < n; ++i) {
    // Copied before the first write, so `out` and `in` may be the same array.
    const DirectionalLight source = in[i];
    out[i].direction[0] = source.direction[0];
    out[i].direction[1] = source.direction[1];
    out[i].direction[2] = source.direction[2];
    out[i].direction[3] = source.direction[3];
    ApplyLightColourCurve(out[i].colour, a, b, source.colour[0], source.colour[1], source.colour[2],
                          source.colour[3]);
  }
}

void SubmitViewLightScaled(uint32_t view) { GetLightServices().submitViewLightToDeferred(view, 0.15f); }

void SubmitViewLightByState(uint32_t view) {
  const LightServices& services = GetLightServices();
  services.submitViewLightToDeferred(view, services.stageViewState(view) == 5 ? 0.05f : 0.0f);
}

// Expects a unit vector, since y goes straight into the arcsine. Yaw 0 looks along -z and +x gives
// a negative yaw: (1, 0, 0) yields -pi/2. A light pointing straight down, y = -1, has a pitch of
// +pi/2.
void LightDirectionToAngles(const float direction[3], float* yaw, float* pitch) {
  if (direction == nullptr || yaw == nullptr || pitch == nullptr) return;
  const float x = direction[0], y = direction[1], z = direction[2];
  // A vertical direction has no heading, and its horizontal length would make the division below
  // meaningless, so yaw is set to 0.
  if (std::fabs(x) <= kLightBlackEpsilon && std::fabs(z) <= kLightBlackEpsilon) {
    *yaw = 0.0f;
  } else {
    const float length = std::sqrt(x * x + z * z);
    const float nx = x / length, nz = z / length;
    if (nz == 0.0f) {
      *yaw = nx >= 0.0f ? -1.5707964f : 1.5707964f;
    } else {
      const float angle = std::acos(std::clamp(-nz, -1.0f, 1.0f));
      *yaw = nx >= 0.0f ? -angle : angle;
    }
  }
  *pitch = std::asin(std::clamp(-y, -1.0f, 1.0f));
}

// ------------------------------------------------------ 7. process-wide manager

LightManager* GetLightManager() { return g_manager; }

LightManager* CreateLightManager() {
  // A repeated call returns the manager already there with its lights. The defaults and the
  // parameter file are not loaded here; InitDefaults and LoadParams do that.
  if (g_manager == nullptr) g_manager = NewOnProgramHeap<LightManager>();
  return g_manager;
}

void DestroyLightManager() {
  if (g_manager == nullptr) return;
  DeleteOnProgramHeap(g_manager);
  g_manager = nullptr;
}

void UpdateLightManager() {
  if (g_manager != nullptr) g_manager->Update();
}

void ClearLightManager() {
  if (g_manager != nullptr) g_manager->ClearAll();
}

void CaptureLightsIntoWriteBlock() {
  RenderQueue* queue = GetRenderQueue();
  if (g_manager == nullptr || queue == nullptr) return;
  // Copies the lists as the last Update built them, so it belongs after UpdateLightManager in a
  // step; called earlier it would pass on the previous step's lights.
  g_manager->CaptureInto(GetFrameLightBlock(queue->GetWriteIndex()));
}
