#pragma once
// Effect handles and instance chains: a running effect is named by a 32-bit
// handle, its effect id in bits 0..15 and its instance serial (0..29) in
// bits 16..31, -1 for none. Every id's objects form one chain in the root,
// serials distinct and ascending from the head; a new object takes the
// lowest serial of the run of consecutive serials from 0 at the head.
// Serials never wrap: a handle kept after its object has gone names the
// next object of the id that takes the same serial. Ids above 2680 are
// ignored everywhere.

#include <cstdint>

namespace Effect {

class CNormalEffectObject;
struct SEffectRoot;

inline constexpr uint32_t MakeEffectHandle(uint32_t id, uint32_t serial) { return (id & 0xFFFFu) | (serial << 16); }
inline constexpr uint32_t HandleId(uint32_t handle) { return handle & 0xFFFFu; }
inline constexpr uint32_t HandleSerial(uint32_t handle) { return handle >> 16; }
bool IsValidHandle(uint32_t handle);

// On the global root; null without one.
CNormalEffectObject* FindEffectObject(uint32_t handle);
CNormalEffectObject* GetFirstEffectObject(int32_t id);

// A stop of an object whose visibility is 1 (not drawn) drops the fade.
void StopEffectByHandle(SEffectRoot* root, uint32_t handle, bool fade);
void StopEffectByHandle(uint32_t handle, bool fade);
// Reads the stored handle and stops it with fade; nothing for a null
// reference, an id above 2680 or no root.
void StopEffectByHandleRef(const uint32_t* handleRef);
void EndEffectByHandle(SEffectRoot* root, uint32_t handle, bool fade);
void EndEffectByHandle(uint32_t handle, bool fade);

}  // namespace Effect
