#include "game/stage/stage_area_effects.h"

#include <cmath>

#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/render/frame/render_queue.h"
#include "game/stage/stage_heights.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_support.h"

using hxgl::S_VECTOR4;

namespace {

StageAreaEffectTable* g_table = nullptr;

// Entries are spread over the three frame blocks: each step runs a third of
// them with three times the step's time.
constexpr int32_t kUpdateStride = 3;
constexpr float kStopSpreadSeconds = 3.0f;
constexpr float kRandomScale = 1.0f / 65536.0f;
constexpr float kLightLift = 10.0f;
// A slot's light is the stage's shortcut's: the same none value and presets.
static_assert(kAreaNoLight == kStageNoLight && kAreaLightIndexMax == kStageLightPresetMax);
constexpr float kLayoutBoxHalf = 100.0f;
// Sub-effects appear only between these distances from a view's player.
constexpr float kNearestSeen = 1000.0f;
constexpr float kFarthestSeen = 4000.0f;
constexpr float kOcclusionRadius = 100.0f;
constexpr uint32_t kModeViewsFollowCameras = 0x1000;

// A slot holds its effect object's handle: the effect id in the low 16
// bits, the object's instance serial above them. A second object of the
// same effect has a serial, and its handle must not be taken for none, or
// the sub-effect could never stop it.
bool IsEffectId(int32_t id) { return id >= 0 && (id & 0xFFFF) < kAreaEffectObjectIds; }

float RandomFraction() { return static_cast<float>(NextRandom()) * kRandomScale; }

bool IsEntryIndex(int32_t index) { return index >= 0 && index < kAreaEffectEntries; }

void ClearEntry(StageAreaEffectEntry* entry) {
  for (int32_t s = 0; s < kAreaSubEffectSlots; ++s) StopAreaSubEffect(entry, s, true);
  entry->centre = {0.0f, 0.0f, 0.0f, 1.0f};
  entry->definition = nullptr;
  entry->stopping = 0;
}

const StageAreaEffectRow* ChooseRow(const StageAreaEffectDefinition& definition) {
  const int32_t count = definition.rowCount < kAreaEffectRowCapacity ? definition.rowCount : kAreaEffectRowCapacity;
  if (count <= 0 || definition.weightSum == 0) return nullptr;
  uint32_t value = NextRandom() % definition.weightSum;
  for (int32_t r = 0; r < count; ++r) {
    if (value < definition.rows[r].weight) return &definition.rows[r];
    value -= definition.rows[r].weight;
  }
  // The weights add up to less than the stored sum: the last row.
  return &definition.rows[count - 1];
}

// A signed distance from the centre between the row's bounds: a random
// sign, then a random fraction of the span.
float RandomOffset(const StageAreaEffectRow& row) {
  const float sign = (NextRandom() & 1u) != 0 ? -1.0f : 1.0f;
  return sign * (row.radiusMin + (row.radiusMax - row.radiusMin) * RandomFraction());
}

// The lowest layout area the box of +-100 around the point touches.
int32_t FirstLayoutArea(const S_VECTOR4& point) {
  const S_VECTOR4 lower{point.x - kLayoutBoxHalf, point.y, point.z - kLayoutBoxHalf, 1.0f};
  const S_VECTOR4 upper{point.x + kLayoutBoxHalf, point.y, point.z + kLayoutBoxHalf, 1.0f};
  uint32_t areas[4] = {};
  CollectCellAreasInActiveLayout(&lower, areas, &upper);
  for (int32_t word = 0; word < 4; ++word) {
    if (areas[word] == 0) continue;
    for (int32_t bit = 0; bit < 32; ++bit) {
      if ((areas[word] >> bit) & 1u) return word * 32 + bit;
    }
  }
  return -1;
}

bool PlayerPosition(int32_t view, float out[4]) {
  const StageServices& services = GetStageServices();
  if ((services.gameModeFlags() & kModeViewsFollowCameras) != 0) return services.viewCameraPosition(view, out);
  return services.playerActorPosition(view, out);
}

}  // namespace

// ---------------------------------------------------------- the table's life ---

