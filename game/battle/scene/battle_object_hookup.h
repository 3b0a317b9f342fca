#pragma once
// The battle object table's answers for the services of the libraries
// below the battle scene: the unit behaviours' target points, the army
// AI's object queries, the stratagem effects' creation and side change,
// and the battle save's region of the objects.

struct BattleSimServices;
struct BattleAiServices;
struct StratagemServices;
struct BattleSceneServices;

// Each fills the battle object members of its set (the others kept).
void FillBattleObjectSimServices(BattleSimServices* services);
void FillBattleObjectAiServices(BattleAiServices* services);
void FillBattleObjectStratagemServices(StratagemServices* services);
void FillBattleObjectSceneServices(BattleSceneServices* services);
