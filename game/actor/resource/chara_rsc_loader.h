#pragma once
// The character-resource loader: decides frame by frame which characters'
// resources are loaded into the actor resource set and which are released,
// and hands each batch of loads and releases to the first background
// reader as one job. It owns the fourteen slot groups (one resource info
// per character whose resources are or may become resident), the holder
// table (which army and actor use which character), the pending requests
// and a state machine: wait, choose, count down, wait for the job.
//
// Sections: the records, the state-word bits, life cycle, the state
// machine and the job, readiness, setters and requests, the actor
// modules' questions.
//
// One loader per process, reached through GetCharaRscLoader; null until
// CreateCharaRscLoader. It runs on the thread that steps the scene; only
// the request walker runs on the reader's thread, while the state machine
// waits in state 3. The four guarded bytes are the only data both threads
// touch outside that window, apart from LoadPlayerCharaRscNow: it runs on
// reader 0 under the loader's lock, which the scene thread also holds while
// it chooses, counts down or completes a pass.

#include <atomic>
#include <cstdint>

#include "game/actor/resource/act_rsc_info.h"
#include "game/actor/resource/chara_rsc_read_info.h"

namespace hxgl {
class CDX9CriticalSection;
}
namespace pf::os {
class CMutex;
}

// ------------------------------------------------------------ the records ---
enum CHARA_RSC_GROUP : int32_t {
  CHARA_RSC_GROUP_PLAYER = 0,
  CHARA_RSC_GROUP_VORDA,
  CHARA_RSC_GROUP_GALLERY_VORDA,
  CHARA_RSC_GROUP_GALLERY_ZAKO,
  CHARA_RSC_GROUP_COMMON,
  CHARA_RSC_GROUP_ZAKO,
  CHARA_RSC_GROUP_RANDOM,
  CHARA_RSC_GROUP_ANIMAL,
  CHARA_RSC_GROUP_ARMS,
  CHARA_RSC_GROUP_ITEM,
  CHARA_RSC_GROUP_TALK,
  CHARA_RSC_GROUP_DROP_WEAPON,
  CHARA_RSC_GROUP_TRAINING,
  CHARA_RSC_GROUP_GUARD,
  CHARA_RSC_GROUP_COUNT
};

inline constexpr int32_t kCharaRscHolderCount = 200;
inline constexpr int32_t kCharaRscHolderListMax = 100;  // a list's cells before its terminator
inline constexpr int32_t kCharaRscCharaCount = 2360;    // character ids 0..2,359
inline constexpr int32_t kCharaRscTalkFlagCount = 11;

// One entry of the holder table: a character used by an army, and the
// actor showing it. In use while army is 0..99 or 140..141 and charaId is
// 0..2,359.
struct CharaRscHolder {
  int16_t army = -1;
  int16_t actor = -1;  // -1: no actor yet
  int32_t charaId = -1;
};

// Request kinds.
enum CHARA_RSC_REQUEST : int32_t {
  CHARA_RSC_REQUEST_LOAD = 0,
  CHARA_RSC_REQUEST_RELEASE = 1,
  CHARA_RSC_REQUEST_PLAYER_LOAD = 2,
  CHARA_RSC_REQUEST_PLAYER_RELEASE = 3,
  CHARA_RSC_REQUEST_EQUIPMENT_LOAD = 4,
  CHARA_RSC_REQUEST_EQUIPMENT_RELEASE = 5,
};

// One pending load or release. Free while `kind` is outside 0..5. The
// request walker writes the outcome into `param`: 0 finished, 1 a load not
// finished; -1 while pending.
struct CharaRscRequest {
  int32_t kind = -1;
  int32_t param = -1;
  CActRscInfoBase* slot = nullptr;
};

// Request kinds run 0..5; any other kind marks a free entry.
inline bool IsCharaRscRequestKind(int32_t kind) { return kind >= 0 && kind <= 5; }

// The slots of the pass, ordered by demand: level first, needed slots
// first within a level, insertion order otherwise.
struct CharaRscCandidateList {
  uint32_t capacity = 0;
  uint32_t count = 0;
  CActRscInfoBase** cells = nullptr;
};

// The fourteen slot-group arrays (null while a group is empty).
struct CharaRscSlotGroups {
  CActPlayerRscInfo* player = nullptr;
  CActVordaRscInfo* vorda = nullptr;
  CActGalleryVordaRscInfo* galleryVorda = nullptr;
  CActGalleryZakoRscInfo* galleryZako = nullptr;
  CActCommonRscInfo* common = nullptr;
  CActZakoRscInfo* zako = nullptr;
  CActRandomRscInfo* random = nullptr;
  CActAnimalRscInfo* animal = nullptr;
  CActArmsRscInfo* arms = nullptr;
  CActItemRscInfo* item = nullptr;
  CActTalkRscInfo* talk = nullptr;
  CActDropWeaponRscInfo* dropWeapon = nullptr;
  CActTrainingRscInfo* training = nullptr;
  CActGuardRscInfo* guard = nullptr;
};

