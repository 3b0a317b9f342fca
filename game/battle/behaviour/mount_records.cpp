/*
 * Steers the mounts through their records: SyncMountRecord pulls an actor's place and facing into
 * its record, and StepMountRecords decides from that copy and pushes a turn target and pad words
 * back to the actor. Decisions read one another through flag bits on the record, so a release or a
 * jump to a new place is only requested during the walk over the mount list. A second pass over
 * the record slots then carries these out, which keeps the list unchanged while it is being
 * walked. The occupancy bitmap is shared with the free-cell searches, and a mount's own bit is out
 * of it while that mount decides.
 */
#include "game/battle/behaviour/mount_records.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_removal.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/mount_states.h"
#include "game/battle/behaviour/mount_waypoints.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/mount_record.h"
#include "game/battle/sim/record_operations.h"
#include "game/battle/sim/unit_runtime_setup.h"

namespace {

// 512 bits to a row make 64 bytes, the stride of the bitmap functions below.
constexpr int32_t kOccupancyRowBytes = kSimOccupancySide / 8;
constexpr uint32_t kMountInputCount = 14400;
constexpr float kMountProbeY = 30000.0f;
// Start value of the nearest-cell search in MoveMountToNextArea; a cell at this distance or
// farther is not taken.
constexpr float kMountNoBest = 128000.0f;
constexpr float kMountStrainReach = 300.0f;
// Distance moved between two samples, 30 ticks apart, below which a mount counts as standing
// still; the smaller limit holds while its actor accepts event 0.
constexpr float kMountStillMove = 120.0f;
constexpr float kMountStillMoveReady = 10.0f;
// 60 degrees: a turn target this close to the facing settles.
constexpr float kMountSettleAngle = std::bit_cast<float>(uint32_t{0x3F860A92});  // 1.0471976
constexpr uint32_t kMountStrainPeriod = 60;
constexpr uint32_t kMountAlignPeriod = 30;
constexpr uint32_t kMountRestlessTicks = 600;
constexpr int32_t kMountStrainLimit = 3;
constexpr int32_t kMountEventReady = 0;
constexpr int32_t kMountEventStrained = 43;
// The keep-pad form of a reset: the first word keeps bits 23..31, the
// second bits 0..9.
constexpr uint32_t kMountKeptPadBitsA = 0xFF800000u;
constexpr uint32_t kMountKeptPadBitsB = 0x3FFu;
// Game-mode flags: the simulation is suspended (first, second word); a
// mount carrying a rider leaves closed areas; stage surfaces are in use.
constexpr uint32_t kMountSuspendA = 0x180000u;
constexpr uint32_t kMountSuspendB = 0x1000u;
constexpr uint32_t kMountLeaveClosedA = 0x2000u;
constexpr uint32_t kMountSurfacesA = 0x4000u;
constexpr uint8_t kMountOwnerOnField = 0x08;

int32_t MountActorIndex(int32_t mount) { return kFirstMountActor + mount; }
bool MountActorExists(int32_t mount) { return ActorAt(MountActorIndex(mount)) != nullptr; }
uint32_t MountStepTick() {
  const BattleSimBlock* block = GetBattleSimBlock();
  return block != nullptr ? block->tick : 0;
}
// A turn target of 2 pi stands for "no target" throughout the mount code. It lies outside -pi..pi,
// so this range test is also the test for having a target.
bool MountTurnInRange(float angle) { return angle >= -hxgl::kPi && angle <= hxgl::kPi; }

// Clamping moves corners to the edge instead of dropping them: x 600..610 becomes 511..511 and
// still touches column 511. Corners given in the wrong order touch nothing, since the loops do not
// run.
void SetOccupancyRect(uint8_t* workArea, int32_t x0, int32_t z0, int32_t x1, int32_t z1, bool on) {
  if (workArea == nullptr) return;
  const auto hold = [](int32_t v) { return std::clamp(v, 0, kSimOccupancySide - 1); };
  x0 = hold(x0);
  x1 = hold(x1);
  z0 = hold(z0);
  z1 = hold(z1);
  for (int32_t z = z0; z <= z1; ++z) {
    for (int32_t x = x0; x <= x1; ++x) {
      // Cell x 13, z 2 is byte 2 * 64 + 1 = 129, bit 5.
      uint8_t& byte = workArea[z * kOccupancyRowBytes + x / 8];
      const uint8_t mask = static_cast<uint8_t>(1u << (x % 8));
      byte = on ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
    }
  }
}

// A bit holds no count of the mounts standing on it, so clearing the cell of one mount also frees
// it for another mount in the same cell. Indices outside the record array are skipped.
void SetMountCells(BattleSimBlock* block, bool on) {
  if (block == nullptr) return;
  const int32_t count = block->mountList.Size();
  for (int32_t k = 0; k < count; ++k) {
    const int32_t index = block->mountList.elements[k];
    if (index < 0 || index >= kSimMounts) continue;
    const CoarseCell cell = CoarseCellAt(block->mounts[index].position);
    SetOccupancyRect(block->workArea, cell.x, cell.z, cell.x, cell.z, on);
  }
}

// The ground point under (x, z) with w 1.0.
hxgl::S_VECTOR4 MountGroundPoint(float x, float z) {
  const hxgl::S_VECTOR4 probe{x, kMountProbeY, z, 1.0f};
  return hxgl::S_VECTOR4{x, GetBattleGroundHeight(probe), z, 1.0f};
}

// The direction goes in before the pad words because setting it can change the actor's status. A
// turn target of 2 pi is passed on as it is.
void HandPadToActor(const MountRecord& mount) {
  const int32_t index = MountActorIndex(mount.mount);
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr || IsActorStatusBit8Set(index)) return;
  actor->GetInput()->SetDirection(mount.turnTarget, kMountInputCount);
  // The direction may have changed the actor's state: it is asked again.
  if (IsActorStatusBit8Set(index)) return;
  // The first pad word fills the low 32 bits and the second the high 32. The cast has to come
  // before the shift, since shifting a 32-bit value by 32 is undefined.
  actor->GetInput()->SetInputWord(static_cast<uint64_t>(mount.padWords[0]) |
                                  static_cast<uint64_t>(mount.padWords[1]) << 32);
}

