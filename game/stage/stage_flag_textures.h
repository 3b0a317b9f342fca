#pragma once
// The textures of a flag's cloth: a banner design's textures bound into the
// texture context of the flag's model, either at once or, while the drawing
// thread may be reading that context, through a ring of override records
// in the frame block being written (the drawing side applies the records
// of the block it draws).
//
// The registry names the textures by row: the row's own texture and the two
// textures of the texture table's row; each row says which kinds of change
// it takes at once.
//
// Sections: the registry, immediate binding, the override rings.

#include <cstdint>

namespace hxgl {
class CDX9TexContext;
struct S_DX9_GD_TEX_SLOT;
}  // namespace hxgl

// ------------------------------------------------------------ the registry ---

struct StageTextureRow {
  hxgl::S_DX9_GD_TEX_SLOT* texture = nullptr;
  hxgl::S_DX9_GD_TEX_SLOT* table[2] = {};  // the texture table's row
  // Bit k: a change of kind k is bound at once.
  uint32_t immediateKinds = 0;
};

struct StageTextureRegistry {
  StageTextureRow* rows = nullptr;
  int32_t rowCount = 0;
};

// The row, or null for an index outside the registry.
const StageTextureRow* GetStageTextureRow(const StageTextureRegistry* registry, int32_t row);

// ------------------------------------------------------- immediate binding ---

// Entries n, n + 1 and n + 2 of the context take row a's texture and the
// two table textures; nothing unless all three lie in the context.
bool FillTextureTriple(int32_t a, int32_t n, const StageTextureRegistry* registry, hxgl::CDX9TexContext* context);
// Entries n and n + 1 take the two table textures of row `slot`; nothing
// unless both lie in the context.
bool FillTexturePair(int32_t n, int32_t slot, const StageTextureRegistry* registry, hxgl::CDX9TexContext* context);

// --------------------------------------------------------- the override rings ---

// Kinds of change: 0 the triple, 1 the pair, 2 the row's texture alone
// into one entry.
inline constexpr int32_t kTextureOverrideTriple = 0;
inline constexpr int32_t kTextureOverridePair = 1;
inline constexpr int32_t kTextureOverrideSingle = 2;

struct TextureOverrideRecord {
  int32_t kind = 0;
  hxgl::CDX9TexContext* context = nullptr;
  int32_t value = 0;  // the registry row (triple), slot (pair)
  int32_t index = 0;  // the first context entry
  int32_t secondValue = 0;
  int32_t reserved = 0;
  int32_t row = 0;
};

inline constexpr int32_t kTextureOverrideRingCapacity = 32;
// A block's two rings: the pole flags' and the field flags'.
inline constexpr int32_t kTextureOverrideRings = 2;
inline constexpr int32_t kTextureOverrideBlocks = 3;

struct TextureOverrideRing {
  TextureOverrideRecord records[kTextureOverrideRingCapacity] = {};
  int32_t head = 0;   // the oldest record
  int32_t count = 0;
};

// Ring `ring` of frame block `block` (the render queue's block index);
// null outside them.
TextureOverrideRing* GetTextureOverrideRing(int32_t block, int32_t ring);

// A change of the row's textures into the context from entry `index`: at
// once when the row takes this kind immediately (the single kind binds the
// row's texture alone), else appended to the pole (field false) or field
// ring of the frame block being written. False when it was dropped: a
// full ring, no render queue, or a row outside the registry.
bool QueueTextureOverride(const StageTextureRegistry* registry, int32_t row, int32_t kind,
                          hxgl::CDX9TexContext* context, int32_t index, int32_t secondValue, bool field);
// The drawing side's step for the block it draws: every record of both
// rings applied, oldest first, and the rings emptied.
void ApplyTextureOverrides(const StageTextureRegistry* registry, int32_t block);

// A banner design's two textures (the registry row of the design) as the
// pair of the flag's material: entries 4 and 5 for the first flag object
// kind, 6 and 7 for the second, queued as above. False, nothing changed,
// for a negative design or one whose textures are not loaded.
bool ApplyFlagDesignTexture(const StageTextureRegistry* registry, hxgl::CDX9TexContext* context, bool secondKind,
                            int32_t design, bool field);
