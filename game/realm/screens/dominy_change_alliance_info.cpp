/*
 * Works through a queue of influences, showing a lit land map and a message for each one. SetList
 * refills and rewinds the queue, ShowNextNotice takes entries off it, and the message's callback
 * asks for the next, so the chain runs itself until the accept listener is called.
 */
#include "game/realm/screens/dominy_change_alliance_info.h"

#include <algorithm>

#include "engine/core/format_text.h"
#include "game/app/frame.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/screens/realm_captions.h"
#include "game/realm/screens/realm_text_lookups.h"

namespace {

constexpr int32_t kInfluences = 40;
// The map's highlight is the owner's: neither the cursor nor selection.
constexpr int32_t kMapOwnerHighlight = 2;

// Land n is bit n of the result: an influence holding lands 0 and 3 gives 1 + 8 = 9. The mask has
// 32 bits, so kLandMapLands must not exceed 32.
uint32_t HeldLands(int32_t influence) {
  uint32_t lands = 0;
  for (int32_t land = 0; land < kLandMapLands; ++land) {
    if (GetLandHolderInfluence(land) == influence) lands |= 1u << land;
  }
  return lands;
}

}  // namespace

CDominyChangeAllianceInfo::CDominyChangeAllianceInfo() { std::fill(std::begin(influences), std::end(influences), -1); }

void CDominyChangeAllianceInfo::SetUp() {
  landMap.SetUp();
  // A control set up again keeps one entry for its map.
  if (!IsChild(&landMap)) AddChild(&landMap);
  PlaceDominyWindow(&landMap, kAllianceMapX, kAllianceMapY);
}

// A null `ids` leaves an empty list. An `n` of 50 is cut to 40 and a negative one to 0; `ids` must
// hold that many entries and must not point into `influences`, which is wiped before the copy.
void CDominyChangeAllianceInfo::SetList(const int32_t* ids, int32_t n) {
  count = 0;
  next = 0;
  std::fill(std::begin(influences), std::end(influences), -1);
  if (ids == nullptr) return;
  count = std::clamp(n, 0, kAllianceNoticeCapacity);
  std::copy(ids, ids + count, influences);
}

bool CDominyChangeAllianceInfo::ShowNextNotice() {
  while (next < count) {
    // `next` advances before the range check, so a skipped entry is used up too. With {5, 40, 7}
    // the first call shows 5, the second passes over 40 and shows 7, and the third returns false.
    const int32_t influence = influences[next++];
    if (influence < 0 || influence >= kInfluences) continue;
    landMap.highlightMode = kMapOwnerHighlight;
    landMap.view.glowLands = HeldLands(influence);
    landMap.Activate(kTransitionFadeIn);
    const char* name = FormatInfluenceName(influence);
    FormatTextWithTexts(noticeText, sizeof noticeText, GetSystemText(kAllianceNoticeText), &name, 1);
    // A notice without choices: it waits for the player's press, whose
    // close runs the callback.
    (void)ShowCenteredMessage(noticeText, CaptionOwner{this, &OnNoticeAnswered});
    return true;
  }
  return false;
}

void CDominyChangeAllianceInfo::OnNoticeAnswered(void* control) {
  auto* self = static_cast<CDominyChangeAllianceInfo*>(control);
  self->landMap.Deactivate(kTransitionFadeOut);
  if (!self->ShowNextNotice()) self->acceptListener.Call();
}
