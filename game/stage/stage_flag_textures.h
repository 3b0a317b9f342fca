#pragma once
// The textures of a flag's cloth: a banner design's textures bound into the
// texture context of the flag's model, either at once or, while the drawing
// thread may be reading that context, through the override rings of the
// frame block being written (render_queue.h; the drawing side applies the
// records of the block it draws).
//
// The textures come from two places: the model set's texture pool
// (stage_texture_pool.h: a slot's own texture, and which changes it takes
// at once) and the process-wide texture table (texture_table.h: two
// textures per row).
//
// Sections: immediate binding, the override rings.

#include <cstdint>

struct StageTexturePool;
namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

// ------------------------------------------------------- immediate binding ---

// Entries n, n + 1 and n + 2 of the context take pool slot a's texture and
// the two textures of texture-table row a; nothing unless the slot and the
// row exist and all three entries lie in the context.
bool FillTextureTriple(int32_t a, int32_t n, const StageTexturePool* pool, hxgl::CDX9TexContext* context);
// Entries n and n + 1 take the two textures of texture-table row `slot`;
// nothing unless pool slot and row exist and both entries lie in the
// context.
bool FillTexturePair(int32_t n, int32_t slot, const StageTexturePool* pool, hxgl::CDX9TexContext* context);

// --------------------------------------------------------- the override rings ---

// Kinds of change: 0 the triple, 1 the pair, 2 the pool slot's texture
// alone into one entry.
inline constexpr int32_t kTextureOverrideTriple = 0;
inline constexpr int32_t kTextureOverridePair = 1;
inline constexpr int32_t kTextureOverrideSingle = 2;

// A change of pool slot `slot`'s textures into the context from entry
// `index`: at once when the pool takes this kind immediately for the slot,
// else appended to the pole (field false) or field ring of the frame block
// being written. False when it was dropped: a full ring, no render queue,
// or a slot outside the pool.
bool QueueTextureOverride(const StageTexturePool* pool, int32_t slot, int32_t kind, hxgl::CDX9TexContext* context,
                          int32_t index, int32_t secondValue, bool field);
// The drawing side's step for the block it draws: every record of both
// rings applied, oldest first, and the rings emptied. Nothing without a
// render queue.
void ApplyTextureOverrides(const StageTexturePool* pool, uint32_t block);

// A banner design's two textures (texture-table row `design`) as the pair
// of the flag's material: entries 4 and 5 for the first flag object kind,
// 6 and 7 for the second, queued as above. False, nothing changed, for a
// negative design or one whose textures are not loaded.
bool ApplyFlagDesignTexture(const StageTexturePool* pool, hxgl::CDX9TexContext* context, bool secondKind,
                            int32_t design, bool field);
