#pragma once
// The character-resource loader's interface to the actor modules: whether
// a character's resources can be requested or are loaded, and the resource
// id of one of its parts.
//
// No loader is built yet: GetCharaRscLoader answers null, and every
// question answers as for a missing loader (refused, not ready, -1), so
// actors that need character resources stay out of play.

#include <cstdint>

struct CharaRscLoader;

// The running loader; null while there is none.
CharaRscLoader* GetCharaRscLoader();
// Asks the loader for the resources of a character in a costume; false
// when it refuses or there is no loader.
bool RequestCharaRscForId(CharaRscLoader* loader, int32_t chara, int32_t costume, int32_t spawnParam);
// The character's resources in that costume are loaded.
bool IsCharaRscRequestReady(CharaRscLoader* loader, int32_t chara, int32_t costume);
// The resource id of part 0..13 of a character; -1 when none is known.
int32_t GetCharaRscIdForType(int32_t chara, int32_t part, int32_t mode);
