// The HUD's player screen effect slots: the screen point to world mapping
// through the effect cameras, the slot operations and the table's life.

#include "game/effect/player_effect_slots.h"

#include <cmath>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/shadow_geometry.h"
#include "game/effect/effect_handles.h"
#include "game/effect/effect_operations.h"
#include "game/effect/effect_play.h"
#include "game/effect/effect_root.h"
#include "game/effect/normal_effect_object.h"

// Sections: the screen point, helpers, the slots, the table's life.

namespace Effect {

PlayerEffectSlots* g_pPlayerEffectSlots = nullptr;

namespace {

constexpr int32_t kFirstBase[kEffectSlotPlayers] = {1934, 2651};
constexpr int32_t kIdsPerSlot = 5;
constexpr float kHalfWidth = 640.0f;
constexpr float kHalfHeight = 360.0f;
// The gauge hangs this far below the slot, along the slot's first angle.
constexpr float kGaugeDrop = 90.0f;
// Offsets from the slot's base of the ids its main handle (the two loops)
// and its gauge handle may name.
constexpr int32_t kMainFirst = 0;
constexpr int32_t kMainLast = 1;
constexpr int32_t kGauge = 4;

}  // namespace

// --------------------------------------------------------- the screen point ---

int32_t PlayerSlotEffectBase(int32_t p, int32_t i) {
  if (p < 0 || p >= kEffectSlotPlayers || i < 0 || i >= kEffectSlotsPerPlayer) return -1;
  return kFirstBase[p] + kIdsPerSlot * i;
}

bool ScreenPointToEffectWorld(int32_t p, const ScreenPoint& point, hxgl::S_VECTOR4* out) {
  if (g_pEffectRoot == nullptr || p < 0 || p >= kEffectSlotPlayers || out == nullptr) return false;
  const hxgl::S_CAMERA& camera = g_pEffectRoot->cameras[p].params;
  if (!(camera.farPlane > 0.0f)) return false;
  hxgl::S_MATRIX44 inverse{};
  if (!hxgl::MatrixInverseFull(&inverse, camera.viewProjection)) return false;
  const hxgl::S_VECTOR4 ndc{(point.x - kHalfWidth) / kHalfWidth, (kHalfHeight - point.y) / kHalfHeight,
                            kEffectSlotDepth / camera.farPlane, 1.0f};
  hxgl::S_VECTOR4 world{};
  hxgl::Vec4Transform(&world, &inverse, &ndc);
  if (!(std::fabs(world.w) > 1e-12f)) return false;
  *out = hxgl::S_VECTOR4{world.x / world.w, world.y / world.w, world.z / world.w, 1.0f};
  return true;
}

// ------------------------------------------------------------------ helpers ---

namespace {

// The ids a held reference of the slot may name: the slot makes the only
// effects of its ids.
struct OwnIds {
  int32_t first;
  int32_t last;
};
OwnIds MainIds(int32_t base) { return OwnIds{base + kMainFirst, base + kMainLast}; }
OwnIds GaugeIds(int32_t base) { return OwnIds{base + kGauge, base + kGauge}; }

// The reference still names the effect the slot made: a gone effect's cell
// reads -1, and once another effect takes the cell it reads that effect's
// handle, whose id is not one of the slot's.
bool NamesOwnEffect(const uint32_t* ref, OwnIds ids) {
  if (ref == nullptr) return false;
  const uint32_t id = HandleId(*ref);
  return id >= static_cast<uint32_t>(ids.first) && id <= static_cast<uint32_t>(ids.last);
}

// Stops the held effect (when its handle still names it) and lets go of
// the reference.
void StopHandle(const uint32_t** ref, OwnIds ids, bool fade) {
  if (NamesOwnEffect(*ref, ids)) StopEffectByHandle(**ref, fade);
  *ref = nullptr;
}

// The one-shot of the slot (its single-instance object, the chain head of
// its id) is still playing.
bool OneShotInUse(int32_t base, bool alternate) {
  const CNormalEffectObject* head = GetFirstEffectObject(base + (alternate ? 3 : 2));
  return head != nullptr && head->IsActive();
}

// A held effect of the slot's current style is moved (while its object is
// in use) and kept: true. One of another style is stopped (`fade`) and let
// go; false then, and when nothing is held.
bool MoveHeld(const uint32_t** ref, OwnIds ids, bool sameStyle, const hxgl::S_MATRIX44& matrix, bool fade) {
  if (*ref == nullptr) return false;
  if (sameStyle) {
    CNormalEffectObject* object = NamesOwnEffect(*ref, ids) ? FindEffectObject(**ref) : nullptr;
    if (object != nullptr && object->IsActive()) SetEffectObjectMatrix(object, matrix);
    return true;
  }
  StopHandle(ref, ids, fade);
  return false;
}

bool WorldPointOf(int32_t p, const ScreenPoint& point, hxgl::S_VECTOR4* out) {
  *out = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  return ScreenPointToEffectWorld(p, point, out);
}

}  // namespace

// ---------------------------------------------------------------- the slots ---

void PlayerEffectSlots::Clear() {
  for (int32_t p = 0; p < kEffectSlotPlayers; ++p) {
    for (int32_t i = 0; i < kEffectSlotsPerPlayer; ++i) {
      main_[p][i] = nullptr;
      gauge_[p][i] = nullptr;
      states_[p][i] = PSS_IDLE;
    }
  }
}

void PlayerEffectSlots::PlayOnce(int32_t p, int32_t i, const ScreenPoint& point, bool alternate) {
  if (!Valid(p, i)) return;
  const int32_t base = PlayerSlotEffectBase(p, i);
  StopHandle(&main_[p][i], MainIds(base), false);
  hxgl::S_VECTOR4 at{};
  WorldPointOf(p, point, &at);
  if (g_pEffectRoot != nullptr) {
    // A single-instance effect: it is named by its id, no handle is kept.
    if (CNormalEffectObject* object = g_pEffectRoot->AcquireEffectObject(base + (alternate ? 3 : 2))) {
      StartEffectObject(object, TranslationOf(at), nullptr, 1, 0);
    }
  }
  states_[p][i] = PSS_ONE_SHOT;
  StopHandle(&gauge_[p][i], GaugeIds(base), true);
}

void PlayerEffectSlots::UpdateLoopA(int32_t p, int32_t i, const ScreenPoint& point, const hxgl::S_VECTOR4& angles,
                                    bool alternate) {
  UpdateLoop(p, i, point, angles, alternate, PSS_LOOP_A);
}

void PlayerEffectSlots::UpdateLoopB(int32_t p, int32_t i, const ScreenPoint& point, const hxgl::S_VECTOR4& angles,
                                    bool alternate) {
  UpdateLoop(p, i, point, angles, alternate, PSS_LOOP_B);
}

void PlayerEffectSlots::UpdateLoop(int32_t p, int32_t i, const ScreenPoint& point, const hxgl::S_VECTOR4& angles,
                                   bool alternate, int32_t style) {
  if (!Valid(p, i)) return;
  hxgl::S_VECTOR4 at{};
  WorldPointOf(p, point, &at);
  hxgl::S_MATRIX44 matrix{};
  MakeEulerRotationMatrix(&matrix, &angles);
  matrix.m[3][0] = at.x;
  matrix.m[3][1] = at.y;
  matrix.m[3][2] = at.z;
  matrix.m[3][3] = 1.0f;
  const int32_t base = PlayerSlotEffectBase(p, i);
  if (MoveHeld(&main_[p][i], MainIds(base), states_[p][i] == style, matrix, false)) return;
  if (states_[p][i] == PSS_ONE_SHOT && OneShotInUse(base, alternate)) return;
  // Loop ids are not single-instance: each start is an object of its own.
  main_[p][i] = CreateAndPlayAt(style == PSS_LOOP_A ? base + 1 : base, matrix, 1.0f);
  states_[p][i] = style;
  StopHandle(&gauge_[p][i], GaugeIds(base), true);
}

void PlayerEffectSlots::UpdateScaled(int32_t p, int32_t i, const ScreenPoint& point, const hxgl::S_VECTOR4& angles,
                                     float scale, bool alternate) {
  if (!Valid(p, i)) return;
  const uint32_t*& gauge = gauge_[p][i];
  const int32_t base = PlayerSlotEffectBase(p, i);
  if (!(std::fabs(scale) > kEffectSlotMinScale)) {
    StopHandle(&gauge, GaugeIds(base), true);
    return;
  }
  hxgl::S_VECTOR4 at{};
  WorldPointOf(p, point, &at);
  at.y -= kGaugeDrop * std::cos(angles.x);
  at.z -= kGaugeDrop * std::sin(angles.x);
  hxgl::S_VECTOR4 rotation{};
  hxgl::QuatFromEuler(&rotation, &angles);
  const hxgl::S_VECTOR4 stretch{1.0f, scale, 1.0f, 1.0f};
  hxgl::S_MATRIX44 matrix{};
  hxgl::MatrixFromScaleQuatTrans(&matrix, &stretch, &rotation, &at);
  if (MoveHeld(&gauge, GaugeIds(base), states_[p][i] == PSS_LOOP_B, matrix, true)) return;
  if (states_[p][i] == PSS_ONE_SHOT && OneShotInUse(base, alternate)) return;
  gauge = CreateAndPlayAt(base + kGauge, matrix, 1.0f);
  states_[p][i] = PSS_LOOP_B;
}

void PlayerEffectSlots::StopAll(int32_t p) {
  if (p < 0 || p >= kEffectSlotPlayers) return;
  for (int32_t i = 0; i < kEffectSlotsPerPlayer; ++i) {
    const int32_t base = PlayerSlotEffectBase(p, i);
    StopHandle(&main_[p][i], MainIds(base), false);
    StopHandle(&gauge_[p][i], GaugeIds(base), false);
    states_[p][i] = PSS_IDLE;
  }
}

// ------------------------------------------------------------ the table's life ---

PlayerEffectSlots* CreatePlayerEffectSlots() {
  if (g_pPlayerEffectSlots == nullptr) g_pPlayerEffectSlots = NewOnProgramHeap<PlayerEffectSlots>();
  return g_pPlayerEffectSlots;
}

void DestroyPlayerEffectSlots() {
  if (g_pPlayerEffectSlots != nullptr) DeleteOnProgramHeap(g_pPlayerEffectSlots);
  g_pPlayerEffectSlots = nullptr;
}

void ClearSideEffectSlots() {
  if (g_pPlayerEffectSlots != nullptr) g_pPlayerEffectSlots->Clear();
}

}  // namespace Effect
