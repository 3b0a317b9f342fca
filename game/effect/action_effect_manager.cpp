// The requests, entries, limits and per-frame step of the action effect
// manager; the scene-start resets are in effect_managers.cpp.

#include <algorithm>
#include <initializer_list>

#include "game/effect/action_effect_manager.h"
#include "game/effect/effect_handles.h"
#include "game/effect/effect_operations.h"
#include "game/effect/effect_play.h"
#include "game/effect/effect_root.h"
#include "game/effect/effect_services.h"
#include "game/effect/normal_effect_object.h"

// Sections: the kind table, helpers, the request, requests, starting, the
// node sweep, per frame, stopping, moving, queries, limits.

namespace Effect {

namespace {

// The highest kind accepted, inclusive: the table has 76 rows, and the range checks compare with
// `>`.
constexpr uint32_t kMaxKind = 75;
// Marks entries made by Request from a plain effect id. The kind table leaves row 54 unset, so no
// table effect shares the number.
constexpr uint32_t kSingleIdKind = 54;
constexpr int32_t kNoCounter = -1;
constexpr int32_t kTokenSlotNear = -2;  // kinds 5, 6: token slot 3
constexpr int32_t kNearTokenSlot = 3;
// Equal to kTokenSlotNear but kept in the id column, so the two do not clash. PrepareEntry
// replaces it by a real id or -1.
constexpr int32_t kButtonEffect = -2;   // ids of kinds 48, 49

// One action kind: its effects with their nodes, how they start, the
// action sound, the limit of a non-player request and the placement.
struct KindRow {
  uint8_t count;
  int16_t ids[4];
  uint8_t nodes[4];
  uint8_t start;
  int16_t sound;    // action sound, -1 none
  int8_t limit;     // kind counter, kTokenSlotNear or kNoCounter
  uint8_t scaled;   // columns scaled by (1.5, 1.5, 15, 1)
  float forward;    // added to the translation's z
  bool used;
};

// Builds a row at compile time: ids left out stay -1 and nodes left out stay 0. Kind 19 gets ids
// 65, 66, 66, -1 on nodes 1, 7, 8, 0. Being evaluated for a constexpr table, a fifth id or node
// would be an out-of-bounds write and fail to compile.
constexpr KindRow Row(uint8_t start, std::initializer_list<int16_t> ids, std::initializer_list<uint8_t> nodes = {},
                      int16_t sound = -1, int8_t limit = kNoCounter, uint8_t scaled = 0, float forward = 0.0f) {
  KindRow r{0, {-1, -1, -1, -1}, {0, 0, 0, 0}, start, sound, limit, scaled, forward, true};
  for (int16_t id : ids) r.ids[r.count++] = id;
  uint8_t n = 0;
  for (uint8_t node : nodes) r.nodes[n++] = node;
  return r;
}

// Indexed directly by kind. Rows that the constructor does not set, such as 0 to 4, 54 and 60,
// keep `used` false, and PrepareEntry leaves their entries alone.
struct KindTable {
  KindRow rows[kMaxKind + 1] = {};
  constexpr KindTable() {
    rows[5] = rows[6] = Row(AST_ACQUIRE_AT, {1}, {}, -1, kTokenSlotNear);
    rows[7] = Row(AST_ACQUIRE_AT, {1});
    const int16_t plain[7] = {5, 6, 11, 9, 10, 2, 3};
    // Kinds 8 to 14 take the ids in list order: kind 10 is k = 2 and starts effect 11.
    for (int k = 0; k < 7; ++k) rows[8 + k] = Row(AST_ACQUIRE_AT, {plain[k]});
    rows[15] = Row(AST_ACQUIRE_AT, {4}, {}, 32);
    rows[16] = Row(AST_NEW_ATTACHED, {70}, {12}, -1, 3);
    rows[17] = Row(AST_NEW_ATTACHED, {71}, {12}, -1, 4);
    rows[18] = Row(AST_NEW_ATTACHED, {64}, {9}, -1, 1);
    rows[19] = Row(AST_NEW_ATTACHED, {65, 66, 66}, {1, 7, 8}, 43, 2);
    rows[20] = Row(AST_ACQUIRE_AT, {67});
    rows[21] = Row(AST_ACQUIRE_AT, {69}, {}, 63);
    rows[22] = Row(AST_NODE_SWEEP, {68}, {}, 64);
    rows[23] = Row(AST_NEW_ATTACHED, {85}, {1}, -1, 5);
    rows[24] = Row(AST_NODE_SWEEP, {62});
    rows[25] = rows[27] = rows[29] = Row(AST_NEW_ATTACHED, {58}, {1}, 44);
    const int16_t attached[7] = {59, 61, 81, 82, 76, 77, 84};
    const uint8_t attachedKinds[7] = {26, 28, 30, 31, 32, 33, 34};
    // The two lists run in parallel and must stay the same length and order: kind 30 is the third
    // in one and gets id 81, the third in the other.
    for (int k = 0; k < 7; ++k) rows[attachedKinds[k]] = Row(AST_NEW_ATTACHED, {attached[k]}, {1});
    rows[35] = Row(AST_NEW_ATTACHED, {42, 42, 42, 42}, {17, 18, 19, 20});
    // One effect id on two nodes; each copy fills its own id and handle slot of the entry.
    rows[36] = Row(AST_NEW_ATTACHED, {41, 41}, {5, 6}, -1, kNoCounter, 1);
    rows[37] = Row(AST_NEW_ATTACHED, {41}, {59}, -1, kNoCounter, 0, -5.0f);
    rows[38] = Row(AST_NEW_ATTACHED, {41}, {1});
    rows[39] = Row(AST_NEW_ATTACHED, {41}, {3}, -1, kNoCounter, 1, 10.0f);
    rows[40] = Row(AST_NEW_ATTACHED, {41}, {4}, -1, kNoCounter, 1, -10.0f);
    rows[41] = Row(AST_NEW_ATTACHED, {1394}, {1}, 313);
    rows[42] = Row(AST_NEW_ATTACHED, {1396}, {1});
    rows[43] = Row(AST_ACQUIRE_AT, {83});
    rows[44] = Row(AST_NEW_ATTACHED, {78}, {1});
    rows[45] = Row(AST_NEW_ATTACHED, {79}, {1});
    rows[46] = Row(AST_NEW_ATTACHED, {80}, {1});
    rows[47] = Row(AST_NEW_ATTACHED, {1399}, {1}, 95);
    rows[48] = rows[49] = Row(AST_NEW_ATTACHED, {kButtonEffect}, {1});
    rows[50] = Row(AST_NEW_ATTACHED, {1417}, {0});
    rows[51] = Row(AST_NEW_RESTART, {44}, {}, 136);
    rows[52] = Row(AST_NEW_RESTART, {44});
    rows[53] = Row(AST_ACQUIRE_AT, {45});
    rows[55] = Row(AST_NEW_AT, {72});
    rows[56] = Row(AST_NEW_AT, {73});
    rows[57] = Row(AST_ACQUIRE_AT, {221});
    rows[58] = Row(AST_NEW_ATTACHED, {282}, {0});
    rows[59] = Row(AST_NEW_ATTACHED, {119, 119, 119, 119}, {9, 10, 13, 14});
    rows[61] = Row(AST_ACQUIRE_AT, {49});
    rows[62] = Row(AST_NEW_AT, {54});
    rows[63] = Row(AST_NEW_AT, {55});
    rows[64] = rows[65] = Row(AST_NODE_SWEEP, {53});
    rows[73] = Row(AST_NODE_SWEEP, {56, 56});
    rows[75] = Row(AST_NEW_ATTACHED, {2074}, {1}, -1, kNoCounter, 0, 20.0f);
  }
};
constexpr KindTable kKinds;

// Surface hits: the column of a surface, the ids of a type by column and
// the token slot of a type (-1: no limit).
constexpr int8_t kSurfaceColumns[16] = {-1, 0, 2, 3, 1, 4, 4, 0, 5, 6, 1, 1, 1, 0, 1, 1};
// One row per hit type, one column per value from kSurfaceColumns. Type 2 on surface 8 uses column
// 5 and so id 1439 - 1 = 1438.
constexpr int16_t kSurfaceIds[5][7] = {
    {1420, 1421, 1422, 1423, 1426, 1424, 1425}, {1427, 1428, 1429, 1430, 1433, 1431, 1432},
    {1434, 1435, 1436, 1437, 1440, 1438, 1439}, {1441, 1442, 1443, 1444, 1447, 1445, 1446},
    {1448, 1448, 1449, 1450, 1448, 1451, 1452},
};
// Types 2 and 3 draw from the same token slot, so hits of one use up the allowance of the other.
// Type 1 is never refused for distance or tokens.
constexpr int8_t kSurfaceTokenSlots[5] = {0, -1, 2, 2, 1};

// The button effects of binding positions 8..15.
constexpr int16_t kButtonIds[8] = {1931, 1932, 1929, 1930, 1927, 1925, 1926, 1928};

// The node sweep's nodes by level, for sides 0 and 1.
constexpr uint32_t kSweepNodes[2][9] = {{25, 5, 3, 9, 10, 12, 15, 17, 29}, {26, 6, 4, 9, 10, 12, 16, 18, 30}};
// The sweep walks its nine node levels in 80 frames and then starts again at level 0.
constexpr uint32_t kSweepCycle = 80;
constexpr uint32_t kSweepLevels = 9;

// The limited kinds and the counter each gives back when stopped.
struct CounterOfKind {
  uint32_t kind;
  int32_t counter;
};
// Must agree with the `limit` values in the kind table for kinds 16 to 19 and 23: TakeCounter uses
// those and StopEntry gives back these. A mismatch would lower the wrong counter.
constexpr CounterOfKind kCountedKinds[6] = {{16, 3}, {17, 4}, {18, 1}, {19, 2}, {23, 5}, {69, 0}};

bool IsPlayer(int32_t variant) { return variant == 0 || variant == 1; }

// The entry keeps a pointer to the handle, not a copy, so each test sees the handle's present
// value. A ref counts as live while the id part of that handle is within the effect id range.
bool IsLiveRef(const uint32_t* ref) { return ref != nullptr && HandleId(*ref) <= static_cast<uint32_t>(kEffectIdCount); }

bool IsSingle(int32_t id) { return g_pEffectRoot != nullptr && g_pEffectRoot->IsSingleInstanceEffect(id); }

// Start mode 2 or 4 of the player characters' own effects.
uint32_t StartModeOf(int32_t id, int32_t variant) {
  // Effects outside this list start with mode 0, as do listed ones for a non-player. Id 1394,
  // which kind 41 uses, gets mode 4 for variant 1.
  if (id != 40 && id != 44 && id != 45 && id != 46 && id != 1394) return 0;
  return variant == 0 ? 2u : variant == 1 ? 4u : 0u;
}

// The translation sits in the fourth row of the matrix.
hxgl::S_VECTOR4 PositionOf(const hxgl::S_MATRIX44& m) { return hxgl::S_VECTOR4{m.m[3][0], m.m[3][1], m.m[3][2], 1.0f}; }

CNormalEffectObject* ObjectOf(const uint32_t* ref) { return IsLiveRef(ref) ? FindEffectObject(*ref) : nullptr; }

void SetColorOf(const uint32_t* ref, float r, float g, float b, float a) {
  if (CNormalEffectObject* object = ObjectOf(ref)) SetEffectObjectColor(object, r, g, b, a);
}

}  // namespace

// -------------------------------------------------------------- the request ---

void ActionEffectRequest::Init() {
  // With variant -1 a fresh request counts as a non-player one, so the counters and tokens apply
  // until the caller sets variant 0 or 1.
  ownerKey = -1;
  matrix = TranslationOf(hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f});
  model = nullptr;
  soundAllowed = 1;
  variant = -1;
  scale = 1.0f;
}

