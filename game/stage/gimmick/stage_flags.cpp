/*
 * Sets, colours and places the flags that belong to the stage's bases. A setter fills a table
 * entry, colours its partner flag and marks the entry waiting; the frame's update then looks up
 * the ground height, moves the base's object and the flag there, rebuilds the flag's parts from
 * the base's object and marks the entry placed. The entry's state is the only link between the two
 * halves, so a change that should move a flag has to set it back to waiting. Changing just the
 * side recolours the flag where it stands. The functions by key at the end turn and move a base or
 * reach its durability.
 */
#include "game/stage/gimmick/stage_flags.h"

#include <algorithm>
#include <array>

#include "engine/core/math/quaternion.h"
#include "game/stage/gimmick/gimmick_base_flag.h"
#include "game/stage/gimmick/gimmick_entry_motion.h"
#include "game/stage/gimmick/gimmick_parts.h"
#include "game/stage/gimmick/gimmick_services.h"
#include "game/stage/stage_gimmick_set.h"
#include "game/stage/stage_heights.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_root.h"

using hxgl::S_VECTOR4;

namespace {

constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// The group words the partner flags carry.
constexpr int32_t kPoleGroupWord = 4;
constexpr int32_t kFieldGroupWord = 5;
// Bit 3 of an object's flags: it bears a flag.
constexpr uint8_t kFlagBearing = 0x8;
// The design an officer's banner design does not replace.
constexpr int32_t kDesignKept = 3;
// The part whose colours the flag's cloth is drawn with.
constexpr int32_t kClothPart = 1;
constexpr float kHighest = 30000.0f;
constexpr int32_t kLastOfficer = 2102;
// The game-mode flags of the model display: 0x1000 with one of 0x60.
constexpr uint32_t kModeModelDisplay = 0x1000;
constexpr uint32_t kModeModelDisplayKinds = 0x60;

bool IsBearing(const StageObjectGroup* object) { return object != nullptr && (object->flags & kFlagBearing) != 0; }

bool ShowsModelDisplay() {
  const GimmickServices& services = GetGimmickServices();
  // Both tests must hold: 0x1000 alone does not mean the model display, nor does a bit of 0x60
  // alone.
  return services.gameModeFlags(kModeModelDisplay, 0) && services.gameModeFlags(kModeModelDisplayKinds, 0);
}

// A free entry carries key -1, so that key names no flag: a request with it
// would otherwise set up a free entry that has no objects.
StageFlagEntry* FindEntry(StageFlagEntry* entries, int32_t count, int32_t key) {
  if (key == -1) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    if (entries[i].key == key) return &entries[i];
  }
  return nullptr;
}

int32_t GroupWord(const StageFlagTable& table, int32_t index) {
  // The words are optional and belong to the table's owner, so a missing array gives -1 just as an
  // index out of range does.
  if (table.groupWords == nullptr || index < 0 || index >= kStageSwappableGroupWords) return -1;
  return table.groupWords[index];
}

int32_t PoleModelGroup(const StageFlagTable& table, int32_t a, int32_t b) {
  if (a < 0 || a > 1 || b < 0 || b > 1) return -1;
  // Picks word 0, 4, 8 or 12; a = 1 and b = 1 give 12. SetPoleFlag stores the same sum as the
  // model index without the range test, so a = 2 leaves index 16 with group -1.
  return GroupWord(table, a * 8 + b * 4);
}

int32_t FieldModelGroup(const StageFlagTable& table, int32_t a, int32_t side) {
  // Sides 0 and 1 have words of their own whatever a is. Only for another side does a count,
  // giving word 34 or 38.
  if (side == 1) return GroupWord(table, 3);
  if (side == 0) return GroupWord(table, 2);
  if (a < 0 || a > 1) return -1;
  return GroupWord(table, a * 4 + 34);
}

// The banner of side 0 or 1 on the flag, when its design is usable: the
// design's colour, the design recorded. False (the flag untouched) for
// another side or an unusable design.
bool ColourFromSide(CGimmickBaseFlag* flag, int32_t side) {
  // Everything that can fail comes before the first write, which lets the callers fall back to
  // white on a flag that is not half coloured.
  if (side != 0 && side != 1) return false;
  const GimmickServices& services = GetGimmickServices();
  const int32_t design = services.sideBannerDesign(side);
  float colour[4] = {};
  if (design < 0 || !services.bannerDesignColour(design, colour)) return false;
  SetBaseFlagDesignWord(flag, design);
  SetBaseFlagColour(flag, colour);
  return true;
}

