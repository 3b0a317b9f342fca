/*
 * Keeps grids of cells that a list of tracked objects marks anew at each refresh of a derived map.
 * Init takes the cells, a node pool and a ring of ids together; adding pops a node and an id and
 * appends the object to the list, and removing gives both back. The derived maps' Refresh zeroes
 * the cells and walks that list, dropping expired objects and marking cells through a callback
 * that differs per map. Byte maps have no such refresh: AddRect and StampFalloff change their
 * cells directly. A null cell array stands for a map that is not set up.
 */
#include "game/battle/ai/influence_map.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/math/scalar_math.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/release_buffer.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"

// Sections: addressing, life, objects, byte stamps, the flag map, the bool
// map, the vision map.

namespace {

// A cell coordinate far outside every map: where a position that is not a
// number lies, and the bound huge coordinates are cut to (so the
// rectangle arithmetic cannot overflow).
constexpr int32_t kFarOutsideCell = 1 << 24;

// trunc(v / size), cut to +-kFarOutsideCell; a position that is not a
// number lies far outside.
int32_t CellCoordinate(float v, int32_t size) {
  // Cuts toward zero, not down: with size 10, 25 gives cell 2, but -5 gives cell 0, so positions
  // less than one cell below the origin still count as the first column or row.
  const float cell = std::trunc(v / static_cast<float>(size));
  // Tested before the clamp, because a NaN passes through its comparisons and converting it to an
  // integer is undefined.
  if (std::isnan(cell)) return -kFarOutsideCell;
  return static_cast<int32_t>(std::clamp(cell, static_cast<float>(-kFarOutsideCell), static_cast<float>(kFarOutsideCell)));
}

hxgl::IMemoryAllocator* EngineAllocator() {
  hxgl::IMemoryAllocator* allocator = hxgl::GetCurrentAllocator();
  return allocator != nullptr ? allocator : hxgl::GetSystemAllocator();
}

// Turns a record's address into its table index, or `none` when it is not exactly the start of an
// entry. With a stride of 40, a record 80 bytes in is index 2, while one 81 bytes in is refused.
int32_t IndexIn(const void* record, const void* table, size_t stride, int32_t count, int32_t none) {
  if (record == nullptr || table == nullptr) return none;
  const auto at = reinterpret_cast<uintptr_t>(record);
  const auto from = reinterpret_cast<uintptr_t>(table);
  // The lower bound comes first because the unsigned difference would wrap for an address below
  // the table.
  if (at < from || (at - from) % stride != 0 || (at - from) / stride >= static_cast<uintptr_t>(count)) return none;
  return static_cast<int32_t>((at - from) / stride);
}

}  // namespace

// ------------------------------------------------------------- addressing

CBattleInfluenceMap::CBattleInfluenceMap() = default;

InfluenceCellSpan CBattleInfluenceMap::SpanAround(const hxgl::S_VECTOR4& position, int32_t w, int32_t h) const {
  if (cells_ == nullptr || w <= 0 || h <= 0) return InfluenceCellSpan{0, 0, 0, 0};
  // An even size reaches one cell further back than forward: w = 4 at column 1 starts at -1 and
  // ends before 3, which is cut to columns 0 to 2.
  const int32_t column = CellCoordinate(position.x, cellSizeX_) - w / 2;
  const int32_t row = CellCoordinate(position.z, cellSizeZ_) - h / 2;
  InfluenceCellSpan span;
  span.column0 = std::max(column, 0);
  // Summed in 64 bits because a huge w could overflow 32. A rectangle wholly left of the map ends
  // at or below 0 while column0 is 0, which Empty recognises.
  span.column1 = static_cast<int32_t>(std::min<int64_t>(int64_t{column} + w, width_));
  span.row0 = std::max(row, 0);
  span.row1 = static_cast<int32_t>(std::min<int64_t>(int64_t{row} + h, height_));
  return span;
}

int32_t CBattleInfluenceMap::CellIndexAt(const hxgl::S_VECTOR4& position) const {
  if (cells_ == nullptr) return -1;
  const int32_t column = CellCoordinate(position.x, cellSizeX_);
  const int32_t row = CellCoordinate(position.z, cellSizeZ_);
  if (column < 0 || column >= width_ || row < 0 || row >= height_) return -1;
  return row * width_ + column;
}