// Recognises only the column 0 id of each type: 1434 gives 2, while 1435, the same type on another
// surface, gives -1.
int32_t GetSurfaceHitType(int32_t id) {
  for (int32_t t = 0; t < 5; ++t) {
    if (kSurfaceIds[t][0] == id) return t;
  }
  return -1;
}

// ----------------------------------------------------------------- requests ---

ActionEffectEntry* CActionEffectManager::FindFreeEntry() {
  for (ActionEffectEntry& entry : entries_) {
    if (entry.IsFree()) return &entry;
  }
  return nullptr;
}

const uint32_t* CActionEffectManager::Request(const ActionEffectRequest& request, int32_t id, uint32_t node) {
  if (id < 0 || id > kMaxEffectId) return nullptr;
  ActionEffectEntry* entry = FindFreeEntry();
  if (entry == nullptr) return nullptr;
  *entry = ActionEffectEntry{};
  entry->variant = request.variant;
  if (IsSingle(id)) {
    // IsSingle is true only with a root present, so the root can be used here without a test.
    // Effects with the attribute are started without the request's matrix, the others are placed
    // at it.
    const bool inPlace = g_pEffectRoot->resources.HasAttributeBit3(id);
    entry->startType = inPlace ? AST_ACQUIRE_HERE : AST_ACQUIRE_AT;
  } else {
    entry->startType = request.model != nullptr ? AST_NEW_ATTACHED : AST_NEW_AT;
  }
  entry->kind = kSingleIdKind;
  entry->ownerKey = request.ownerKey;
  entry->scale = request.scale;
  entry->ids[0] = id;
  if (request.model != nullptr) {
    entry->model = request.model;
    // The node matters only together with a model; without one the effect is placed by the matrix
    // alone.
    entry->nodes[0] = node;
  }
  entry->matrix = request.matrix;
  StartEntry(entry);
  // A single-instance start frees the entry: it keeps no reference.
  return entry->IsFree() ? nullptr : entry->handleRefs[0];
}