struct CharaRscLoader;

// What the loader leaves to its chooser family: the chooser posts the
// pass's requests (true when it posted any), the walker runs every pending
// request's handler on the reader's thread and writes its outcome. The
// three preparations are the choosers' own parts of a pass (talk in mode 2,
// the event-scene completion in mode 7, the gallery in modes 8 and 9).
// A null operation does nothing: with no chooser nothing is ever posted.
struct CharaRscLoaderOps {
  bool (*choose)(CharaRscLoader* loader) = nullptr;
  int32_t (*runRequests)(CharaRscLoader* loader) = nullptr;
  void (*prepareTalk)(CharaRscLoader* loader) = nullptr;
  void (*prepareEvent)(CharaRscLoader* loader) = nullptr;
  void (*prepareGallery)(CharaRscLoader* loader) = nullptr;
  // Modes 1 and 5: the watched unit's characters are in place. Null: never.
  bool (*isWatchSatisfied)(CharaRscLoader* loader) = nullptr;
  // The fit test: the managers can take the slot's next loads. Null: no
  // slot fits, so the synchronous pass loads no candidate.
  bool (*canLoad)(CharaRscLoader* loader, CActRscInfoBase* slot) = nullptr;
};

struct CharaRscLoader {
  CharaRscSlotGroups groups;                       // 1
  uint32_t groupCounts[CHARA_RSC_GROUP_COUNT];     // 2
  CharaRscReadInfoTable readInfos;                 // 3
  // 4: 0 wait, 1 choose, 2 count down, 3 job. Atomic: the player's
  // synchronous load sets it from reader 0's thread.
  std::atomic<int32_t> state{-1};
  int32_t pass = -1;                               // 5: the pass side, 0 or 1
  int32_t mode = -1;                               // 6: 0..9
  int32_t pendingMode = -1;                        // 7
  float delayTimer = 0.0f;                         // 8
  CharaRscHolder holders[kCharaRscHolderCount];    // 9
  uint8_t holderCounts[kCharaRscCharaCount];       // 10
  CharaRscCandidateList candidates;                // 11
  int32_t startCountdown = 0;                      // 12
  hxgl::CDX9CriticalSection* lock = nullptr;       // 13
  // 14: read and written only under the lock (LoaderLock).
  uint8_t jobWanted = 0;
  uint8_t jobDone = 0;
  uint8_t idle = 0;
  uint8_t compactRunning = 0;
  uint8_t hold = 0;                                // 15
  uint8_t galleryRefresh = 0;                      // 16
  pf::os::CMutex* exclusiveMutex = nullptr;        // 17
  // Set by requests on the scene thread, read by the walker on reader 0.
  std::atomic<uint8_t> talkFlags[kCharaRscTalkFlagCount] = {};  // 18
  uint8_t playerRefresh = 0;                       // 19
  int32_t favouredCharaId = -1;                    // 20
  CharaRscRequest* requests = nullptr;             // 21
  uint32_t requestCount = 0;                       // 22
  int32_t watchedUnit = -1;                        // 23
  // Guarded: the job in flight was aborted, so its loads count as not done.
  uint8_t jobAborted = 0;
  // Guarded: the job asked for may walk the requests. The player's
  // synchronous load completes the batch itself and disarms a job that
  // would otherwise run after it over requests the scene is clearing.
  uint8_t jobArmed = 0;
  // Guarded: synchronous loads on reader 0 are using the pools (a count).
  // The frame's compaction steps start none while it is not zero.
  uint8_t syncBusy = 0;
  // Guarded: by player, the actor whose slot a reload on reader 0 loaded
  // again; the next completion on the scene thread marks it (-1: none).
  int32_t reloadActors[2] = {-1, -1};
  CharaRscLoaderOps ops;
  // The residents whose load at the scene's set-up failed, as (kind, a, b):
  // they hold no reference, so the bulk releases leave their ids alone (a
  // kept slot may hold the same id). Filled and read by the releases' file.
  static constexpr int32_t kFailedResidentMax = 32;
  int32_t failedResidents[kFailedResidentMax][3] = {};
  int32_t failedResidentCount = 0;

  CharaRscLoader();
  CharaRscLoader(const CharaRscLoader&) = delete;
  CharaRscLoader& operator=(const CharaRscLoader&) = delete;
};