// A record that keeps a living actor leaves here with its release flag still set, so the attempt
// is repeated on later frames until the actor is gone or the keep flag falls. The rest works from
// the index alone, because the record has been initialised afresh by then.
void ReleaseMountRecord(BattleSimBlock* block, int32_t index) {
  MountRecord& mount = block->mounts[index];
  if ((mount.flags & kMountKeepActor) != 0 && MountActorExists(index)) return;
  InitMountRecord(index, &mount);
  // Detached from its group slot, out of the actor lists, its modules shut
  // down and its slot returned.
  if (MountActorExists(index)) DestroyActorAt(MountActorIndex(index));
  RemoveFromSimList(&block->mountList, index);
}

}  // namespace

// ------------------------------------------------------------------ the bitmap

void MarkOccupancyRect(uint8_t* workArea, int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
  SetOccupancyRect(workArea, x0, z0, x1, z1, true);
}

void ClearOccupancyRect(uint8_t* workArea, int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
  SetOccupancyRect(workArea, x0, z0, x1, z1, false);
}

// Takes the column first, while the single-bit set and clear below take the row first.
bool TestOccupancyBit(const uint8_t* workArea, int32_t x, int32_t z) {
  if (workArea == nullptr || x < 0 || z < 0 || x >= kSimOccupancySide || z >= kSimOccupancySide) return false;
  return ((workArea[z * kOccupancyRowBytes + x / 8] >> (x % 8)) & 1u) != 0;
}

// An outside cell is ignored here, unlike in the rectangle functions, which pull it to the edge.
void ClearOccupancyBit(uint8_t* workArea, int32_t r, int32_t c) {
  if (workArea == nullptr || r < 0 || c < 0 || r >= kSimOccupancySide || c >= kSimOccupancySide) return;
  workArea[r * kOccupancyRowBytes + c / 8] &= static_cast<uint8_t>(~(1u << (c % 8)));
}

void SetOccupancyBit(uint8_t* workArea, int32_t r, int32_t c) {
  if (workArea == nullptr || r < 0 || c < 0 || r >= kSimOccupancySide || c >= kSimOccupancySide) return;
  workArea[r * kOccupancyRowBytes + c / 8] |= static_cast<uint8_t>(1u << (c % 8));
}

