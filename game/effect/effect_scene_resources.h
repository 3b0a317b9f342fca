#pragma once
// The resources and packs reached through the global effect root: the
// operations the actor set-up, the residence frame and the HUD call
// without a root of their own. Each does nothing, or answers false, while
// Effect::g_pEffectRoot is null.

#include <cstdint>

namespace hxgl {
struct S_DX9_GD_TEX_SLOT;
}

namespace Effect {

bool IsSingleInstanceEffect(int32_t id);
bool LoadActorEffectPack(int32_t n);
bool LoadSharedEffectPack(int32_t n);
// False for a negative n, else LoadSharedEffectPack.
bool LoadSharedEffectPackIfValid(int32_t n);
bool ReleaseActorEffectPack(int32_t n);
bool ReleaseSharedEffectPack(int32_t n);
// The residence's textures (the list the residence effects 2645..2650 are
// drawn with), loaded when the residence frame opens and released when it
// closes. False without a root or when the file cannot be read.
bool LoadResidenceTextures();
void ReleaseResidenceTextures();

// A texture put into slot 15 (last) or slot 0 (first) of screen list
// `list` 0..11, or of list i + 6 for the second view in the forms that take
// one; into slot 11 of the residence list. Nothing when the list does not
// exist. The store is made under the render lock, which the drawing of the
// lists holds.
void SetScreenTextureLastSlot(int32_t list, hxgl::S_DX9_GD_TEX_SLOT* texture);
void SetScreenTextureFirstSlot(int32_t list, hxgl::S_DX9_GD_TEX_SLOT* texture);
void SetScreenTextureLastSlot(int32_t list, hxgl::S_DX9_GD_TEX_SLOT* texture, bool secondView);
void SetScreenTextureFirstSlot(int32_t list, hxgl::S_DX9_GD_TEX_SLOT* texture, bool secondView);
void SetResidenceTextureSlot(hxgl::S_DX9_GD_TEX_SLOT* texture);

}  // namespace Effect
