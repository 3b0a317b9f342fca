/*
 * Decides, for one pass of the character resource loader, which slots load and which release, and
 * posts each decision as a request. ChooseCharaRscRequests picks a chooser by the loader's mode;
 * the choosers read the loader's slot groups, holders and candidate list, and work on the side the
 * current pass covers. The battle and event choosers ask CanLoadCharaRscSlot about free room
 * before they load, so a slot that does not fit waits or pushes another one out. The preparation
 * functions clear out slots that nobody holds, so their cells can be claimed again.
 * GetCharaRscChooserOps hands these entry points to the loader as a table of callbacks.
 */
#include "game/actor/resource/chara_rsc_choosers.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/act_rsc_create_kinds.h"
#include "game/actor/resource/act_rsc_list.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/resource/chara_motion_ids.h"
#include "game/actor/resource/chara_rsc_category.h"
#include "game/actor/resource/chara_rsc_files.h"
#include "game/actor/resource/chara_rsc_handlers.h"
#include "game/actor/resource/chara_rsc_lookups.h"
#include "game/actor/resource/chara_rsc_reads.h"
#include "game/actor/resource/chara_rsc_requests.h"
#include "game/actor/resource/chara_rsc_rows.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/state/content_availability.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_work_officer_ops.h"

// Sections: slot helpers, the battle chooser, the talk chooser, the event
// chooser, the gallery choosers, dispatch, the fit test, the pass
// preparations, the watched unit, the production family.

