#pragma once
// Synchronous character resource loads: the screens that show characters
// as 3D models, and a battle's first frames, do not wait for the loader's
// background job; they run the slot handlers directly, group by group, on
// the calling thread, with the loader's pass side set by the caller. A
// handler resumes at its first open step, so calling a load again after a
// failure continues where the last call stopped. Beside them: the set-up
// operations that fill a slot before it loads (players, talk motions,
// items), the group loads of the edit parts, the Arms group and the talk
// motions, and the loader's own synchronous pass.
//
// Sections: the part loads, the group loads, slot set-up, the scene
// entry points, the loader's synchronous pass.
//
// Unless told otherwise every load answers false at the first slot whose
// handler failed (the slots before it stay loaded, the groups after it are
// not tried) and true when all succeeded; inactive slots are skipped.
// Everything runs on its caller's thread: the scene thread, or reader 0
// for the two entry points that a screen posts as a reader job.

#include <cstdint>

#include "game/actor/resource/chara_rsc_loader.h"

// --------------------------------------------------------- the part loads ---
// The part pairs of an info on the alternative model path: part i's pair
// is its row's costume cell (no edit officer) or the edit officer's part
// pair of the row's type (edit index 0..1,199); rows 1,049..1,058 take
// their model's rig data too; a part whose row's shared texture id
// (GetPartSharedTextureId) is 6,819..6,821 has it bound to its texture.
// For an edit officer the parts' sets then take his part textures anew
// (RebuildPartTextures5 and RebuildPartTextures14: his five extra parts and
// his accessory's texture of each part type); a part texture that cannot
// be read leaves its part without it. A failed pair or rig data gives back
// every part this call loaded, the failed one included.
bool LoadEditModelParts(const int32_t* partRows, int32_t editIndex, CharaRscLoader* loader, int32_t count,
                        const int32_t* costumes);
// An edit-gallery officer's composed parts: part i with its model, texture
// and pair in range loads owned by the part record {models[0],
// textures[0], models[i], textures[i]}; a shared texture id 6,819..6,821
// in extraIds[i] is bound to its texture, models 9,605..9,610 and
// 15,133..15,147 take their rig data. Then the part textures of the
// five-part and fourteen-part sets. A failed part gives back every part
// this call loaded (pairs and rig data).
bool LoadComposedCharaParts(const int32_t* pairs, const int32_t* extraIds, CharaRscLoader* loader,
                            const int32_t* models, int32_t count, const int32_t* textures,
                            const int32_t* partTextures5, const int32_t* partTextures14);
// Every active Arms slot's open steps 2, 1, 0; true at once without Arms
// slots.
bool LoadArmsGroupRsc(CharaRscLoader* loader);
// Every active Talk slot's open step 1: the talk motions of the set talk
// flags.
bool LoadTalkMotions(CharaRscLoader* loader);

// -------------------------------------------------------- the group loads ---
// The load handler of every active slot of one group (Player slots through
// the Player handler).
bool LoadGroupCharaRscNow(CharaRscLoader* loader, int32_t group);
bool LoadAllPlayerCharaRscNow(CharaRscLoader* loader);
// Vorda, Common, Guard, Zako, Random, Animal, Item; stops at the first
// group that fails.
bool LoadAllCharaRscNow(CharaRscLoader* loader);
// Vorda, Common, Guard.
bool LoadOfficerCharaRscNow(CharaRscLoader* loader);
// Common, Zako, Random, Animal, Item.
bool LoadCommonCharaRscNow(CharaRscLoader* loader);
// Sets every active Animal slot's demand by its animal (an enabled
// character code, or an animal a player uses, is needed at level 9 and
// the second keeps its steps; any other has its loads suppressed at level
// 0), then loads the Animal group.
void PrepareCharaRscAnimalSlots(CharaRscLoader* loader);
bool LoadAnimalCharaRscNow(CharaRscLoader* loader);
// Loader mode 0 only: the talk partners of the players and of the
// officers carrying weapon type 80, then the Zako group.
bool LoadTalkPartnerCharaRscNow(CharaRscLoader* loader);

// ------------------------------------------------------------- slot set-up ---
// Player slot 0 (character 2,308) or 1 (2,309) from the player's battle
// record and character record: weapons, costume, wanted steps and sides,
// the model path; steps 9, 10, 11 follow steps 1, 2, 0. Any other id does
// nothing.
void PreparePlayerRscInfo(int32_t charaId, CharaRscLoader* loader);
// The Talk slot wants step 1: in loader mode 7 every talk flag is set,
// otherwise the step lies on side 1 and the slot's demand marks talk.
void RequestTalkMotions(CharaRscLoader* loader);
// A talk asks the loader for its talk mode. 1 when the talk was taken, 2
// in a loader mode that takes none (and without a loader).
int32_t RequestTalkCharaRsc(CharaRscLoader* loader);
int32_t RequestTalkCharaRsc();
// The Item slot holding `itemId`, else the first free one claims it (step
// 5 wanted); nothing when every slot holds another item.
void AssignItemSlot(CharaRscLoader* loader, int32_t itemId);
// Items 0..22; with fewer Item slots the first ids are assigned.
void AssignAllItemSlots(CharaRscLoader* loader);
void AssignAllItemSlots();

// ------------------------------------------------------- scene entry points ---
// Side 0 of a scene's players and officers (and talk partners) with the
// resource lists' pending bits cleared meanwhile, then the resource set's
// finish (waiting entries created, the ready check). Posted by the screens as
// a job on reader 0; holds the loader's lock throughout.
void LoadSceneCharaRscPass0(CharaRscLoader* loader);
// The slot set-up of a scene by the actor mode flags (animals, items, talk
// motions), as the scene and menu set-ups do before their resident loads.
void SetUpSceneCharaRscSlots(CharaRscLoader* loader);
void SetUpMenuSceneCharaRscSlots(CharaRscLoader* loader);
// Side 1 after the resident loads: players, talk motions, the Arms group,
// then the animals; with `menu` (the menu scenes) only the talk motions and
// the Arms group.
void LoadSceneCharaRscPass1(CharaRscLoader* loader, bool menu);
// A front-end screen's characters, on the running loader and the calling
// thread: the menu slot set-up, the resident load, then side 1's talk
// motions and Arms group.
void LoadMenuSceneCharaRscNow();
// One player's resources again after the player's unit or costume changed:
// the actor drops its model, the slot releases, takes the player's record
// and costume anew and loads. The next frame completes the loader's batch.
// Posted by the screens as a job on reader 0; holds the loader's lock.
void ReloadPlayerCharaRscNow(CharaRscLoader* loader, int32_t player);

// ------------------------------------------------ the synchronous pass ---
// A battle's first loads on the calling thread: side 1 of the players, the
// animals' demand, the guards; in a fresh battle the candidates in demand
// order that are near enough and fit, until one does not fit; in a talk or
// watch every marked candidate. The fit test is the chooser family's
// (`CharaRscLoaderOps::canLoad`).
void LoadCharaRscNow(CharaRscLoader* loader);