StageAreaEffectTable* CreateStageAreaEffects() {
  if (g_table != nullptr) return g_table;
  g_table = NewOnProgramHeap<StageAreaEffectTable>();
  return g_table;
}

void DestroyStageAreaEffects() {
  if (g_table == nullptr) return;
  ResetAreaEffects(g_table);
  StageAreaEffectTable* table = g_table;
  g_table = nullptr;
  DeleteOnProgramHeap(table);
}

StageAreaEffectTable* GetStageAreaEffects() { return g_table; }

// ---------------------------------------------------------- the operations ---

int32_t PlaceAreaEffect(StageAreaEffectTable* table, const S_VECTOR4* centre) {
  if (table == nullptr || centre == nullptr) return -1;
  const int32_t index = IsEntryIndex(table->last) ? (table->last + 1) % kAreaEffectEntries : 0;
  table->last = index;
  StageAreaEffectEntry& entry = table->entries[index];
  for (int32_t s = 0; s < kAreaSubEffectSlots; ++s) StopAreaSubEffect(&entry, s, true);
  entry.centre = {centre->x, centre->y, centre->z, 1.0f};
  entry.definition = &table->definitions[0];
  // A reused entry that was winding down spawns again: a place left
  // stopping would be cleared on its first update and show nothing.
  entry.stopping = 0;
  return index;
}

void StopAreaEffect(StageAreaEffectTable* table, int32_t index, bool gradual) {
  if (table == nullptr || !IsEntryIndex(index)) return;
  StageAreaEffectEntry& entry = table->entries[index];
  if (!gradual) {
    ClearEntry(&entry);
    return;
  }
  if (entry.definition == nullptr) return;
  for (StageAreaSubEffect& slot : entry.slots) {
    const float remaining = static_cast<float>(NextRandom()) * kStopSpreadSeconds * kRandomScale;
    slot.duration = slot.elapsed + remaining;
  }
  entry.stopping = 1;
}

void ResetAreaEffects(StageAreaEffectTable* table) {
  if (table == nullptr) return;
  for (StageAreaEffectEntry& entry : table->entries) ClearEntry(&entry);
  table->last = 0;
}

void EmptyAreaEffectTable(StageAreaEffectTable* table) {
  if (table == nullptr) return;
  ResetAreaEffects(table);
  // Copied from one empty record: g++ 12 fails to compile the assignment
  // of a value-initialised temporary in this loop under ThreadSanitizer.
  static const StageAreaEffectDefinition kEmpty{};
  for (StageAreaEffectDefinition& definition : table->definitions) definition = kEmpty;
}

void UpdateAreaEffects(StageAreaEffectTable* table, float dt) {
  if (table == nullptr) return;
  const RenderQueue* queue = GetRenderQueue();
  const int32_t block = queue != nullptr ? static_cast<int32_t>(queue->GetWriteIndex()) : 0;
  for (int32_t i = 0; i < kAreaEffectEntries; ++i) {
    if (i % kUpdateStride != block) continue;
    UpdateAreaEffect(table, i, dt * static_cast<float>(kUpdateStride));
  }
}

void UpdateAreaEffect(StageAreaEffectTable* table, int32_t index, float dt) {
  if (table == nullptr || !IsEntryIndex(index)) return;
  StageAreaEffectEntry& entry = table->entries[index];
  if (entry.definition == nullptr) return;
  bool busy = false;
  for (int32_t s = 0; s < kAreaSubEffectSlots; ++s) {
    StageAreaSubEffect& slot = entry.slots[s];
    if (slot.elapsed < slot.duration) {
      if (IsEffectId(slot.effect)) {
        if (IsAreaSubEffectHidden(&slot, &entry)) {
          StopAreaSubEffect(&entry, s, false);
        } else {
          MoveAreaSubEffect(&slot);
        }
      }
      slot.elapsed += dt;
      busy = true;
    } else {
      StopAreaSubEffect(&entry, s, true);
      if (entry.stopping == 0) StartAreaSubEffect(&entry, s);
    }
  }
  if (entry.stopping != 0 && !busy) ClearEntry(&entry);
}

