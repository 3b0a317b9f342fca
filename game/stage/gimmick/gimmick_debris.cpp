/*
 * Turns a broken part into physics boxes and tracks them in a fixed table of records.
 * SpawnPartDebris claims a record, makes the bodies and stores their handles, while the two
 * freeing functions only reset records. All three take the table's lock, and as it is a
 * std::mutex, none may call another while holding it.
 */
#include "game/stage/gimmick/gimmick_debris.h"

#include <algorithm>

#include "engine/core/math/matrix44.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/collision/physics_body_table.h"
#include "game/stage/gimmick/gimmick_materials.h"
#include "game/stage/gimmick/gimmick_parts.h"

namespace {

using hxgl::S_VECTOR4;

bool IsZero3(const S_VECTOR4& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

}  // namespace

GimmickDebrisTable& GetGimmickDebrisTable() {
  static GimmickDebrisTable table;
  return table;
}

int32_t SpawnPartDebris(StageObjectPart* part) {
  if (part == nullptr || part->definition == nullptr || part->definition->debrisFlags == 0) return -1;
  GimmickDebrisTable& table = GetGimmickDebrisTable();
  std::lock_guard<std::mutex> guard(table.lock);
  int32_t index = -1;
  for (int32_t i = 0; i < kGimmickDebrisRecords; ++i) {
    if (table.records[i].IsFree()) {
      index = i;
      break;
    }
  }
  if (index < 0) return -1;
  GimmickDebrisRecord& record = table.records[index];
  record = GimmickDebrisRecord{};
  record.position = part->position;
  record.rotation = part->rotation;
  record.definition = part->definition;
  record.serial = table.nextSerial;
  // Masking wraps 65535 to 0, so a serial in use never reaches 0x10000, the value that marks a
  // free record.
  table.nextSerial = (table.nextSerial + 1) & kGimmickDebrisSerialMask;
  record.debrisClass = part->definition->debrisClass;
  record.state = 0;

  const GimmickMaterial& material = GetGimmickMaterial(part->definition->material);
  const StagePartCollisionData* data = part->collisionData;
  // Missing collision data or a negative count gives 0 boxes, and the record is then given up
  // below. A count of 40 is cut to 32, the size of the bodies array.
  const int32_t boxCount =
      data != nullptr && data->boxes != nullptr ? std::clamp(data->boxCount, 0, kGimmickDebrisBodies) : 0;
  const uint32_t mask = GetStageKindExcludeMask(kGimmickDebrisCollisionGroup);
  S_VECTOR4 rotation{};
  hxgl::MatrixToQuat(&rotation, &part->worldMatrix);
  hxgl::Vec4NormalizeInPlace(&rotation);
  const bool push = !IsZero3(part->impulse);
  for (int32_t i = 0; i < boxCount; ++i) {
    const StagePartBox& box = data->boxes[i];
    // A box of 6 by 40 by 4 has halves 3, 20 and 2, which become 5, 20 and 5.
    const S_VECTOR4 half{std::max(box.size.x * 0.5f, kGimmickDebrisMinHalfExtent),
                         std::max(box.size.y * 0.5f, kGimmickDebrisMinHalfExtent),
                         std::max(box.size.z * 0.5f, kGimmickDebrisMinHalfExtent), 0.0f};
    S_VECTOR4 centre{};
    hxgl::TransformPoint(&part->worldMatrix, &box.centre, &centre);
    const int32_t body = AddPhysicsBox(&half, &rotation, &centre);
    // One failed body ends the loop but keeps the boxes already made, so a record can hold fewer
    // than the model has.
    if (body == -1) break;
    SetCollisionExcludeMask(body, mask);
    SetPhysicsBodyFrozen(body, false);
    SetPhysicsMaterial(body, material.density, material.firstCoefficient, material.secondCoefficient);
    if (push) {
      // impulse x mass / (1 / physics rate)
      S_VECTOR4 force;
      ScaleByFrameRate(&force, &part->impulse, GetPhysicsBodyMass(body));
      AddPhysicsForceAtPoint(body, &part->position, &force);
    }
    GimmickDebrisBody& entry = record.bodies[record.bodyCount++];
    entry.body = body;
    entry.offset = S_VECTOR4{centre.x - part->position.x, centre.y - part->position.y, centre.z - part->position.z,
                             0.0f};
  }
  if (record.bodyCount == 0) {
    // Marking the serial is enough to free the record, since the next spawn to take it resets the
    // other fields. The serial number drawn for it stays used.
    record.serial = kGimmickDebrisFree;
    return -1;
  }
  return index;
}

void FreeGimmickDebris(int32_t i) {
  if (i < 0 || i >= kGimmickDebrisRecords) return;
  GimmickDebrisTable& table = GetGimmickDebrisTable();
  std::lock_guard<std::mutex> guard(table.lock);
  table.records[i] = GimmickDebrisRecord{};
}

void ClearGimmickDebris() {
  GimmickDebrisTable& table = GetGimmickDebrisTable();
  std::lock_guard<std::mutex> guard(table.lock);
  // No physics body is released here, and the body handles are lost with the records.
  for (GimmickDebrisRecord& record : table.records) record = GimmickDebrisRecord{};
  table.nextSerial = 0;
}