namespace {

constexpr int32_t kPlayerCharaFirst = 2308;
constexpr int32_t kLastAnimal = 279;
constexpr int32_t kLastModelId = 21246;
constexpr int32_t kLastTextureId = 43782;
constexpr int32_t kLastWeaponPart = 3599;
// The weapon row table is flat, with eight part cells for each weapon: weapon 5 owns cells 40 to
// 47.
constexpr int32_t kWeaponRowParts = 8;
constexpr int32_t kLastOfficer = 2102;
constexpr int32_t kLastWatchedUnit = 26;
// Demand scores: below kNearScore a candidate is near and loads at once;
// up to kSkipScore it is a fallback; releases take what lies beyond
// kFarScore.
constexpr float kNearScore = 9000.0f;
constexpr float kSkipScore = 10000.0f;
// The gap above kSkipScore keeps a slot from flipping between load and release: a candidate that
// is not urgent loads below 10,000, but distance alone releases it from 80,000 on. At 30,000 it
// stays as it is, unless its room is needed.
constexpr float kFarScore = 80000.0f;
// How much farther than the needing slot a near slot must be before MakeRoom may take it when its
// level is not lower.
constexpr float kNearMargin = 5000.0f;
constexpr int32_t kUrgentLevel = 7;  // levels above it are urgent
// With this demand flag set, MotionsFit counts the character's first motion set even when that set
// is a built-in one.
constexpr uint32_t kDemandFirstMotion = 0x20;
// Cleared before a release is forced, so that suppression left on the slot's steps does not hold
// the release back.
constexpr uint64_t kAllReleaseSuppress = RscStepsMask(RscStepReleaseSuppress(0));
constexpr uint64_t kAllLoadSuppress = RscStepsMask(RscStepLoadSuppress(0));

// ------------------------------------------------------------ slot helpers ---

int32_t Side(const CharaRscLoader* loader) { return loader->pass == 1 ? 1 : 0; }

// A copy of a slot's demand. A slot without dynamic state keeps the defaults: score 0 makes it
// near, while level -1 makes it neither urgent nor idle, since idle means exactly level 0.
struct Demand {
  int32_t level = -1;
  float score = 0.0f;
  uint32_t flags = 0;
};

Demand DemandOf(CActRscInfoBase* slot) {
  Demand d;
  if (const CharaRscDemand* state = slot->GetDynamicState()) {
    d.level = state->level;
    d.score = state->score;
    d.flags = state->flags;
  }
  return d;
}

// Level 8 and up, or a watch mark at whatever level.
bool IsUrgent(const Demand& d) { return d.level > kUrgentLevel || (d.flags & kRscDemandWatchMarks) != 0; }
bool IsQueued(const CActRscInfoBase* slot) { return slot->TestState(kRscQueued); }
bool IsAnimalSlot(const CActRscInfoBase* slot) { return InRange(slot->GetAnimalIndex(), 0, kLastAnimal); }

uint32_t GroupCount(const CharaRscLoader* loader, int32_t group) { return loader->groupCounts[group]; }

// Calls fn(slot) for every active slot of a group, in slot order; fn
// answers false to stop.
template <typename Fn>
void ForActiveSlots(const CharaRscLoader* loader, int32_t group, Fn fn) {
  // The walk goes by index and looks each slot up afresh, so fn may reset the slot it was given,
  // as DropIdleSlots does.
  for (uint32_t i = 0; i < GroupCount(loader, group); ++i) {
    CActRscInfoBase* slot = GetActiveCharaRscSlot(loader, group, i);
    if (slot != nullptr && !fn(slot)) return;
  }
}

// The first active, unqueued slot of a group that wants a load (or a
// release) on the pass side; null when none.
CActRscInfoBase* FirstWanting(const CharaRscLoader* loader, int32_t group, bool load) {
  CActRscInfoBase* found = nullptr;
  const int32_t side = Side(loader);
  ForActiveSlots(loader, group, [&](CActRscInfoBase* slot) {
    if (IsQueued(slot)) return true;
    if (load ? WantsCharaRscLoad(slot, side) : WantsCharaRscRelease(slot, side)) found = slot;
    // Answering false as soon as a slot is found ends the walk, which makes slot order the
    // priority.
    return found == nullptr;
  });
  return found;
}

bool Post(CharaRscLoader* loader, CActRscInfoBase* slot, int32_t kind) {
  return PostCharaRscRequest(loader, slot, kind);
}

// Posts, for each active slot of a group, the request `pick` names for it
// (-1: none). True when one was attempted and the last attempt was
// posted: the pass then ends with it.
template <typename Pick>
bool PostForEach(CharaRscLoader* loader, int32_t group, Pick pick) {
  bool attempted = false;
  bool last = false;
  ForActiveSlots(loader, group, [&](CActRscInfoBase* slot) {
    const int32_t kind = pick(slot);
    if (kind >= 0) {
      attempted = true;
      // Only the last attempt counts: with three slots and the third post refused, the answer is
      // false although two requests are queued. ChooseCharaRscRequests makes up for this by
      // looking for pending requests at the end.
      last = Post(loader, slot, kind);
    }
    return true;
  });
  return attempted && last;
}

// Releases for every active, unqueued slot of a group that wants one on
// `side`; true as PostForEach.
bool PostUnqueuedReleases(CharaRscLoader* loader, int32_t group, int32_t side) {
  return PostForEach(loader, group, [&](CActRscInfoBase* slot) {
    return !IsQueued(slot) && WantsCharaRscRelease(slot, side) ? static_cast<int32_t>(CHARA_RSC_REQUEST_RELEASE) : -1;
  });
}

// Scans the whole request array, because a cell is in use only when its kind is a valid request
// kind.
bool AnyRequestPending(const CharaRscLoader* loader) {
  if (loader->requests == nullptr) return false;
  for (uint32_t i = 0; i < loader->requestCount; ++i) {
    if (IsCharaRscRequestKind(loader->requests[i].kind)) return true;
  }
  return false;
}

// A negative actor index means the holder is bound to no actor. A list without holders passes too.
bool AllHoldersUnbound(CharaRscHolder* const* list) {
  const int32_t n = CountCharaRscHolders(list);
  for (int32_t i = 0; i < n; ++i) {
    if (list[i]->actor >= 0) return false;
  }
  return true;
}

// The slot's holders leave the holder table, then the slot is reset.
void GiveUpSlot(CharaRscLoader* loader, CActRscInfoBase* slot) {
  // Posts no release, so it suits only slots that keep nothing; DropSlot checks the done steps of
  // both sides before it comes here.
  if (CharaRscHolder** list = slot->GetDynamicArea()) {
    const int32_t n = CountCharaRscHolders(list);
    for (int32_t i = 0; i < n; ++i) FreeCharaRscHolder(loader, list[i]);
  }
  slot->Reset();
}

// ------------------------------------------------------------ the battle ---

// One load from the candidate list; the candidate that did not fit when
// the walk stopped on it is left in `needsRoom`.
bool ChooseCandidateLoad(CharaRscLoader* loader, CActRscInfoBase** needsRoom) {
  const int32_t side = Side(loader);
  const CharaRscCandidateList& list = loader->candidates;
  CActRscInfoBase* stopped = nullptr;
  CActRscInfoBase* fallback = nullptr;
  for (uint32_t i = 0; i < list.count && stopped == nullptr; ++i) {
    CActRscInfoBase* slot = list.cells[i];
    if (slot == nullptr || !WantsCharaRscLoad(slot, side)) continue;
    // Animals skip the score test: the first one in the list that fits loads at once, and one that
    // does not fit never asks for room.
    if (IsAnimalSlot(slot)) {
      if (CanLoadCharaRscSlot(loader, slot)) return Post(loader, slot, CHARA_RSC_REQUEST_LOAD);
      continue;
    }
    const Demand d = DemandOf(slot);
    // The first urgent or near candidate ends the walk, so list order decides between several.
    // With scores 9,500, 12,000 and 4,000, none urgent, the first becomes the fallback if it fits,
    // the second is skipped and the third stops the walk.
    if (IsUrgent(d) || d.score < kNearScore) {
      stopped = slot;
    } else if (d.score < kSkipScore && fallback == nullptr && CanLoadCharaRscSlot(loader, slot)) {
      fallback = slot;
    }
  }
  if (stopped != nullptr) {
    // When the stopped candidate does not fit, the fallback is not loaded either, as it could use
    // up the room the nearer one is waiting for.
    if (CanLoadCharaRscSlot(loader, stopped)) return Post(loader, stopped, CHARA_RSC_REQUEST_LOAD);
    *needsRoom = stopped;
    return false;
  }
  return fallback != nullptr && Post(loader, fallback, CHARA_RSC_REQUEST_LOAD);
}

// Idle and far candidates go, at most half the request count of them.
bool ChooseCandidateReleases(CharaRscLoader* loader) {
  const int32_t side = Side(loader);
  const CharaRscCandidateList& list = loader->candidates;
  // Half of the request cells stay open for other requests: 16 cells allow 8 releases. Refused
  // posts do not count towards the limit.
  const uint32_t limit = loader->requestCount / 2;
  uint32_t posted = 0;
  for (uint32_t i = 0; i < list.count && posted < limit; ++i) {
    CActRscInfoBase* slot = list.cells[i];
    if (slot == nullptr || !HasCharaRscDoneStepOnSide(slot, side) || !WantsCharaRscRelease(slot, side)) continue;
    const Demand d = DemandOf(slot);
    // Idle is exactly level 0; a slot without demand state has level -1 and score 0 and therefore
    // stays.
    if ((d.level == 0 || d.score >= kFarScore) && Post(loader, slot, CHARA_RSC_REQUEST_RELEASE)) ++posted;
  }
  return posted > 0;
}

// Motion types that ChooseWatchRelease passes over when it looks for a slot to give up.
bool IsWatchExemptMotion(int32_t motionType) {
  return InRange(motionType, 198, 204) || InRange(motionType, 208, 217);
}

// Modes 1 and 5: room for the watched unit from the farthest candidate
// that nobody watches.
bool ChooseWatchRelease(CharaRscLoader* loader) {
  if (loader->mode != 1 && loader->mode != 5) return false;
  const CharaRscCandidateList& list = loader->candidates;
  // Nothing is given up once the motion pool has room for the watched unit, or while there are no
  // candidates.
  if (list.count == 0 || IsCharaRscWatchedUnitSatisfied(loader->watchedUnit, GetActorRscSet())) return false;
  const int32_t side = Side(loader);
  CActRscInfoBase* best = nullptr;
  float bestScore = 0.0f;
  for (uint32_t i = 0; i < list.count; ++i) {
    CActRscInfoBase* slot = list.cells[i];
    if (slot == nullptr || !HasCharaRscDoneStepOnSide(slot, side)) continue;
    const Demand d = DemandOf(slot);
    if (d.level >= 8 || (d.flags & kRscDemandWatchMarks) != 0 || IsAnimalSlot(slot)) continue;
    if (IsWatchExemptMotion(slot->GetMotionType()) || d.score < 0.0f) continue;
    // On equal scores the later candidate wins, because the comparison includes equality.
    if (best == nullptr || d.score >= bestScore) {
      best = slot;
      bestScore = d.score;
    }
  }
  if (best == nullptr) return false;
  // This slot was picked without asking whether it wants a release, so suppression on its steps
  // has to be lifted before the request is posted.
  best->ClearState(kAllReleaseSuppress);
  return Post(loader, best, CHARA_RSC_REQUEST_RELEASE);
}

// A candidate that did not fit gets room from the end of the list.
bool MakeRoom(CharaRscLoader* loader, CActRscInfoBase* needing) {
  const int32_t side = Side(loader);
  const Demand need = DemandOf(needing);
  const bool needUrgent = IsUrgent(need);
  const CharaRscCandidateList& list = loader->candidates;
  CActRscInfoBase* target = nullptr;
  CActRscInfoBase* far = nullptr;
  CActRscInfoBase* near = nullptr;
  // Walks backwards, so among equally suitable slots the one nearest the end of the list goes
  // first.
  for (uint32_t i = list.count; i-- > 0;) {
    CActRscInfoBase* slot = list.cells[i];
    if (slot == nullptr || !HasCharaRscDoneStepOnSide(slot, side)) continue;
    const Demand d = DemandOf(slot);
    // The preferred target is not urgent and is either at 9,000 or beyond, or gives way to an
    // urgent needer at whatever distance. The first one found ends the search.
    if (!IsUrgent(d) && (needUrgent || d.score >= kNearScore)) {
      target = slot;
      break;
    }
    // A slot at 9,000 or beyond gets here only when it is urgent itself, otherwise it would have
    // been the target above. It may still go if its level is below that of the needing slot.
    if (far == nullptr && d.score >= kNearScore && d.level < need.level) far = slot;
    // For a needing slot at level 3 and score 2,000, neither slot being urgent, a holder at level
    // 3 must lie beyond 7,000: one at 8,000 qualifies, one at 6,500 does not. A holder at level 2
    // qualifies at either distance. The margin stops two slots at similar distances from pushing
    // each other out in turn.
    if (near == nullptr && d.score < kNearScore && (d.level < need.level || d.score > need.score + kNearMargin)) {
      near = slot;
    }
  }
  if (target == nullptr) target = far != nullptr ? far : near;
  if (target == nullptr) return false;
  target->ClearState(kAllReleaseSuppress);
  return Post(loader, target, CHARA_RSC_REQUEST_RELEASE);
}

bool ChooseBattle(CharaRscLoader* loader) {
  // Player and dropped-weapon requests come first, and a successful one ends the pass before the
  // candidates are looked at.
  if (ChooseCharaRscPlayerRequests(loader)) return true;
  if (ChooseCharaRscDropWeaponRequests(loader)) return true;
  if (loader->candidates.count == 0 || loader->candidates.cells == nullptr) return false;
  CActRscInfoBase* needsRoom = nullptr;
  const bool loaded = ChooseCandidateLoad(loader, &needsRoom);
  const bool released = ChooseCandidateReleases(loader);
  const bool watched = ChooseWatchRelease(loader);
  bool roomed = false;
  // Room is forced only when no other release was posted in this pass; otherwise the waiting
  // candidate is tried again on a later pass, against whatever that release has freed.
  if (!released && !watched && needsRoom != nullptr) roomed = MakeRoom(loader, needsRoom);
  return loaded || released || watched || roomed;
}

// -------------------------------------------------------------- the talk ---

bool ChooseTalkCandidates(CharaRscLoader* loader) {
  const int32_t side = Side(loader);
  const CharaRscCandidateList& list = loader->candidates;
  if (list.cells == nullptr) return false;
  bool posted = false;
  uint32_t releases = 0;
  // Releases are posted before loads and capped at half of the request cells, so loads still find
  // cells in the same pass. Demand scores and urgency play no part in the talk.
  for (uint32_t i = 0; i < list.count && releases < loader->requestCount / 2; ++i) {
    CActRscInfoBase* slot = list.cells[i];
    if (slot == nullptr || !HasCharaRscDoneStepOnSide(slot, side) || !WantsCharaRscRelease(slot, side)) continue;
    if (Post(loader, slot, CHARA_RSC_REQUEST_RELEASE)) {
      ++releases;
      posted = true;
    }
  }
  for (uint32_t i = 0; i < list.count; ++i) {
    CActRscInfoBase* slot = list.cells[i];
    if (slot == nullptr || !WantsCharaRscLoad(slot, side)) continue;
    // A refused post ends the walk, and the remaining candidates wait for a later pass.
    if (!Post(loader, slot, CHARA_RSC_REQUEST_LOAD)) break;
    posted = true;
  }
  return posted;
}

bool ChooseTalkAndGallerySoldiers(CharaRscLoader* loader) {
  const int32_t side = Side(loader);
  const bool talkPosted = PostForEach(loader, CHARA_RSC_GROUP_TALK, [&](CActRscInfoBase* slot) {
    // The load is tested first, so a slot that wants both gets the load.
    if (WantsCharaRscLoad(slot, side)) return static_cast<int32_t>(CHARA_RSC_REQUEST_LOAD);
    if (WantsCharaRscRelease(slot, side)) return static_cast<int32_t>(CHARA_RSC_REQUEST_RELEASE);
    return -1;
  });
  // Gallery soldiers load one at a time, and only in a pass where neither the talk group nor their
  // own releases ended with a successful post.
  if (talkPosted || PostUnqueuedReleases(loader, CHARA_RSC_GROUP_GALLERY_ZAKO, side)) return true;
  CActRscInfoBase* load = FirstWanting(loader, CHARA_RSC_GROUP_GALLERY_ZAKO, true);
  return load != nullptr && Post(loader, load, CHARA_RSC_REQUEST_LOAD);
}

bool ChooseTalk(CharaRscLoader* loader) {
  // Both steps run before their answers are combined; joining the calls with a short-circuit would
  // leave the talk group waiting whenever a candidate was posted.
  const bool candidates = ChooseTalkCandidates(loader);
  const bool talk = ChooseTalkAndGallerySoldiers(loader);
  return candidates || talk;
}

// ------------------------------------------------------------- the event ---

// The outcome of the last posting attempted in steps 2 to 4.
struct LastPosting {
  // Each Note overwrites the one before, so a refused release after a successful load leaves ok
  // false.
  bool attempted = false;
  bool ok = false;
  void Note(bool result) {
    attempted = true;
    ok = result;
  }
};

bool HoldsArmyAndChara(CharaRscHolder* const* list, const CharaRscHolder* holder) {
  const int32_t n = CountCharaRscHolders(list);
  for (int32_t i = 0; i < n; ++i) {
    if (IsCharaRscHolderInUse(*list[i]) && IsCharaRscHolderOf(list[i], holder->army, holder->charaId)) return true;
  }
  return false;
}

bool IsPlayerChara(int32_t chara) { return InRange(chara, kPlayerCharaFirst, kPlayerCharaFirst + 1); }

// Holders the event scene shows: in use, bound to an actor, no player.
template <typename Fn>
void ForShownHolders(CharaRscLoader* loader, Fn fn) {
  for (int32_t i = 0; i < kCharaRscHolderCount; ++i) {
    CharaRscHolder* holder = &loader->holders[i];
    if (!IsCharaRscHolderInUse(*holder) || IsPlayerChara(holder->charaId) || holder->actor < 0) continue;
    if (!fn(holder)) return;
  }
}

// A further holder showing what an active slot holds joins its list (once
// per army and character), so the slot stays while any of them shows it;
// its actor is told at once when the slot is already loaded.
void JoinSlot(CActRscInfoBase* slot, CharaRscHolder* holder) {
  CharaRscHolder** list = slot->GetDynamicArea();
  // The holder stays out when the slot has no list, when the list already has its army and
  // character, or when linking fails. Since a listed holder returns here, its actor is marked only
  // at the moment it joins.
  if (list == nullptr || HoldsArmyAndChara(list, holder) || !LinkCharaRscHolder(list, holder)) return;
  if (IsCharaRscSlotLoaded(slot)) MarkCharaRscActor(holder->actor, kRscHoldLoaded);
}

bool ChooseEventPlayers(CharaRscLoader* loader) {
  for (uint32_t i = 0; i < GroupCount(loader, CHARA_RSC_GROUP_PLAYER); ++i) {
    CActRscInfoBase* slot = GetActiveCharaRscSlot(loader, CHARA_RSC_GROUP_PLAYER, i);
    if (slot == nullptr || !AreCharaRscStepsDone(slot, 11, 12)) continue;
    // The release is posted ahead of the load for the same slot, so that the old contents leave
    // before the new ones come in. Either way the pass ends here.
    Post(loader, slot, CHARA_RSC_REQUEST_PLAYER_RELEASE);
    Post(loader, slot, CHARA_RSC_REQUEST_PLAYER_LOAD);
    return true;
  }
  // While the slot at index 1 is active but not loaded, the event pass ends here whatever the post
  // answers, so the other event characters wait for it.
  CActRscInfoBase* second = GetActiveCharaRscSlot(loader, CHARA_RSC_GROUP_PLAYER, 1);
  if (second == nullptr || IsCharaRscSlotLoaded(second)) return false;
  Post(loader, second, CHARA_RSC_REQUEST_LOAD);
  return true;
}

void ChooseEventVorda(CharaRscLoader* loader, LastPosting* last) {
  bool loadPosted = false;
  ForShownHolders(loader, [&](CharaRscHolder* holder) {
    const CharacterRecord* row = CharaRow(holder->charaId);
    if (row == nullptr || !InRange(row->officer, 0, 99)) return true;
    const int32_t costume = GetAvailableCostume(row);
    auto* slot = static_cast<CActVordaRscInfo*>(
        FindCharaRscGroupSlot(loader, CHARA_RSC_GROUP_VORDA, holder->charaId, costume));
    if (slot == nullptr) return true;
    // The lookup can return a slot already in use for this character and costume, which the holder
    // joins, or one not yet valid, which is claimed here. Without a slot the holder is passed over
    // and tried again on a later pass.
    if (slot->IsValid()) {
      JoinSlot(slot, holder);
    } else {
      LinkCharaRscHolder(slot->holders, holder);
      ClaimCharaRscVordaSlot(loader, slot, holder->charaId, costume);
    }
    // One load is posted per pass, but the walk goes on so that the remaining holders still get
    // their slots claimed or joined. A refused post leaves loadPosted false, and the next holder
    // may try.
    if (!loadPosted && !IsCharaRscSlotLoaded(slot) && CanLoadCharaRscSlot(loader, slot)) {
      loadPosted = Post(loader, slot, CHARA_RSC_REQUEST_LOAD);
      last->Note(loadPosted);
    }
    return true;
  });
}

void ChooseEventVordaReleases(CharaRscLoader* loader, LastPosting* last) {
  ForActiveSlots(loader, CHARA_RSC_GROUP_VORDA, [&](CActRscInfoBase* slot) {
    // A loaded slot goes once none of its holders is bound to an actor. JoinSlot therefore
    // matters: a second holder in the list keeps the slot loaded after the first one's actor is
    // gone.
    if (IsCharaRscSlotLoaded(slot) && !IsQueued(slot) && AllHoldersUnbound(slot->GetDynamicArea())) {
      last->Note(Post(loader, slot, CHARA_RSC_REQUEST_RELEASE));
    }
    return true;
  });
}

// Officers 100..837, or characters with no officer whose appearance row is
// 423..1,046: the event scene's common characters.
bool IsEventCommonChara(const CharacterRecord* row) {
  if (row == nullptr) return false;
  // A valid officer decides the answer alone: officer 900 is refused even with appearance row 500,
  // while a character with officer -1 and row 500 is accepted.
  if (InRange(row->officer, 0, kLastOfficer)) return InRange(row->officer, 100, 837);
  return InRange(RowAppearance(row), 423, 1046);
}

// What the holder's actor shows: the costume its status module reports.
int32_t ShownCostume(int32_t actor) {
  CActDataBase* data = ActorAtIndex(GetActorManager(), actor);
  CActModuleStatusBase* status = data != nullptr ? data->GetStatus() : nullptr;
  // -1 when the actor has no data or no status module; the caller then looks a slot up with
  // costume -1.
  return status != nullptr ? status->GetCostumeId() : -1;
}

void ChooseEventCommon(CharaRscLoader* loader, LastPosting* last) {
  ForShownHolders(loader, [&](CharaRscHolder* holder) {
    if (!IsEventCommonChara(CharaRow(holder->charaId))) return true;
    // The costume comes from the actor as it is shown now, not from the character record, so one
    // character shown in two costumes is looked up once for each.
    const int32_t costume = ShownCostume(holder->actor);
    auto* slot = static_cast<CActCommonRscInfo*>(
        FindCharaRscGroupSlot(loader, CHARA_RSC_GROUP_COMMON, holder->charaId, costume));
    if (slot == nullptr) return true;
    if (slot->IsValid()) {
      JoinSlot(slot, holder);
    } else {
      // The claim below is given only the slot, so character and costume have to be in it first.
      slot->charaId = holder->charaId;
      slot->costume = costume;
      LinkCharaRscHolder(slot->holders, holder);
      // Marks the slot as claimed by the event. The release walk below and
      // CompleteCharaRscEventSlots skip Common slots without this mark, which leaves those claimed
      // elsewhere alone.
      slot->SetState(kRscEventClaimed);
      ClaimCharaRscCostumeSlot(loader, slot);
    }
    if (!IsCharaRscSlotLoaded(slot) && CanLoadCharaRscSlot(loader, slot)) {
      // The walk ends at the first load attempted, even a refused one, so holders after it are
      // claimed on later passes.
      last->Note(Post(loader, slot, CHARA_RSC_REQUEST_LOAD));
      return false;
    }
    return true;
  });
  ForActiveSlots(loader, CHARA_RSC_GROUP_COMMON, [&](CActRscInfoBase* slot) {
    if (slot->TestState(kRscEventClaimed) && IsCharaRscSlotLoaded(slot) && !IsQueued(slot) &&
        AllHoldersUnbound(slot->GetDynamicArea())) {
      last->Note(Post(loader, slot, CHARA_RSC_REQUEST_RELEASE));
    }
    return true;
  });
}

bool ChooseEvent(CharaRscLoader* loader) {
  if (ChooseEventPlayers(loader)) return true;
  LastPosting last;
  ChooseEventVorda(loader, &last);
  ChooseEventVordaReleases(loader, &last);
  // Common characters get their turn only when the steps above posted nothing or their last
  // attempt was refused.
  if (!last.attempted || !last.ok) ChooseEventCommon(loader, &last);
  return last.attempted && last.ok;
}

// ----------------------------------------------------------- the galleries ---

bool PostFirst(CharaRscLoader* loader, int32_t group, bool load) {
  CActRscInfoBase* slot = FirstWanting(loader, group, load);
  return slot != nullptr && Post(loader, slot, load ? CHARA_RSC_REQUEST_LOAD : CHARA_RSC_REQUEST_RELEASE);
}

bool ChooseGallery(CharaRscLoader* loader) {
  if (ChooseCharaRscDropWeaponRequests(loader)) return true;
  // All three groups are searched for a release before the first load, so an animal's release goes
  // ahead of a load in the first group. At most one request from these groups is posted per pass.
  for (bool load : {false, true}) {
    for (int32_t group : {CHARA_RSC_GROUP_GALLERY_VORDA, CHARA_RSC_GROUP_GALLERY_ZAKO, CHARA_RSC_GROUP_ANIMAL}) {
      if (PostFirst(loader, group, load)) return true;
    }
  }
  return false;
}

bool ChooseEditGallery(CharaRscLoader* loader) {
  const int32_t side = Side(loader);
  bool posted = false;
  if (loader->galleryRefresh != 0 && GroupCount(loader, CHARA_RSC_GROUP_GALLERY_VORDA) != 0) {
    ForActiveSlots(loader, CHARA_RSC_GROUP_GALLERY_VORDA, [&](CActRscInfoBase* slot) {
      if (!IsQueued(slot) && WantsCharaRscRelease(slot, side) && Post(loader, slot, CHARA_RSC_REQUEST_RELEASE)) {
        posted = true;
      }
      return true;
    });
    // The refresh mark stays set until at least one release was posted, so a pass in which nothing
    // could go tries again.
    if (posted) loader->galleryRefresh = 0;
  }
  if (CActRscInfoBase* slot = FirstWanting(loader, CHARA_RSC_GROUP_GALLERY_VORDA, true)) {
    // The preview is also copied when this load was refused but the refresh above had posted a
    // release.
    if (Post(loader, slot, CHARA_RSC_REQUEST_LOAD) || posted) {
      // The officer editor's preview shows the record selected in the edit
      // data.
      CopyCurrentEditOfficerToPreview();
      posted = true;
    }
  }
  if (CActRscInfoBase* slot = FirstWanting(loader, CHARA_RSC_GROUP_GALLERY_VORDA, false)) {
    return Post(loader, slot, CHARA_RSC_REQUEST_RELEASE) || posted;
  }
  // Work on the first gallery group ends the pass before soldiers and animals are looked at.
  if (posted) return true;
  if (PostUnqueuedReleases(loader, CHARA_RSC_GROUP_GALLERY_ZAKO, side)) return true;
  // From here the order is soldier releases, one animal release, one soldier load, one animal
  // load. The first slot found among the last three settles the answer, even when its post is
  // refused.
  if (CActRscInfoBase* slot = FirstWanting(loader, CHARA_RSC_GROUP_ANIMAL, false)) {
    return Post(loader, slot, CHARA_RSC_REQUEST_RELEASE);
  }
  if (CActRscInfoBase* slot = FirstWanting(loader, CHARA_RSC_GROUP_GALLERY_ZAKO, true)) {
    return Post(loader, slot, CHARA_RSC_REQUEST_LOAD);
  }
  return PostFirst(loader, CHARA_RSC_GROUP_ANIMAL, true);
}

}  // namespace

