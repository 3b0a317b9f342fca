#pragma once
// The event script's stage objects and gimmicks, answered by the gimmick
// set of the current stage set (GetCurStageSetSlot7):
//
//   testStageObject (row)       IsLinkedRequestReached
//   triggerStageObject (row)    ApplyParamWordRequest
//   stageObjectValue (row, x)   SetLinkedGimmickDurability
//   stageObjectState (row, v)   SetLinkedGroupBattleWord
//   stageGimmickState (n)       the state of gimmick table slot n (-1 none)
//   callStageGimmick (n, v)     ApplyRequest (v) of gimmick table slot n
//
// A "row" is a word of the stage's gimmick parameter file: its low half
// names the gimmicks (by their number from the stage data), its high half
// the request the test asks about or the trigger applies. A row beyond the
// file's words, a slot outside 0..511 or an empty slot reaches nothing.

struct BattleEventServices;

// Fills the six members above; the scene's enter calls it with the rest
// of its event services.
void InstallStageObjectEventServices(BattleEventServices& services);
