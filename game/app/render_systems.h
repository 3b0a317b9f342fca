#pragma once
// The render system's two set-ups and their teardowns: everything a 3D
// picture is drawn with, made in one order and given back in one order.
//
// The first form (the scenes that draw without battle data) makes the
// render manager's pass resources, the render queue, the shader slot
// table, the light manager (with its parameter file), the scene draw
// manager with the render shader library, and last an idle allocator
// record. The second form (the scenes that go on to the
// battle data, the stage and the actors) also makes the render manager
// when it is missing and the queue's frame memory, registers the slot table
// twice, makes the light manager without its parameter file, and ends
// with the post-effect manager and the deferred lighting. The battle
// scene's stage load makes the first form; its release gives it back.
//
// The second form: the main thread while nothing is drawn. The first form
// may run on another thread (the battle's stage load on background reader
// 0): it reads its two files first, then makes its objects under the
// render lock, which the caller must not hold. A part that
// cannot be made stays null and the rest goes on; each teardown step skips
// a missing part.

#include <cstdint>

// The first form; `splitView` is handed to the camera slots' set-up.
void CreateSceneRenderSystems(uint8_t splitView);
// The first form's teardown: the idle allocator record, the scene draw
// manager, the light manager, the slot table, the render queue, the
// render manager's pass resources (the render manager itself stays).
void ReleaseSceneRenderSystems();

// The second form.
void CreateModelSceneRenderSystems();
// The second form's teardown: the post-effect manager, the scene draw
// manager, the light manager, the slot table, the render queue with its
// frame memory, the render manager whole. The deferred lighting goes with
// the scene's own release (CSceneMain::ReleaseCommon, ReleaseMenuModelScene).
void ReleaseModelSceneRenderSystems();

// The effects of an ending 3D scene, through ModeServices (each skipped
// while its object is missing): the effect root's work-channel flags
// cleared, the battle effects' world released, the demo system released,
// the effect root's resources released and its objects reset. The first
// part of ReleaseWorldSystems; the battle's reset for a new request runs
// it alone.
void ReleaseWorldEffects();
// The actors of a 3D scene given back: the running character-resource
// loader's scene flush (pass side 1, mode 6: the slot groups and idle
// groups released, the set's pending bits reset), then the actor system
// reset. The last part of ReleaseWorldSystems; the battle's reset for a
// new request runs it after its records' set-up, so the preparation loads
// the characters again for the new view mode.
void ReleaseWorldActors();
// The world systems of an ending 3D scene released and reset, in this
// order: the effects (ReleaseWorldEffects), the battle's extra system
// object (through ModeServices, skipped while it is missing), then the
// actors (ReleaseWorldActors). Nothing of it is drawn from
// afterwards: the caller has dropped the device's bound objects and the
// queue's draw items first. The thread that steps the scene, while no
// worker steps it.
void ReleaseWorldSystems();

// The idle allocator record of the first form, or null: an engine
// allocator with no arena that nothing draws from.
struct IdleAllocatorRecord;
IdleAllocatorRecord* GetIdleAllocatorRecord();
