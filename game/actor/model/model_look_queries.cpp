/*
 * Answers look questions by asking the actor services anew on each call; nothing is cached here.
 * Colour lookups turn a failed service call into white, and the yes or no tests turn it into
 * false. The edit officer tests first copy the officer's look into a local record and then judge
 * the ids in it.
 */
#include "game/actor/model/model_look_queries.h"

#include "game/actor/core/actor_services.h"

namespace {

constexpr hxgl::S_VECTOR4 kLookWhite{1.0f, 1.0f, 1.0f, 1.0f};
// Bit 0x2 of an edit officer's flag word selects the second body row;
// each row has its own block of add-on colour items.
constexpr uint32_t kSecondBodyRowFlag = 0x2;
constexpr int32_t kFirstAddOnColour = 68;
constexpr int32_t kFirstFixedColourAfterAddOns = 200;
constexpr uint32_t kFirstRowAddOnColourItemBase = 7747;
constexpr uint32_t kSecondRowAddOnColourItemBase = 7879;

bool IsModelIdWithin(int32_t value, int32_t first, int32_t last) { return value >= first && value <= last; }

}  // namespace

hxgl::S_VECTOR4 GetLookColour(int32_t index) {
  uint8_t rgb[3] = {};
  if (!GetActorServices().lookColourEntry(index, rgb)) return kLookWhite;
  return {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f};
}

hxgl::S_VECTOR4 GetCharacterLookColour(int32_t row) {
  const int32_t index = GetActorServices().characterLookColourIndex(row);
  return index < 0 ? kLookWhite : GetLookColour(index);
}

void FetchCharaPartColour(int32_t source, int32_t character, int32_t part, hxgl::S_VECTOR4* out) {
  if (out == nullptr) return;
  hxgl::S_VECTOR4 colour = kLookWhite;
  // White is assigned again on failure so that a colour half written by the failed call cannot
  // reach the caller.
  if (!GetActorServices().charaPartColour(source, character, part, &colour)) colour = kLookWhite;
  *out = colour;
}

bool HasColourVariation(int32_t index) {
  const ActorServices& services = GetActorServices();
  ActorEditOfficerLook look;
  if (!services.editOfficerLook(index, &look)) return false;
  const bool secondRow = (look.flags & kSecondBodyRowFlag) != 0;
  const int32_t id = look.colourId;
  if (id < 0) return false;
  if (!secondRow && (id == 66 || id == 67)) return false;
  if (id >= kFirstAddOnColour && id < kFirstFixedColourAfterAddOns) {
    // The id is added to the base as it stands, not counted from 68. Id 68 asks for item 7815 on
    // the first row and 7947 on the second; id 199 on the first row gives 7946, so the two item
    // blocks meet without overlapping.
    const uint32_t base = secondRow ? kSecondRowAddOnColourItemBase : kFirstRowAddOnColourItemBase;
    if (!services.isDlcItemRegistered(base + static_cast<uint32_t>(id))) return false;
  }
  return services.isLookColourUsable(id);
}

bool IsPartModelClass(int32_t index, int32_t kind) {
  const ActorServices& services = GetActorServices();
  ActorEditOfficerLook look;
  if (!services.editOfficerLook(index, &look)) return false;
  switch (kind) {
    case 1:
      // Indexes 0, 1 and 2 of slotModel are the look slots 16, 17 and 18.
      return look.slotModel[0] >= 23664;
    case 2:
      return IsModelIdWithin(look.slotModel[1], 23664, 23770) || IsModelIdWithin(look.slotModel[2], 43469, 43540);
    case 3:
      return look.slotModel[2] >= 23771 || IsModelIdWithin(look.slotModel[2], 43541, 43590);
    case 4:
      return look.colourId10 >= 0 && services.isLookColourUsable(look.colourId10);
    default:
      return false;
  }
}
