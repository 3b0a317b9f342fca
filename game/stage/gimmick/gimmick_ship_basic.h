#pragma once
// CGimmickShipBasic: the base of the ships (chained, moving and dummy
// ships) and of the harbour pier. A ship is made of up to five components,
// each a small record with its own state, that the base steps in a fixed
// order: the ship state (fire and destruction), the movement along a
// recorded path, the rocking on the water, the four boarding ramps and the
// mooring chain. A class embeds the components it uses and points the base
// at them; a component it lacks stays null and is skipped.
//
// Sections: 1. the parts a ship uses; 2. the components; 3. the base
// class; 4. placement helpers.
//
// The object's parts: part 0 is the hull, parts 1..4 the ramps, parts 5..8
// the ramp blockers (shown while their ramp is up, so nobody walks off the
// ship's side), part 10 the chain of a chained ship. Every part is placed
// relative to the object: the object's matrix is the hull pose (base
// position, base rotation tilted by the rocking), and each part keeps its
// placement in the object's frame from the moment it was attached.
//
// Transitions the tables below do not list answer false and change
// nothing; a transition into the state the component is already in answers
// true and does nothing.

#include <array>
#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/gimmick/gimmick_parts.h"

class CGimmickShipBasic;

// --- 1. Parts ---

inline constexpr int32_t kShipHullPart = 0;
inline constexpr int32_t kShipFirstRampPart = 1;
inline constexpr int32_t kShipFirstBlockerPart = 5;
inline constexpr int32_t kShipChainPart = 10;
inline constexpr int32_t kShipRampCount = 4;
// The parts the ship keeps pointers to.
inline constexpr int32_t kShipPartPointers = 12;
// Parts whose placement in the object's frame is kept; further parts are
// carried along with the hull's motion of the frame.
inline constexpr int32_t kShipPlacedParts = 32;

// --- 2. Components ---

// Ship states (the ship's state word).
enum : int32_t {
  kShipIntact = 0,
  kShipCatchingFire = 1,  // 3 s, burn value 0 -> 1
  kShipBurning = 2,
  kShipDyingDown = 3,     // 3 s, burn value 1 -> 0.5
  kShipBurnt = 4,
  kShipDestroyed = 5,     // every part hidden
  kShipSinking = 6,       // a request: sinks and ends in 5 at once
};
inline constexpr float kShipFireSeconds = 3.0f;
// The sound while the player is aboard a moving ship, and the sailing one.
inline constexpr int32_t kShipOnboardSound = 841;
inline constexpr int32_t kShipSailingSound = 634;

struct ShipStateComponent {
  CGimmickShipBasic* ship = nullptr;
  int32_t onboardSound = 0;  // handle, 0 none
  uint8_t lastCulled = 1;    // the last culling result of states 0 and 2
};

// Rocking states.
enum : int32_t { kRockingOn = 0, kRockingFinishing = 1, kRockingStill = 2 };
inline constexpr float kRockingPeriod = 10.0f;
// Rocking runs only while a camera is this near.
inline constexpr float kRockingDistance = 8000.0f;

struct ShipRocking {
  CGimmickShipBasic* ship = nullptr;
  float tiltX = 0.0f;  // radians
  float tiltZ = 0.0f;
  int32_t state = kRockingOn;
  float timer = 0.0f;  // seconds left of the current rock
  // The timer and the object's height when finishing began: the rock's
  // last stretch eases the height from there to the base height.
  float finishTimer = 0.0f;
  float finishHeight = 0.0f;
  uint8_t changed = 0;  // the hull was posed this frame
};

// Ramp states. The battle map is told that a ramp's passage closed when
// the ramp starts up, is raised at once from down, or is raised at attach,
// and that it opened when the ramp comes down (lowered at once or landed);
// a ramp lowered at attach tells nothing.
enum : int32_t { kRampRaised = 0, kRampLowering = 1, kRampLowered = 2, kRampRaising = 3 };
inline constexpr float kRampRaisedAngle = 1.0471976f;  // 60 degrees
inline constexpr float kRampSeconds = 1.5f;

