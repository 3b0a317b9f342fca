#pragma once
// The battle script's small command effects on the battle records, the
// event state, the route zones and a few services, one handler per
// command kind. ExecuteEventCommand (event_runner.h) dispatches to them
// once it has checked the record's size; a handler reads its arguments
// w1, w2, ... from the words after the kind word and reports nothing.
//
// Army arguments follow the script's convention (ResolveEventCommandArmy):
// 120 is the army of the run's player slot, 121..216 and 250 and above
// name no army; a handler whose army names none, or an army off the field
// where the effect needs a side, does nothing.
//
// Sections by family: the event state, the officer row sets and the map
// record, armies, sides, route zones, players and set-up, the stage and
// music.
//
// Threads: the thread that steps the scene; the AI thread sees the
// changes on its next tick.

#include <cstdint>

struct BattleEventSystem;

// Every handler's shape: the event system, the player slot the run speaks
// for, and the command record (its kind word first).
using EventCommandEffect = void (*)(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);

// ---------------------------------------------------------- the event state

void EventCmdAddCounter(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);         // 230
void EventCmdRandomCounter(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);      // 240
void EventCmdSumPlayerScores(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);    // 250
void EventCmdQueueFlagBit(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);       // 270
void EventCmdSetPendingGroup(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);    // 280
void EventCmdSetSkipDynamic(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);     // 290

// ---------------------------------------- the officer row sets and the map

void EventCmdSetRowFlagA(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);        // 340
void EventCmdSetRowFlagB(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);        // 350
void EventCmdSetRowFlagC(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);        // 360
void EventCmdSetRowFlagD(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);        // 370
void EventCmdRowFlagForArmy(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);     // 380
void EventCmdSetEventMaskBit(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);    // 1270
void EventCmdSetArmyTableFlag(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);   // 1460

// ------------------------------------------------------------------- armies

void EventCmdSetArmyAiByte(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);      // 510
void EventCmdSetArmyValue(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);       // 540
void EventCmdSetLeaderLevel(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);     // 590
void EventCmdSetArmyFormation(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);   // 600
void EventCmdSetArmyMoveTarget(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);  // 810
void EventCmdSetArmySpeed(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);       // 820
void EventCmdSetArmyFormationKind(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);  // 840
void EventCmdSetArmyStance(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);      // 850
void EventCmdSetArmyPerson(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);      // 1100
void EventCmdSetOfficerFlag(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);     // 1110
void EventCmdSetArmyMasterPerson(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);  // 1230
void EventCmdMarkLeaderUnit(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);     // 1260
void EventCmdSetArmyFlag2Bit27(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);  // 1350
void EventCmdSetArmyFlag18(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);      // 1410
void EventCmdSetArmyFlag2Bit29(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);  // 1450
void EventCmdSetArmyStance2(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);     // 4040

// -------------------------------------------------------------------- sides

void EventCmdSetSideLimit(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);       // 640
void EventCmdSetSideFlag(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);        // 890
void EventCmdSetSideFlag4(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);       // 900
void EventCmdSetByteEntry(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);       // 1160

// -------------------------------------------------------------- route zones

void EventCmdSetZoneMode(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);        // 730
void EventCmdSetZoneNodes(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);       // 910

// ------------------------------------------------------- players and set-up

void EventCmdSetPlayerStatus2(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);   // 1170
void EventCmdSetSetupPair(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);       // 1390
void EventCmdSetSetupMark(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);       // 1400

// ------------------------------------------------------ the stage and music

void EventCmdFadeMusicTrack(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);     // 180
void EventCmdStageObjectFloat(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);   // 760
void EventCmdStageObjectLevel(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);   // 770
void EventCmdToggleStageObject(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record);  // 970

// The handler of command `kind` among those above; null for another kind.
EventCommandEffect FindEventCommandEffect(int32_t kind);
