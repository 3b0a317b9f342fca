#pragma once
// The loader's request choosers: at each pass the chooser of the loader's
// mode decides which slots to load and which to release now, and posts
// them as requests. Players come before soldiers, near before far, needed
// before idle, and no load is asked for that the resource managers cannot
// take (the fit test). The mode-specific parts of the pass preparation and
// the production chooser family live here too.
//
// Sections: the choosers, the fit test, the pass preparations, the watched
// unit, the production family.
//
// All of it runs on the thread that steps the scene, under the loader's
// lock; nothing here takes a reader's lock: the fit test reads archive
// sizes without the file-system lock (only a motion file redirected to
// additional content asks through it, its size cached after the first).

#include <cstdint>

#include "game/actor/resource/chara_rsc_loader.h"

struct ActorRscSet;

// ------------------------------------------------------------ the choosers ---
// Posts the pass's requests by mode: 2 talk, 7 event, 8 gallery, 9 edit
// gallery, any other the battle chooser. True when a request is pending
// afterwards (a request posted by a step that answered false is not left
// behind for a later pass).
bool ChooseCharaRscRequests(CharaRscLoader* loader);
// The battle chooser's first two steps: the players' releases and
// equipment, and the dropped weapons; true when they posted (see the
// definitions for which posting counts).
bool ChooseCharaRscPlayerRequests(CharaRscLoader* loader);
bool ChooseCharaRscDropWeaponRequests(CharaRscLoader* loader);

// ------------------------------------------------------------ the fit test ---
// The slot's open model-and-texture, weapon and motion steps on the pass
// side fit into the resource managers: ids already read or being read cost
// nothing, new ones need free entries (models and textures) or room in the
// motion pool's last free block (motions). A slot with no such step fits.
bool CanLoadCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* slot);

// --------------------------------------------------- the pass preparations ---
// Mode 2, before the default preparation: idle Vorda and Common slots go,
// and the gallery soldiers' phases follow their needed bit.
// A slot that goes is reset only when it has no done step on either side;
// one that still holds something gets a release posted and goes on a
// later pass (the same in the completion and gallery preparation below).
void PrepareCharaRscTalk(CharaRscLoader* loader);
// Mode 7 outside the talk: slots the event scene claimed that never
// finished and that no actor shows are given up.
void CompleteCharaRscEventSlots(CharaRscLoader* loader);
// Modes 8 and 9, instead of the default preparation.
void PrepareCharaRscGallery(CharaRscLoader* loader);

// ----------------------------------------------------------- watched unit ---
// The motion memory can take cast member `unit` of the running event: the
// motion pool's last block is free and at least as large as the member
// needs (in use: only a member needing nothing). Units outside 0..26, and
// every unit while no event runs, are satisfied.
bool IsCharaRscWatchedUnitSatisfied(int32_t unit, const ActorRscSet* set);

// ----------------------------------------------------- the production family ---
// The choosers above, the request walker and the watched-unit test.
CharaRscLoaderOps GetCharaRscChooserOps();
// The program's loader: created with the production family (the running
// loader is kept, as the other form does).
CharaRscLoader* CreateCharaRscLoader();
