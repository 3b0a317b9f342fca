#pragma once
// Graphics start-up, the third step of the start-up chain: the engine
// system object over the system arena, the two engine memory sets of the
// main object, the graphics device with its first display mode, the sound
// device and the render lock; and their release at shutdown.

#include <cstdint>

struct EngineMemorySet;
struct GameSystem;

inline constexpr uint32_t kEngineSetABytes = 0x800000;   // 8 MiB
inline constexpr uint32_t kEngineSetBBytes = 0x4100000;  // 65 MiB

// False when any object could not be made; what was made stays for the
// shutdown to release.
bool StartGraphics(GameSystem* system);

// Takes `bytes` from the engine system allocator (game work tag, alignment
// 16), a lock, and an exclusive allocator on the program heap set up over
// the block. False, with whatever was made kept in `set`, when a part could
// not be had.
bool CreateEngineMemorySet(EngineMemorySet* set, uint32_t bytes);
// Destroys the allocator and returns it to the program heap, releases the
// lock, returns the block to the engine system allocator; clears the set.
void ReleaseEngineMemorySet(EngineMemorySet* set);
// Drops the reference StartGraphics took on the graphics device (with the
// saved copies of the 2D targets that belong to it).
void ReleaseGraphicsDevice();
// Drops the reference StartGraphics took on the engine system object (the
// object and its file device go with the last one).
void ReleaseEngineSystemObject();
// Drops the reference StartGraphics took on the sound device (its sound
// library core stops with the last one).
void ReleaseSoundDevice();
// Passes a frame to the sound library (hxsl::ProcessFrame with 0) when the
// sound device exists: the changes its callers recorded take effect.
void StepSoundDevice();