// ----------------------------------------------------------------- dispatch ---

bool ChooseCharaRscPlayerRequests(CharaRscLoader* loader) {
  if (PostForEach(loader, CHARA_RSC_GROUP_PLAYER, [](CActRscInfoBase* slot) {
        return AreCharaRscStepsDone(slot, 9, 11) ? static_cast<int32_t>(CHARA_RSC_REQUEST_PLAYER_RELEASE) : -1;
      })) {
    return true;
  }
  if (loader->playerRefresh == 0) return false;
  bool posted = false;
  ForActiveSlots(loader, CHARA_RSC_GROUP_PLAYER, [&](CActRscInfoBase* base) {
    auto* slot = static_cast<CActPlayerRscInfo*>(base);
    int32_t types[2];
    int32_t ids[2];
    // Besides the answer, the call fills in the two weapon types and ids that the slot should
    // carry.
    const bool differs = CharaRscPlayerWeaponsDiffer(slot, types, ids);
    // While step 2 is done the slot still holds equipment, so a difference only posts its release.
    // The weapon cells are left untouched here, so the slot goes on describing what it holds until
    // that is gone.
    if (slot->TestState(RscStepDone(2))) {
      if (differs && Post(loader, slot, CHARA_RSC_REQUEST_EQUIPMENT_RELEASE)) posted = true;
    } else {
      for (int32_t w = 0; w < 2; ++w) {
        slot->weaponTypes[w] = types[w];
        slot->weaponIds[w] = ids[w];
      }
      if (Post(loader, slot, CHARA_RSC_REQUEST_EQUIPMENT_LOAD)) posted = true;
    }
    return true;
  });
  loader->playerRefresh = 0;
  return posted;
}

