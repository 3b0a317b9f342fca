#pragma once
// Plain texture entries read through the shell's filtered reader; in the
// tests and the fuzz harnesses the engine's own reading stands in for it.

#include <cstdint>

#include "engine/gfx/dx9_tex_context.h"
#include "game/actor/core/actor_services.h"

inline void InstallEngineTexContextReader(ActorServices* services) {
  services->createFilteredTexContext = [](const void* bytes, uint32_t size) {
    return hxgl::LoadTexContextFromMemory(bytes, size);
  };
}
