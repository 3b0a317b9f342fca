#pragma once
// The battle's systems update: what the running battle moves every frame
// after the simulation and before the sort results are collected and the
// actors step (the battle scene's world-step hook 35).
//
// Threads: the thread that steps the scene (the "FrameStepLoop" worker in
// the running phase), between the algorithm worker's ticks.

// In this order: the camera slots driven by a view module apply their
// reset requests (UpdateActiveCameras); then the battle records, the
// stratagem runner, the vision map's layers and the companion tables,
// each once its owner exists (the list after step 1 in the definition).
void UpdateBattleSystems();