bool ChooseCharaRscDropWeaponRequests(CharaRscLoader* loader) {
  const int32_t side = Side(loader);
  bool last = false;
  // Two separate walks put all releases ahead of all loads. The answer is that of the last post,
  // so an earlier success can be hidden by a later refusal.
  ForActiveSlots(loader, CHARA_RSC_GROUP_DROP_WEAPON, [&](CActRscInfoBase* slot) {
    if (WantsCharaRscRelease(slot, side)) last = Post(loader, slot, CHARA_RSC_REQUEST_RELEASE);
    return true;
  });
  ForActiveSlots(loader, CHARA_RSC_GROUP_DROP_WEAPON, [&](CActRscInfoBase* slot) {
    if (WantsCharaRscLoad(slot, side)) last = Post(loader, slot, CHARA_RSC_REQUEST_LOAD);
    return true;
  });
  return last;
}

bool ChooseCharaRscRequests(CharaRscLoader* loader) {
  if (loader == nullptr || loader->requests == nullptr) return false;
  bool posted = false;
  switch (loader->mode) {
    case 2: posted = ChooseTalk(loader); break;
    case 7: posted = ChooseEvent(loader); break;
    case 8: posted = ChooseGallery(loader); break;
    case 9: posted = ChooseEditGallery(loader); break;
    // Modes without a case of their own, such as 1 and 5, use the battle chooser.
    default: posted = ChooseBattle(loader); break;
  }
  // A step may answer false after an earlier posting of the pass; what was
  // posted runs now rather than waiting, queued, for a later pass.
  return posted || AnyRequestPending(loader);
}

