#pragma once
// A framed text: a nine-slice frame and the text drawn over it, one member
// pair that panels hold where a caption sits in a box. The frame comes
// first so that a range walk draws it below the text.

#include <memory>

#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch9.h"

struct FramedTextPrim {
  CPrimStretch9 frame;
  CPrimFont text;
};

// Builds the pair in raw storage (the caller's, sized by the type); null
// for null storage. The caller destroys it with std::destroy_at.
inline FramedTextPrim* InitFramedTextPrim(void* storage) {
  return storage != nullptr ? std::construct_at(static_cast<FramedTextPrim*>(storage)) : nullptr;
}