int32_t CBattleInfluenceMap::ReadByteCell(int32_t column, int32_t row) const {
  if (cells_ == nullptr || cellKind_ != kInfluenceCellByte) return 0;
  if (column < 0 || column >= width_ || row < 0 || row >= height_) return 0;
  // Cells are stored unsigned and read signed, so a stored 255 answers -1.
  return static_cast<int8_t>(cells_[row * width_ + column]);
}

int32_t CBattleInfluenceMap::FreeIdAt(int32_t i) const {
  if (ring_ == nullptr || i < 0 || i >= ringCount_) return -1;
  // The free ids may run past the ring's end: with capacity 4 and start 3, the id at i = 2 sits in
  // slot (3 + 2) % 4 = 1.
  return ring_[(ringStart_ + i) % ringCapacity_];
}

// ------------------------------------------------------------------- life

CBattleInfluenceMap::~CBattleInfluenceMap() {
  // Objects live inside the node array, so they have to be ended before FreeArrays gives that
  // memory back.
  if (objectCount_ > 0) {
    ZeroCells();
    RemoveAll();
  }
  FreeArrays();
}

void CBattleInfluenceMap::Init(int32_t cellSizeX, int32_t cellSizeZ, int32_t width, int32_t height,
                               int32_t maxObjects) {
  // Pool and ring get the same size here, so nodes and ids run out together.
  InitWith(kInfluenceCellByte, cellSizeX, cellSizeZ, width, height, maxObjects, maxObjects);
}

void CBattleInfluenceMap::InitWith(int32_t cellKind, int32_t cellSizeX, int32_t cellSizeZ, int32_t width,
                                   int32_t height, int32_t maxObjects, int32_t ringCapacity) {
  // Done before the sizes are checked, so a refused or failed Init leaves an empty map and not the
  // previous one.
  Release();
  cellKind_ = cellKind;
  // Release has just set this flag through RemoveAll; a newly set up map must not count as
  // emptied.
  emptied_ = 0;
  // The side limit keeps the products below in range: at most 4096 x 4096 = 16,777,216 cells, or
  // 134,217,728 bytes at 8 bytes a cell.
  const bool usable = cellSizeX > 0 && cellSizeZ > 0 && width > 0 && height > 0 && width <= kInfluenceMapMostSide &&
                      height <= kInfluenceMapMostSide && maxObjects >= 0 && ringCapacity >= 0;
  if (!usable) return;
  hxgl::IMemoryAllocator* allocator = EngineAllocator();
  if (allocator == nullptr) return;

  const int32_t count = width * height;
  uint32_t cellBytes = static_cast<uint32_t>(count);
  if (cellKind == kInfluenceCellFlags) cellBytes = static_cast<uint32_t>(count) * 8u;
  // Rounded up to whole bytes: 10 one-bit cells take (10 + 7) / 8 = 2 bytes.
  if (cellKind == kInfluenceCellBit) cellBytes = (static_cast<uint32_t>(count) + 7u) / 8u;
  auto* cells = static_cast<uint8_t*>(allocator->AllocAligned(cellBytes, 16, kGameWorkTag));
  auto* nodes = maxObjects == 0 ? nullptr
                                : static_cast<BattleObjectNode*>(allocator->AllocAligned(
                                      static_cast<uint32_t>(maxObjects) * sizeof(BattleObjectNode), 16, kGameWorkTag));
  auto* ring = ringCapacity == 0 ? nullptr
                                 : static_cast<int32_t*>(allocator->AllocAligned(
                                       static_cast<uint32_t>(ringCapacity) * sizeof(int32_t), 16, kGameWorkTag));
  // A null pool or ring is a failure only when its requested count was above zero; with a count of
  // zero nothing was asked for.
  if (cells == nullptr || (maxObjects > 0 && nodes == nullptr) || (ringCapacity > 0 && ring == nullptr)) {
    // All or nothing: a map without room keeps no half of its arrays.
    for (void* taken : {static_cast<void*>(cells), static_cast<void*>(nodes), static_cast<void*>(ring)}) {
      if (taken != nullptr) allocator->Free(taken);
    }
    return;
  }

  // Members are set only once every array exists. The allocator is remembered because the current
  // one may be another by the time the arrays are freed.
  allocator_ = allocator;
  cellSizeX_ = cellSizeX;
  cellSizeZ_ = cellSizeZ;
  width_ = width;
  height_ = height;
  cellCount_ = count;
  cells_ = cells;
  cellBytes_ = cellBytes;
  std::memset(cells_, 0, cellBytes_);
  nodes_ = nodes;
  poolCapacity_ = maxObjects;
  // Chains the free nodes by index, not by pointer: three nodes hold 1, 2 and -1, and the list
  // starts at node 0.
  for (int32_t i = 0; i < maxObjects; ++i) nodes_[i].nextFree = i + 1 < maxObjects ? i + 1 : -1;
  freeNode_ = maxObjects > 0 ? 0 : -1;
  first_ = last_ = nullptr;
  objectCount_ = 0;
  ring_ = ring;
  ringCapacity_ = ringCapacity;
  ringOwned_ = 1;
  RefillIdRing();
}

