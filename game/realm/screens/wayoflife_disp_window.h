#pragma once
// CDominyWayoflifeDispWindow: the player's way of life on the screen that
// follows a won realm: its picture as an animated emblem with a glow and
// a ring flying in around it, and its description. Decide confirms
// (result code 1). Its animation holds once the emblem has settled, and
// from then on asks every step for the way-of-life tutorial.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/key_track.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"

inline constexpr int32_t kWayoflifeOpenSound = 2;
inline constexpr int32_t kWayoflifeMessageOwner = 2;
inline constexpr int32_t kWayoflifeTutorialContext = 3;
// The tracks of the emblem, the glow and the ring.
inline constexpr int32_t kWayoflifeTracks = 3;
extern const KeyTrackKey kWayoflifeEmblemTrack[3];
extern const KeyTrackKey kWayoflifeGlowTrack[6];
extern const KeyTrackKey kWayoflifeRingTrack[3];

struct WayoflifeDispPrims {
  CPrimSprt sprites[kWayoflifeTracks];  // emblem, glow, ring
  CPrimFont description;
};

class CDominyWayoflifeDispWindow : public CDominyWindowBase {
 public:
  // Slot 16: the help owner, the opening sound, the animation from its
  // start and the sprites drawn around their centres.
  void OnActivate() override;
  // Slot 18: the animation one step on (only while open, as the base
  // runs it).
  void OnUpdate() override;
  // Slot 19.
  void DrawContents() override;
  bool OnDecide() override { return true; }

  // Clears the shown way of life and the animation.
  void Clear();

  int32_t wayoflife = -1;
  KeyTrackKey outputs[kWayoflifeTracks];
  float time = 0.0f;
  WayoflifeDispPrims prims;
};
