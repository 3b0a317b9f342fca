#pragma once
// TextArena: the per-frame memory of laid-out text. Three glyph arenas of
// 2,048 quads and three string arenas of 32,768 bytes; a frame writes only
// into the pair its index selects, so the texts of the two frames before it
// stay intact while the drawing thread may still read them. Every fill
// level returns to 0 at the start of each frame step.
//
// One program-wide object on the program heap (CreateTextArena, at
// start-up; ReleaseTextArena at shutdown). Used only by the thread that
// runs the frame step; nothing here takes a lock.

#include <cstddef>
#include <cstdint>

#include "game/ui/prim.h"

namespace hxgl {
struct S_DX9_GD_TEX_SLOT;
}

// One glyph or icon of a laid-out text: its rectangle in layout units, its
// texture rectangle and texture, its two colours and its depth.
struct GlyphQuad {
  float x0, y0, x1, y1;
  float u0, v0, u1, v1;
  const hxgl::S_DX9_GD_TEX_SLOT* texture;
  PrimColor colour;
  PrimColor shadowColour;
  float depth;
};

inline constexpr uint32_t kTextArenaCount = 3;
inline constexpr uint32_t kGlyphArenaQuads = 2048;
inline constexpr uint32_t kGlyphArenaBytes = kGlyphArenaQuads * sizeof(GlyphQuad);
inline constexpr uint32_t kStringArenaBytes = 0x8000;

struct TextArenaDescriptor {
  uint8_t* base;
  uint32_t used;
  uint32_t capacity;
};

struct TextArena {
  alignas(16) uint8_t glyphs[kTextArenaCount][kGlyphArenaBytes];
  alignas(16) uint8_t strings[kTextArenaCount][kStringArenaBytes];
  TextArenaDescriptor glyphArenas[kTextArenaCount];
  TextArenaDescriptor stringArenas[kTextArenaCount];
};

// Null before CreateTextArena and after ReleaseTextArena.
TextArena* GetTextArena();
// Makes the arena when it does not exist and the program heap has room
// (every fill level 0). False only when the heap had no room.
bool CreateTextArena();
void ReleaseTextArena();
// All six fill levels to 0 and arena 0 current; nothing else without the
// arena.
void ResetTextArenas();
// Makes arena `index` (mod 3) current and empties only it.
void BeginTextArenaFrame(uint32_t index);
// At the start of each frame step: while the running screen steps on this
// thread, arena 0 becomes current and empty. While it steps apart from the
// drawing, the arena of the block the step's begin will open (the render
// queue keeps that block for it) becomes current and empty, waiting while
// the drawer still holds that block: text laid out before the block opens
// then lives where the block's copies will point, and the arenas rotate
// with the blocks, an arena emptying only while no picture can be drawn
// from its block. A step that opens no block empties the same arena again
// next time.
void BeginTextArenaStep();
// When the render queue opened `block` for the step: while the screen
// steps apart from the drawing, that block's arena becomes current. The
// step's own arena is kept with what the step laid out in it; any other
// (a step that began without a kept block) is emptied first.
void BeginTextArenaBlock(uint32_t block);

// The current arena index, fixed by the calls above.
uint32_t SelectTextArena();

// n quads, or n bytes, from the current frame's arena, 16-byte aligned;
// null without the arena, for n = 0 or when the arena would overflow.
GlyphQuad* AllocGlyphQuads(uint32_t n);
char* AllocTextCopy(uint32_t n);
