#pragma once
// BattleLayoutWriter: the records of a stage's battle layout as the layout
// loading copies them into the battle records: a route node record (24
// bytes: eight linked nodes, eight link costs, the area word, a 16-bit
// word, an 8-bit word and the map byte), a base record (192 bytes: the
// flag word first, the owning side, garrison army, defence limit, defence
// count, kind and state bytes at 180..185) and an army record (216 bytes: the
// position at 8, the second and first flag words at 28 and 32, the caps
// at 166..175, six group indices at 176, the nineteen bytes from 194)
// and a group record (102 bytes: thirty unit indices at 34, 150 ends them).
// All little-endian; every field starts at its none value.
//
//   datawriters::LayoutArmySpec army;
//   army.groups = {3, 4, 600};
//   std::vector<uint8_t> bytes = datawriters::BuildLayoutArmy(army);
//
// A truncated record is the built one shortened by the caller.

#include <array>
#include <cstdint>
#include <vector>

namespace datawriters {

struct LayoutRouteNodeSpec {
  std::array<uint8_t, 8> links{128, 128, 128, 128, 128, 128, 128, 128};
  std::array<uint8_t, 8> costs{};
  uint32_t areaWord = 0;
  uint16_t word = 0;
  uint8_t byte = 0;
  uint8_t mapByte = 255;
};

struct LayoutBaseSpec {
  uint32_t flagWord = 0;
  // `kind` (byte 184) is the base's part (1 home, 3 special), `state`
  // (byte 185) its counted type (2 ordinary, 3..5).
  uint8_t owner = 2, garrisonArmy = 250, defenceLimit = 0, defenceCount = 0, kind = 0, state = 5;
};

struct LayoutArmySpec {
  std::array<float, 3> position{};
  uint32_t flagsB = 0, flags = 0;
  uint16_t cap = 0;
  // Up to six; 600 ends the list. Slots past the vector hold 600; the
  // 16-bit word after the six slots (188) is `afterGroups`.
  std::vector<uint16_t> groups;
  uint16_t afterGroups = 600;
  uint8_t kind = 0, index = 250, base = 20, node = 128, officer = 255, side = 2, listPosition = 0;
};

struct LayoutGroupSpec {
  // Up to thirty; 150 ends the list. Slots past the vector hold 150; the
  // 16-bit word after the thirty slots (94) is `afterUnits`.
  std::vector<uint16_t> units;
  uint16_t afterUnits = 150;
};

inline constexpr uint32_t kLayoutRouteNodeBytes = 24;
inline constexpr uint32_t kLayoutBaseBytes = 192;
inline constexpr uint32_t kLayoutArmyBytes = 216;
inline constexpr uint32_t kLayoutGroupBytes = 102;

std::vector<uint8_t> BuildLayoutRouteNode(const LayoutRouteNodeSpec& spec);
std::vector<uint8_t> BuildLayoutBase(const LayoutBaseSpec& spec);
std::vector<uint8_t> BuildLayoutArmy(const LayoutArmySpec& spec);
std::vector<uint8_t> BuildLayoutGroup(const LayoutGroupSpec& spec);

}  // namespace datawriters
