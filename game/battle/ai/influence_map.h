#pragma once
// Influence maps: grids laid over the battlefield in which tracked things
// (influence_map_objects.h) leave a mark every refresh, so that the battle
// AI and the scene ask a cell what lies under a world position instead of
// searching every army, group, unit and base. One base class keeps the
// grid, a fixed pool of tracked objects with their ids and the operations
// that add, remove and refresh them; the derived maps differ in what a
// cell holds and how a refresh marks it.
//
// Sections: cells and addressing, the base map, the flag map, the bool
// map, the vision map.
//
// Cells: a cell of a map of `width` x `height` cells, each `cellSizeX` x
// `cellSizeZ` world units, lies at column trunc(x / cellSizeX) and row
// trunc(z / cellSizeZ); its index is row x width + column. A rectangle of
// w x h cells around a position starts w / 2 columns and h / 2 rows (both
// cut toward zero) before the position's cell; cells outside the map are
// skipped, so a rectangle may reach past the edges or lie wholly outside.
// A position that is not a number lies outside every map.
//
// Memory: Init takes the cells, the object pool and the id ring from the
// engine allocator (the current one, else the system allocator) and
// Release gives them back to the same allocator; adding and removing
// objects never allocate. A map whose Init found no room (or was given
// sizes that are not positive) has no cells and no pool: every add then
// returns 0 and adds nothing, and reads answer 0.
//
// Threads: main thread only (refreshed by the scene's systems update,
// changed by the battle object operations). No lock.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/ai/influence_map_objects.h"

namespace hxgl {
class IMemoryAllocator;
}
struct BattleArmyRecord;
struct BattleBaseRecord;
struct BattleGroupRecord;
struct BattleUnitRecord;

// ------------------------------------------------------ cells and addressing

enum INFLUENCE_CELL_ID : int32_t {
  kInfluenceCellByte = 0,    // a signed 8-bit count
  kInfluenceCellFlags = 1,   // 64 bits: two 32-bit words, low then high
  kInfluenceCellBit = 2,     // one bit: bit (index mod 8) of byte index / 8
};

// The kind word every derived map is constructed with (nothing reads it).
inline constexpr int32_t kInfluenceMapKindWord = 3;
// The most cells a map may have along one axis.
inline constexpr int32_t kInfluenceMapMostSide = 4096;

// A rectangle of cells already cut to the map: columns [column0, column1)
// and rows [row0, row1); empty when either range is.
struct InfluenceCellSpan {
  int32_t column0;
  int32_t column1;
  int32_t row0;
  int32_t row1;
  bool Empty() const { return column0 >= column1 || row0 >= row1; }
};

// --------------------------------------------------------------- the base

class CBattleInfluenceMap {
 public:
  // Zeroed fields, no arrays; the derived maps set the kind word to 3.
  CBattleInfluenceMap();
  CBattleInfluenceMap(const CBattleInfluenceMap&) = delete;
  CBattleInfluenceMap& operator=(const CBattleInfluenceMap&) = delete;