// Four coarse cells of 250 units span one grid cell of 1000. For c 6, r 9 the block is columns
// 4..7 and rows 8..11, and its grid cell is z 2, x 1.
void ThinOccupancyBlock(BattleSimBlock* block, int32_t c, int32_t r) {
  // A 4 x 4 block of coarse cells is one grid cell; one mostly taken
  // (13 of 16 or more) counts as taken on the grid.
  constexpr int32_t kBlockSide = 4;
  constexpr int32_t kTakenAbove = 12;
  if (block == nullptr || r < 0 || c < 0 || r >= kSimOccupancySide || c >= kSimOccupancySide) return;
  const int32_t c0 = c - c % kBlockSide;
  const int32_t r0 = r - r % kBlockSide;
  int32_t taken = 0;
  for (int32_t row = r0; row < r0 + kBlockSide; ++row) {
    for (int32_t column = c0; column < c0 + kBlockSide; ++column) {
      if (TestOccupancyBit(block->workArea, column, row)) ++taken;
    }
  }
  if (taken <= kTakenAbove) return;
  // SetCellPlaneBit takes the z index before the x index, the reverse of this function's own
  // parameters.
  SetCellPlaneBit(block, 1, r / kBlockSide, c / kBlockSide, true);
}

void ClearMountCells(BattleSimBlock* block) { SetMountCells(block, false); }
void MarkMountCells(BattleSimBlock* block) { SetMountCells(block, true); }

// --------------------------------------------------------------------- the step

void StepMountRecords(BattleSimBlock* block, const MountStepOps& ops) {
  if (block == nullptr) return;
  // The size can be read once because releases in this loop only set a flag; the list shrinks in
  // the second loop.
  const int32_t count = block->mountList.Size();
  for (int32_t k = 0; k < count; ++k) {
    const int32_t index = block->mountList.elements[k];
    if (index < 0 || index >= kSimMounts) continue;
    MountRecord& mount = block->mounts[index];
    // After the loop this still points at the last listed mount with a valid index.
    block->mountContext = &mount;
    const CoarseCell cell = CoarseCellAt(mount.position);
    // The mount's own bit goes out before it decides, so that a search of the bitmap does not find
    // the mount blocking itself. For a mount that is released or has lost its actor the bit stays
    // cleared.
    ClearOccupancyRect(block->workArea, cell.x, cell.z, cell.x, cell.z);
    if ((mount.flags & kMountRelease) != 0) continue;
    if (!MountActorExists(index)) {
      mount.flags |= kMountRelease;
      continue;
    }
    StepMountRecord(&mount, ops);
    // The cell taken before the step is used again, so the bit set is exactly the one that was
    // cleared.
    MarkOccupancyRect(block->workArea, cell.x, cell.z, cell.x, cell.z);
    // Runs on frames without a decision too, since StepMountRecord changes the turn target and pad
    // words on those as well.
    HandPadToActor(mount);
  }
  // Walks the record slots and not the list, so releases can take entries off the list here. A
  // release wins over a pending move on the same record.
  for (int32_t index = 0; index < kSimMounts; ++index) {
    MountRecord& mount = block->mounts[index];
    if ((mount.flags & kMountRelease) != 0) {
      ReleaseMountRecord(block, index);
    } else if ((mount.flags & kMountMovePending) != 0) {
      // Whatever height the requester stored is replaced by the ground height under x and z.
      mount.targetPoint = MountGroundPoint(mount.targetPoint.x, mount.targetPoint.z);
      // The actor is placed at once and keeps its facing; the record's own position follows at the
      // next SyncMountRecord.
      SetActorDirection(GetActorManager(), MountActorIndex(index), mount.facing, &mount.targetPoint);
      mount.flags &= ~kMountMovePending;
    }
  }
}

void StepMountRecords(BattleSimBlock* block) { StepMountRecords(block, GetMountStepOps()); }