void WhiteFlag(CGimmickBaseFlag* flag) {
  SetBaseFlagDesignWord(flag, CGimmickBaseFlag::kNoDesign);
  SetBaseFlagColour(flag, kWhite);
}

// The object and its parts stand at the point; matrices, bounds and the
// parts' collision follow.
void MoveFlagObject(StageObjectGroup* object, const S_VECTOR4& point) {
  object->position = point;
  object->centre = point;
  for (int32_t i = 0; i < object->entryCount && object->firstEntry != nullptr; ++i) {
    StageObjectPart* part = &object->firstEntry[i];
    part->position = point;
    RebuildEntryMatrix(part, true);
  }
  // Comes last because the bounds are taken over the parts just moved.
  UpdateObjectBounds(object);
}

float FieldHeightAt(const S_VECTOR4& point) {
  if (!IsInsideStageArea(&point)) return 0.0f;
  // Only the collision height is held to 0 to 30000. Collision at -50 over terrain at -20 gives 0,
  // while collision at 120 over terrain at 80 gives 120.
  const float collision = std::clamp(GetCollisionHeightAt(&point, nullptr, nullptr), 0.0f, kHighest);
  return std::max(GetTerrainHeightAt(&point), collision);
}

// One waiting entry placed on the ground at its object's x and z.
void PlaceEntry(StageFlagEntry* entry, bool field) {
  CGimmickBaseFlag* flag = entry->partner;
  if (flag == nullptr || entry->state != kStageFlagWaiting) return;
  // An entry whose objects do not both bear a flag stays waiting and is tried again on the next
  // update.
  if (!IsBearing(entry->object) || !IsBearing(flag->owner)) return;
  S_VECTOR4 point{entry->object->position.x, kHighest, entry->object->position.z, 1.0f};
  // The query gets the object's x and z at height 30000, and its answer then replaces that height.
  point.y = field ? FieldHeightAt(point) : GetGroundHeightAt(&point, nullptr, nullptr);
  MoveFlagObject(entry->object, point);
  MoveFlagObject(flag->owner, point);
  // Both objects must stand at the point by now, since this rebuilds the matrices, bounds and
  // collision of the flag's parts from their positions.
  PlaceFlagFromRecord(entry);
  if (field) {
    ApplyBaseFlagColours(flag);
    // Kept before the clear so that the same design can be set again after it.
    const int32_t design = flag->design;
    flag->ClearStageFlagDesign();
    flag->SetBaseFlagDesign(design);
  }
  // Replaces the placing state that PlaceFlagFromRecord has just set, so later updates leave the
  // entry alone.
  entry->state = kStageFlagPlaced;
}

void PlaceBanner(CGimmickBaseFlag* banner) {
  const GimmickServices& services = GetGimmickServices();
  if (banner == nullptr || banner->owner == nullptr || services.previewMode() || !ShowsModelDisplay()) return;
  // The first update only sets the banner up; moving starts with a later one, once its state is no
  // longer 0. The banner's own object serves as the record, so no part data is copied and just the
  // matrices, bounds and collision are made anew.
  if (IsBearing(banner->owner) && banner->state == 0) {
    banner->SetBaseFlagDesign(1);
    banner->SetState(4);
    RebuildFlagParts(banner, banner->owner);
    return;
  }
  S_VECTOR4 point{};
  if (!services.modelDisplayBannerPoint(&point)) return;
  point.w = 1.0f;
  // Runs on each update while the display has a point to give, so the banner follows it.
  MoveFlagObject(banner->owner, point);
}

}  // namespace

// --- 1. Colours ---

void ApplyBaseFlagColours(CGimmickBaseFlag* flag) {
  // The cloth is part 1, so an object with fewer than two parts is left alone. The colours stay in
  // the flag, and a later call can put them on once there is an object to take them.
  if (flag == nullptr || flag->owner == nullptr || flag->owner->firstEntry == nullptr) return;
  if (flag->owner->entryCount <= kClothPart) return;
  StageObjectPart& cloth = flag->owner->firstEntry[kClothPart];
  cloth.clothColour[0] = {flag->colour[0], flag->colour[1], flag->colour[2], flag->colour[3]};
  cloth.clothColour[1] = {flag->secondColour[0], flag->secondColour[1], flag->secondColour[2], flag->secondColour[3]};
}

