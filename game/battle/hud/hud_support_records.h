#pragma once
// The sprite records the HUD and the info menu build their map markers,
// gauges, icon rows and value sprites from. Each Construct... function
// builds its record in raw storage (the record's own memory, which the
// caller owns and sizes by the type): every primitive member as its
// primitive constructs it, the plain words as stated. The caller destroys
// the record with std::destroy_at when it is done with it.

#include <cstdint>

#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_vs_trans_2d.h"

// Three sprite triples, then three single sprites.
struct HudMapMarkerSet {
  CPrimSprt triples[3][3];
  CPrimSprt singles[3];
};
// A transform, two sprites, the transform that ends them; two words 0.
struct HudGaugeRecord {
  CPrimVSTrans2D open;
  CPrimSprt sprites[2];
  CPrimVSTrans2D close;
  int32_t words[2] = {0, 0};
};
// Six rows of nine sprites and the row's value.
struct HudIconRow {
  CPrimSprt rows[6][9];
  int32_t value = 0;
};
// Two sprites and two more; a flag byte and two words, all 0.
struct HudPairRecord {
  CPrimSprt first[2];
  CPrimSprt second[2];
  uint8_t flag = 0;
  int32_t words[2] = {0, 0};
};
// Three rows, each a stretched frame, a sprite and 32 sprites; the rows'
// value and a flag byte 0.
struct HudStretchRow {
  CPrimStretch3 frame;
  CPrimSprt sprite;
  CPrimSprt cells[32];
};
struct HudStretchRows {
  HudStretchRow rows[3];
  int32_t value = 0;
  uint8_t flag = 0;
};
// A sprite and the value it shows.
struct HudValueSprite {
  CPrimSprt sprite;
  int32_t value = 0;
};

// Each returns the record built in `storage`; null for null storage.
HudMapMarkerSet* ConstructMapMarkerSet(void* storage);
HudGaugeRecord* ConstructGaugeRecord(void* storage);
HudIconRow* ConstructIconRow(void* storage, int32_t value);
HudPairRecord* ConstructPairRecord(void* storage);
HudStretchRows* ConstructStretchRows(void* storage, int32_t value);
HudValueSprite* ConstructValueSprite(void* storage, int32_t value);
