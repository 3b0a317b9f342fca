#pragma once
// SubmitSceneFrame: the end of a 3D screen's frame on the thread that
// steps it (the battle scene, the event and demo scenes, the shell's scene
// frames). It hands the frame to the render side: for each shown camera
// view the actors' draw lists, the stage lighting, the scene draw
// manager's display lists and the view's viewport; then the cameras and
// the frame's 2D draw-list ranges; the clear record; and the block
// published under the render queue's lock.
//
// Everything but the publish writes the render queue's block W, which the
// drawer does not hold while it is open (BeginFrameBuffer chose it so).

class CFrame;

// The submission for the current screen; nothing while no screen runs.
void SubmitSceneFrame();

// The submission for `screen`, whose one-shot frame byte goes into the
// clear record and is cleared.
//
// Views come from the render manager's camera slots (SceneCameraSlotsOf:
// the scene record's `cameras`, else the process-wide render manager's;
// without either no view is submitted): view 0, and view 1 while the second view is enabled and slot
// 0's solo byte is clear; while a slot's solo byte is set only the solo
// views. Per view in this order: SubmitActorViewDrawLists (the actor
// manager's draw set, when the actors exist), ApplyStageLighting (the
// light set the stage-set selector picks for block W, or the default one),
// the draw manager's SubmitViewDisplayLists (SceneDrawMgrOf, when one exists), the view
// record (count + 1, the slot's viewport truncated, depths 0 to 1). Then
// the cameras into block W: with a stage set (GetCurStageSetSlot4)
// CopyFrameStateToFrameBlock, each view's light parameter set taken from
// the stage's view environment and the light-map colour 1 black while no
// shared battle effect object exists; without one CopyCamerasToFrameBlock.
// Then CommitFrameCommands, the clear record (the game-mode state's two
// flag words and the one-shot byte) and the publish.
//
// Nothing at all without a render queue or while no block is open: the
// block before may already be published or drawn, and the screen's byte
// then waits for the next frame.
void SubmitSceneFrameFor(CFrame* screen);