void SetBaseFlagColour(CGimmickBaseFlag* flag, const float colour[4]) {
  if (flag == nullptr || colour == nullptr) return;
  // Stored even when the flag has no object yet.
  std::copy(colour, colour + 4, flag->colour);
  ApplyBaseFlagColours(flag);
}

void SetBaseFlagDesignWord(CGimmickBaseFlag* flag, int32_t design) {
  if (flag == nullptr) return;
  // Recorded in the flag first, for the same reason as the colour; the cloth part takes it only if
  // it exists.
  flag->bannerDesign = design;
  if (flag->owner == nullptr || flag->owner->firstEntry == nullptr || flag->owner->entryCount <= kClothPart) return;
  StageObjectPart& cloth = flag->owner->firstEntry[kClothPart];
  cloth.clothDesign = design;
  cloth.clothSubDesign = 0;
}

CGimmickBaseFlag* GetStageBaseFlag(const float colour[4], StageGimmickSet* set) {
  return set != nullptr ? SetStageBaseFlagColours(&set->flags, colour) : nullptr;
}

CGimmickBaseFlag* SetStageBaseFlagColours(StageFlagTable* table, const float colour[4]) {
  if (table == nullptr || colour == nullptr) return nullptr;
  // In the preview and the model display only the banner is coloured. The result is then null when
  // the table has no banner.
  if (GetGimmickServices().previewMode() || ShowsModelDisplay()) {
    SetBaseFlagColour(table->banner, colour);
    return table->banner;
  }
  CGimmickBaseFlag* last = nullptr;
  for (StageFlagEntry& entry : table->fields) {
    if (entry.partner == nullptr) continue;
    SetBaseFlagColour(entry.partner, colour);
    last = entry.partner;
  }
  // The poles come second, so the flag returned is the last pole partner, or the last field
  // partner when no pole has one.
  for (StageFlagEntry& entry : table->poles) {
    if (entry.partner == nullptr) continue;
    SetBaseFlagColour(entry.partner, colour);
    last = entry.partner;
  }
  return last;
}

// --- 2. Setting flags ---

void ResetStageFlagTable(StageFlagTable* table) {
  if (table == nullptr) return;
  // The group words must outlive the reset, because UpdateStageFlags does nothing without them.
  // The other pointers in the table are simply dropped; no gimmick is freed here.
  const int32_t* words = table->groupWords;
  *table = StageFlagTable{};
  table->groupWords = words;
}

bool AddStageFlagEntry(StageFlagTable* table, bool field, int32_t key, StageObjectGroup* object,
                       CGimmickBaseFlag* flag) {
  // Key -1 marks a free entry, so an entry added under it would look free and could never be
  // found.
  if (table == nullptr || key == -1 || object == nullptr || flag == nullptr) return false;
  StageFlagEntry* entries = field ? table->fields : table->poles;
  const int32_t count = field ? kStageFieldFlags : kStagePoleFlags;
  for (int32_t i = 0; i < count; ++i) {
    StageFlagEntry& entry = entries[i];
    // An entry holding a made base is that base's, attached or not.
    if (entry.key != -1 || entry.object != nullptr || entry.base != nullptr) continue;
    // Clears whatever an earlier use left behind. Keys are not compared with those in use; if one
    // is added twice, FindEntry returns the lower entry.
    entry = StageFlagEntry{};
    entry.key = key;
    entry.object = object;
    entry.partner = flag;
    return true;
  }
  return false;
}

// Sets up the first pole entry with the key. Here a is the side slot, b the type and c the side
// whose banner the flag shows. The entry goes back to waiting even if it was placed before, so the
// next update places it again.
bool SetPoleFlag(StageFlagTable* table, int32_t key, int32_t a, int32_t b, int32_t c) {
  if (table == nullptr) return false;
  StageFlagEntry* entry = FindEntry(table->poles, kStagePoleFlags, key);
  if (entry == nullptr) return false;
  entry->sideSlot = a;
  entry->modelIndex = a * 8 + b * 4;
  entry->modelGroup = PoleModelGroup(*table, a, b);
  entry->type = b;
  entry->state = kStageFlagWaiting;
  entry->sideValue = c;
  CGimmickBaseFlag* flag = entry->partner;
  // The entry counts as set without a flag, but PlaceEntry passes it by until it has one.
  if (flag == nullptr) return true;
  flag->sideSlot = a;
  flag->groupWord = kPoleGroupWord;
  int32_t design = 1;
  // Design 1 goes with a side's own colour. Without it the flag is white, with design 0 for side 0
  // and design 2 for any other value, so side 1 with an unusable banner gets 2.
  if (!ColourFromSide(flag, c)) {
    WhiteFlag(flag);
    design = c != 0 ? 2 : 0;
  }
  flag->SetBaseFlagDesign(design);
  return true;
}