// Answers whether an entry was free, not whether an effect is running. RequestKindEntry cannot
// tell that by its result: kind 7 acquires an object, its entry is freed at once and null comes
// back although the effect was started. A non-player request refused by a limit gives true here as
// well.
bool CActionEffectManager::RequestKind(int32_t kind, const ActionEffectRequest& request) {
  if (kind < 0 || kind > static_cast<int32_t>(kMaxKind)) return false;
  ActionEffectEntry* entry = FindFreeEntry();
  if (entry == nullptr) return false;
  RequestKindEntry(kind, request);
  return true;
}

ActionEffectEntry* CActionEffectManager::RequestKindEntry(int32_t kind, const ActionEffectRequest& request) {
  if (kind < 0 || kind > static_cast<int32_t>(kMaxKind)) return nullptr;
  ActionEffectEntry* entry = FindFreeEntry();
  if (entry == nullptr) return nullptr;
  *entry = ActionEffectEntry{};
  entry->kind = static_cast<uint32_t>(kind);
  entry->ownerKey = request.ownerKey;
  entry->scale = request.scale;
  entry->variant = request.variant;
  if (request.model != nullptr) entry->model = request.model;
  entry->matrix = request.matrix;
  // Needs the matrix already in the entry, since it takes a token by that position and then scales
  // and shifts the matrix in place.
  PrepareEntry(request.variant, static_cast<uint32_t>(kind), entry);
  // Has to follow PrepareEntry, which fills in the sound of the kind and would undo an earlier
  // mute.
  if (request.soundAllowed == 0) {
    entry->soundId = -1;
    entry->soundKind = ASK_NONE;
  }
  StartEntry(entry);
  return entry->IsFree() ? nullptr : entry;
}