void CBattleInfluenceMap::Release() {
  // Runs the objects' destructors while their nodes still exist.
  RemoveAll();
  FreeArrays();
}

// Frees memory only and ends no objects, so callers empty the list first. A repeated call finds a
// null allocator and merely resets the fields. The cell sizes and cell kind keep their old values;
// the null cell array is what tells the addressing functions to stop.
void CBattleInfluenceMap::FreeArrays() {
  if (allocator_ != nullptr) {
    if (ring_ != nullptr && ringOwned_ != 0) allocator_->Free(ring_);
    if (nodes_ != nullptr) allocator_->Free(nodes_);
    if (cells_ != nullptr) allocator_->Free(cells_);
  }
  allocator_ = nullptr;
  ring_ = nullptr;
  ringCapacity_ = ringCount_ = ringStart_ = 0;
  ringOwned_ = 0;
  nodes_ = nullptr;
  poolCapacity_ = 0;
  freeNode_ = -1;
  cells_ = nullptr;
  cellBytes_ = 0;
  cellCount_ = 0;
  width_ = height_ = 0;
}

void CBattleInfluenceMap::Refresh() {}

void CBattleInfluenceMap::ZeroCells() {
  if (cells_ != nullptr) std::memset(cells_, 0, cellBytes_);
}

void CBattleInfluenceMap::Clear() {
  ZeroCells();
  // Without objects RemoveAll is skipped, so the emptied flag and the order of the id ring stay as
  // they were.
  if (objectCount_ > 0) RemoveAll();
}

// ---------------------------------------------------------------- objects

void CBattleInfluenceMap::RefillIdRing() {
  // Makes every id free again whatever was handed out, so it may run only when no object holds
  // one: after Init's allocation and at the end of RemoveAll.
  ringStart_ = 0;
  ringCount_ = ringCapacity_;
  for (int32_t i = 0; i < ringCapacity_; ++i) ring_[i] = i;
}

// Has no check for an empty ring; AddObject tests the count first. Ids leave at the front and
// return at the back, so a freed id is reused last: from 0, 1, 2, after taking 0 and 1 and
// returning 0, the next is 2, then 0.
int32_t CBattleInfluenceMap::TakeId() {
  const int32_t id = ring_[ringStart_];
  ringStart_ = (ringStart_ + 1) % ringCapacity_;
  --ringCount_;
  return id;
}

void CBattleInfluenceMap::GiveId(int32_t id) {
  // A full ring drops the id, since writing it would overwrite the one at the front.
  if (ring_ == nullptr || ringCount_ >= ringCapacity_) return;
  ring_[(ringStart_ + ringCount_) % ringCapacity_] = id;
  ++ringCount_;
}

