/*
 * Answers fixed questions about kinds, classes and durability classes from constants, with no
 * state. GimmickClassOfKind checks the range and then indexes a table by kind. Of the two ship
 * tests one takes a kind and the other a class, and they cover different sets, so neither can
 * stand in for the other.
 */
#include "game/stage/gimmick/gimmick_kind.h"

namespace {

// Fills the places of kinds without a class. The table below goes by position and the numbers
// beside it are only comments, so inserting or dropping a row shifts the kinds after it. A row
// missing at the end would still compile: the last entry would be zero, which is
// GIMMICK_CLASS_GATE and not GIMMICK_CLASS_NONE, as that is -1.
constexpr GimmickClass_ID N = GIMMICK_CLASS_NONE;

// Kind 0..58 -> class.
constexpr GimmickClass_ID kClassOfKind[kGimmickKindCount] = {
    GIMMICK_CLASS_GATE,                  // 0
    GIMMICK_CLASS_GATE,                  // 1
    GIMMICK_CLASS_FALLING_DOOR,          // 2
    GIMMICK_CLASS_FALLING_DOOR,          // 3
    GIMMICK_CLASS_CLOSET_DOOR,           // 4
    GIMMICK_CLASS_DRAW_BRIDGE,           // 5
    N,                                   // 6
    N,                                   // 7
    GIMMICK_CLASS_EFFECT,                // 8
    GIMMICK_CLASS_EFFECT,                // 9
    GIMMICK_CLASS_BREAK,                 // 10
    GIMMICK_CLASS_LADDER,                // 11
    GIMMICK_CLASS_LADDER,                // 12
    GIMMICK_CLASS_APPEAR,                // 13
    GIMMICK_CLASS_FIRE,                  // 14
    GIMMICK_CLASS_DAMAGE,                // 15
    GIMMICK_CLASS_ATTACK_POINT,          // 16
    GIMMICK_CLASS_ACTION_SEQUENCE,       // 17
    GIMMICK_CLASS_BREAK,                 // 18
    GIMMICK_CLASS_SHOUSHA_GATE,          // 19
    GIMMICK_CLASS_CATAPULT_GATE,         // 20
    GIMMICK_CLASS_STEP_BREAK,            // 21
    GIMMICK_CLASS_INTERCEPT,             // 22
    GIMMICK_CLASS_ROLLING_STONE,         // 23
    GIMMICK_CLASS_ROLLING_STONE_DEVICE,  // 24
    GIMMICK_CLASS_CHAIN_SHIP,            // 25
    GIMMICK_CLASS_MOVE_SHIP,             // 26
    GIMMICK_CLASS_DUMMY_SHIP,            // 27
    GIMMICK_CLASS_WATER,                 // 28
    GIMMICK_CLASS_LEVER,                 // 29
    GIMMICK_CLASS_NEEDLE,                // 30
    GIMMICK_CLASS_ATTACK_POINT,          // 31
    N,                                   // 32
    GIMMICK_CLASS_HAMMER,                // 33
    GIMMICK_CLASS_FAN,                   // 34
    GIMMICK_CLASS_HARBOR,                // 35
    GIMMICK_CLASS_AIMING,                // 36
    N,                                   // 37
    GIMMICK_CLASS_MANI_WHEEL,            // 38
    N,                                   // 39
    GIMMICK_CLASS_SHIP_BREAK,            // 40
    GIMMICK_CLASS_FIRE,                  // 41
    GIMMICK_CLASS_ROTATE,                // 42
    GIMMICK_CLASS_GUST,                  // 43
    GIMMICK_CLASS_BASE_FLAG,             // 44
    GIMMICK_CLASS_BREAK,                 // 45
    N,                                   // 46
    GIMMICK_CLASS_SHIP_BASIC,            // 47
    GIMMICK_CLASS_ENV_MAP_SWITCH,        // 48
    GIMMICK_CLASS_SHIP_FIRE,             // 49
    GIMMICK_CLASS_SHIP_EFFECT,           // 50
    GIMMICK_CLASS_SHIP_EFFECT,           // 51
    N,                                   // 52
    GIMMICK_CLASS_AIMING,                // 53
    GIMMICK_CLASS_APPEAR,                // 54
    GIMMICK_CLASS_DYNAMIC_BASE,          // 55
    GIMMICK_CLASS_DYNAMIC_BASE,          // 56
    GIMMICK_CLASS_BASE_FLAG,             // 57
    GIMMICK_CLASS_BASE_FLAG,             // 58
};

}  // namespace

GimmickClass_ID GimmickClassOfKind(GimmickKind kind) {
  // The kind is signed and may still be kGimmickKindNone, so both ends are checked before
  // indexing. Kind 22 gives GIMMICK_CLASS_INTERCEPT, while -1, 32 and 59 give GIMMICK_CLASS_NONE;
  // the caller cannot tell a kind without a class from one out of range.
  if (kind < 0 || kind >= kGimmickKindCount) return GIMMICK_CLASS_NONE;
  return kClassOfKind[kind];
}

// Takes the kind word, not the class: true for 25, 26, 35 and 43.
bool IsShipListKind(GimmickKind kind) {
  return kind == kGimmickKindChainShip || kind == kGimmickKindMoveShip || kind == kGimmickKindHarbor ||
         kind == kGimmickKindGust;
}

// Takes the class, so a kind must go through GimmickClassOfKind first. Kind 27 is true here but
// not in IsShipListKind, and kind 43 the other way round. The classes for things attached to
// ships, such as GIMMICK_CLASS_SHIP_FIRE, are false.
bool IsShipGimmickClass(GimmickClass_ID c) {
  return c == GIMMICK_CLASS_CHAIN_SHIP || c == GIMMICK_CLASS_MOVE_SHIP || c == GIMMICK_CLASS_DUMMY_SHIP ||
         c == GIMMICK_CLASS_HARBOR;
}

// Hits subtract their damage from these values. Class 2 under hits of 20 goes 50, 30, 10, 0 and is
// used up by the third, while class 1 is used up by the first. A byte of 0xFF reads as -1 and gets
// 1.0.
float GetStartingDurability(int8_t durabilityClass) {
  switch (durabilityClass) {
    case 1: return 20.0f;
    case 2: return 50.0f;
    case 3: return 200.0f;
    default: return 1.0f;  // class 0, and any class the table lacks
  }
}
