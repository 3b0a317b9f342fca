/*
 * Turns a menu item's code into a sprite cut from one of three icon sheets. A table built at
 * compile time gives each code its normal and highlighted picture numbers. DrawIconByCode picks
 * the sheet by the code's range, and the per-sheet functions share SetIconFromSheet, which looks
 * the code up, copies the sprite record and places it. Nothing is kept between calls but what is
 * written into the caller's sprite.
 */
#include "game/ui/menu_item_icon.h"

#include <array>
#include <cstring>

#include "game/data/state/link_tex_set.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/sprite_sheet.h"

namespace {

// Normal pictures per sheet; the highlighted ones follow them.
constexpr int32_t kSheet1Pictures = 27;
constexpr int32_t kSheet2Pictures = 29;
constexpr int32_t kSheet3Pictures = 101;
constexpr int32_t kSheet2FirstCode = 27;
constexpr int32_t kSheet3FirstCode = 56;
// The shader mode of a greyed picture.
constexpr uint32_t kGreyedShaderMode = 4;
constexpr int32_t kSheetRecords = static_cast<int32_t>(LinkTexSet::kDataBytes / sizeof(SpriteSheetRecord));

// Sheet 3 keeps a few pictures out of code order.
constexpr int32_t Sheet3Normal(int32_t code) {
  // Codes 56..156 map one to one onto pictures 0..100. Code 147 takes the last picture, which
  // moves the codes after it down by one: 148 gives 148 - 57 = 91, right after 146 - 56 = 90.
  switch (code) {
    case 84:
      return 30;
    case 85:
      return 28;
    case 86:
      return 29;
    case 147:
      return 100;
    default:
      return code >= 148 ? code - 57 : code - kSheet3FirstCode;
  }
}

constexpr std::array<IconCodeEntry, kMenuIconCodes> BuildIconCodeTable() {
  std::array<IconCodeEntry, kMenuIconCodes> table{};
  for (int32_t code = 0; code < kMenuIconCodes; ++code) {
    int32_t normal = 0;
    int32_t count = 0;
    if (code < kSheet2FirstCode) {
      normal = code;
      count = kSheet1Pictures;
    } else if (code < kSheet3FirstCode) {
      normal = code - kSheet2FirstCode;
      count = kSheet2Pictures;
    } else {
      normal = Sheet3Normal(code);
      count = kSheet3Pictures;
    }
    // Code 30 is normal picture 3 of sheet 2, so its highlighted one is 3 + 29 = 32. The largest
    // sum, 100 + 101 = 201, still fits a uint8_t; past 255 the cast would wrap.
    table[code] = {static_cast<uint8_t>(normal + count), static_cast<uint8_t>(normal)};
  }
  return table;
}

constexpr std::array<IconCodeEntry, kMenuIconCodes> kIconCodeTable = BuildIconCodeTable();

bool SetIconFromSheet(int32_t code, const LinkTexSet& sheet, int32_t noneValue, CPrimSprt* sprite, bool highlighted,
                      bool enabled, Point2D anchor) {
  if (sprite == nullptr) return false;
  if (code < 0 || code >= kMenuIconCodes) {
    sprite->SetHidden(true);
    return false;
  }
  const IconCodeEntry& entry = kIconCodeTable[code];
  const int32_t picture = highlighted ? entry.highlighted : entry.normal;
  // A code with no picture on this sheet shows nothing rather than the
  // sprite's last picture.
  const bool shown = picture != noneValue && picture >= 0 && picture < kSheetRecords;
  sprite->SetHidden(!shown);
  if (!shown) return false;
  SpriteSheetRecord record;
  // The range test above keeps this read within the sheet's records. Copying bytes puts no
  // alignment demand on dataA.
  std::memcpy(&record, sheet.dataA + static_cast<size_t>(picture) * sizeof(record), sizeof(record));
  sprite->SetSprite(sheet.textureA, record, anchor.x + kMenuIconLeft, anchor.y);
  // Written in both cases, so a sprite greyed by an earlier call returns to mode 0 once its item
  // is enabled.
  sprite->header = WithShaderMode(sprite->header, enabled ? 0 : kGreyedShaderMode);
  return true;
}

}  // namespace

const IconCodeEntry* IconCodeTable() { return kIconCodeTable.data(); }

bool SetIconFromSheet1(int32_t code, const LinkTexSet& sheet, CPrimSprt* sprite, bool highlighted, bool enabled,
                       Point2D anchor) {
  return SetIconFromSheet(code, sheet, 2 * kSheet1Pictures, sprite, highlighted, enabled, anchor);
}

bool SetIconFromSheet2(int32_t code, const LinkTexSet& sheet, CPrimSprt* sprite, bool highlighted, bool enabled,
                       Point2D anchor) {
  return SetIconFromSheet(code, sheet, 2 * kSheet2Pictures, sprite, highlighted, enabled, anchor);
}

bool SetIconFromSheet3(int32_t code, const LinkTexSet& sheet, CPrimSprt* sprite, bool highlighted, bool enabled,
                       Point2D anchor) {
  return SetIconFromSheet(code, sheet, 2 * kSheet3Pictures, sprite, highlighted, enabled, anchor);
}

bool DrawIconByCode(int32_t code, Point2D anchor, CPrimSprt* sprite, bool highlighted, bool enabled) {
  // Code 26 has table entries but belongs to no sheet.
  if (code >= 0 && code < 26) {
    // A sheet that is not loaded ends the call before the sprite is touched, so its earlier
    // picture stays set.
    const LinkTexSet* sheet = GetLinkTexSet(LINK_TEX_SET_19);
    return sheet != nullptr && SetIconFromSheet1(code, *sheet, sprite, highlighted, enabled, anchor);
  }
  if (code >= kSheet2FirstCode && code < kSheet3FirstCode) {
    const LinkTexSet* sheet = GetLinkTexSet(LINK_TEX_SET_21);
    return sheet != nullptr && SetIconFromSheet2(code, *sheet, sprite, highlighted, enabled, anchor);
  }
  if (code >= kSheet3FirstCode && code < kMenuIconCodes) {
    const LinkTexSet* sheet = GetLinkTexSet(LINK_TEX_SET_23);
    return sheet != nullptr && SetIconFromSheet3(code, *sheet, sprite, highlighted, enabled, anchor);
  }
  return false;
}