// ------------------------------------------------------------ the fit test ---

namespace {

bool ModelFits(CharaRscReadInfoTable* reads, ActorRscSet* set, int32_t model) {
  // An id out of range or already marked as being read needs no further room, so it counts as
  // fitting.
  if (!InRange(model, 0, kLastModelId) || IsModelReadMarked(-1, model, reads)) return true;
  if (GetModelRscCategory(model) < 0) return true;  // no manager loads it
  const CActModelRscMgrBase* manager = MapIdToRscSlotB(set, model);
  return manager != nullptr && GetModelRscFreeCount(manager) > 0;
}

bool TextureFits(CharaRscReadInfoTable* reads, ActorRscSet* set, int32_t texture) {
  if (!InRange(texture, 0, kLastTextureId) || IsTextureReadMarked(-1, texture, reads)) return true;
  if (GetTextureRscCategory(texture) < 0) return true;
  const CActTextureRscMgrBase* manager = MapIdToRscSlotA(set, texture);
  return manager != nullptr && manager->CountFreeGroups() > 0;
}

bool ModelAndTextureFit(CharaRscLoader* loader, ActorRscSet* set, CActRscInfoBase* slot) {
  CharaRscReadInfoTable* reads = &loader->readInfos;
  const int32_t costume = slot->GetCostume();
  // With this flag the look is built from part rows, and each row's model and texture must fit.
  // Without it the appearance row gives a single pair.
  if (slot->HasFlag(kRscAltModelPath)) {
    int32_t rows[kActRscPartRowMax];
    const int32_t count = slot->GetPartRows(rows);
    const int32_t editIndex = GetCharaRscEditIndex(slot->GetCharaId());
    for (int32_t i = 0; i < count && i < kActRscPartRowMax; ++i) {
      const int32_t model = LookupCharaRscTable(rows[i], editIndex, costume, false);
      const int32_t texture = LookupCharaRscTableB(rows[i], editIndex, costume, false);
      if (!TextureFits(reads, set, texture) || !ModelFits(reads, set, model)) return false;
    }
    return true;
  }
  int32_t model = -1;
  int32_t texture = -1;
  LookupCharaRscPairIds(slot->GetAppearanceRow(), -1, costume, &model, &texture);
  return TextureFits(reads, set, texture) && ModelFits(reads, set, model);
}

// Adds id to the first `count` cells unless it is there; the new count.
int32_t AddOnce(int32_t* ids, int32_t count, int32_t id) {
  // The caller must leave a free cell after the first `count`, because a new id is written without
  // a bounds check.
  for (int32_t i = 0; i < count; ++i) {
    if (ids[i] == id) return count;
  }
  ids[count] = id;
  return count + 1;
}

bool WeaponsFit(CharaRscLoader* loader, ActorRscSet* set, CActRscInfoBase* slot) {
  if (set == nullptr) return false;
  const ActorRscTables* tables = &set->tables;
  int32_t weapons[4] = {slot->GetWeaponId(), -1, -1, -1};
  if (slot->HasOfficer()) {
    int32_t parts[kActRscExtraPartCount] = {-1, -1, -1, -1};
    slot->GetExtraParts(parts);
    // Only the first three extra parts can bring a weapon, matching the three cells after the main
    // weapon. A cell left at -1 is skipped by the range test below.
    for (int32_t p = 0; p < 3; ++p) {
      weapons[p + 1] = IsExtraPart(parts[p]) ? GetActorServices().extraPartWeapon(parts[p]) : -1;
    }
  }
  constexpr int32_t kMaxIds = 4 * kWeaponRowParts;
  // Four weapons of eight parts give at most 32 ids, so AddOnce cannot run past these arrays.
  int32_t models[kMaxIds];
  int32_t textures[kMaxIds];
  int32_t modelCount = 0;
  int32_t textureCount = 0;
  for (int32_t weapon : weapons) {
    if (!InRange(weapon, 0, kWeaponIdCount - 1)) continue;
    for (int32_t i = 0; i < kWeaponRowParts; ++i) {
      // Part 3 of weapon 5 is cell 5 * 8 + 3 = 43. Cells without a valid part are skipped.
      const int32_t part = ReadActorRscTableValue(tables, WeaponRscRowTable, weapon * kWeaponRowParts + i);
      if (!InRange(part, 0, kLastWeaponPart)) continue;
      const int32_t pair = GetWeaponPartPairWithVariant(tables, part, slot->GetWeaponVariant());
      int32_t model = -1;
      int32_t texture = -1;
      if (!ResolveRscPair(tables, pair, &model, &texture)) continue;
      if (InRange(model, 0, kLastModelId)) modelCount = AddOnce(models, modelCount, model);
      if (InRange(texture, 0, kLastTextureId)) textureCount = AddOnce(textures, textureCount, texture);
    }
  }
  const CharaRscReadInfoTable* reads = &loader->readInfos;
  // Counts the distinct models that need a new place: neither marked as being read nor already in
  // their manager. Of six models with two loaded and one other marked, three are new, and three
  // free places are just enough.
  uint32_t newModels = 0;
  for (int32_t i = 0; i < modelCount; ++i) {
    const CActModelRscMgrBase* manager = MapIdToRscSlotB(set, models[i]);
    const bool loaded = manager != nullptr && FindRscEntryByKey(manager, models[i]) != nullptr;
    if (!IsModelReadMarked(-1, models[i], reads) && !loaded) ++newModels;
  }
  uint32_t newTextures = 0;
  for (int32_t i = 0; i < textureCount; ++i) {
    const CActTextureRscMgrBase* manager = MapIdToRscSlotA(set, textures[i]);
    const bool loaded = manager != nullptr && FindRscEntryByKey(manager, textures[i]) != nullptr;
    if (!IsTextureReadMarked(-1, textures[i], reads) && !loaded) ++newTextures;
  }
  return newModels <= GetModelRscFreeCount(&set->weaponModels) &&
         newTextures <= set->weaponTextures.CountFreeGroups();
}

// The motion sets every scene keeps loaded, which a slot never reads.
bool IsBuiltInMotion(int32_t id) {
  if (InRange(id, 77, 85) || id == 100) return true;
  // 418 and 419 also lie in the range tested last, but are decided here: they count as built in
  // only when IsRealmKind12Battle answers true, whereas 415 always does.
  const bool sceneSets = id == 102 || id == 103 || id == 418 || id == 419;
  if (sceneSets) return IsRealmKind12Battle();
  return InRange(id, 415, 421);
}

bool MotionsFit(CharaRscLoader* loader, ActorRscSet* set, CActRscInfoBase* slot) {
  int32_t ids[kCharaMotionSlotCount];
  GetCharaMotionIds(slot->GetCharaId(), ids);
  const bool firstNeeded = (DemandOf(slot).flags & kDemandFirstMotion) != 0;
  uint64_t bytes = 0;
  for (int32_t i = 0; i < kCharaMotionSlotCount; ++i) {
    const int32_t id = ids[i];
    if (!InRange(id, 0, kCharaMotionLastId)) continue;
    // A built-in set costs nothing, except the first one when the demand flag asks for it.
    if (IsBuiltInMotion(id) && !(i == 0 && firstNeeded)) continue;
    if (IsMotionReadMarked(&loader->readInfos, id)) continue;
    // Archive sizes are read without the file-system lock, which a reader
    // holds for a whole file; only a redirected id needs the locked query.
    const int32_t file = GetMotionFileId(id);
    uint32_t size = 0;
    // The locking query runs only when the quick one cannot answer, so the usual case does not
    // wait for a reader.
    if (!PeekLinkDataFileSize(file, &size)) size = GetLinkDataFileSize(file);
    bytes += size;
  }
  // The pool's last block: its size while free, 0 while in use, so an
  // occupied tail takes only a slot needing nothing.
  const uint64_t room = set != nullptr ? GetRscPoolTailFree(&set->motions.poolA) : 0;
  return bytes <= room;
}

}  // namespace

