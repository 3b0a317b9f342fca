#pragma once
// The framed category tab of the officer editor's weapon-type and special
// move lists: it runs the width of the list (the viewer makes it 10
// narrower than the lines every frame, so the constructor's 306 lasts only
// until the first refresh) and is titled by the weapon category it shows.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/ui/list_view.h"

inline constexpr float kSimpleTabWeaponTypeWidth = 306.0f;
// System text row of category 0's title.
inline constexpr int32_t kSimpleTabWeaponTypeTitleRow = 171;

class CUiSimpleTabWeaponType : public CUiSimpleTabTmpl<int32_t> {
 public:
  static constexpr bool kSpansList = true;

  CUiSimpleTabWeaponType() { width = kSimpleTabWeaponTypeWidth; }
  // The title of the tab's value.
  void Update() override;
};

// The empty text for a negative category, else system text row 171 +
// category (the table's own empty text past its last row).
const char* GetSimpleTabWeaponTypeTitle(int32_t category);