// The field counterpart of SetPoleFlag. Here b is the side, and the model group depends on it as
// well as on a.
bool SetFieldFlag(StageFlagTable* table, int32_t key, int32_t a, int32_t value, int32_t b, int32_t placement) {
  if (table == nullptr) return false;
  StageFlagEntry* entry = FindEntry(table->fields, kStageFieldFlags, key);
  if (entry == nullptr) return false;
  entry->modelGroup = FieldModelGroup(*table, a, b);
  entry->sideSlot = a;
  // Gives 24 for a = 0 and 28 for a = 1. This is not the index FieldModelGroup reads its word
  // from.
  entry->modelIndex = a * 4 + 24;
  entry->value = value;
  entry->state = kStageFlagWaiting;
  entry->sideValue = b;
  std::fill(std::begin(entry->placement), std::end(entry->placement), placement);
  CGimmickBaseFlag* flag = entry->partner;
  if (flag == nullptr) return true;
  flag->sideSlot = a;
  flag->groupWord = kFieldGroupWord;
  // Unlike a pole flag, a white field flag keeps design 1 as well.
  if (!ColourFromSide(flag, b)) WhiteFlag(flag);
  flag->SetBaseFlagDesign(1);
  return true;
}

namespace {

// Changes the side of an entry found by key. The entry's state is left alone, so the flag is
// recoloured without being placed again. A null entry, meaning an unknown key, gives false.
bool SetEntrySide(StageFlagEntry* entry, int32_t side) {
  if (entry == nullptr) return false;
  entry->sideValue = side;
  CGimmickBaseFlag* flag = entry->partner;
  if (flag == nullptr) return true;
  // Every side other than 0 borrows the banner of side 1, while the entry keeps the value it was
  // given.
  if (ColourFromSide(flag, side != 0 ? 1 : 0)) {
    flag->SetBaseFlagDesign(1);
  } else {
    WhiteFlag(flag);
    // The fallback passes the side itself as the design number, where SetPoleFlag maps it to 0 or
    // 2.
    flag->SetBaseFlagDesign(side);
  }
  return true;
}

}  // namespace

bool SetPoleFlagSide(StageFlagTable* table, int32_t key, int32_t side) {
  return table != nullptr && SetEntrySide(FindEntry(table->poles, kStagePoleFlags, key), side);
}

bool SetFieldFlagSide(StageFlagTable* table, int32_t key, int32_t side) {
  return table != nullptr && SetEntrySide(FindEntry(table->fields, kStageFieldFlags, key), side);
}

bool SwapPoleFlagSide(StageFlagTable* table, int32_t oldSide, int32_t key) {
  if (table == nullptr) return false;
  for (StageFlagEntry& entry : table->poles) {
    // An entry that already has oldSide is passed over. Another one with the key is set again from
    // its own values, which sends it back to waiting.
    if (entry.key != key || entry.sideValue == oldSide) continue;
    return SetPoleFlag(table, key, entry.sideSlot, entry.type, entry.sideValue);
  }
  return false;
}

// typeOrValue is read as the type for a pole and as the value for a field; the placement is used
// for fields only.
bool ApplyFlagRequest(StageFlagTable* table, const StageFlagRequest* request) {
  if (table == nullptr || request == nullptr) return false;
  switch (request->kind) {
    case kStageFlagRequestPole:
      return SetPoleFlag(table, request->key, request->sideSlot, request->typeOrValue, request->side);
    case kStageFlagRequestField:
      return SetFieldFlag(table, request->key, request->sideSlot, request->typeOrValue, request->side,
                          request->placement);
    default:
      return false;
  }
}

bool ApplyFlagRequest(const StageFlagRequest* request) {
  StageGimmickSet* set = GetCurStageSetSlot7();
  return set != nullptr && ApplyFlagRequest(&set->flags, request);
}

// --- 3. The frame's placement ---

void UpdateStageFlags(StageGimmickSet* set) {
  // Without group words nothing is placed, the banner included, and waiting entries keep waiting.
  if (set == nullptr || set->flags.groupWords == nullptr) return;
  for (StageFlagEntry& entry : set->flags.poles) PlaceEntry(&entry, false);
  for (StageFlagEntry& entry : set->flags.fields) PlaceEntry(&entry, true);
  PlaceBanner(set->flags.banner);
}