bool CanLoadCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* slot) {
  if (loader == nullptr || slot == nullptr) return false;
  ActorRscSet* set = GetActorRscSet();
  // Only steps still open for a load are tested, so a half-loaded slot is not refused for room its
  // finished steps already have. Step 0 covers models and textures, step 2 weapons and step 1
  // motions; a slot with none of them open fits.
  if (IsCharaRscStepOpenForLoad(loader, slot, 0) && !ModelAndTextureFit(loader, set, slot)) return false;
  if (IsCharaRscStepOpenForLoad(loader, slot, 2) && !WeaponsFit(loader, set, slot)) return false;
  if (IsCharaRscStepOpenForLoad(loader, slot, 1) && !MotionsFit(loader, set, slot)) return false;
  return true;
}

// --------------------------------------------------- the pass preparations ---

namespace {

// A slot nobody needs any more. One that keeps nothing is given up at once;
// one with a done step on either side (a load can stop half way) still
// holds references, which a reset would lose for the rest of the scene: it
// is released instead (whatever its phase suppressed), and given up on a
// later pass once nothing is left.
void DropSlot(CharaRscLoader* loader, CActRscInfoBase* slot) {
  if (!HasCharaRscDoneStepOnSide(slot, 0) && !HasCharaRscDoneStepOnSide(slot, 1)) {
    GiveUpSlot(loader, slot);
    return;
  }
  // A queued slot already has a request under way, so it is left for a later pass to look at
  // again.
  if (IsQueued(slot)) return;
  slot->ClearState(kAllReleaseSuppress);
  Post(loader, slot, CHARA_RSC_REQUEST_RELEASE);
}

// An active slot nobody holds, that keeps nothing to release on the pass
// side and is not queued, is dropped.
void DropIdleSlots(CharaRscLoader* loader, int32_t group) {
  const int32_t side = Side(loader);
  ForActiveSlots(loader, group, [&](CActRscInfoBase* slot) {
    // A slot that wants a release is left to the chooser, which posts it in the normal way.
    // Resetting a queued slot would pull it from under its request.
    if (!WantsCharaRscRelease(slot, side) && CountCharaRscHolders(slot->GetDynamicArea()) == 0 && !IsQueued(slot)) {
      DropSlot(loader, slot);
    }
    return true;
  });
}

}  // namespace