// Shared by all the typed adds, which differ only in the class built and the record index passed.
// Every limit is tested before anything is taken, so a failed add leaves the pool, ring and list
// untouched.
template <typename T>
int32_t CBattleInfluenceMap::AddObject(int32_t index, int32_t width, int32_t height, CBattleObject** added) {
  // All object classes share one fixed node size, so a class that outgrows it, or needs more than
  // the pool's 16-byte alignment, stops the build.
  static_assert(sizeof(T) <= kBattleObjectNodeBytes && alignof(T) <= 16);
  // Nodes and ids can run out separately, as flag and bool maps size their ring by cells: an 8 x 8
  // map with room for 100 objects has 64 ids, so its 65th add fails.
  if (objectCount_ >= poolCapacity_ || freeNode_ < 0 || ringCount_ <= 0) return 0;
  BattleObjectNode& node = nodes_[freeNode_];
  freeNode_ = node.nextFree;
  CBattleObject* object = new (node.storage) T();
  object->Init(index, width, height, -1);
  object->id = TakeId();
  if (last_ != nullptr) {
    last_->next = object;
  } else {
    first_ = object;
  }
  last_ = object;
  ++objectCount_;
  if (added != nullptr) *added = object;
  return object->id;
}

int32_t CBattleInfluenceMap::AddGridObject(float x, float y, float z, float w, int32_t width, int32_t height) {
  CBattleObject* object = nullptr;
  const int32_t id = AddObject<CBattleObjectGrid>(kBattleObjectNoRecord, width, height, &object);
  // Success is read from the pointer, because an id of 0 can mean either the first id or a failed
  // add.
  if (object != nullptr) object->position = hxgl::S_VECTOR4{x, y, z, w};
  return id;
}

int32_t CBattleInfluenceMap::AddBaseObject(const BattleBaseRecord* base, int32_t width, int32_t height) {
  // A base record carries no index word of its own: its place in the
  // current block's table is its index.
  const BattleDataBlock* block = GetBattleDataBlock();
  // Without a current block the table is null and the index becomes kBattleNoBase, yet the object
  // is still added.
  const int32_t index = IndexIn(base, block != nullptr ? block->bases : nullptr, sizeof(BattleBaseRecord),
                                kBattleBases, kBattleNoBase);
  return AddObject<CBattleObjectBase>(index, width, height);
}

int32_t CBattleInfluenceMap::AddUnitObject(const BattleUnitRecord* unit, int32_t width, int32_t height) {
  return AddObject<CBattleObjectUnit>(unit != nullptr ? unit->index : kBattleNoUnit, width, height);
}

int32_t CBattleInfluenceMap::AddGroupObject(const BattleGroupRecord* group, int32_t width, int32_t height) {
  return AddObject<CBattleObjectGroup>(group != nullptr ? group->index : kBattleNoGroup, width, height);
}

int32_t CBattleInfluenceMap::AddArmyObject(const BattleArmyRecord* army, int32_t width, int32_t height) {
  return AddObject<CBattleObjectArmy>(army != nullptr ? army->index : kBattleNoArmy, width, height);
}

// Ends the object and recycles its node, but leaves the list, the count and the id to the caller.
// The node goes to the head of the free list, so the next add reuses it first.
void CBattleInfluenceMap::FreeNode(CBattleObject* object) {
  // Objects live at the start of their node's storage.
  const auto offset = reinterpret_cast<uintptr_t>(object) - reinterpret_cast<uintptr_t>(nodes_);
  const auto node = static_cast<int32_t>(offset / sizeof(BattleObjectNode));
  // Called by hand because the object was built in place; its memory stays with the pool.
  object->~CBattleObject();
  nodes_[node].nextFree = freeNode_;
  freeNode_ = node;
}

void CBattleInfluenceMap::RemoveObject(CBattleObject* previous, CBattleObject* object) {
  CBattleObject* after = object->next;
  if (previous != nullptr) {
    previous->next = after;
  } else {
    first_ = after;
  }
  if (last_ == object) last_ = previous;
  // The id has to be read before FreeNode ends the object, just as its successor was saved at the
  // top.
  GiveId(object->id);
  FreeNode(object);
  --objectCount_;
  if (objectCount_ <= 0) {
    first_ = last_ = nullptr;
    objectCount_ = 0;
    // Records that the last object has gone, which is how the flag map knows to wipe its leftover
    // marks once.
    emptied_ = 1;
  }
}

void CBattleInfluenceMap::RemoveById(int32_t id) {
  CBattleObject* previous = nullptr;
  for (CBattleObject* object = first_; object != nullptr; previous = object, object = object->next) {
    if (object->id != id) continue;
    RemoveObject(previous, object);
    // Leaves at once, since the loop's step would read the next pointer of an object that no
    // longer exists.
    return;
  }
}

