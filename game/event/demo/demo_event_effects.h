#pragma once
// What the actors' held weapons and hung objects ask of the event scene:
// the playing entry's timed effect tracks addressed to their holder,
// played on the held model and started, then stopped or ended once that
// model is gone; and the event scene's weapon of an event actor for each
// weapon variant.
//
// A timed effect track (state 2 in the state-2 list of DemoEventObjectList)
// is a request of the event scene: its target index names the holder, its
// attach point the holder's node and its attach group the node of the held
// model the effect hangs on; its advance frames are how far the new effect
// starts in, and its kind says how it is taken down (0 and 5 stopped, the
// rest ended). Starting it (StartDemoEventObject) moves it into the running
// list: the played requests.

#include <cstdint>

class CActModelObjectBase;
struct DemoEventObjectList;

inline constexpr int32_t kDemoEventWeaponVariants = 8;

// Every timed track of `list` addressed to `holder` that is not started,
// with an effect id of at most 2,680 and an attach point and an attach
// group of at least 1: placed by its scale, angles and position, played on
// `drawObject` at its attach group (DemoServices::playEffectOnModel); a
// played effect keeps its handle in the track and is advanced by the
// track's advance frames. Each such track is started, played or not.
// Nothing for a null list or draw object.
void PlayDemoEventEffectsOnModel(DemoEventObjectList* list, int32_t holder, CActModelObjectBase* drawObject);
// Every running track of `list` addressed to `holder` with an effect id
// of at most 2,680 and a live handle: its effect stopped at once (kinds 0
// and 5) or ended at once (the others) while it exists; the handle
// forgotten (-1) once the effect is gone (EndDemoEffect).
void StopDemoEventEffectsOfOwner(DemoEventObjectList* list, int32_t holder);

// The event scene's weapon of event actor `holder` (300..449) in weapon
// variant 0..7: its weapon id and the holder's node it hangs on; -1 for
// both until the scene names one, and outside the ranges.
struct DemoEventWeapon {
  int32_t weaponId = -1;
  int32_t node = -1;
};
// Names the weapon; false, nothing stored, outside the ranges.
bool SetEventWeapon(int32_t holder, int32_t variant, int32_t weaponId, int32_t node);
// Every event actor's weapons back to none (a new scene).
void ClearEventWeapons();
// Called before the two queries; the weapons are kept ready, so nothing
// is left to do.
void PrepareEventWeapon(int32_t holder, int32_t variant);
int32_t GetEventWeaponId(int32_t holder, int32_t variant);
int32_t GetEventWeaponNode(int32_t holder, int32_t variant);