// The position is copied first because the player distance and the movement test below both
// measure from it. A missing actor only raises the release flag; StepMountRecords does the
// releasing.
void SyncMountRecord(BattleSimBlock* block, int32_t index) {
  if (block == nullptr || index < 0 || index >= kSimMounts) return;
  MountRecord& mount = block->mounts[index];
  const int32_t actor = MountActorIndex(index);
  if (!MountActorExists(index)) {
    mount.flags |= kMountRelease;
    return;
  }
  const hxgl::S_VECTOR4& at = *GetActorPosition(actor);
  // The upper bound keeps the coarse cell inside the bitmap: 127999 / 250 is 511, the last column.
  const auto hold = [](float v) { return std::clamp(v, 0.0f, kBehaviourPointMost); };
  mount.position = hxgl::S_VECTOR4{hold(at.x), hold(at.y), hold(at.z), 1.0f};
  mount.facing = GetActorDirection(actor);
  const uint32_t tick = block->tick;
  // Strain counts samples and not ticks. A player found near at ticks 60, 120 and 180 brings it to
  // 3, the limit at which ChooseMountState picks state 11; one sample without a near player starts
  // it over.
  if (tick % kMountStrainPeriod == 0) {
    const bool near = DistanceToNearestPlayer(mount.position) <= kMountStrainReach;
    if (near && !(IsMountLongLastingType(mount.mountType) && IsMountEventAccepted(mount, kMountEventStrained))) {
      // Held at 255 so that the count cannot run past it and start again from 0.
      if (mount.strain < 255) ++mount.strain;
    } else {
      mount.strain = 0;
    }
  }
  // Alignment takes two samples. One sample stores a settled turn target, and the next, 30 ticks
  // later, raises the flag if the mount has hardly moved since. The flag is cleared first, so it
  // holds for one period unless earned again.
  if (tick % kMountAlignPeriod == 0) {
    mount.flags &= ~kMountAligned;
    const float still = IsMountEventAccepted(mount, kMountEventReady) ? kMountStillMoveReady : kMountStillMove;
    // Compares against the values stored by the previous sample, so it has to come before they are
    // overwritten below.
    if (MountTurnInRange(mount.settledTurnTarget) && HorizontalDistance(mount.position, mount.lastPosition) < still) {
      mount.flags |= kMountAligned;
    }
    mount.settledTurnTarget = hxgl::kTwoPi;
    mount.lastPosition = mount.position;
    // A target settles only with both pad words empty, one of the link events accepted and the
    // facing already close. If the target is 2 pi, storing it changes nothing, since it still
    // fails the range test next time.
    if (mount.padWords[0] == 0 && mount.padWords[1] == 0 &&
        PostLinkEvents(mount) &&
        AngleDifference(mount.turnTarget, mount.facing) < kMountSettleAngle) {
      mount.settledTurnTarget = mount.turnTarget;
    }
  }
}

// --------------------------------------------------------------------- its parts

void StepMountRecord(MountRecord* mount, const MountStepOps& ops) {
  if (mount == nullptr) return;
  if (mount->decisionCountdown > 0) --mount->decisionCountdown;
  if ((mount->flags & kMountKeepTurnTarget) == 0) mount->turnTarget = hxgl::kTwoPi;
  // Keeping the pad bits turns a press into a hold: the run word 0x10000020 becomes 0x10000000
  // after one mask, the exact value RequestMountRun looks for at the next decision.
  if ((mount->flags & kMountKeepPadBits) != 0) {
    mount->padWords[0] &= kMountKeptPadBitsA;
    mount->padWords[1] &= kMountKeptPadBitsB;
  } else {
    mount->padWords[0] = 0;
    mount->padWords[1] = 0;
  }
  if (mount->decisionCountdown > 0) return;
  // Comes before the area test because it renews the on-surface flag read there.
  UpkeepMountRecord(mount, ops);
  int32_t rider = -1;
  const int32_t area = GetAreaUnderRecord(mount->position);
  // Only the existence of a link matters; the index written to rider is not used. When this branch
  // is taken the state and its clock stay as they were.
  if (GetActorLinkedIndex(MountActorIndex(mount->mount), &rider) && !TestGameModeFlags(kMountSuspendA, kMountSuspendB) &&
      TestGameModeFlags(kMountLeaveClosedA, 0) && IsRouteNodeState5(area) && (mount->flags & kMountOnSurface) == 0) {
    MoveMountToNextArea(mount, area, ops);
    mount->decisionCountdown = kMountDecisionFrames;
    return;
  }
  int32_t state = ChooseMountState(mount, ops);
  if (state == kMountKeepState) {
    // A state number outside the table reads as state 0 here, and the chosen one is held to the
    // same range below.
    const int32_t current = mount->state >= 0 && mount->state < kMountStates ? mount->state : 0;
    state = MountIdleHandlers()[static_cast<size_t>(current)](mount);
  }
  if (state < 0 || state >= kMountStates) state = 0;
  // Has to precede the entry handler, which reads the state's clock and its done and progress
  // flags.
  SetMountState(mount, state);
  if (const MountEntryHandler entry = MountEntryHandlers()[static_cast<size_t>(state)]) entry(mount, ops);
  mount->decisionCountdown = kMountDecisionFrames;
}