// Starts the spark of hit type `t` on surface `s`. Surface and type are range-checked first
// because both index tables; false also comes back when a non-player hit gets no token or no entry
// is free.
bool CActionEffectManager::RequestSurfaceHit(int32_t s, const ActionEffectRequest& request, int32_t t) {
  if (s < 0 || s > 15 || t < 0 || t > 4) return false;
  if (!IsPlayer(request.variant)) {
    const int32_t slot = kSurfaceTokenSlots[t];
    if (slot >= 0 && !TakeTokenNear(slot, PositionOf(request.matrix))) return false;
  }
  ActionEffectEntry* entry = FindFreeEntry();
  if (entry == nullptr) return false;
  // Surface 0 has no column of its own (-1) and falls back to column 0.
  const int32_t column = kSurfaceColumns[s] < 0 ? 0 : kSurfaceColumns[s];
  const int32_t id = kSurfaceIds[t][column];
  *entry = ActionEffectEntry{};
  // Stores the hit type as the kind. Types 0 to 4 lie below the first table kind, 5, so lookups by
  // kind keep the two apart.
  entry->kind = static_cast<uint32_t>(t);
  entry->matrix = request.matrix;
  entry->ownerKey = request.ownerKey;
  entry->ids[0] = id;
  entry->variant = request.variant;
  if (IsSingle(id)) {
    entry->startType = AST_ACQUIRE_AT;
  } else if (request.model != nullptr) {
    entry->model = request.model;
    entry->startType = AST_NEW_ATTACHED;
  } else {
    // Without a model to attach to, the spark stands where it was asked.
    entry->startType = AST_NEW_AT;
  }
  StartEntry(entry);
  return true;
}

