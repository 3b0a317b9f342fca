#pragma once
// UvFrameTable: the cells of a particle group's texture sheet and how a
// particle moves through them: one fixed cell, cells played at a rate over
// the particle's age, cells spread over its life, one cell step per update,
// or one cell scrolled over time. No node header: the kind is word 0.
//
// A table with no cells gives frame 0 and a zero rectangle; every kind
// would otherwise divide by the count.

#include <cstddef>
#include <cstdint>

namespace hxgl {

struct UvFrameTable {
  uint32_t kind;  // 0..4
  uint32_t unused4;
  float rate;  // kind 4: two s16 scroll speeds here, in 1/1024 per time unit
  uint32_t count;
  // count cells of four floats (u0, v0, u1, v1) follow
};
static_assert(sizeof(UvFrameTable) == 16);

// A particle's frame state, 16 bytes inside its record.
struct UvFrameState {
  uint32_t start;
  float frame;
  float lifetime;
  float age;
};
static_assert(sizeof(UvFrameState) == 16);

inline constexpr uint32_t kUvFrameTableKinds = 5;
inline constexpr uint32_t kUvCellBytes = 16;

enum UV_FRAME_KIND_ID : uint32_t {
  UV_FRAME_FIXED,
  UV_FRAME_BY_AGE,
  UV_FRAME_OVER_LIFE,
  UV_FRAME_STEPPED,
  UV_FRAME_SCROLLED,
};

struct UvFrameTableRow {
  void (*Update)(const UvFrameTable* table, uint8_t* state);
  float (*FrameAt)(const UvFrameTable* table, float frame, uint32_t start, float age, float lifetime);
  // Writes the start cell as u32 and as f32.
  void (*StartFrame)(const UvFrameTable* table, uint8_t* out, uint32_t n);
  // The cell's four floats; kind 4 scrolls them by t.
  void (*FrameRect)(const UvFrameTable* table, uint8_t* out, uint32_t index, float t);
  uint32_t (*WrapFrame)(const UvFrameTable* table, uint32_t n);
};

extern const UvFrameTableRow UvFrameTableOps[kUvFrameTableKinds];

inline const UvFrameTableRow& UvRow(const UvFrameTable* table) { return UvFrameTableOps[table->kind]; }

}  // namespace hxgl
