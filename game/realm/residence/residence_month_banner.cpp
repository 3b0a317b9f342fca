/*
 * Asks for the month's banner picture, tells the turn when it can stop waiting for it, and hands
 * the loaded texture to the effects before the season's effect plays. The steps share only the
 * state of one resource slot, so the request has to come before the readiness test and the season
 * effect.
 */
#include "game/realm/residence/residence_month_banner.h"

#include "engine/core/math/matrix44.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/effect/effect_play.h"
#include "game/effect/effect_scene_resources.h"
#include "game/ui/resource_slots.h"
#include "game/ui/texture_slots.h"

namespace {

constexpr int32_t kMonths = 12;

}  // namespace

int32_t GetMonthBannerPicture(int32_t monthIndex) {
  // Index 11 gives 24174; -1 and 12 both give 24163.
  return kMonthBannerFirstPicture + (monthIndex >= 0 && monthIndex < kMonths ? monthIndex : 0);
}

void RequestMonthBanner(TextureSlotTable* table, int32_t monthIndex) {
  SetResourceSlot(table, kMonthBannerSlot, GetMonthBannerPicture(monthIndex));
}

bool IsMonthBannerReady(const TextureSlotTable* table) {
  if (table == nullptr) return true;
  const TextureSlot& slot = table->slots[kMonthBannerSlot];
  if (slot.texture == nullptr || slot.ready != 0) return true;
  // The loader asks a failed picture again and again; the month does not
  // wait for it.
  const ResourceLoaderState& loader = GetResourceLoaderState();
  // Slot and picture id must both match, so an earlier picture's failure does not end the wait for
  // this one.
  return loader.failedSlot == kMonthBannerSlot && loader.failedId == slot.resourceId;
}

void RequestMonthBanner(int32_t monthIndex) { RequestMonthBanner(GetTextureSlotTable(), monthIndex); }

bool IsMonthBannerReady() { return IsMonthBannerReady(GetTextureSlotTable()); }

void PlayResidenceEffect(int32_t effect) {
  hxgl::S_MATRIX44 origin{};
  for (int32_t i = 0; i < 4; ++i) origin.m[i][i] = 1.0f;
  (void)Effect::PlayEffectAt(effect, origin);
}

void PlaySeasonEffect(int32_t effect) {
  const TextureSlotTable* table = GetTextureSlotTable();
  if (table != nullptr) {
    const TextureSlot& slot = table->slots[kMonthBannerSlot];
    // Without a ready texture nothing new is handed over, and the effect still plays.
    if (slot.ready != 0 && slot.context != nullptr) Effect::SetResidenceTextureSlot(slot.context->GetSlot(0));
  }
  PlayResidenceEffect(effect);
}