// Takes out one object per call, so a record added twice needs two calls.
void CBattleInfluenceMap::RemoveMatching(const void* record) {
  CBattleObject* previous = nullptr;
  for (CBattleObject* object = first_; object != nullptr; previous = object, object = object->next) {
    if (!object->Matches(record)) continue;
    RemoveObject(previous, object);
    return;
  }
}

// These four differ only in their parameter type; which object goes is decided by each object's
// own Matches.
void CBattleInfluenceMap::RemoveBaseObject(const BattleBaseRecord* base) { RemoveMatching(base); }
void CBattleInfluenceMap::RemoveUnitObject(const BattleUnitRecord* unit) { RemoveMatching(unit); }
void CBattleInfluenceMap::RemoveGroupObject(const BattleGroupRecord* group) { RemoveMatching(group); }
void CBattleInfluenceMap::RemoveArmyObject(const BattleArmyRecord* army) { RemoveMatching(army); }

// Goes around RemoveObject and returns no ids one by one, because the ring is rebuilt whole at the
// end. The emptied flag is set even when the list was already empty.
void CBattleInfluenceMap::RemoveAll() {
  for (CBattleObject* object = first_; object != nullptr;) {
    CBattleObject* after = object->next;
    FreeNode(object);
    object = after;
  }
  first_ = last_ = nullptr;
  objectCount_ = 0;
  emptied_ = 1;
  if (ring_ != nullptr) RefillIdRing();
}

// The successor is saved before Update so that an expired object can be removed in mid-walk.
// `previous` then stays where it is, as it is still the predecessor of the next object.
template <typename Mark>
void CBattleInfluenceMap::RefreshObjects(Mark mark) {
  CBattleObject* previous = nullptr;
  for (CBattleObject* object = first_; object != nullptr;) {
    CBattleObject* after = object->next;
    if (object->Update()) {
      RemoveObject(previous, object);
      object = after;
      continue;
    }
    mark(*object);
    // Set even if the callback marked nothing, as happens in the vision map for objects that are
    // not viewers.
    object->stamped = 1;
    // Runs after the mark, so a position fetched here can first show in the cells at the next
    // refresh.
    object->FetchPosition();
    previous = object;
    object = after;
  }
}

// ------------------------------------------------------------- byte stamps

void CBattleInfluenceMap::AddRect(const hxgl::S_VECTOR4& point, int32_t w, int32_t h, int32_t amount) {
  if (cellKind_ != kInfluenceCellByte) return;
  const InfluenceCellSpan span = SpanAround(point, w, h);
  if (span.Empty()) return;
  // A negative amount works through wrapping: -1 becomes 255, and a cell holding 5 goes to 260,
  // stored as 4.
  const auto step = static_cast<uint8_t>(amount);
  for (int32_t row = span.row0; row < span.row1; ++row) {
    for (int32_t column = span.column0; column < span.column1; ++column) {
      uint8_t& cell = cells_[row * width_ + column];
      cell = static_cast<uint8_t>(cell + step);
    }
  }
}

