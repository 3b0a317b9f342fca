#pragma once
// LoadStageShaderLibrary: a stage shader of class X from an "LHSQ" shader
// library read off a stream, the common path of the stage's library
// loaders (stage_shader.h). Kept apart from stage_shader.h because it
// brings the engine's decorator template with it.

#include <cstring>

#include "engine/core/memory/dx9_system.h"
#include "engine/gfx/shader_decorator.h"
#include "engine/gfx/shader_file.h"

namespace hxgl {
class IInputStream;
}

// The library is read with the engine's shader-file reader, its resident
// part and bytecode from `allocator` (the system allocator for null), and
// X is built over it, decorated with the accessories it declares, on the
// device `owner`, from the same allocator. Null for a null stream, a
// library the reader refuses (short, damaged, another magic or version),
// or a failed build; every such failure gives the library back, so
// nothing stays taken from the allocator. Else the shader with reference
// count 1, which holds the library from then on.
template <typename X>
hxgl::CShader* LoadStageShaderLibrary(hxgl::IMemoryAllocator* allocator, hxgl::IInputStream* stream,
                                      hxgl::CDX9GraphicsDevice* owner) {
  if (stream == nullptr) return nullptr;
  if (allocator == nullptr) allocator = hxgl::GetSystemAllocator();
  if (allocator == nullptr) return nullptr;
  hxgl::CShaderFile* library = hxgl::CShaderFile::CreateFromStream(stream, allocator, allocator);
  if (library == nullptr) return nullptr;
  // The reader refuses other magics already; the library is not taken on
  // that promise alone.
  if (std::memcmp(library->Header().magic, "LHSQ", 4) != 0) {
    library->Release();
    return nullptr;
  }
  return hxgl::CreateDecoratedShader<X>(library, owner, allocator, false);
}