// --- 4. An officer's banner on the stage objects ---

void ApplyObjectFlagDesign(StageObjectGroup* object) {
  // The kind is tested as well as the class because base flags of other kinds share the class and
  // must not take the officer's banner.
  if (object == nullptr || object->gimmick == nullptr || object->gimmick->kind != kGimmickKindStageFlag) return;
  auto* flag = dynamic_cast<CGimmickBaseFlag*>(object->gimmick);
  if (flag == nullptr) return;
  const StageRoot* root = GetStageRoot();
  if (root == nullptr || root->defaultSet < 0 || root->defaultSet >= kStageSetCount) return;
  // The officer is the one recorded for the root's default set, not one tied to this object.
  const int32_t officer = root->ownerOfficer[root->defaultSet];
  // -1 (no officer) reads as out of range too: such a set has no banner.
  if (static_cast<uint32_t>(officer) > static_cast<uint32_t>(kLastOfficer)) return;
  const GimmickServices& services = GetGimmickServices();
  const int32_t design = services.officerBannerDesign(officer);
  float colour[4] = {};
  if (design < 0 || !services.bannerDesignColour(design, colour)) {
    // An officer without a usable banner sends the flag request 0 and leaves its colours as they
    // are.
    flag->ApplyRequest(0);
    return;
  }
  // Tested after the request above, so a flag with the kept design still receives that request
  // when the banner is unusable.
  if (flag->design == kDesignKept) return;
  SetBaseFlagDesignWord(flag, design);
  SetBaseFlagColour(flag, colour);
  flag->SetBaseFlagDesign(1);
}

void ApplyFlagDesigns(StageObjectSet* set) {
  if (set == nullptr || set->groups == nullptr) return;
  for (int32_t i = 0; i < set->groupCount; ++i) ApplyObjectFlagDesign(&set->groups[i]);
}

// --- 5. Rebuilding a flag's parts ---

void RebuildFlagParts(CGimmickBaseFlag* flag, const StageObjectGroup* record) {
  // The record supplies the part data and the flag's owner receives it. Passing the owner itself
  // is allowed and rebuilds the parts without copying.
  if (flag == nullptr || record == nullptr) return;
  StageObjectGroup* object = flag->owner;
  if (object == nullptr || object->firstEntry == nullptr) return;
  if (record != object) object->definition = record->definition;
  // Only parts that both objects have are rebuilt; with 3 in the flag and 5 in the record, 3 are.
  // A record without parts gives 0, and then just the definition and the bounds are brought up to
  // date.
  const int32_t count = record->firstEntry != nullptr ? std::min(object->entryCount, record->entryCount) : 0;
  const int32_t group = flag->kind == kGimmickKindDynamicPlain ? kGimmickCollisionGroupPlainDynamic : kGimmickCollisionGroup;
  for (int32_t i = 0; i < count; ++i) {
    StageObjectPart* part = &object->firstEntry[i];
    const StageObjectPart& source = record->firstEntry[i];
    // The old collision has to go before the data it was made from is replaced.
    ReleasePartCollision(part);
    if (part != &source) {
      part->definition = source.definition;
      part->effectDefinition = source.effectDefinition;
      part->collisionData = source.collisionData;
      part->localMin = source.localMin;
      part->localMax = source.localMax;
      part->displayIndex = source.displayIndex;
    }
    part->flagPart = 1;
    part->collisionGroup = group;
    RebuildPartMatrix(part);
    UpdatePartBounds(part);
  }
  // Collision is made in a second pass, when every part already has its new data, matrix and
  // bounds.
  for (int32_t i = 0; i < count; ++i) CreatePartCollision(&object->firstEntry[i]);
  UpdateObjectBounds(object);
}

void ShowBaseFlagParts(CGimmickBaseFlag* flag) {
  if (flag == nullptr || flag->owner == nullptr) return;
  // A base's flag shows the one part whose index is its design, and nothing when the design is out
  // of range. A stage flag shows all its parts whatever the design.
  if (flag->kind != kGimmickKindStageFlag) {
    if (flag->design >= 0 && flag->design < CGimmickBaseFlag::kDesigns) ShowGimmickPart(flag, flag->design);
    return;
  }
  StageObjectGroup* object = flag->owner;
  for (int32_t i = 0; i < object->entryCount && object->firstEntry != nullptr; ++i) {
    StageObjectPart* part = &object->firstEntry[i];
    // Both bits are cleared before the collision is made, as they mark the part as hidden and
    // without collision.
    part->flags &= ~(kStagePartHidden | kStagePartNoCollision);
    CreatePartCollision(part);
  }
}