// The first matching test wins, so the order is the priority: a mount in state 0 with strain 3 in
// a closed area gets 6, not 11. Where a running state is kept decides what can interrupt it: state
// 8 gives way to requests 2 and 3, and state 5 gives way to those and to 8.
int32_t ChooseMountState(MountRecord* mount, const MountStepOps& ops) {
  const int32_t state = mount->state;
  if (state == 13) return kMountKeepState;
  if (IsMountAligned(*mount)) return 13;
  // These states run until their handler marks them done; MountIdleOther then leads back to state
  // 0.
  if (state == 6 || (state >= 9 && state <= 12)) return kMountKeepState;
  // Standing in a closed (state 5) area.
  if (IsRouteNodeState5(GetAreaUnderRecord(mount->position))) return 6;
  if (mount->strain >= kMountStrainLimit) return 11;
  // The actor is offered the ready, turn and third events in turn until one
  // is taken; the choice goes on either way.
  PostLinkEventsQuiet(*mount);
  if (IsMountInBlockedCell(*mount, ops)) return 10;
  if (state == 2 || state == 3) return kMountKeepState;
  if ((mount->flags & kMountRequestState2) != 0) return 2;
  if ((mount->flags & kMountRequestState3) != 0) return 3;
  if (state == 8) return kMountKeepState;
  if (IsLinkFlag10OrNoArmy(*mount)) return 8;
  if (state == 5) return kMountKeepState;
  if (IsMountRestless(*mount)) return 5;
  return kMountKeepState;
}

// State 13 has three causes: an explicit request, area 0 underfoot, or the sampled flag together
// with a turn target that is still valid now.
bool IsMountAligned(const MountRecord& mount) {
  if ((mount.flags & kMountRequestState13) != 0) return true;
  if (GetAreaUnderRecord(mount.position) == 0) return true;
  return MountTurnInRange(mount.turnTarget) && (mount.flags & kMountAligned) != 0;
}

bool IsMountInBlockedCell(const MountRecord& mount, const MountStepOps& ops) {
  if (!TestGameModeFlags(kMountSurfacesA, 0)) return false;
  const int32_t area = GetAreaUnderRecord(mount.position);
  // A closed area is left to state 6, so it does not count as a blocked cell as well.
  if (area < kMountNoArea && IsRouteNodeState5(area)) return false;
  if (ops.isCellInState5Area == nullptr) return false;
  int32_t x = 0;
  int32_t z = 0;
  MountGridCell(mount.position, &x, &z);
  return ops.isCellInState5Area(x, z);
}

// MountIdleEntry does not finish state 0 in the two cases accepted here, so the state's clock can
// run up to 600 ticks without being restarted.
bool IsMountRestless(const MountRecord& mount) {
  if (mount.state != 0 || MountStepTick() - mount.stateEnteredAt < kMountRestlessTicks) return false;
  const int32_t area = GetAreaUnderRecord(mount.position);
  if (area < kMountNoArea && IsRouteNodeState3Or4(area)) return true;
  return IsMountEventAccepted(mount, kMountEventReady);
}

void UpkeepMountRecord(MountRecord* mount, const MountStepOps& ops) {
  if (mount == nullptr) return;
  // Unlike DropMountOfInactiveUnit, an owner whose record cannot be read
  // (no simulation block) is dropped too.
  if (mount->ownerUnit >= 0 && mount->ownerUnit < kBattleNoUnit) {
    const UnitRuntimeRecord* owner = GetUnitRuntimeRecord(mount->ownerUnit);
    if (owner == nullptr || (owner->flags & kUnitRuntimeActive) == 0) mount->ownerUnit = kBattleNoUnit;
  }
  UpdateMountDestinationFlags(mount);
  // Without the surface service the mount counts as being off any surface.
  const int32_t surface =
      ops.findSurfaceUnder != nullptr ? ops.findSurfaceUnder(mount->position) : kMountNoSurface;
  if (surface == kMountNoSurface) {
    mount->flags &= ~kMountOnSurface;
  } else {
    mount->flags |= kMountOnSurface;
  }
}

