#pragma once
// Small battle services the actor code hands to the battle data and the
// battle scene: the notice of a unit that left, a plain battle notice and
// the side requests of the battle scene. Each reaches its subsystem
// through the actor services.

#include <cstdint>

class CActDataBase;

// The battle scene keeps one scene object per side 0..2.
inline constexpr int32_t kBattleSceneSides = 3;
// The request a side's scene object takes while a side request runs.
inline constexpr int32_t kSideSceneRequest = 5;

// Hands the actor's index to the battle data's unit notice; nothing for no
// actor or one without an index.
void NotifyUnitLeft(CActDataBase* actor);
// Hands `value` to the battle data's notice operation.
void ForwardBattleNotice(int32_t value);
// Passes request 5 to side 0..2's scene object and sets that side's request
// byte; ending it ends the request and clears the byte. Nothing for
// another side.
void BeginSideRequest(int32_t side);
void EndSideRequest(int32_t side);