// Accepts an entry without a flag: the rebuild then does nothing, but the state and the frames
// still change.
void PlaceFlagFromRecord(StageFlagEntry* entry) {
  if (entry == nullptr) return;
  RebuildFlagParts(entry->partner, entry->object);
  entry->state = kStageFlagPlacing;
  // The order matters, as each slot must be read before it is overwritten. Values 5, 6, 7 become
  // 6, 7, 7, the last one staying in place.
  entry->frames[0] = entry->frames[1];
  entry->frames[1] = entry->frames[2];
}

// --- 6. The flags' objects by key ---

namespace {

// Sets the rotations only. The parts' matrices keep the old turn until something rebuilds them, as
// MoveFlagObject does.
void TurnFlagObject(StageObjectGroup* object, const S_VECTOR4& angles) {
  hxgl::QuatFromEuler(&object->rotation, &angles);
  for (int32_t i = 0; i < object->entryCount && object->firstEntry != nullptr; ++i) {
    object->firstEntry[i].rotation = object->rotation;
  }
}

// Looks at the field entries alone, so the durability functions and RequestBaseByKey never reach a
// pole base. The first entry with the key decides, even if it has no gimmick.
CGimmickBasic* FieldGimmick(const StageFlagTable* table, int32_t key) {
  if (table == nullptr) return nullptr;
  for (const StageFlagEntry& entry : table->fields) {
    if (entry.key == key) return entry.object != nullptr ? entry.object->gimmick : nullptr;
  }
  return nullptr;
}

// The entry's object and its flag's object (null without a flag).
std::array<StageObjectGroup*, 2> BaseAndFlagObjects(const StageFlagEntry& entry) {
  return {entry.object, entry.partner != nullptr ? entry.partner->owner : nullptr};
}

}  // namespace

void MoveBaseAndFlag(const S_VECTOR4* position, StageFlagEntry* entry) {
  if (position == nullptr || entry == nullptr) return;
  // Base and flag go to the same point; any offset between them is lost.
  for (StageObjectGroup* object : BaseAndFlagObjects(*entry)) {
    if (object != nullptr) MoveFlagObject(object, *position);
  }
}

void RotateBaseAndFlag(StageFlagEntry* entry, const S_VECTOR4* angles) {
  // Calling this alone changes no matrix; follow it with MoveBaseAndFlag, as PlaceBaseByKey does.
  if (angles == nullptr || entry == nullptr) return;
  for (StageObjectGroup* object : BaseAndFlagObjects(*entry)) {
    if (object != nullptr) TurnFlagObject(object, *angles);
  }
}

bool PlaceBaseByKey(StageFlagTable* table, bool field, int32_t key, const S_VECTOR4* position,
                    const S_VECTOR4* angles) {
  if (table == nullptr || position == nullptr || angles == nullptr) return false;
  StageFlagEntry* entry =
      field ? FindEntry(table->fields, kStageFieldFlags, key) : FindEntry(table->poles, kStagePoleFlags, key);
  if (entry == nullptr) return false;
  // Turned first: the move rebuilds the parts' matrices from both.
  RotateBaseAndFlag(entry, angles);
  MoveBaseAndFlag(position, entry);
  return true;
}

bool RequestBaseByKey(StageFlagTable* table, int32_t key) {
  CGimmickBasic* base = FieldGimmick(table, key);
  // The answer is the base's own, so false can mean an unknown key or a refused state.
  return base != nullptr && base->SetState(4);
}

float GetBaseDurability(const StageFlagTable* table, int32_t key) {
  const CGimmickBasic* base = FieldGimmick(table, key);
  // A missing base also reads as 0, so the caller cannot tell it from one with no durability left.
  return base != nullptr ? base->durability : 0.0f;
}

float GetBaseMaxDurability(const StageFlagTable* table, int32_t key) {
  const CGimmickBasic* base = FieldGimmick(table, key);
  return base != nullptr ? base->maximumDurability : 0.0f;
}

bool SetBaseDurability(StageFlagTable* table, int32_t key, float value) {
  CGimmickBasic* base = FieldGimmick(table, key);
  if (base == nullptr) return false;
  // All three values are set alike, so the base is full at its new size and shows no loss since
  // the previous value: 500 gives 500 of 500.
  base->durability = value;
  base->previousDurability = value;
  base->maximumDurability = value;
  return true;
}