// Turns a kind into ids, nodes, start type, sound and final matrix, without starting anything. The
// entry's matrix must already be set; StartEntry acts on the result.
void CActionEffectManager::PrepareEntry(int32_t variant, uint32_t kind, ActionEffectEntry* entry) {
  if (entry == nullptr || kind > kMaxKind || !kKinds.rows[kind].used) return;
  const KindRow& row = kKinds.rows[kind];
  for (uint32_t j = 0; j < 4; ++j) {
    entry->ids[j] = row.ids[j];
    entry->nodes[j] = row.nodes[j];
  }
  if (row.ids[0] == kButtonEffect) {
    // Kind 48 asks for the first binding and kind 49 for the second. Position 10 gives
    // kButtonIds[2] = 1929; a non-player or a position outside 8 to 15 gives -1, which StartEntry
    // skips.
    const int32_t p = IsPlayer(variant) ? GetEffectServices().padBindingPosition(variant, kind == 48 ? 1 : 2) : -1;
    entry->ids[0] = p >= 8 && p <= 15 ? kButtonIds[p - 8] : -1;
  }
  entry->startType = row.start;
  if (row.sound >= 0) {
    entry->soundId = row.sound;
    entry->soundKind = ASK_ACTION_SE;
  }
  // Players are exempt from the limits. For others this test also takes the counter or token, so
  // it must run once per request, and it uses the position before any scaling or shift.
  if (!IsPlayer(variant)) {
    const bool refused = row.limit == kTokenSlotNear ? !TakeTokenNear(kNearTokenSlot, PositionOf(entry->matrix))
                         : row.limit >= 0        ? !TakeCounter(row.limit)
                                                 : false;
    // With no start type the effects are skipped in StartEntry, which then frees the entry at its
    // end.
    if (refused) entry->startType = AST_NONE;
  }
  if (row.scaled != 0) {
    const hxgl::S_VECTOR4 s{1.5f, 1.5f, 15.0f, 1.0f};
    // The source is a copy, so the scaling does not read from the matrix it is writing.
    const hxgl::S_MATRIX44 m = entry->matrix;
    hxgl::MatrixScaleColumns(&entry->matrix, &m, &s);
  }
  // Added after the scaling, so the -10 of kind 40 is not itself multiplied by 15.
  entry->matrix.m[3][2] += row.forward;
}

// ----------------------------------------------------------------- starting ---

void CActionEffectManager::StartEntry(ActionEffectEntry* entry) {
  SEffectRoot* root = g_pEffectRoot;
  if (entry == nullptr || root == nullptr) return;
  const uint32_t type = entry->startType;
  if (type == AST_NODE_SWEEP) {
    NodeSweep(entry);
  } else {
    for (uint32_t j = 0; j < 4; ++j) {
      const int32_t id = entry->ids[j];
      // Skips unused slots (-1) and button effects that found no binding. The slot index is kept,
      // so ids, nodes and refs with the same index belong together.
      if (id < 0 || id > kMaxEffectId) continue;
      const uint32_t m = StartModeOf(id, entry->variant);
      switch (type) {
        case AST_ACQUIRE_AT:
          if (CNormalEffectObject* object = root->AcquireEffectObject(id)) {
            StartEffectObject(object, entry->matrix, nullptr, 1, m);
          }
          break;
        case AST_ACQUIRE_HERE:
          if (CNormalEffectObject* object = root->AcquireEffectObject(id)) StartEffectObjectValue(object, 1, m);
          break;
        case AST_NEW_AT:
          entry->handleRefs[j] = root->CreateAndPlayAt(id, entry->matrix, entry->scale);
          // The effect is not attached, so the model is dropped: StopAttachedTo must not find this
          // entry, and StopEntry chooses its way of ending an effect by whether a model is set.
          entry->model = nullptr;
          break;
        case AST_NEW_RESTART:
          // The matrix is not passed on to the effect here; it still gives the position of the
          // action sound below.
          entry->handleRefs[j] = root->CreateAndRestart(id, entry->scale, m);
          entry->model = nullptr;
          break;
        case AST_NEW_ATTACHED:
          entry->handleRefs[j] =
              root->CreateAttached(entry->model, id, entry->nodes[j], entry->matrix, entry->scale, m);
          // Kinds 35 to 40 get an orange tint. A failed creation is harmless, as SetColorOf
          // ignores a null or dead ref.
          if (entry->kind >= 35 && entry->kind <= 40) SetColorOf(entry->handleRefs[j], 1.0f, 0.6f, 0.1f, 1.0f);
          break;
        default:
          break;
      }
    }
  }
  if (entry->soundId >= 0) {
    const EffectServices& services = GetEffectServices();
    if (entry->soundKind == ASK_ACTION_SE) {
      services.playActionSe(PositionOf(entry->matrix), entry->soundId, entry->ownerKey, 1.0f);
    } else if (entry->soundKind == ASK_UNIT_VOICE) {
      services.playUnitVoice(entry->soundId, entry->ownerKey, 1.0f);
    }
  }
  // Depends on the order of the start types: those from AST_NEW_AT to AST_NODE_SWEEP keep their
  // entry, while acquired and refused starts give it back.
  if (type < AST_NEW_AT || type > AST_NODE_SWEEP) *entry = ActionEffectEntry{};
}

