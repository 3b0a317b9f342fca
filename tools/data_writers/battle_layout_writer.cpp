/*
 * Lays out each spec as one fixed-size record, writing fields at absolute offsets into a
 * zero-filled buffer. Bytes that no field covers therefore stay zero. The builders share no state
 * and can be called in any order.
 */
#include "tools/data_writers/battle_layout_writer.h"

#include <bit>

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

std::vector<uint8_t> BuildLayoutRouteNode(const LayoutRouteNodeSpec& spec) {
  std::vector<uint8_t> out(kLayoutRouteNodeBytes);
  for (size_t i = 0; i < 8; ++i) {
    out[i] = spec.links[i];
    out[8 + i] = spec.costs[i];
  }
  PutLe(&out, 16, spec.areaWord, 4);
  PutLe(&out, 20, spec.word, 2);
  out[22] = spec.byte;
  out[23] = spec.mapByte;
  return out;
}

std::vector<uint8_t> BuildLayoutBase(const LayoutBaseSpec& spec) {
  std::vector<uint8_t> out(kLayoutBaseBytes);
  PutLe(&out, 0, spec.flagWord, 4);
  out[180] = spec.owner;
  out[181] = spec.garrisonArmy;
  out[182] = spec.defenceLimit;
  out[183] = spec.defenceCount;
  out[184] = spec.kind;
  out[185] = spec.state;
  return out;
}

std::vector<uint8_t> BuildLayoutArmy(const LayoutArmySpec& spec) {
  std::vector<uint8_t> out(kLayoutArmyBytes);
  // The float's bit pattern is stored, not its value converted to an integer.
  for (size_t i = 0; i < 3; ++i) PutLe(&out, 8 + 4 * i, std::bit_cast<uint32_t>(spec.position[i]), 4);
  PutLe(&out, 28, spec.flagsB, 4);
  PutLe(&out, 32, spec.flags, 4);
  PutLe(&out, 166, spec.cap, 2);
  // All six slots are written: groups {3, 4} give 3, 4, 600, 600, 600, 600, and entries past the
  // sixth are ignored.
  for (size_t i = 0; i < 6; ++i) PutLe(&out, 176 + 2 * i, i < spec.groups.size() ? spec.groups[i] : 600, 2);
  PutLe(&out, 188, spec.afterGroups, 2);
  // The order here is the record's byte order, from 194 to 200.
  const uint8_t bytes[] = {spec.kind, spec.index, spec.base, spec.node, spec.officer, spec.side, spec.listPosition};
  for (size_t i = 0; i < sizeof bytes; ++i) out[194 + i] = bytes[i];
  return out;
}

std::vector<uint8_t> BuildLayoutGroup(const LayoutGroupSpec& spec) {
  std::vector<uint8_t> out(kLayoutGroupBytes);
  for (size_t i = 0; i < 30; ++i) PutLe(&out, 34 + 2 * i, i < spec.units.size() ? spec.units[i] : 150, 2);
  PutLe(&out, 94, spec.afterUnits, 2);
  return out;
}

}  // namespace datawriters
