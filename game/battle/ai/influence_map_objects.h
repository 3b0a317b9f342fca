#pragma once
// The entries an influence map keeps for what it tracks: an army, a group,
// a unit, a base or a fixed spot of the battlefield (a grid object). Each
// remembers where its thing is, the rectangle of cells it marks, how long
// it lives and the mask it ORs into flag cells, and knows how to find its
// thing again: FetchPosition reads the tracked record after a refresh,
// Matches tells whether a battle record is the one it tracks.
//
// Sections: kinds, the base class, the five classes, the node they live in.
//
// The owning map (influence_map.h) constructs an object in a node of its
// fixed pool when something is added and ends it when it is removed; the
// objects never allocate. Main thread only, like the maps.

#include <cstddef>
#include <cstdint>

#include "engine/core/math/vector4.h"

// ------------------------------------------------------------------ kinds

enum BATTLE_OBJECT_KIND_ID : int32_t {
  kBattleObjectKindNone = -1,
  kBattleObjectKindArmy = 0,
  kBattleObjectKindGroup = 1,
  kBattleObjectKindUnit = 2,
  kBattleObjectKindBase = 3,
  kBattleObjectKindGrid = 4,
};

// The index a grid object is given: it tracks no record.
inline constexpr int32_t kBattleObjectNoRecord = -1;
// A lifetime of 0 or less never runs out.
inline constexpr int32_t kBattleObjectUnlimited = -1;

// --------------------------------------------------------------- the base

class CBattleObject {
 public:
  CBattleObject() = default;
  CBattleObject(const CBattleObject&) = delete;
  CBattleObject& operator=(const CBattleObject&) = delete;

  // The operations in their slot order; slot 0 is the destructor.
  virtual ~CBattleObject() = default;
  // The record index, rectangle and the fresh state of a new entry: no
  // next, not stamped, unlimited, the stamped position = the position, the
  // working words 0, the class's kind. `spare` is -1 from every caller.
  virtual void Init(int32_t index, int32_t width, int32_t height, int32_t spare = -1);  // 1
  // True when the object has expired: IsExpired holds, or its limited
  // lifetime fell below 1 after losing this frame's ticks (at least 1).
  // Otherwise the stamped position takes the position.
  virtual bool Update();                                                                 // 2
  // Reads the tracked record's current position (the position the next
  // refresh marks).
  virtual void FetchPosition();                                                          // 3
  virtual bool IsExpired() const;                                                        // 4
  // Whether `record` is the battle record this object tracks; compared by
  // address with the current battle data block's record of its index.
  virtual bool Matches(const void* record) const;                                        // 5

  hxgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 0.0f};
  hxgl::S_VECTOR4 stampedPosition{0.0f, 0.0f, 0.0f, 0.0f};
  CBattleObject* next = nullptr;
  int32_t recordIndex = 0;
  int32_t kind = kBattleObjectKindNone;
  int32_t id = 0;
  int32_t lifetime = kBattleObjectUnlimited;  // ticks left; 0 or less: unlimited
  int16_t width = 0;                          // cells marked along x
  int16_t height = 0;                         // cells marked along z
  uint8_t stamped = 0;
  uint32_t mask = 0;  // ORed into the low word of each covered flag cell
  int16_t workWord = 0;
  uint8_t workByte = 0;

 protected:
  // Init's work for a class of kind `classKind`.
  void InitAs(int32_t classKind, int32_t index, int32_t width, int32_t height);
};

// -------------------------------------------------------- the five classes

// Follows an army battle record (0..249).
class CBattleObjectArmy final : public CBattleObject {
 public:
  void Init(int32_t index, int32_t width, int32_t height, int32_t spare = -1) override;
  void FetchPosition() override;
  bool Matches(const void* record) const override;
};

// Follows a group battle record (0..599).
class CBattleObjectGroup final : public CBattleObject {
 public:
  void Init(int32_t index, int32_t width, int32_t height, int32_t spare = -1) override;
  void FetchPosition() override;
  bool Matches(const void* record) const override;
};

// Follows the actor of a unit battle record (0..149): the unit's own
// index is its actor's slot while it is bound. Without an actor the object
// stands at (0, 0, 0).
class CBattleObjectUnit final : public CBattleObject {
 public:
  void Init(int32_t index, int32_t width, int32_t height, int32_t spare = -1) override;
  void FetchPosition() override;
  bool Matches(const void* record) const override;
};

// A base (0..19): its position is read once, by Init; bases do not move.
class CBattleObjectBase final : public CBattleObject {
 public:
  void Init(int32_t index, int32_t width, int32_t height, int32_t spare = -1) override;
  bool Matches(const void* record) const override;
};

// A fixed spot: the map sets its position after Init; it matches nothing.
class CBattleObjectGrid final : public CBattleObject {
 public:
  void Init(int32_t index, int32_t width, int32_t height, int32_t spare = -1) override;
};

// ------------------------------------------------------------------ nodes

// The storage of one pool node: room for the largest object class.
inline constexpr size_t kBattleObjectNodeBytes = sizeof(CBattleObjectArmy) > sizeof(CBattleObjectGroup)
                                                     ? sizeof(CBattleObjectArmy)
                                                     : sizeof(CBattleObjectGroup);
static_assert(sizeof(CBattleObjectUnit) <= kBattleObjectNodeBytes);
static_assert(sizeof(CBattleObjectBase) <= kBattleObjectNodeBytes);
static_assert(sizeof(CBattleObjectGrid) <= kBattleObjectNodeBytes);

struct BattleObjectNode {
  alignas(16) unsigned char storage[kBattleObjectNodeBytes];
  int32_t nextFree;  // the free list's next node; -1 ends it
};
