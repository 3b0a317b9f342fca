#pragma once
// The officer card of the loading screen: the card's two plates in the
// officer's soldier-type look and, for the officers that have one, the
// portrait.

#include <cstdint>

#include "game/ui/emit_2d.h"
#include "game/ui/sprite_sheet.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

class CPrimSprt;
struct SheetSpriteRecord;

// Officers 0..82 have a portrait; the others show the card alone.
inline constexpr int32_t kOfficerCardPortraits = 83;
// The second plate's place on the card.
inline constexpr float kOfficerCardPlateX = 79.0f;
inline constexpr float kOfficerCardPlateY = 251.0f;
// The portrait's part of its texture when the owner names none: the whole
// 256-unit tile.
inline constexpr SpriteSheetRecord kDefaultPortraitEntry = {0, 0, 0, 0, 256, 256, 256, 256};

// Sets sprites[0] to entry r of the card sheet's first set at `position`
// and sprites[1] to entry r of its second set at (x + 79, y + 251), r the
// officer's soldier type (0..3, anything else 4); sprites[2] to the
// portrait at `position` for officers 0..82, hidden for any other. An
// officer 0..82 whose portrait texture is still missing changes nothing,
// so the card does not flash without its portrait.
void DrawOfficerCard(Point2D position, CPrimSprt sprites[3], int32_t officer, const hxgl::CDX9TexContext* portrait,
                     const SpriteSheetRecord& portraitEntry, const SheetSpriteRecord* cardSheet);
// The same with kDefaultPortraitEntry.
void DrawOfficerCardDefault(Point2D position, CPrimSprt sprites[3], int32_t officer,
                            const hxgl::CDX9TexContext* portrait, const SheetSpriteRecord* cardSheet);