// Strength 8 gives side 6 and half 3, with offsets from -3 to 2: the centre gets 8, the ring
// around it 5, the next 2, and the first row and column 0. With an odd side the last row and
// column get 0 as well. A negative strength lowers the cells in the same pattern.
void CBattleInfluenceMap::StampFalloff(const hxgl::S_VECTOR4& point, float strength) {
  if (cellKind_ != kInfluenceCellByte || cells_ == nullptr) return;
  const int32_t side = hxgl::SaturateToInt(std::fabs(strength) * 0.75f);
  // Small strengths leave no mark: 1 x 0.75 cuts to 0, while 2 x 0.75 cuts to 1 and marks a single
  // cell.
  if (side <= 0) return;
  const int32_t half = side / 2;
  // The square's first column and row; only its part inside the map is
  // walked, each cell's offsets still counted from the square's corner.
  const int64_t column0 = int64_t{CellCoordinate(point.x, cellSizeX_)} - half;
  const int64_t row0 = int64_t{CellCoordinate(point.z, cellSizeZ_)} - half;
  const auto rowFrom = static_cast<int32_t>(std::max<int64_t>(row0, 0));
  const auto rowTo = static_cast<int32_t>(std::min<int64_t>(row0 + side, height_));
  const auto columnFrom = static_cast<int32_t>(std::max<int64_t>(column0, 0));
  const auto columnTo = static_cast<int32_t>(std::min<int64_t>(column0 + side, width_));
  for (int32_t row = rowFrom; row < rowTo; ++row) {
    const int64_t rowOffset = row - row0 - half;
    for (int32_t column = columnFrom; column < columnTo; ++column) {
      const int64_t columnOffset = column - column0 - half;
      // Taking the larger offset gives square rings. It never exceeds half, so half - d is not
      // negative and the amount keeps the strength's sign.
      const auto d = static_cast<int32_t>(std::max(std::abs(columnOffset), std::abs(rowOffset)));
      // A square of side 1 has no fall-off to divide by: its one cell is
      // the point's and takes the full strength.
      const int32_t amount =
          half == 0 ? hxgl::SaturateToInt(strength)
                    : hxgl::SaturateToInt(strength * static_cast<float>(half - d) / static_cast<float>(half));
      uint8_t& cell = cells_[row * width_ + column];
      // Only the low 8 bits of the amount count: 300 adds 44.
      cell = static_cast<uint8_t>(cell + static_cast<uint8_t>(amount));
    }
  }
}

// ------------------------------------------------------------ the flag map

CBattleFlagInfluenceMap::CBattleFlagInfluenceMap() { SetKindWord(kInfluenceMapKindWord); }

void CBattleFlagInfluenceMap::Init(int32_t cellSizeX, int32_t cellSizeZ, int32_t width, int32_t height,
                                   int32_t maxObjects) {
  // Checked here because the product is formed before InitWith can refuse the sizes, and a huge
  // width and height would overflow it.
  const bool sized = width > 0 && height > 0 && width <= kInfluenceMapMostSide && height <= kInfluenceMapMostSide;
  InitWith(kInfluenceCellFlags, cellSizeX, cellSizeZ, width, height, maxObjects, sized ? width * height : 0);
}

// Changes only the first four bytes of each 8-byte cell, which a little-endian 64-bit read sees as
// the low half; the other four are left alone. Objects that overlap combine their masks.
void CBattleInfluenceMap::OrFlags(const InfluenceCellSpan& span, uint32_t mask) {
  for (int32_t row = span.row0; row < span.row1; ++row) {
    for (int32_t column = span.column0; column < span.column1; ++column) {
      uint8_t* cell = cells_ + (static_cast<size_t>(row) * width_ + column) * 8u;
      uint32_t low;
      std::memcpy(&low, cell, sizeof(low));
      low |= mask;
      std::memcpy(cell, &low, sizeof(low));
    }
  }
}

void CBattleFlagInfluenceMap::Refresh() {
  if (ObjectCount() == 0) {
    if (Emptied()) {
      ZeroCells();
      SetEmptied(false);
    }
    return;
  }
  // The marks are rebuilt from nothing, so an object that moved or was removed leaves no trace
  // behind.
  ZeroCells();
  RefreshObjects([this](const CBattleObject& object) {
    OrFlags(SpanAround(object.position, object.width, object.height), object.mask);
  });
}

uint64_t CBattleFlagInfluenceMap::ReadCell64At(int32_t column, int32_t row) const {
  if (!HasCells() || column < 0 || column >= Width() || row < 0 || row >= Height()) return 0;
  uint64_t cell;
  std::memcpy(&cell, Cells() + (static_cast<size_t>(row) * Width() + column) * 8u, sizeof(cell));
  return cell;
}

uint64_t CBattleFlagInfluenceMap::ReadCell64(const hxgl::S_VECTOR4& position) const {
  const int32_t index = CellIndexAt(position);
  // Splits the index back into column and row: with width 10, index 23 is column 3, row 2. The -1
  // for outside is caught first.
  return index < 0 ? 0 : ReadCell64At(index % Width(), index / Width());
}

// ------------------------------------------------------------ the bool map

CBattleBoolInfluenceMap::CBattleBoolInfluenceMap() { SetKindWord(kInfluenceMapKindWord); }

