#pragma once
// The gimmick kinds (0..58, from a stage object's definition) and the class
// each kind is made as. Several kinds share a class, which then tests its
// kind word where they behave differently; kinds 6, 7, 32, 37, 39, 46 and
// 52 have no class (their objects get no gimmick).

#include <cstdint>

// The kind word a gimmick was created for; -1 before.
using GimmickKind = int32_t;

inline constexpr GimmickKind kGimmickKindNone = -1;
inline constexpr int32_t kGimmickKindCount = 59;
// Kinds 0..4 are the gates and doors the gate table holds.
inline constexpr bool IsGateKind(GimmickKind kind) { return kind >= 0 && kind <= 4; }

// The kinds the common code tells apart, and those a shared class tests
// its kind word for.
inline constexpr GimmickKind kGimmickKindEffectWaiting = 8;   // starts waiting, takes no requests
inline constexpr GimmickKind kGimmickKindEffectSwitched = 9;  // starts off, switched by requests
inline constexpr GimmickKind kGimmickKindCrate = 10;
inline constexpr GimmickKind kGimmickKindLadder = 11;
inline constexpr GimmickKind kGimmickKindLadderB = 12;
inline constexpr GimmickKind kGimmickKindBurntModel = 14;
inline constexpr GimmickKind kGimmickKindActionSequence = 17;
inline constexpr GimmickKind kGimmickKindBarricade = 18;
inline constexpr GimmickKind kGimmickKindChainShip = 25;
inline constexpr GimmickKind kGimmickKindMoveShip = 26;
inline constexpr GimmickKind kGimmickKindDummyShip = 27;
inline constexpr GimmickKind kGimmickKindDestructibleAttackPoint = 31;
inline constexpr GimmickKind kGimmickKindHarbor = 35;
inline constexpr GimmickKind kGimmickKindShipCrate = 40;
inline constexpr GimmickKind kGimmickKindFlickerFire = 41;
inline constexpr GimmickKind kGimmickKindGust = 43;
inline constexpr GimmickKind kGimmickKindCrateInOrder = 45;
inline constexpr GimmickKind kGimmickKindShipFire = 49;
inline constexpr GimmickKind kGimmickKindShipEffectWaiting = 50;   // as kind 8, on a ship
inline constexpr GimmickKind kGimmickKindShipEffectSwitched = 51;  // as kind 9, on a ship
inline constexpr GimmickKind kGimmickKindStartsHidden = 54;
inline constexpr GimmickKind kGimmickKindDynamicPlain = 55;
// The base flag of the stage flag table: its design is cleared before it
// is raised again and when it is taken down.
inline constexpr GimmickKind kGimmickKindStageFlag = 58;

enum GimmickClass_ID : int32_t {
  GIMMICK_CLASS_NONE = -1,
  GIMMICK_CLASS_GATE,                 // CGimmickGate
  GIMMICK_CLASS_FALLING_DOOR,         // CGimmickFallingDoor
  GIMMICK_CLASS_CLOSET_DOOR,          // CGimmickClosetDoor
  GIMMICK_CLASS_DRAW_BRIDGE,          // CGimmickDrawBridge
  GIMMICK_CLASS_EFFECT,               // CGimmickEffect
  GIMMICK_CLASS_BREAK,                // CGimmickBreak
  GIMMICK_CLASS_LADDER,               // CGimmickLadder
  GIMMICK_CLASS_APPEAR,               // CGimmickAppear
  GIMMICK_CLASS_FIRE,                 // CGimmickFire
  GIMMICK_CLASS_DAMAGE,               // CGimmickDamage
  GIMMICK_CLASS_ATTACK_POINT,         // CGimmickAttackPoint
  GIMMICK_CLASS_ACTION_SEQUENCE,      // CGimmickActionSequence
  GIMMICK_CLASS_SHOUSHA_GATE,         // CGimmickShoushaGate
  GIMMICK_CLASS_CATAPULT_GATE,        // CGimmickCatapultGate
  GIMMICK_CLASS_STEP_BREAK,           // CGimmickStepBreak
  GIMMICK_CLASS_INTERCEPT,            // CGimmickIntercept
  GIMMICK_CLASS_ROLLING_STONE,        // CGimmickRollingStone
  GIMMICK_CLASS_ROLLING_STONE_DEVICE, // CGimmickRollingStoneDevice
  GIMMICK_CLASS_CHAIN_SHIP,           // CGimmickChainShip
  GIMMICK_CLASS_MOVE_SHIP,            // CGimmickMoveShip
  GIMMICK_CLASS_DUMMY_SHIP,           // CGimmickDummyShip
  GIMMICK_CLASS_WATER,                // CGimmickWater
  GIMMICK_CLASS_LEVER,                // CGimmickLever
  GIMMICK_CLASS_NEEDLE,               // CGimmickNeedle
  GIMMICK_CLASS_HAMMER,               // CGimmickHammer
  GIMMICK_CLASS_FAN,                  // CGimmickFan
  GIMMICK_CLASS_HARBOR,               // CGimmickHarbor
  GIMMICK_CLASS_AIMING,               // CGimmickAiming
  GIMMICK_CLASS_MANI_WHEEL,           // CGimmickManiWheel
  GIMMICK_CLASS_SHIP_BREAK,           // CGimmickShipAttachmentTemplate<CGimmickBreak>
  GIMMICK_CLASS_ROTATE,               // CGimmickRotate
  GIMMICK_CLASS_GUST,                 // CGimmickGust
  GIMMICK_CLASS_BASE_FLAG,            // CGimmickBaseFlag
  GIMMICK_CLASS_SHIP_BASIC,           // CGimmickShipAttachmentTemplate<CGimmickBasic>
  GIMMICK_CLASS_ENV_MAP_SWITCH,       // CGimmickEnvMapSwitch
  GIMMICK_CLASS_SHIP_FIRE,            // CGimmickShipAttachmentTemplate<CGimmickFire>
  GIMMICK_CLASS_SHIP_EFFECT,          // CGimmickShipAttachmentTemplate<CGimmickEffect>
  GIMMICK_CLASS_DYNAMIC_BASE,         // CGimmickDynamicBase
  GIMMICK_CLASS_COUNT
};

// The class of a kind; GIMMICK_CLASS_NONE for a kind without a class or
// outside 0..58.
GimmickClass_ID GimmickClassOfKind(GimmickKind kind);
// The chained, moving and dummy ships and the harbour: the classes made on
// the ship base (CGimmickShipBasic), which the ship slots hold.
bool IsShipGimmickClass(GimmickClass_ID c);

// The kinds the set's ship list holds: the chained and moving ships, the
// harbour and the gust (which carries ships). The dummy ship is not one.
bool IsShipListKind(GimmickKind kind);

// The current, previous and maximum durability that Attach gives an owner
// definition's durability class byte (read signed): 1.0, 20.0, 50.0, 200.0
// for classes 0..3, 1.0 for any other class.
float GetStartingDurability(int8_t durabilityClass);