// ------------------------------------------------------------ the node sweep ---

void CActionEffectManager::NodeSweep(ActionEffectEntry* entry) {
  SEffectRoot* root = g_pEffectRoot;
  if (root == nullptr) return;
  // Scales the frame within the cycle to a level from 0 to 8: frame 40 gives 40 x 9 / 80 = 4,
  // frame 79 gives 711 / 80 = 8.
  const uint32_t level = std::min(8u, (entry->frameCount % kSweepCycle) * kSweepLevels / kSweepCycle);
  // Both effects alive: renewed every 8 frames. One gone: every 4; both gone: every 2, so a lost
  // pair comes back sooner.
  uint32_t period = 8;
  for (uint32_t j = 0; j < 2; ++j) {
    if (!IsLiveRef(entry->handleRefs[j])) period = std::max(1u, period / 2);
  }
  if (entry->frameCount % period != 0 || entry->model == nullptr) return;
  const hxgl::S_MATRIX44 identity = TranslationOf(hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f});
  for (uint32_t side = 0; side < 2; ++side) {
    // The old effect is ended before its ref is cleared, since the ref is the entry's only hold on
    // it. If the creation then fails, the side stays empty and shortens the period above.
    if (IsLiveRef(entry->handleRefs[side])) EndEffectByHandle(root, *entry->handleRefs[side], true);
    entry->handleRefs[side] = nullptr;
    CNormalEffectObject* object = root->CreateFreshEffectObject(entry->ids[0]);
    if (object == nullptr) continue;
    StartEffectObjectAttached(object, entry->model, kSweepNodes[side][level], identity, 1.0f, 0);
    entry->handleRefs[side] = object->GetHandleRef();
    // Tints by kind, because kinds 64 and 65 share effect 53 and differ only in colour. Kinds 22
    // and 24 keep the effect's own colour.
    if (entry->kind == 73) {
      SetEffectObjectColor(object, 0.7f, 0.3f, 1.0f, 1.0f);
    } else if (entry->kind == 65 && entry->ids[0] == 53) {
      SetEffectObjectColor(object, 1.0f, 0.1f, 0.0f, 1.0f);
    } else if (entry->kind == 64 && entry->ids[0] == 53) {
      SetEffectObjectColor(object, 0.2f, 0.6f, 1.0f, 1.0f);
    }
  }
}

// ---------------------------------------------------------------- per frame ---

void CActionEffectManager::Update() {
  for (ActionEffectEntry& entry : entries_) {
    if (entry.IsFree()) continue;
    uint32_t live = 0;
    if (entry.startType == AST_NODE_SWEEP) {
      NodeSweep(&entry);
      // A sweep renews its effects itself, so it does not end with them: it runs on until a stop
      // method or a failed move clears the entry.
      live = 2;
    } else if (entry.startType >= AST_NEW_AT && entry.startType <= AST_NEW_ATTACHED) {
      for (uint32_t j = 0; j < 4; ++j) {
        if (entry.ids[j] < 0) continue;
        if (!IsLiveRef(entry.handleRefs[j])) {
          // Clearing the id drops the slot from later frames and also hides an ended first effect
          // from lookups by ids[0].
          entry.ids[j] = -1;
          entry.handleRefs[j] = nullptr;
          continue;
        }
        if (FindEffectObject(*entry.handleRefs[j]) != nullptr) ++live;
      }
    }
    ++entry.frameCount;
    // Frees the entry once no effect is left: kind 59 keeps its entry until the last of its four
    // effects has gone.
    if (live == 0) entry = ActionEffectEntry{};
  }
  TickTokens();
}