void PrepareCharaRscTalk(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  DropIdleSlots(loader, CHARA_RSC_GROUP_VORDA);
  DropIdleSlots(loader, CHARA_RSC_GROUP_COMMON);
  ForActiveSlots(loader, CHARA_RSC_GROUP_GALLERY_ZAKO, [&](CActRscInfoBase* slot) {
    // Both masks are cleared first so that the last pass's choice does not linger. Each slot then
    // ends with exactly one set: a needed soldier may load but not release, the others may release
    // but not load.
    slot->ClearState(kAllLoadSuppress | kAllReleaseSuppress);
    slot->SetState((DemandOf(slot).flags & kRscDemandNeeded) != 0 ? kAllReleaseSuppress : kAllLoadSuppress);
    return true;
  });
  DropIdleSlots(loader, CHARA_RSC_GROUP_GALLERY_ZAKO);
}

void CompleteCharaRscEventSlots(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  for (int32_t group : {CHARA_RSC_GROUP_VORDA, CHARA_RSC_GROUP_COMMON}) {
    ForActiveSlots(loader, group, [&](CActRscInfoBase* slot) {
      if (group == CHARA_RSC_GROUP_COMMON && !slot->TestState(kRscEventClaimed)) return true;
      // The event chooser releases only fully loaded slots, so a slot whose load stopped half way
      // after its actors left would stay occupied. DropSlot takes care of it here, by a reset or a
      // release.
      if (!IsCharaRscSlotLoaded(slot) && AllHoldersUnbound(slot->GetDynamicArea())) DropSlot(loader, slot);
      return true;
    });
  }
}