struct ShipRamp {
  float timer = 0.0f;
  float angle = kRampRaisedAngle;  // radians about the ramp's local X axis
  int32_t state = -1;              // -1 until the ramps are initialised
  // The ramp's rotation in the object's frame when attached.
  hxgl::S_VECTOR4 restRotation{0.0f, 0.0f, 0.0f, 1.0f};
  float startAngle = 0.0f;  // where raising began
  // The ramp's motion during the last update (previous inverse x current
  // world matrix; identity while it does not move) and the inverse of its
  // world matrix after that update.
  hxgl::S_MATRIX44 matrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  hxgl::S_MATRIX44 inverse{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  // Set when the ramp was posed during this frame's step (the ramp joins
  // read it); cleared when the ship's next ramp step begins.
  uint8_t moved = 0;
  // Asks the next ramp step to pose a resting ramp (set when the ramp
  // joins changed its angle).
  uint8_t repose = 0;
  // Set when the ramp joins met this ramp with its partner.
  uint8_t joined = 0;
};

struct ShipRamps {
  CGimmickShipBasic* ship = nullptr;
  std::array<ShipRamp, kShipRampCount> ramps{};
  // Partner position k then partner ramp k (k = 0..3); ramp i starts
  // lowered when entries i and i + 4 are both not negative.
  int16_t table[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// Movement states.
enum : int32_t { kMoveAtStart = 0, kMoveWaiting = 1, kMoveSailing = 2, kMoveArrived = 3 };

struct ShipMovement {
  CGimmickShipBasic* ship = nullptr;
  ShipRamps* ramps = nullptr;
  int32_t state = kMoveAtStart;
  float time = 0.0f;  // seconds along the path
  int32_t sailingSound = 0;
  GimmickEffectGate wake;
};

// Chain states.
enum : int32_t { kChainIntact = 0, kChainBreaking = 1, kChainBroken = 2 };

struct ShipChain {
  CGimmickShipBasic* ship = nullptr;
  int32_t state = kChainIntact;
};

// --- 3. The base class ---

class CGimmickShipBasic : public CGimmickBasic {
 public:
  CGimmickShipBasic() = default;
  ~CGimmickShipBasic() override;

  // Steps the components present (ship state, movement, rocking, ramps,
  // chain), then the hull motion of the frame.
  void Update(float dt) override;
  // Ship state 0, rocking, ramps from the ramp table, chain intact (with
  // the durability repaired), movement at the start of its path.
  void Activate() override;
  void Reset() override;
  // What stands on the part of object id entryId is carried by the ship's
  // motion of the last update: by its ramp's motion when the part is a
  // lowered ramp, else by the hull's. The push (the point's motion, w 0)
  // goes into both outputs (each may be null). False for id -1, a part
  // not of this ship, a null point, or a push that is not finite.
  bool HitTest(hxgl::S_VECTOR4* outForce, hxgl::S_VECTOR4* outCopy, const hxgl::S_VECTOR4* point,
               const hxgl::S_VECTOR4* vector, int32_t entryId) override;

  bool SetShipState(int32_t shipState);
  // 0: new tilt, timer 10 s, hull at rest riding the water, rocking; 1
  // (from 0): finish the current rock; 2: hull at rest at its base height,
  // still.
  bool SetRocking(int32_t rockingState);
  bool SetRampState(int32_t ramp, int32_t rampState);
  // The four ramp states of a save record; true when all four were taken.
  bool RestoreRamps(const int32_t states[kShipRampCount]);
  bool SetMoveState(int32_t moveState);
  // SetMoveState; for state 2 also the time, posed there.
  bool SetMoveStateAt(int32_t moveState, float time);
  bool SetChainState(int32_t chainState);

  int32_t RampState(int32_t ramp) const;
  // The ramp record (null for a class without ramps) and ramp i's part.
  ShipRamps* Ramps() const { return ramps_; }
  StageObjectPart* RampPart(int32_t i) const;
  int32_t RockingState() const { return rocking_ != nullptr ? rocking_->state : -1; }
  int32_t MoveState() const { return movement_ != nullptr ? movement_->state : -1; }
  float MoveTime() const { return movement_ != nullptr ? movement_->time : 0.0f; }
  int32_t ChainState() const { return chain_ != nullptr ? chain_->state : -1; }

  // The hull's world matrix (identity without hull) and the ship's base
  // placement, which rocking tilts and a path moves.
  hxgl::S_MATRIX44 HullMatrix() const;

  // `PoseShipOnWater`: the object posed at the rocking phase (clamped to
  // [0, 1]; 0 and 1 at rest, 0.5 the full tilt): the tilt eased by
  // sin((1 - cos(pi phase)) pi / 2), each angle wrapped into (-pi, pi].
  // Its height: while finishing a rock (rocking state 1) it eases from the
  // height it had when finishing began down to the base height; otherwise
  // with holdHeight the base height; otherwise it closes a tenth of the gap
  // to the water's swell. Every part but the ramps re-placed; withRamps
  // re-poses the ramps too. Then the object's bounds and the changed flag.
  void PoseShipOnWater(float phase, bool withRamps, bool holdHeight);
  // `SetShipRampPose`: ramp i turned by its angle about its local x axis
  // after its rest rotation, placed under the object (matrix, bounds,
  // collision) and marked moved. Nothing without ramps or for a missing
  // ramp part.
  void SetShipRampPose(int32_t i);
  // `StopShip`: a ship not intact put back to intact: the moving ship's
  // idle effects stopped, the burn value 0, a burning ship's fire effects
  // stopped, a destroyed ship's parts shown again (ramp collision as the
  // ramp states say). Nothing for an intact ship or a class without ship
  // state.
  void StopShip();
  // `SetMoveShipEffects`: only the moving ship: effect slots 2..6 of its
  // hull started (attached to it) or stopped.
  void SetMoveShipEffects(bool on);
  // `SetShipEntryEffects`: the effects of every part but the hull entry
  // (the moving ship's hull, the chained ship's chain; the other classes
  // name none) started, attached to their parts, or stopped.
  void SetShipEntryEffects(bool on);
  // `SetShipEntryBlend`: the burn value, clamped to [0, 1], of every part
  // without the fixed flag.
  void SetShipEntryBlend(float value);
  // `ResetShipCarry`: no hull motion, the inverse hull taken now.
  // `UpdateShipCarry`: the hull's motion since the last call (previous
  // inverse x hull matrix), and the inverse hull taken now.
  void ResetShipCarry();
  void UpdateShipCarry();

  // The inverse of the hull matrix after the last update, and the hull's
  // motion during it (previous inverse x current hull matrix).
  hxgl::S_MATRIX44 inverseHull{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  hxgl::S_MATRIX44 hullMotion{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  std::array<StageObjectPart*, kShipPartPointers> parts{};
  hxgl::S_VECTOR4 basePosition{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 baseRotation{0.0f, 0.0f, 0.0f, 1.0f};

 protected:
  // The attach steps the classes share: collision group 3 on the parts the
  // class picks (AssignsGroup), the base fields, the owner marked as driven,
  // bob phases, the parts' placements in the object's frame, the part
  // pointers, the owner's bounds and back pointer, the hull matrices; then
  // the components bound by the class are initialised.
  void AttachShip(StageObjectRecord* newOwner);
  virtual bool AssignsGroup(int32_t part) const = 0;
  // After a restore: the hull and ramp matrices taken again, with no
  // motion.
  void ResetHullMotion();
  // Each ramp's motion since the last update, and the inverse of its world
  // matrix now; with reset, no motion.
  void TakeRampMotion(bool reset);

  // The requests the ship classes share. Ramp request k of ramp r: 0
  // lowered at once, 1 raised at once, 2 start lowering, 3 start raising;
  // 0 and 2 are done when the ramp is lowered, 1 and 3 when raised.
  bool ApplyRampRequest(int32_t ramp, int32_t k);
  bool IsRampRequestDone(int32_t ramp, int32_t k) const;
  // Codes 0..22 of the chained and moving ships: 0 intact, 1 catch fire,
  // 2 die down, 3 destroyed quietly, 4 + 4r + k ramp requests, 20 rocking
  // stops at once, 21 finishes its rock, 22 resumes. False for other codes.
  bool ApplyShipRequest(int32_t request);
  bool IsShipRequestDone(int32_t request) const;
  // Save words: a state in motion is saved as the state it moves to.
  static int32_t SavedShipState(int32_t shipState);
  static int32_t SavedRampState(int32_t rampState);
  // Rocking, chain and movement: 1 is saved as 2.
  static int32_t SavedStepState(int32_t stepState) { return stepState == 1 ? 2 : stepState; }
  // The four saved ramp states into words 0..3.
  void SaveRamps(GimmickSaveRecord* out) const;

  // Bound by the class before AttachShip (null: the class lacks it).
  ShipStateComponent* shipState_ = nullptr;
  ShipRocking* rocking_ = nullptr;
  ShipRamps* ramps_ = nullptr;
  ShipMovement* movement_ = nullptr;
  ShipChain* chain_ = nullptr;
  // False for a class whose rocking record only carries its requests and
  // save word (the dummy ship): the rocking is then never stepped.
  bool stepsRocking_ = true;

 private:
  friend struct ShipInternals;

  void UpdateShipState(float dt);
  void UpdateRocking(float dt);
  void UpdateRamps(float dt);
  void UpdateMovement(float dt);
  void InitShipState();
  void InitShipRamps();
  void StopAllEffects();
  void SinkShip(bool quiet);
  void RestoreShipParts();
  void PlaceParts(bool withRamps);
  void NewRockingTilt();
  // Poses the ship on its path at the time; true when the path has ended.
  bool FollowShipPath(float time, bool withAttacks);
  void StopSailing();
  bool IsPlayerAboard() const;
  void ApplyRaised(int32_t i, bool notify);
  void ApplyLowered(int32_t i, bool notify);

  // Each placed part's position and rotation in the object's frame.
  std::array<hxgl::S_VECTOR4, kShipPlacedParts> localPosition_{};
  std::array<hxgl::S_VECTOR4, kShipPlacedParts> localRotation_{};
  int32_t placedParts_ = 0;
  // The inverse hull matrix when the parts beyond the kept placements were
  // last carried along.
  hxgl::S_MATRIX44 placedHullInverse_{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  hxgl::S_MATRIX44 objectMatrix_{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
};

// --- 4. Placement helpers ---

// The rocking amplitude in degrees by the sea direction index of the
// stage settings (0..9); 0 for any other index. The stage settings install
// it behind GimmickServices::shipRockingAngle.
float ShipRockingDegrees(int32_t seaDirectionIndex);
// `GetShipRampHeight`: ramp i's reach (its part's local box maximum z
// minus 100); 0 for a missing ramp. `GetShipRampPosition`: the ramp
// part's position; false for a missing ramp.
float GetShipRampHeight(const CGimmickShipBasic* ship, int32_t i);
// Whether the object id names one of the ship's parts; isRamp (may be
// null) then tells whether it is one of the ramp parts 1..4. False, with
// isRamp untouched, for a null ship or an id of none of its parts.
bool IsShipRampEntry(const CGimmickShipBasic* ship, int32_t entryId, bool* isRamp);
bool GetShipRampPosition(const CGimmickShipBasic* ship, int32_t i, hxgl::S_VECTOR4* out);

// `AttachPartToOwner`: the part's placement in its owner's frame (its
// position and rotation through the inverse of the owner's matrix).
void AttachPartToOwner(const StageObjectRecord* owner, const StageObjectPart* part, hxgl::S_VECTOR4* localPosition,
                       hxgl::S_VECTOR4* localRotation);
// The part placed at a local placement under a matrix: world matrix,
// position, rotation, bounds and collision.
void PlacePartUnder(StageObjectPart* part, const hxgl::S_VECTOR4& localPosition, const hxgl::S_VECTOR4& localRotation,
                    const hxgl::S_MATRIX44& matrix);
