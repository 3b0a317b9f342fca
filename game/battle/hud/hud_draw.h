#pragma once
// The HUD's frame: the draw of every element in its order (DrawHud), the
// 2D pass that brings the HUD's layer to the screen (HudLatePass), and the
// battle scene's late step that calls the draw.

class CSceneMain;

// Every HUD element of the frame queued on layer 3 in the HUD's order; the
// draw list's layer override is -1 again afterwards.
void DrawHud();
// Each notice banner's late draw for the views the last DrawHud drew, then
// layer 3 flushed.
void HudLatePass();
// The battle scene's per-frame late step, from its render slot: the
// shared effect step, the wait for the stage worker, the player sides'
// update, DrawHud (unless the frame turned the HUD off), the event demo
// step, the screen markers, the player marker, the stage objects' owners,
// then the actors' release queue and the character loader.
void BattleSceneLateStep(CSceneMain* scene);
// RefreshStageObjectOwners on the current stage set's model set (slot 5).
void RefreshCurStageObjectOwners();
