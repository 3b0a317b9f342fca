#pragma once
// The scene frames' background job that finishes the loaded stage sets'
// resources. A scene registers it on background reader 0 (the reader's
// eight request slots are the character-resource loader's job table) and
// goes on only once the job has left the table (WaitForBackgroundReads,
// IsCharaRscLoaderIdle); the job takes no lock of its own.

#include <cstdint>

// Every set of the stage root finished whose load succeeded and which holds
// a stage 0..179 (FinishStageSetResources); the sets finished, 0 without a
// root.
int32_t FinishLoadedStageSets();
// The reader-0 job around FinishLoadedStageSets.
void FinishStageSetsJob();
