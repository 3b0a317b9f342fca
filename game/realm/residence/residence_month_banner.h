#pragma once
// The month banner and the season effect the turn start shows: the
// banner picture of the month is asked for in resource slot 34, handed to
// the residence effects as the month effect's texture once it is loaded,
// and the season's effect is played at the origin.
//
// The turn start waits for the banner, so a banner that can never come
// (no slot table, a slot without its texture, a read the loader gave up
// on) counts as shown: the month goes on without it.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct TextureSlotTable;

inline constexpr int32_t kMonthBannerSlot = 34;
inline constexpr int32_t kMonthBannerFirstPicture = 24163;

// The banner picture of month index 0..11; the first month's for another
// index.
int32_t GetMonthBannerPicture(int32_t monthIndex);

// The banner of month index `monthIndex` asked for in slot 34.
void RequestMonthBanner(TextureSlotTable* table, int32_t monthIndex);
// True when the banner may be shown: slot 34 holds it ready, or it cannot
// come (see above).
bool IsMonthBannerReady(const TextureSlotTable* table);
// The forms on the process-wide slot table, which the turn rules take.
void RequestMonthBanner(int32_t monthIndex);
bool IsMonthBannerReady();

// A residence effect played once at the origin (identity placement, scale
// 1); nothing without the effect manager.
void PlayResidenceEffect(int32_t effect);
// The banner's texture handed to the residence effects, then the season
// effect `effect` played.
void PlaySeasonEffect(int32_t effect);