// ----------------------------------------------------- the state-word bits ---
// Of a slot's state word; k is the step, 0..8 (Player slots also 9..11).
inline constexpr uint64_t kRscAltModelPath = 1ull << 0;
inline constexpr uint64_t kRscQueued = 1ull << 1;
// A Common slot the event scene claimed for one of its holders.
inline constexpr uint64_t kRscEventClaimed = 1ull << 2;
inline constexpr uint64_t kRscWeaponSets = 1ull << 3;
inline constexpr int32_t kRscStepCount = 9;
inline constexpr uint64_t RscStepWanted(int32_t k) { return 1ull << (4 + k); }
inline constexpr uint64_t RscStepSide(int32_t k) { return 1ull << (16 + k); }
inline constexpr uint64_t RscStepDone(int32_t k) { return 1ull << (28 + k); }
inline constexpr uint64_t RscStepLoadSuppress(int32_t k) { return 1ull << (40 + k); }
inline constexpr uint64_t RscStepReleaseSuppress(int32_t k) { return 1ull << (52 + k); }
// The nine bits of steps 0..8 of one kind (wanted, side, done, load- or
// release-suppress): RscStepsMask(RscStepDone(0)).
inline constexpr uint64_t RscStepsMask(uint64_t stepZeroBit) { return stepZeroBit * 0x1FF; }

// Demand bits.
inline constexpr uint32_t kRscDemandNeeded = 0x1;
inline constexpr uint32_t kRscDemandWatchMarks = 0x1E;  // bits 1-4
inline constexpr uint32_t kRscDemandRetargeted = 0x10;  // bit 4, set by the character swap
inline constexpr uint32_t kRscDemandAlways = 0x40;
inline constexpr uint32_t kRscDemandGuardB = 0x80;
inline constexpr uint32_t kRscDemandGuardC = 0x100;

// Hold flags the loader ORs into the actor manager's per-actor word.
inline constexpr uint16_t kRscHoldReleaseStarted = 0x1;
inline constexpr uint16_t kRscHoldLoaded = 0x2;
inline constexpr uint16_t kRscHoldReload = 0x4;
inline constexpr uint16_t kRscHoldPlayerEvent = 0x40;

// ---------------------------------------------------------------- life cycle ---
// The running loader; null while there is none.
CharaRscLoader* GetCharaRscLoader();
// Builds the loader on the program heap (16-byte aligned) with its chooser
// family and makes it the running loader; null (and no loader) when the
// heap has no room. A running loader is kept. The program's own family
// is GetCharaRscChooserOps (chara_rsc_choosers.h).
CharaRscLoader* CreateCharaRscLoader(const CharaRscLoaderOps& ops);
// Destroys the running loader's read-info table, gives the record back and
// clears the pointer; nothing without one.
void DestroyCharaRscLoader();
// Copies the group counts (actor budget words B26..B38, the Talk group
// always 1) and the request count (B39) from the budgets.
void SetCharaRscGroupCountsFromBudgets(CharaRscLoader* loader);
// Starts the loader for a scene with actors: state 0, pass 0, the mode from
// the actor flags, the lock, the groups, the request and candidate arrays,
// the named mutex. False when something could not be had (what was had
// stays; the stop gives it back).
bool StartCharaRscLoader(CharaRscLoader* loader);
// Acts only in states 0..3: gives back everything the start took and
// returns the loader to state -1.
void StopCharaRscLoader(CharaRscLoader* loader);

// ------------------------------------------------- state machine and job ---
void SetCharaRscLoaderState(CharaRscLoader* loader, int32_t state);
void ApplyPendingCharaRscMode(CharaRscLoader* loader);
void UpdateCharaRscLoader(CharaRscLoader* loader);
void UpdateCharaRscLoaderJob(CharaRscLoader* loader);
void RunCharaRscJob();
void OnCharaRscJobDone(uint32_t result, uint32_t waited);
// The pass preparation and the start and completion of the posted batch.
void PrepareCharaRscPass(CharaRscLoader* loader);
void StartCharaRscRequests(CharaRscLoader* loader);
void CompleteCharaRscRequests(CharaRscLoader* loader, bool synchronous);
// Takes the first free request entry for `slot` and sets its queued bit;
// false when every entry is taken.
bool PostCharaRscRequest(CharaRscLoader* loader, CActRscInfoBase* slot, int32_t kind);
// Every request entry free.
void ResetCharaRscRequests(CharaRscLoader* loader);
// The state-0 delay for the current flags and views.
float GetCharaRscStateZeroDelay();

