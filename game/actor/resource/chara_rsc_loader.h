#pragma once
// The character-resource loader's interface to the actor modules: whether
// a character's resources can be requested or are loaded, and the
// appearance rows of its parts.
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
// The appearance row of part type 0..13 of a character: an edit officer's
// from its edit data (`mode` non-zero: the record being edited); outside
// the reduced scenes, types 0..5 of any other character from its part
// bytes. -1 when none.
int32_t GetCharaRscIdForType(int32_t chara, int32_t part, int32_t mode);