void CActionEffectManager::TickTokens() {
  for (ActionTokenSlot& slot : tokens_) {
    uint32_t busy = 0;
    // Recounts the busy tokens from scratch while counting down. A token set to 3 is busy after
    // two ticks and free again after the third.
    for (uint8_t& token : slot.tokens) {
      if (token == 0) continue;
      --token;
      if (token != 0) ++busy;
    }
    slot.busyTokens = busy;
  }
}

// ----------------------------------------------------------------- stopping ---

void CActionEffectManager::StopEntry(ActionEffectEntry* entry, bool fade, uint32_t handle) {
  if (entry == nullptr || entry->IsFree()) return;
  // A valid handle stops that one effect and leaves the entry with its others; without one the
  // whole entry ends and is freed.
  const bool one = IsValidHandle(handle);
  for (const uint32_t*& ref : entry->handleRefs) {
    if (!IsLiveRef(ref)) continue;
    if (one && *ref != handle) continue;
    if (entry->model != nullptr) {
      EndEffectByHandle(*ref, fade);
    } else {
      StopEffectByHandle(*ref, fade);
    }
    ref = nullptr;
    if (one) return;
  }
  if (one) return;
  // Only non-players took a counter, so only they give one back. It must happen before the reset,
  // which wipes kind and variant.
  if (!IsPlayer(entry->variant)) {
    for (const CounterOfKind& c : kCountedKinds) {
      if (c.kind == entry->kind) ReleaseCounter(c.counter);
    }
  }
  *entry = ActionEffectEntry{};
}

void CActionEffectManager::StopByKey(int32_t ownerKey) {
  for (ActionEffectEntry& entry : entries_) {
    if (!entry.IsFree() && entry.ownerKey == ownerKey) StopEntry(&entry, false, kNoEffectHandle);
  }
}

void CActionEffectManager::StopAttachedTo(const hxgl::IModelAttachment* model) {
  if (model == nullptr) return;
  for (ActionEffectEntry& entry : entries_) {
    if (!entry.IsFree() && entry.model == model) StopEntry(&entry, false, kNoEffectHandle);
  }
}

void CActionEffectManager::StopKindOfKey(uint32_t kind, int32_t ownerKey, bool fade) {
  ActionEffectEntry* entry = FindEntryOfKind(kind, ownerKey);
  if (entry == nullptr) return;
  // These kinds always fade out, whatever the caller asked for.
  if ((kind >= 16 && kind <= 19) || kind == 23) fade = true;
  StopEntry(entry, fade, kNoEffectHandle);
}

bool CActionEffectManager::StopEffectOfKey(int32_t id, int32_t ownerKey, bool fade) {
  // Single-instance effects leave no entry behind, so there is nothing to find. For the rest only
  // the first id is compared and only the first matching entry is stopped.
  if (IsSingle(id)) return false;
  for (ActionEffectEntry& entry : entries_) {
    if (entry.IsFree() || entry.ownerKey != ownerKey || entry.ids[0] != id) continue;
    StopEntry(&entry, fade, kNoEffectHandle);
    return true;
  }
  return false;
}

void CActionEffectManager::StopEntryOfHandle(uint32_t handle, bool fade) {
  if (!IsValidHandle(handle) || IsSingle(static_cast<int32_t>(HandleId(handle)))) return;
  // The handle merely selects the entry: all of its effects end. StopHandle ends just the one
  // effect. StopEntry accepts the null of a failed search.
  StopEntry(FindEntryByHandle(handle), fade, kNoEffectHandle);
}

void CActionEffectManager::StopHandle(uint32_t handle) {
  if (!IsValidHandle(handle)) return;
  StopEntry(FindEntryByHandle(handle), false, handle);
}

// ------------------------------------------------------------------- moving ---

void CActionEffectManager::MoveEntry(uint32_t kind, int32_t ownerKey, const hxgl::S_MATRIX44& matrix) {
  ActionEffectEntry* entry = FindEntryOfKind(kind, ownerKey);
  if (entry == nullptr) return;
  bool moved = false;
  if (entry->startType == AST_NEW_AT) {
    entry->matrix = matrix;
    for (const uint32_t* ref : entry->handleRefs) {
      // An entry may hold several effects, and each one still found gets the same matrix.
      if (CNormalEffectObject* object = ObjectOf(ref)) {
        SetEffectObjectMatrix(object, matrix);
        moved = true;
      }
    }
  }
  if (!moved) *entry = ActionEffectEntry{};
}