void StartAreaSubEffect(StageAreaEffectEntry* entry, int32_t slotIndex) {
  if (entry == nullptr || slotIndex < 0 || slotIndex >= kAreaSubEffectSlots) return;
  StopAreaSubEffect(entry, slotIndex, true);
  if (entry->definition == nullptr) return;
  const StageAreaEffectRow* row = ChooseRow(*entry->definition);
  if (row == nullptr) return;
  StageAreaSubEffect& slot = entry->slots[slotIndex];

  slot.position.x = entry->centre.x + RandomOffset(*row);
  slot.position.z = entry->centre.z + RandomOffset(*row);
  slot.position.y = entry->centre.y;
  slot.position.w = 1.0f;
  slot.position.y = GetGroundHeightAt(&slot.position, nullptr, &slot.hitGroup);
  slot.layoutCell = FirstLayoutArea(slot.position);

  if (IsAreaSubEffectHidden(&slot, entry)) {
    StopAreaSubEffect(entry, slotIndex, false);
    return;
  }
  const float point[4] = {slot.position.x, slot.position.y, slot.position.z, 1.0f};
  const int32_t effect = GetStageServices().startEffectObject(row->effectId, point, row->attached != 0);
  slot.effect = IsEffectId(effect) ? effect : kAreaNoEffect;
  const float lifted[4] = {point[0], point[1] + kLightLift, point[2], 1.0f};
  slot.light = AddStageDynamicLight(row->lightRadius, row->lightColour, lifted);
  const float spread = row->durationSpread;
  slot.duration = row->baseDuration + 2.0f * (spread * RandomFraction() - spread * 0.5f);
}

void StopAreaSubEffect(StageAreaEffectEntry* entry, int32_t slotIndex, bool clear) {
  if (entry == nullptr || slotIndex < 0 || slotIndex >= kAreaSubEffectSlots) return;
  StageAreaSubEffect& slot = entry->slots[slotIndex];
  const StageServices& services = GetStageServices();
  if (IsEffectId(slot.effect) && services.effectObjectExists(slot.effect)) services.stopEffectObject(slot.effect);
  // Effect object ids are handed out again once their effect ends: a kept
  // id would later stop or move whatever effect took it over.
  slot.effect = kAreaNoEffect;
  RemoveStageDynamicLight(&slot.light);
  if (!clear) return;
  slot.position = {0.0f, 0.0f, 0.0f, 1.0f};
  slot.duration = 0.0f;
  slot.elapsed = 0.0f;
  slot.drift = {0.0f, 0.0f, 0.0f, 0.0f};
  slot.scale = 1.0f;
  slot.layoutCell = -1;
  slot.hitGroup = -1;
}

void MoveAreaSubEffect(StageAreaSubEffect* slot) {
  if (slot == nullptr) return;
  const StageServices& services = GetStageServices();
  const float point[4] = {slot->position.x, slot->position.y, slot->position.z, slot->position.w};
  float drift[4] = {};
  if (!services.gimmickDriftAt(point, drift)) return;
  slot->drift = {drift[0], drift[1], drift[2], 0.0f};
  slot->position.x += drift[0];
  slot->position.y += drift[1];
  slot->position.z += drift[2];
  if (IsEffectId(slot->effect) && services.effectObjectExists(slot->effect)) {
    const float moved[4] = {slot->position.x, slot->position.y, slot->position.z, 1.0f};
    services.moveEffectObject(slot->effect, moved);
  }
}

bool IsAreaSubEffectHidden(const StageAreaSubEffect* slot, const StageAreaEffectEntry* /*entry*/) {
  if (slot == nullptr) return true;
  const StageServices& services = GetStageServices();
  const S_VECTOR4& p = slot->position;
  const int32_t views = services.secondViewActive() ? 2 : 1;
  for (int32_t view = 0; view < views; ++view) {
    // The layout's area test (by slot->layoutCell) and its object test
    // near the point are not built: neither excludes a point yet.
    if (!IsInsideStageArea(&p)) continue;
    float player[4] = {};
    if (!PlayerPosition(view, player)) continue;
    const float dx = p.x - player[0];
    const float dy = p.y - player[1];
    const float dz = p.z - player[2];
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance < kNearestSeen || distance > kFarthestSeen) continue;
    if (StageOcclusionTest(&p, view, kOcclusionRadius)) continue;
    return false;
  }
  return true;
}