// Both flags share one destinationCell pair but read it in different units: grid cells of 1000 for
// the fine flag, coarse cells of 250 for the coarse one. A mount at x 5300 is in grid cell 5 and
// coarse cell 21.
void UpdateMountDestinationFlags(MountRecord* mount) {
  if (mount == nullptr) return;
  const int32_t area = GetAreaUnderRecord(mount->position);
  const int32_t dx = mount->destinationCell[0];
  const int32_t dz = mount->destinationCell[1];
  const auto gridAxis = [](int32_t v) { return v >= 0 && v < kSimGridSide ? v : 0; };
  if ((mount->flags & kMountFineDestination) != 0) {
    int32_t x = 0;
    int32_t z = 0;
    MountGridCell(mount->position, &x, &z);
    if ((x == dx && z == dz) || !GridCellNamesArea(gridAxis(dx), gridAxis(dz), area)) {
      mount->flags &= ~kMountFineDestination;
    }
  }
  if ((mount->flags & kMountCoarseDestination) != 0) {
    const CoarseCell cell = CoarseCellAt(mount->position);
    if ((cell.x == dx && cell.z == dz) || !TestGridCellKindCoarse(dx, dz, area)) {
      mount->flags &= ~kMountCoarseDestination;
    }
  }
}

// Tries three ways out in order, and the first that works ends the call. The two moves only store
// a target point and raise the pending flag; StepMountRecords places the actor.
void MoveMountToNextArea(MountRecord* mount, int32_t area, const MountStepOps& ops) {
  BattleSimBlock* block = GetBattleSimBlock();
  if (mount == nullptr || block == nullptr) return;
  int32_t c0 = 0;
  int32_t r0 = 0;
  MountGridCell(mount->position, &c0, &r0);
  float best = kMountNoBest;
  bool found = false;
  hxgl::S_VECTOR4 centre{};
  const BattleRouteNodeRecord* node = GetRouteNodeRecord(area >= 0 && area < kMountNoArea ? area : 0);
  // GetMountStepOps leaves this service null; with those ops the link search is skipped and the
  // owner is tried next.
  if (node != nullptr && ops.findAreaCellNear != nullptr) {
    for (const auto& link : node->links) {
      const int32_t next = link[0];
      if (next == 0 || next >= kMountNoArea) continue;
      if (IsRouteNodeState5(next) && TestGameModeFlags(kMountLeaveClosedA, 0)) continue;
      // The search starts from the mount's own cell and overwrites c and r with its find, so they
      // are reset for each link.
      int32_t c = c0;
      int32_t r = r0;
      if (!ops.findAreaCellNear(block->workArea, &c, &r, next, area, c0, r0)) continue;
      if (c == c0 && r == r0) continue;
      // The middle of the grid cell: c 12 gives x 12500.
      const hxgl::S_VECTOR4 at{static_cast<float>(c * 1000 + 500), 0.0f, static_cast<float>(r * 1000 + 500), 1.0f};
      const float d = HorizontalDistance(mount->position, at);
      // Strictly nearer, so at equal distance the earlier link stays chosen.
      if (d < best) {
        best = d;
        centre = at;
        found = true;
      }
    }
  }
  if (found) {
    mount->targetPoint = MountGroundPoint(centre.x, centre.z);
    mount->flags |= kMountMovePending;
    return;
  }
  const int32_t owner = mount->ownerUnit;
  const BattleUnitRecord* unit = owner >= 0 && owner < kBattleNoUnit ? GetUnitRecord(owner) : nullptr;
  // The unit number, group and side must be in range and the unit flagged as on the field before
  // its actor's position is used.
  if (unit != nullptr && unit->group >= 0 && unit->group < kBattleNoGroup && (unit->side == 0 || unit->side == 1) &&
      (unit->flags & kMountOwnerOnField) != 0) {
    const hxgl::S_VECTOR4& at = *GetActorPosition(owner);
    mount->targetPoint = MountGroundPoint(at.x, at.z);
    mount->flags |= kMountMovePending;
    return;
  }
  // The bond is undone from both ends, so the owner's runtime record does not go on naming a mount
  // about to be released.
  if (owner >= 0 && owner < kBattleNoUnit) {
    if (UnitRuntimeRecord* record = GetUnitRuntimeRecord(owner)) record->mount = kUnitNoMount;
  }
  mount->ownerUnit = kBattleNoUnit;
  mount->flags |= kMountRelease;
}