  // The operations in their slot order; slot 0 is the destructor. Two
  // hooks that do nothing (slots 4 and 5) have no callers and are left
  // out.
  //
  // When objects remain: every cell 0 and RemoveAll; then whatever Init
  // took goes back.
  virtual ~CBattleInfluenceMap();
  // Stores the sizes, takes zeroed cells (one byte each here), a pool of
  // `maxObjects` nodes and an id ring filled with 0, 1, 2 ... (here
  // `maxObjects` ids), empties the list and clears the emptied flag. A map
  // that was set up before is released first.
  virtual void Init(int32_t cellSizeX, int32_t cellSizeZ, int32_t width, int32_t height,
                    int32_t maxObjects);                                                   // 1
  // RemoveAll, then the cells, pool and id ring go back; no arrays after.
  virtual void Release();                                                                  // 2
  // Marks the cells from the objects; the base map's refresh does nothing.
  virtual void Refresh();                                                                  // 3
  // Every cell 0 (the whole cell array); then RemoveAll when objects exist.
  virtual void Clear();                                                                    // 6
  // Adds an object of the operation's class and returns its id: a node of
  // the pool, Init with the record's index (-1 for a grid object), width
  // and height, the id at the front of the ring, appended to the list. A
  // grid object also gets the position. When the pool is full nothing is
  // added and the result is 0 (also a valid id: compare ObjectCount before
  // and after to tell them apart). A base record outside the current
  // battle data block, or a null record, is given its table's none index.
  virtual int32_t AddGridObject(float x, float y, float z, float w, int32_t width, int32_t height);  // 7
  virtual int32_t AddBaseObject(const BattleBaseRecord* base, int32_t width, int32_t height);        // 8
  virtual int32_t AddUnitObject(const BattleUnitRecord* unit, int32_t width, int32_t height);        // 9
  virtual int32_t AddGroupObject(const BattleGroupRecord* group, int32_t width, int32_t height);     // 10
  virtual int32_t AddArmyObject(const BattleArmyRecord* army, int32_t width, int32_t height);        // 11
  // Removes the first object in list order with id `id`; nothing when none.
  virtual void RemoveById(int32_t id);                                                     // 12
  // Removes the first object in list order that Matches `record`.
  virtual void RemoveMatching(const void* record);                                         // 13
  virtual void RemoveBaseObject(const BattleBaseRecord* base);                             // 14
  virtual void RemoveUnitObject(const BattleUnitRecord* unit);                             // 15
  virtual void RemoveGroupObject(const BattleGroupRecord* group);                          // 16
  virtual void RemoveArmyObject(const BattleArmyRecord* army);                             // 17
  // Every node back to the pool, the list emptied, the emptied flag set,
  // the id ring refilled with 0, 1, 2 ... until full.
  virtual void RemoveAll();                                                                // 18
  // Each byte cell of the w x h rectangle around `point` rises by `amount`
  // (8-bit, wrapping). Only maps of byte cells are changed.
  virtual void AddRect(const hxgl::S_VECTOR4& point, int32_t w, int32_t h, int32_t amount);  // 19
  // A square of side s = trunc(|strength| x 0.75) cells whose first column
  // and row are the point's minus b = s / 2: each cell rises by
  // trunc(strength x (b - d) / b) (8-bit, wrapping), d the larger of the
  // cell's column and row offsets (counted from -b) in magnitude. The
  // point's cell gets the full strength, the first row and column 0. A
  // square of side 1 (b = 0) adds the full strength to the point's cell
  // alone. Only maps of byte cells are changed.
  virtual void StampFalloff(const hxgl::S_VECTOR4& point, float strength);                  // 20

  // ----- reading the map
  int32_t CellSizeX() const { return cellSizeX_; }
  int32_t CellSizeZ() const { return cellSizeZ_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t CellCount() const { return cellCount_; }
  int32_t KindWord() const { return kindWord_; }
  int32_t CellKind() const { return cellKind_; }
  bool HasCells() const { return cells_ != nullptr; }
  bool Emptied() const { return emptied_ != 0; }
  int32_t ObjectCount() const { return objectCount_; }
  int32_t PoolCapacity() const { return poolCapacity_; }
  CBattleObject* FirstObject() const { return first_; }
  CBattleObject* LastObject() const { return last_; }
  // The free ids: how many, and the i-th from the front (-1 past them).
  int32_t FreeIdCount() const { return ringCount_; }
  int32_t FreeIdAt(int32_t i) const;
  // The cell index under a position; -1 outside the map or without cells.
  int32_t CellIndexAt(const hxgl::S_VECTOR4& position) const;
  // The signed byte of cell (column, row) of a byte map; 0 outside.
  int32_t ReadByteCell(int32_t column, int32_t row) const;
  // The rectangle of w x h cells around `position`, cut to the map.
  InfluenceCellSpan SpanAround(const hxgl::S_VECTOR4& position, int32_t w, int32_t h) const;

 protected:
  // Init's work: `cellKind` sizes the cells, `ringCapacity` the id ring.
  void InitWith(int32_t cellKind, int32_t cellSizeX, int32_t cellSizeZ, int32_t width, int32_t height,
                int32_t maxObjects, int32_t ringCapacity);
  // Every byte of the cell array 0.
  void ZeroCells();
  // Takes a node, constructs T in it, inits it and links it; the id, or 0
  // with nothing added when the pool (or the id ring) has nothing left.
  template <typename T>
  int32_t AddObject(int32_t index, int32_t width, int32_t height, CBattleObject** added = nullptr);
  // Unlinks `object` (whose list predecessor is `previous`, null for the
  // first), returns its id to the ring and its node to the pool.
  void RemoveObject(CBattleObject* previous, CBattleObject* object);
  // The objects walk of a refresh: each object's Update (an expired one is
  // removed and skipped), then `mark` for it, its stamped flag and its
  // FetchPosition.
  template <typename Mark>
  void RefreshObjects(Mark mark);
  // Sets the bit cells of a span (bool maps).
  void SetBits(const InfluenceCellSpan& span);
  // ORs `mask` into the low word of the flag cells of a span.
  void OrFlags(const InfluenceCellSpan& span, uint32_t mask);
  uint8_t* Cells() const { return cells_; }
  uint32_t CellArrayBytes() const { return cellBytes_; }

  void SetKindWord(int32_t kind) { kindWord_ = kind; }
  void SetEmptied(bool emptied) { emptied_ = emptied ? 1 : 0; }

 private:
  void FreeArrays();
  // Ends `object` and returns its node to the pool's free list.
  void FreeNode(CBattleObject* object);
  void RefillIdRing();
  int32_t TakeId();
  void GiveId(int32_t id);

  uint8_t* cells_ = nullptr;
  int32_t cellSizeX_ = 0;
  int32_t cellSizeZ_ = 0;
  int32_t cellCount_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t kindWord_ = 0;
  uint8_t emptied_ = 0;
  int32_t cellKind_ = kInfluenceCellByte;
  uint32_t cellBytes_ = 0;
  // The pool: its nodes and the head of their free list (-1 none).
  BattleObjectNode* nodes_ = nullptr;
  int32_t poolCapacity_ = 0;
  int32_t freeNode_ = -1;
  // The list, singly linked in the order the objects were added.
  CBattleObject* first_ = nullptr;
  CBattleObject* last_ = nullptr;
  int32_t objectCount_ = 0;
  // The ring of free ids: `ringCount_` ids from `ringStart_`.
  int32_t* ring_ = nullptr;
  int32_t ringCapacity_ = 0;
  int32_t ringCount_ = 0;
  int32_t ringStart_ = 0;
  uint8_t ringOwned_ = 0;
  // Where the arrays came from; they go back there.
  hxgl::IMemoryAllocator* allocator_ = nullptr;
};

// ----------------------------------------------------------- the flag map

// Cells of 64 bits; each object's mask word is ORed into the low word of
// the cells it covers. Its id ring holds width x height ids.
class CBattleFlagInfluenceMap : public CBattleInfluenceMap {
 public:
  CBattleFlagInfluenceMap();
  void Init(int32_t cellSizeX, int32_t cellSizeZ, int32_t width, int32_t height, int32_t maxObjects) override;
  // Without objects: once the last one has gone (the emptied flag), every
  // cell 0 and the flag cleared; otherwise nothing. With objects: every
  // cell 0, then each object that has not expired ORs its mask word into
  // its rectangle around its position.
  void Refresh() override;