void CBattleBoolInfluenceMap::Init(int32_t cellSizeX, int32_t cellSizeZ, int32_t width, int32_t height,
                                   int32_t maxObjects) {
  const bool sized = width > 0 && height > 0 && width <= kInfluenceMapMostSide && height <= kInfluenceMapMostSide;
  InitWith(kInfluenceCellBit, cellSizeX, cellSizeZ, width, height, maxObjects, sized ? width * height : 0);
}

// Rows are packed without padding, so a row may begin in mid-byte: with width 10, column 9 of row
// 1 is index 19, which is bit 3 of byte 2.
void CBattleInfluenceMap::SetBits(const InfluenceCellSpan& span) {
  for (int32_t row = span.row0; row < span.row1; ++row) {
    for (int32_t column = span.column0; column < span.column1; ++column) {
      const int32_t index = row * width_ + column;
      cells_[index / 8] = static_cast<uint8_t>(cells_[index / 8] | (1u << (index % 8)));
    }
  }
}

void CBattleBoolInfluenceMap::Refresh() {
  // The emptied flag is not consulted, so after the last object is removed only Clear wipes the
  // marks. If the last objects expire during a refresh, the cells have already been zeroed and the
  // map ends blank.
  if (ObjectCount() == 0) return;
  ZeroCells();
  RefreshObjects([this](const CBattleObject& object) { SetBits(SpanAround(object.position, object.width, object.height)); });
}

bool CBattleBoolInfluenceMap::ReadBitAt(int32_t column, int32_t row) const {
  if (!HasCells() || column < 0 || column >= Width() || row < 0 || row >= Height()) return false;
  const int32_t index = row * Width() + column;
  return (Cells()[index / 8] >> (index % 8) & 1u) != 0;
}

bool CBattleBoolInfluenceMap::ReadBit(const hxgl::S_VECTOR4& position) const {
  const int32_t index = CellIndexAt(position);
  return index >= 0 && ReadBitAt(index % Width(), index / Width());
}

// ---------------------------------------------------------- the vision map

int32_t CBattleVisionMap::VisionPercent() const {
  int32_t percent = kVisionPercentWithoutTable;
  // A relaxed load is enough for one word read on its own. On failure the constant is returned
  // instead of `percent`, which the call may have written.
  if (!GetBattleAiServices().visionPercent(GetGameModeState()->situation.load(std::memory_order_relaxed), &percent)) {
    return kVisionPercentWithoutTable;
  }
  return percent;
}

void CBattleVisionMap::Refresh() {
  if (ObjectCount() == 0) return;
  ZeroCells();
  // Read once per refresh, so every object in the walk is scaled by the same share.
  const float share = static_cast<float>(VisionPercent()) / 100.0f;
  RefreshObjects([this, share](const CBattleObject& object) {
    // A non-viewer stays in the list and keeps being updated, so a change in its army or side
    // record takes effect at the next refresh.
    if (!IsVisionSource(object)) return;
    // At 50 percent a width of 5 becomes 2; at 10 percent it would be 0 and is raised to 1, so a
    // viewer on the map lights at least its own cell.
    const int32_t w = std::max(1, hxgl::SaturateToInt(share * static_cast<float>(object.width)));
    const int32_t h = std::max(1, hxgl::SaturateToInt(share * static_cast<float>(object.height)));
    SetBits(SpanAround(object.position, w, h));
  });
}

// Looks the record up by index at each call instead of keeping a result. An army or base whose
// record is not found does not count as a viewer, nor does an unknown kind.
bool IsVisionSource(const CBattleObject& object) {
  switch (object.kind) {
    case kBattleObjectKindArmy: {
      const BattleArmyRecord* army = GetArmyRecord(object.recordIndex);
      return army != nullptr && army->viewer == -1;
    }
    case kBattleObjectKindBase: {
      const BattleBaseRecord* base = GetBaseRecord(object.recordIndex);
      // The owner is checked against the side count before it is used to look up a side.
      if (base == nullptr || base->owner < 0 || base->owner >= kBattleDataSides) return false;
      const BattleSideRecord* side = GetSideRecord(base->owner);
      return side != nullptr && side->controlFlag == 0;
    }
    case kBattleObjectKindGrid:
    case kBattleObjectKindUnit:
    case kBattleObjectKindGroup:
      return true;
    default:
      return false;
  }
}