void PrepareCharaRscGallery(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  CollectCharaRscCandidates(CHARA_RSC_GROUP_GALLERY_VORDA, loader);
  CollectCharaRscCandidates(CHARA_RSC_GROUP_GALLERY_ZAKO, loader);
  EvaluateCharaRscAnimals(loader);
  // The idle slots go only after both groups have been collected. Animals are evaluated but not
  // dropped here.
  DropIdleSlots(loader, CHARA_RSC_GROUP_GALLERY_VORDA);
  DropIdleSlots(loader, CHARA_RSC_GROUP_GALLERY_ZAKO);
  SettleCharaRscDropWeapons(loader);
}

// ----------------------------------------------------------- watched unit ---

bool IsCharaRscWatchedUnitSatisfied(int32_t unit, const ActorRscSet* set) {
  // A unit outside 0 to 26, such as -1, means that nothing is watched, so there is nothing to make
  // room for.
  if (!InRange(unit, 0, kLastWatchedUnit)) return true;
  const ActorServices& services = GetActorServices();
  const int32_t kind = services.eventKind();
  // Event kinds 13 and -1 need no bytes and therefore count as satisfied even when the pool's last
  // block is in use and the room is 0.
  const int64_t needed = kind == 13 || kind == -1 ? 0 : services.eventCastMotionBytes(unit);
  const int64_t room = set != nullptr ? GetRscPoolTailFree(&set->motions.poolA) : 0;
  return needed <= room;
}

// ----------------------------------------------------- the production family ---

CharaRscLoaderOps GetCharaRscChooserOps() {
  CharaRscLoaderOps ops;
  ops.choose = &ChooseCharaRscRequests;
  ops.runRequests = &RunCharaRscRequests;
  ops.canLoad = &CanLoadCharaRscSlot;
  ops.prepareTalk = &PrepareCharaRscTalk;
  ops.prepareEvent = &CompleteCharaRscEventSlots;
  ops.prepareGallery = &PrepareCharaRscGallery;
  // The callback takes only the loader, so this wrapper supplies the watched unit and the running
  // resource set. It captures nothing and keeps no state.
  ops.isWatchSatisfied = [](CharaRscLoader* loader) {
    return IsCharaRscWatchedUnitSatisfied(loader->watchedUnit, GetActorRscSet());
  };
  return ops;
}

// The overload without arguments builds the loader with the choosers above; the other one takes a
// caller's own table of operations.
CharaRscLoader* CreateCharaRscLoader() { return CreateCharaRscLoader(GetCharaRscChooserOps()); }
