#pragma once
// The residence's answers to the appearance and armour windows' scene
// operations (ResidenceSceneOps): what those windows ask of the scene they
// preview in, answered from the character-resource loader, the actor table
// and camera slot 0. The residence step installs the set for the time its
// frame runs; ReleaseResidenceFrame takes it out again, so that the
// windows of a later screen find no residence behind them.
//
// Operations whose owners are not built keep the do-nothing answers of
// ResidenceSceneOps.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct ResidenceSceneOps;
struct ViewModuleSlots;

// Camera slot 0's view kind as the next camera update leaves it: the
// pending request's kind, else the active module's, else -1 (also for
// null slots).
int32_t GetResidenceViewKind(const ViewModuleSlots* slots);

// The residence's operations (a process-wide set; never null).
const ResidenceSceneOps* GetResidenceSceneAnswers();
// Installs them into the appearance windows' services.
void InstallResidenceSceneAnswers();
