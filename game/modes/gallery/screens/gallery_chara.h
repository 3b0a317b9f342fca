#pragma once
// The character gallery's rules that do not need its windows: the character
// whose menu is open, the kingdom tab an officer is listed under, and the
// two rest counters by which the model preview follows the cursor only once
// it stays put (a costume's name is GetCostumeName's).
//
// Threads: the thread that steps the screen.

#include <cstdint>

inline constexpr int32_t kGalleryCharacterCount = 83;
// Values from this one up count as no character.
inline constexpr int32_t kGalleryNoCharacter = 100;
inline constexpr int32_t kGalleryKingdomTabs = 5;
// Ticks the officer cursor rests before the model follows it.
inline constexpr int32_t kGalleryCursorRestTicks = 15;
// The costume preview follows once its counter exceeds this.
inline constexpr int32_t kGalleryCostumePreviewTicks = 15;
inline constexpr int32_t kGalleryCostumeCount = 64;
inline constexpr int32_t kGalleryCharaGuideRow = 178;
inline constexpr int32_t kGalleryCharaSelectMessage = 95;
inline constexpr int32_t kGalleryCharaMenuMessage = 96;
inline constexpr int32_t kGalleryCostumeMessage = 8;

// The officer id (0..82) whose character menu is open; -1 none.
int32_t GetSelectedGalleryCharacter();
void SetSelectedGalleryCharacter(int32_t officer);
// Whether `officer` names a character (below 100 and not negative).
bool IsGalleryCharacter(int32_t officer);

// The tab (0..4) an officer of kingdom byte `kingdom` is listed under:
// kingdoms 0..3 their own tab, any other value tab 4.
int32_t GalleryKingdomTab(int8_t kingdom);

// The officer cursor's rest: the counter grows by `ticks` while the cursor
// stays on the same officer and restarts at 0 when it moves. True (and the
// counter back to 0) when the model is to show the officer under the
// cursor: the window is at rest and the counter has reached 15.
bool StepGalleryCursorRest(int32_t* counter, bool sameOfficer, int32_t ticks, bool inTransition);

// The costume list's preview: a costume change under the cursor starts a
// new wait; while it waits the counter grows by `ticks`. The costume to
// show (0..63) once the counter has exceeded 15, else -1.
struct GalleryCostumePreview {
  int32_t lastCostume = -1;
  uint8_t pending = 0;
  int32_t counter = 0;

  int32_t Step(int32_t costumeUnderCursor, int32_t ticks);
};