  // The 64-bit cell under a position; 0 outside the map.
  uint64_t ReadCell64(const hxgl::S_VECTOR4& position) const;
  // The 64-bit cell (column, row); 0 outside the map.
  uint64_t ReadCell64At(int32_t column, int32_t row) const;
};

// ----------------------------------------------------------- the bool map

// Cells of one bit. Its id ring holds width x height ids.
class CBattleBoolInfluenceMap : public CBattleInfluenceMap {
 public:
  CBattleBoolInfluenceMap();
  void Init(int32_t cellSizeX, int32_t cellSizeZ, int32_t width, int32_t height, int32_t maxObjects) override;
  // Only with objects: every bit 0, then each object that has not expired
  // sets the bits of its rectangle. Without objects the last stamp stays.
  void Refresh() override;

  // The bit under a position; false outside the map.
  bool ReadBit(const hxgl::S_VECTOR4& position) const;
  // The bit of cell (column, row); false outside the map.
  bool ReadBitAt(int32_t column, int32_t row) const;
};

// --------------------------------------------------------- the vision map

// The percentage of its rectangle a viewer sees when no table gives one.
inline constexpr int32_t kVisionPercentWithoutTable = 100;

// A bool map of seen cells: only viewers (IsVisionSource) mark, each a
// rectangle of its width and height scaled by the vision percentage.
class CBattleVisionMap final : public CBattleBoolInfluenceMap {
 public:
  // Only with objects: every bit 0; p = the vision percentage; each object
  // that has not expired and is a viewer sets the bits of a rectangle of
  // max(1, trunc(p / 100 x width)) x max(1, trunc(p / 100 x height))
  // cells around its position.
  void Refresh() override;

  // The percentage from the AI's services (`visionPercent` of the row the
  // game-mode state's situation word names); kVisionPercentWithoutTable
  // when the battle parameter table gives none.
  int32_t VisionPercent() const;
};

// Whether the object lights the vision map: an army object when its army
// record's viewer word is -1; a base object when its base's owner side (0
// or 1; another owner never) has its second word (the control flag) 0;
// grid, unit and group objects always.
bool IsVisionSource(const CBattleObject& object);
