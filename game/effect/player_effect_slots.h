#pragma once
// Effect::PlayerEffectSlots: the screen effects of the battle HUD's slot
// row, six slots for each of the two players, drawn over the picture with
// the effect root's own effect cameras: a looping effect in one of two
// styles (A, or B which goes with the gauge), a one-shot burst, and a
// gauge effect stretched by the slot's value. The HUD calls the slot
// operations every frame with the slot's point on a 1280 x 720 screen.
//
// Per slot: idle -> loop A / loop B with gauge / one-shot. A one-shot
// blocks the loops and the gauge until its object is no longer in use.
// Switching between the loop styles stops the running loop without fade.
// A missing effect (resources not loaded, no free block) leaves the
// handle none and the next call tries again; a loop whose object has gone
// while its style stays is not restarted until the style changes.
//
// Effect ids of slot i (0..5) of player p, from base b = 1934 + 5i (p 0)
// or 2651 + 5i (p 1): b loop B, b + 1 loop A, b + 2 one-shot, b + 3 the
// alternate one-shot, b + 4 the gauge.

#include <cstdint>

#include "engine/core/math/vector4.h"

namespace Effect {

enum PLAYER_SLOT_STATE_ID : int32_t {
  PSS_IDLE = -1,
  PSS_LOOP_B = 0,  // and the gauge
  PSS_LOOP_A = 1,
  PSS_ONE_SHOT = 2,
};

// A point on the HUD's 1280 x 720 screen.
struct ScreenPoint {
  float x = 0.0f;
  float y = 0.0f;
};

inline constexpr int32_t kEffectSlotPlayers = 2;
inline constexpr int32_t kEffectSlotsPerPlayer = 6;
// The NDC depth of every slot is this over the effect camera's far distance.
inline constexpr float kEffectSlotDepth = 1991.0f;
// Scales up to this stop the gauge instead of showing it.
inline constexpr float kEffectSlotMinScale = 0.0000119f;

// The effect id base of player p's slot i; -1 outside 0..1 / 0..5.
int32_t PlayerSlotEffectBase(int32_t p, int32_t i);

// The world point under screen point `point` at the slots' depth (the
// same for all six), through the root's effect camera of player p. False
// (nothing written) without a root, for p outside 0..1 or when the
// camera's view-projection cannot be inverted.
bool ScreenPointToEffectWorld(int32_t p, const ScreenPoint& point, hxgl::S_VECTOR4* out);

class PlayerEffectSlots {
 public:
  PlayerEffectSlots() { Clear(); }

  // Every handle none, every state idle.
  void Clear();

  // Every operation ignores p outside 0..1 and i outside 0..5.
  // Stops the slot's loop at once, plays the one-shot (the alternate one
  // when `alternate`) at the point and fades the gauge out.
  void PlayOnce(int32_t p, int32_t i, const ScreenPoint& point, bool alternate);
  // Keeps loop A (resp. B) running at the point, turned by the Euler
  // `angles`: started when the slot shows no loop of that style (the other
  // style's stopped without fade, the gauge faded out), moved while it
  // runs; waits while a one-shot (the alternate one when `alternate`) is
  // still in use.
  void UpdateLoopA(int32_t p, int32_t i, const ScreenPoint& point, const hxgl::S_VECTOR4& angles, bool alternate);
  void UpdateLoopB(int32_t p, int32_t i, const ScreenPoint& point, const hxgl::S_VECTOR4& angles, bool alternate);
  // Keeps the gauge at the point lowered by 90 along the first angle,
  // stretched by `scale` on y; a scale of (nearly) 0 fades it out.
  void UpdateScaled(int32_t p, int32_t i, const ScreenPoint& point, const hxgl::S_VECTOR4& angles, float scale,
                    bool alternate);
  // Player p's six loops and six gauges stopped without fade and cleared;
  // its states idle.
  void StopAll(int32_t p);

  const uint32_t* GetMainHandle(int32_t p, int32_t i) const { return Valid(p, i) ? main_[p][i] : nullptr; }
  const uint32_t* GetGaugeHandle(int32_t p, int32_t i) const { return Valid(p, i) ? gauge_[p][i] : nullptr; }
  int32_t GetState(int32_t p, int32_t i) const { return Valid(p, i) ? states_[p][i] : PSS_IDLE; }

 private:
  static bool Valid(int32_t p, int32_t i) {
    return p >= 0 && p < kEffectSlotPlayers && i >= 0 && i < kEffectSlotsPerPlayer;
  }
  void UpdateLoop(int32_t p, int32_t i, const ScreenPoint& point, const hxgl::S_VECTOR4& angles, bool alternate,
                  int32_t style);

  const uint32_t* main_[kEffectSlotPlayers][kEffectSlotsPerPlayer];
  const uint32_t* gauge_[kEffectSlotPlayers][kEffectSlotsPerPlayer];
  int32_t states_[kEffectSlotPlayers][kEffectSlotsPerPlayer];
};

// The one table; null while none exists.
extern PlayerEffectSlots* g_pPlayerEffectSlots;

// Made on the program heap when absent (null without room); the table in
// place is kept.
PlayerEffectSlots* CreatePlayerEffectSlots();
// The table's memory back and the pointer null; its effects are left to
// the effect root's scene release.
void DestroyPlayerEffectSlots();
// Every handle none and every state idle, without stopping anything (a
// battle's start, when the effects of the last scene are gone).
void ClearSideEffectSlots();

}  // namespace Effect