void CActionEffectManager::MoveEffectOfKey(int32_t ownerKey, int32_t id, const hxgl::S_MATRIX44& matrix) {
  if (IsSingle(id)) return;
  for (ActionEffectEntry& entry : entries_) {
    if (entry.IsFree() || entry.ownerKey != ownerKey || entry.ids[0] != id) continue;
    // Attached effects are left untouched, as they follow their model rather than a matrix.
    if (entry.startType != AST_NEW_AT) return;
    entry.matrix = matrix;
    // A dead first effect means that there is nothing left to move, so the entry is freed here
    // without waiting for Update.
    if (!IsLiveRef(entry.handleRefs[0])) {
      entry = ActionEffectEntry{};
    } else if (CNormalEffectObject* object = FindEffectObject(*entry.handleRefs[0])) {
      SetEffectObjectMatrix(object, matrix);
    }
    return;
  }
}

// ------------------------------------------------------------------ queries ---

ActionEffectEntry* CActionEffectManager::FindEntryByHandle(uint32_t handle) {
  if (!IsValidHandle(handle)) return nullptr;
  for (ActionEffectEntry& entry : entries_) {
    if (entry.IsFree()) continue;
    for (const uint32_t* ref : entry.handleRefs) {
      // Compares the whole handle and not just its id part, so another instance of the same effect
      // does not match.
      if (ref != nullptr && *ref == handle) return &entry;
    }
  }
  return nullptr;
}

ActionEffectEntry* CActionEffectManager::FindEntryOfKind(uint32_t kind, int32_t ownerKey) {
  for (ActionEffectEntry& entry : entries_) {
    if (!entry.IsFree() && entry.kind == kind && entry.ownerKey == ownerKey) return &entry;
  }
  return nullptr;
}

bool CActionEffectManager::HasOwnerEffect(int32_t ownerKey, int32_t id) {
  for (const ActionEffectEntry& entry : entries_) {
    // Looks at the first id only: kind 19 is found by 65 but not by 66.
    if (!entry.IsFree() && entry.ownerKey == ownerKey && entry.ids[0] == id) return true;
  }
  return false;
}

// ------------------------------------------------------------------- limits ---

bool CActionEffectManager::IsCounterBelowLimit(int32_t c) const {
  return c >= 0 && c < kKindCounterCount && counters_[c].running < counters_[c].limit;
}

bool CActionEffectManager::TakeCounter(int32_t c) {
  // The test and the increment belong together: a caller that gets true owes one ReleaseCounter.
  if (!IsCounterBelowLimit(c)) return false;
  ++counters_[c].running;
  return true;
}

bool CActionEffectManager::ReleaseCounter(int32_t c) {
  // Refuses at zero, so a surplus release cannot take the count below it.
  if (c < 0 || c >= kKindCounterCount || counters_[c].running == 0) return false;
  --counters_[c].running;
  return true;
}

bool CActionEffectManager::TakeTokenNear(int32_t k, const hxgl::S_VECTOR4& position) {
  if (k < 0 || k >= kTokenSlotCount) return false;
  ActionTokenSlot& slot = tokens_[k];
  const float distance = GetEffectServices().nearestViewDistance(position);
  // Written as a negated `<=` so that a NaN distance is refused too. The second test stops
  // requests once as many tokens are busy as the slot allows.
  if (!(distance <= slot.distanceLimit) || slot.busyTokens >= slot.tokensInUse) return false;
  // The tokens are single bytes, so sizeof is also their number; the cap keeps a larger configured
  // value inside the array.
  const uint32_t count = std::min<uint32_t>(slot.tokensInUse, sizeof(slot.tokens));
  for (uint32_t i = 0; i < count; ++i) {
    if (slot.tokens[i] != 0) continue;
    // Clamped to what a byte holds: a countdown of 300 becomes 255, where a plain cast would leave
    // 44. TickTokens takes one off per Update.
    slot.tokens[i] = static_cast<uint8_t>(std::min<uint32_t>(slot.countdown, 255));
    ++slot.busyTokens;
    return true;
  }
  return false;
}

}  // namespace Effect