// ------------------------------------------------------------- readiness ---
bool IsCharaRscLoaderIdle();
bool IsCharaRscJobQueued();
bool IsCharaRscLoaderSettled(CharaRscLoader* loader);
bool IsCharaRscTalkReady(CharaRscLoader* loader);
bool IsCharaRscWatchReady(CharaRscLoader* loader);
// Every valid Vorda, Common and Animal slot that carries a watch or talk
// mark has its resources loaded; false without a loader.
bool AreCharaRscSlotsReady(CharaRscLoader* loader);

// -------------------------------------------------- setters and requests ---
void SetCharaRscLoaderHold(uint8_t value);
bool RequestCharaRscPlayerRefresh();
void SetCharaRscFavouredChara(int32_t charaId);
void SetCharaRscWatchedUnit(CharaRscLoader* loader, int32_t unit);
void SetCharaRscWatchedUnit(int32_t unit);
void EndCharaRscTalk(CharaRscLoader* loader);
void EndCharaRscTalk();
void EndCharaRscWatch(CharaRscLoader* loader);
void EndCharaRscWatch();
bool CheckCharaRscPlayerWeapons(CharaRscLoader* loader);
// Player 0's or 1's weapon pair (types and ids) as its equipment record
// gives it; all -1 without a record.
void ReadCharaRscPlayerWeapons(int32_t player, int32_t types[2], int32_t ids[2]);
// Whether a Player slot's stored weapon pair differs from the one its
// player's equipment record gives (left in `types`, `ids`; all -1 for a
// slot of no player).
bool CharaRscPlayerWeaponsDiffer(const CActPlayerRscInfo* slot, int32_t types[2], int32_t ids[2]);
// The player's slot loads again with its current weapons: run as the work
// of a scene's own job on reader 0, serial with the loader's own job. It
// holds the loader's lock throughout and disarms a loader job still queued,
// since it completes the batch in flight itself.
void LoadPlayerCharaRscNow(int32_t player);
// The loader's own lock for the entry points that screens run on reader 0,
// which serialises them with the scene's choose, count-down and completion;
// nothing is held before the first start (no state machine runs then, and
// the global resource lock must not be held around file reads). What Enter
// returns goes to Leave.
hxgl::CDX9CriticalSection* EnterCharaRscLoaderLock(CharaRscLoader* loader);
void LeaveCharaRscLoaderLock(hxgl::CDX9CriticalSection* lock);
// For those entry points, which complete the batch in flight themselves:
// drops a queued loader job (call before taking the lock), then, under the
// lock, disarms a job asked for and completes a batch in state 2 or 3.
void CancelCharaRscJobForSyncLoad(CharaRscLoader* loader);
void CompleteCharaRscBatchForSyncLoad(CharaRscLoader* loader);
// Under the lock: state 3 with the job done, so the next frame completes
// as after a job.
void SetCharaRscJobDoneState(CharaRscLoader* loader);
// Brackets those entry points' loads and frees: Begin waits until no
// compaction step of the frame runs and keeps new ones off until End. Call
// it before taking the lock (the step clears its flag under the lock).
void BeginCharaRscSyncLoad(CharaRscLoader* loader);
void EndCharaRscSyncLoad(CharaRscLoader* loader);
class CharaRscSyncLoadScope {
 public:
  explicit CharaRscSyncLoadScope(CharaRscLoader* loader) : loader_(loader) { BeginCharaRscSyncLoad(loader_); }
  ~CharaRscSyncLoadScope() { EndCharaRscSyncLoad(loader_); }
  CharaRscSyncLoadScope(const CharaRscSyncLoadScope&) = delete;
  CharaRscSyncLoadScope& operator=(const CharaRscSyncLoadScope&) = delete;

 private:
  CharaRscLoader* loader_;
};

// Fills the actor services' loader members: start (with the budgets'
// counts), stop, destroy, bind and unbind on the running loader.
struct ActorServices;
void InstallCharaRscLoaderServices(ActorServices* services);

// ------------------------------------------------ the actor modules' view ---
// Asks the loader for the resources of a character in a costume; false
// when it refuses or there is no loader.
bool RequestCharaRscForId(CharaRscLoader* loader, int32_t chara, int32_t costume, int32_t spawnParam);
// The character's resources in that costume are loaded.
bool IsCharaRscRequestReady(CharaRscLoader* loader, int32_t chara, int32_t costume);
// The appearance row of part type 0..13 of a character: an edit officer's
// from its edit data (`usePreview`: the record being edited); outside the
// reduced scenes, types 0..5 of any other character from its part bytes.
// -1 when none.
int32_t GetCharaRscIdForType(int32_t chara, int32_t part, bool usePreview);
