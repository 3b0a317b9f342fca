#pragma once
// The lead actor (actor 0: the player's or the displayed figure's actor):
// its action mode, the refresh of its model and of the actors attached to
// it, the focus mark; and the twenty lights that follow actors for a
// while.

#include <cstdint>

struct ActorManager;
struct FollowLightEntry;

// Sets actor 0's action mode; mode 12 becomes 14 for characters whose row
// word 8 is 194..290, mode 14 becomes 12 for those whose row word 10 is
// 0..101 (only the mode given is tested). Without `keep` the current action
// is reset first. Nothing without actor 0.
void SetLeadActorActionMode(ActorManager* manager, int32_t mode, bool keep);
void SetLeadActorActionModeGlobal(bool keep, int32_t mode);
// Refreshes actor 0's model, then for attachment slots 0..7 the model of
// the second actor of the first kind-0 pair of actor 0 in that slot.
void UpdateLeadActorLinks(ActorManager* manager);
void UpdateLeadActorLinks();
// The Model module's appearance refresh of the actor; 0 when the slot is
// empty, else 1.
int32_t RefreshActorModel(int32_t index);
int32_t RefreshLeadActorModel();
// Sets the focus bit (0x20000) of actor 0.
void MarkFocusActor();
// Steps the follow-light entries once a frame: registers new ones, moves
// the lights with their actors, releases them when their time runs out.
void UpdateActorFollowEntries(ActorManager* manager);
void InitFollowLightEntry(FollowLightEntry* entry);
