#pragma once
// ActorServices: what the actor core asks of the world above it (the shell,
// the stage, the views) and of the higher actor libraries (kinds, resource
// loader and set), in one set shared by the whole actor family. The shell
// installs it at start-up (InstallActorServices) and removes it at
// shutdown; tests install fakes through ScopedServices
// (tests/support/scoped_services.h). Every member starts as the answer the
// core meets while its owner does not exist: no kinds (size 0, so nothing
// can be spawned), no loader, no resource set, no current screen.
// "Awaits" names the owner not built yet; the running program keeps the
// default until that owner installs its member.

#include <cstdint>

#include "engine/core/math/vector4.h"

namespace hxgl {
class CDX9GraphicsDevice;
class CDX9TexContext;
struct S_DX9_GD_MATERIAL_RENDER_STATES;
class CShader;
class CScene;
struct S_MATRIX44;
}  // namespace hxgl

struct WeaponRecord;
struct PlayerGaugeRecord;
class CActDataBase;
class CActMainModelObject;
class CActModelObjectBase;
class CActModuleActionBase;
class CActPairBase;
class CActActSeqBase;
struct ActionEffectRequest;
struct DamageKillRecord;
struct FrameArena;
struct RtRigJob;
enum class RtRigProgramKind : int32_t;
struct ActorManager;
struct ActorMotionData;
struct ActorPairRegistry;
struct ObjectSpawnRequest;
struct PlayerLinkRecords;
struct PrimDrawContext;
struct ShadowSubmissionBlock;
struct SpawnRequest;
struct UnitGroupBlock;

// What the battle data holds for a battle unit, as the spawn reads it.
struct ActorUnitRecord {
  int32_t character = -1;
  int32_t group = -1;           // 600 and above: not a field unit
  int32_t state = 0;            // above 1: the unit is leaving the field
  // The unit's army's edit soldier number; negative: none. The battle
  // overlay leaves it -1: the battle's armies carry no edit number yet.
  int32_t armyEditNumber = -1;
  int32_t actor = -1;           // the actor index the unit is bound to; -1 none
  int32_t horse = -1;           // the unit's horse record 0..279; -1 none
};

// What the battle data holds for unit 0..149 as the status modules read it;
// the defaults are the answers for an index without a unit.
struct ActorUnitStatusRecord {
  int32_t side = 2;           // 0 or 1
  int32_t sideCode = 3;       // the code word of the side's record
  float speedFactor = 1.0f;   // the side record's speed factor
  int32_t lookCode = 0;       // the look code of the unit's army
  uint32_t flags = 0;         // the unit's flag byte (0x4, 0x10, 0x20, ...)
  int32_t sizeClass = 4;      // 8 when the unit's army has army flag 0x200000
  int32_t armyCostume = -1;   // the costume code of the unit's army
  float paramA = 0.0f;        // the unit's two combat parameters
  float paramB = 0.0f;
  float strength = 0.0f;      // life, shared with the battle simulation
  float maxStrength = 0.0f;
};

// What the battle data holds of an army and a base for the effect emitters.
struct ActorArmyPlace {
  hxgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t side = -1;  // 0 or 1; other values: no side
};
struct ActorBasePlace {
  hxgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t side = -1;     // the owning side
  uint32_t flags = 0;    // 0x200 tested by the emitter centres
  int32_t routeNode = 0; // 0..127
};

// An actor's overhead gauge as a view's gauge list takes it.
struct ActorHudEntry {
  hxgl::S_VECTOR4 anchor{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t framesSinceCreated = 0;
  int32_t actorIndex = -1;
  int32_t charaId = -1;
  int32_t side = 0;
  int32_t life = 0;
  int32_t maxLife = 0;
  int32_t statusValues[2] = {0, 0};
  int32_t relation = 0;
  bool statusFlag = false;  // the owner's status flag 0x100000
  int32_t eventMarker = -1;  // event actors only
};

// One RenderMgr camera slot (one per player) as the player queries read it
// in the camera mode.
struct ActorCameraSlot {
  hxgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 rotation{0.0f, 0.0f, 0.0f, 0.0f};
  float facing = 0.0f;
};

// An army record as the character-resource loader's demand reads it.
struct ActorLoaderArmyRecord {
  hxgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t side = -1;       // 0 or 1; other values: no side
  int32_t charaId = -1;    // 2300..2305 for guards
  uint32_t flagsA = 0;     // bits 0 and 2 absent; bits 6 and 7 raise the level
  uint32_t flagsB = 0;     // bit 27 always present and needed; bit 10 level 8
};

// A battle player record as the loader reads it.
struct ActorBattlePlayerRecord {
  int32_t actor = -1;          // the player's actor index
  // The officer whose actor index the player tracks (-1 none), the marker
  // bit word (0x2000 shows the player's marker) and the special mode (17
  // enlarges the marker); read by the human effect module.
  int32_t trackedOfficer = -1;
  uint32_t markerBits = 0;
  int32_t specialMode = -1;
  // The word after the actor index: the player's mount id less 150 (the
  // realm screens' lead reset clears it).
  int32_t mountWord = 0;
  bool hasEquipment = false;   // the record points to an equipment record
  int32_t weaponIds[2] = {-1, -1};
  // The equipment's weapon slot (0 or 1) the player fights with, and the
  // equipment's level bytes of the four weapon categories (0 while the
  // battle's equipment record carries none).
  int32_t heldWeaponSlot = 0;
  uint8_t categoryLevels[4] = {0, 0, 0, 0};
  // Entries 7 (heavier carried objects) and 5 (carried objects heavier by
  // a percentage of the battle data) among the record's six entries.
  bool hasEntryKind7 = false;
  bool hasEntryKind5 = false;
  int32_t entryKind5Percent = 0;
};

// Player slot 0 or 1's battle unit (unit record 0 or 1) as the action's
// node conditions read it: the unit's actor index, its character and the
// three gauge bytes of its gauge record (0 without one).
struct ActorPlayerUnit {
  int32_t actor = -1;
  int32_t character = -1;
  uint8_t gauge[3] = {0, 0, 0};
};

// What the realm screens' count of ready leading characters writes into
// battle unit record 0 before a battle: its four words, five floats, three
// words and flag byte, the count in word 0.
struct ActorLeadUnitReset {
  int32_t words[4] = {0, 0, 0, 30};
  float values[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  int32_t links[3] = {-1, -1, -1};
  uint8_t flags = 0;
};

// The table word (request word 20) that names the motion resources'
// attack parameter table; 0 names no table, so an empty request binds none.
inline constexpr int32_t kAttackTableWord = 1;

// What the collision queries read of one stage object of the active stage
// object set: the push type (0..4), the character-block and camera-block
// values (above 0: the object stops characters, or camera lines) and the
// height kind (1 ground, 2 never a height).
struct StageObjectParameters {
  int32_t pushType = 0;
  int32_t characterBlock = 0;
  int32_t cameraBlock = 0;
  int32_t heightKind = 0;
};

// What the look queries read of one edit officer record: its flag word,
// its colour id and colour id 10, and the resource ids of the models its
// look slots 16, 17 and 18 (with its sub-index) resolve to in the look
// tables (-1 for none).
struct ActorEditOfficerLook {
  uint32_t flags = 0;
  int32_t colourId = -1;
  int32_t colourId10 = -1;
  int32_t slotModel[3] = {-1, -1, -1};
};

// A ladder entry of the stage as the officer behaviour climbs it.
struct ActorLadderEntry {
  hxgl::S_VECTOR4 bottom{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 top{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 axis{0.0f, 0.0f, 0.0f, 1.0f};  // the entry's facing
  int32_t ladder = -1;                           // its number in the active stage set
};

// The aim limits of an arms type (its record in the actor resource set):
// pitch in degrees for angle aiming or units of range for range aiming,
// and the yaw in degrees.
struct ActorArmsAimLimits {
  int16_t upper = 0;
  int16_t lower = 0;
  int16_t upperYaw = 0;
  int16_t lowerYaw = 0;
};

// What a weapon's resource record gives its effect module: whether the
// weapon shows its holder's aura, and two effects kept on the weapon's
// model, each at a bone (negative: none) with a scale in percent and an
// offset from the bone.
struct ActorWeaponEffectAttachment {
  int32_t bone = -1;
  int32_t scalePercent = 100;
  int32_t effect = -1;
  int32_t offset[3] = {0, 0, 0};
};
struct ActorWeaponEffectRecord {
  bool aura = false;
  ActorWeaponEffectAttachment attachments[2];
};

// The body table row of a model id in the actor resource set, as the
// animal, vehicle and arms status modules shape their bodies from it.
struct ActorBodyRow {
  int32_t attribute = -1;
  int32_t bodyClass = 0;
  int32_t shapeValue = 0;
  int32_t radius = 0;
  int32_t height = 0;
  int32_t subRadius = 0;
  // The head height offset of the body type (the model modules' head
  // point).
  float headHeight = 0.0f;
};

// An operable gimmick near a player.
struct ActorNearGimmick {
  int32_t index = -1;
  int32_t value = -1;  // what the stage reports for it
  hxgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
};

struct ActorServices {
  // ---- kinds (awaits the actor kinds)
  // Bytes of the actor class of a kind code 0..130; 0 for a kind that
  // cannot be built. The pool block sizes are the largest of their kinds.
  uint32_t (*kindSize)(int32_t kind) = [](int32_t) -> uint32_t { return 0; };
  // Builds the kind's class in place in `block` (at least kindSize bytes);
  // null when the kind cannot be built.
  CActDataBase* (*constructKind)(int32_t kind, void* block) = [](int32_t, void*) -> CActDataBase* {
    return nullptr;
  };
  // The per-kind words of a spawn request that go into the new actor's
  // modules (vehicles, clones, summons; objects and items of the object
  // request), written after the modules are wired and before the start.
  // Kinds without such words, and the do-nothing default, write nothing.
  void (*writeSpawnWords)(CActDataBase* actor, const SpawnRequest& request) = [](CActDataBase*,
                                                                                 const SpawnRequest&) {};
  void (*writeObjectSpawnWords)(CActDataBase* actor, const ObjectSpawnRequest& request) =
      [](CActDataBase*, const ObjectSpawnRequest&) {};
  // The shot table an object request's table word (word 20) names: the
  // request is a word image, so it names the table rather than holding its
  // address; `rows` gets the table's row count. The resource library
  // installs it: kAttackTableWord names the attack parameter table; the
  // node shot tables have no word yet. Null (no rows) for a word that
  // names none, which binds no table.
  const void* (*shotTable)(int32_t word, int32_t* rows) = [](int32_t, int32_t* rows) -> const void* {
    *rows = 0;
    return nullptr;
  };
  // The effect row (a weapon-part id) of weapon slot 0..7 in an effect set
  // (a weapon id 0..4,943); -1 for an empty cell or a set or slot outside
  // the table. Installed by the resource library (its weapon row table).
  int32_t (*weaponEffectRow)(int32_t effectSet, int32_t slot) = [](int32_t, int32_t) -> int32_t { return -1; };

  // ---- battle (awaits the battle data)
  // Unit 0..149's record; false (out untouched) for no such unit.
  bool (*unitRecord)(int32_t unit, ActorUnitRecord* out) = [](int32_t, ActorUnitRecord*) { return false; };
  // Stores a character (0..2,359) as unit 0..149's character; false, and
  // nothing written, for no such unit or character. The battle scene
  // installs it over its unit records; the gallery and talk screens write
  // unit 0 outside a battle, where the battle data keeps no block yet, so
  // there it writes nothing until the battle data keeps unit record 0.
  bool (*setUnitCharacter)(int32_t unit, int32_t character) = [](int32_t, int32_t) { return false; };
  // Resets unit 0's record to its zero values with `character` (-1 for
  // none) and clears the battle's two spawn words: the gallery's fresh
  // start. Awaits the battle data's unit record 0 outside a battle and the
  // two spawn words.
  void (*resetGalleryUnit)(int32_t character) = [](int32_t) {};
  // The officers of the battle's lead officer table (three, -1 for none).
  // Awaits the battle data's lead officer table.
  void (*leadOfficers)(int32_t out[3]) = [](int32_t out[3]) { out[0] = out[1] = out[2] = -1; };

  // ---- unit status (awaits the battle data)
  // Unit 0..149's status record; false (out untouched) for no such unit.
  bool (*unitStatusRecord)(int32_t unit, ActorUnitStatusRecord* out) = [](int32_t, ActorUnitStatusRecord*) {
    return false;
  };
  // Adds to the unit's strength, clamped to its maximum and with values
  // below 1 turned into 0; the new strength (0 for no such unit).
  float (*addUnitStrength)(int32_t unit, float amount) = [](int32_t, float) { return 0.0f; };
  // Sets the unit's strength within the same bounds.
  void (*setUnitStrength)(int32_t unit, float value) = [](int32_t, float) {};
  // The unit's battle-state bits (0x1 .. 0x200); 0 for no such unit.
  uint64_t (*unitBattleStateBits)(int32_t unit) = [](int32_t) -> uint64_t { return 0; };
  // The officer the battle request places for player slot 0 or 1 (-1 for
  // none), the code byte of the player's equipment record (0 without one)
  // and the player's move speed base in tenths (negative while no owner
  // keeps one: the player's actor then walks at its character's own speed).
  int32_t (*playerOfficer)(int32_t slot) = [](int32_t) -> int32_t { return -1; };
  int32_t (*playerEquipmentCode)(int32_t slot) = [](int32_t) -> int32_t { return 0; };
  float (*playerMoveSpeed)(int32_t slot) = [](int32_t) { return -1.0f; };
  // Stores the battle time as the first engagement of the army of unit
  // 0..149 when it is an army member off side 0 and its army has none yet.
  void (*recordFirstEngagement)(int32_t unit) = [](int32_t) {};
  // The game data's factors of the player officer's scaled stats D and C,
  // which give the player's parameters A and B. Awaits the game data's
  // battle constants; until then the stats count unscaled.
  void (*playerStatScales)(double* scaleD, double* scaleC) = [](double* scaleD, double* scaleC) {
    *scaleD = 1.0;
    *scaleC = 1.0;
  };

  // Player slot 0 or 1's six equipped skill ids (the player unit's record);
  // false, out untouched, without a battle or player unit.
  bool (*playerEquippedSkills)(int32_t slot, int32_t out[6]) = [](int32_t, int32_t*) { return false; };
  // Player slot 0 or 1's battle unit; false, out untouched, without a
  // battle or player unit.
  bool (*playerUnit)(int32_t slot, ActorPlayerUnit* out) = [](int32_t, ActorPlayerUnit*) { return false; };
  // The player's level 0..10 of weapon skill 0..49: the level byte of the
  // skill on the weapon the player holds; 0 without a battle, a player or
  // a weapon in the held slot. Installed by the battle scene.
  int32_t (*playerWeaponSkillLevel)(int32_t slot, int32_t skill) = [](int32_t, int32_t) -> int32_t { return 0; };
  // The game-mode selector word (0..5, the game-mode state's word 12, the
  // difficulty word that the damage code reads through GetGameModeValue12
  // directly); -1 without a battle, so no mode test holds. Installed by the
  // battle scene.
  int32_t (*gameModeSelector)() = []() -> int32_t { return -1; };

  // ---- the shell's control settings (awaits the shell)
  // Byte 69 of player slot 0 or 1's control settings entry; 0 without one.
  uint8_t (*playerControlByte)(int32_t slot) = [](int32_t) -> uint8_t { return 0; };

  // ---- sound
  // Plays unit voice 0..27 for the unit in `parameter` through the battle
  // sound manager, `mode` its volume (1, full); nothing without a manager.
  void (*playUnitVoice)(int32_t voice, int32_t parameter, int32_t mode) = [](int32_t, int32_t, int32_t) {};

  // ---- events. The demo layer installs the demo actor table's answers
  // (InstallDemoActorQueries); the members that still await an owner say so.
  // The code word (the entry's fifth word) of event actor 300..449; 0
  // without an entry.
  int32_t (*eventActorCode)(int32_t index) = [](int32_t) -> int32_t { return 0; };
  // The costume event actor 300..449 is shown in; false without an entry.
  bool (*eventActorCostume)(int32_t index, int32_t* costume) = [](int32_t, int32_t*) { return false; };
  // The character the current event scene binds to actor index 300..449
  // and the entry's talk word; -1 without a scene or binding.
  int32_t (*eventActorCharacter)(int32_t index, int32_t* talkWord) = [](int32_t, int32_t* talkWord) {
    *talkWord = 0;
    return -1;
  };
  // Whether actor `index` takes part in the running event scene as an
  // event actor (its weapon then comes from its character's model tables).
  // Awaits the event scene's entry types: no actor takes part.
  bool (*isEventSceneActor)(int32_t index) = [](int32_t) { return false; };
  // The event scene's weapon lists: the weapon's holder node and its
  // weapon id for (event actor 300..449, weapon variant 0..7), -1 without
  // an entry; PrepareEventWeapon runs before the two queries.
  void (*prepareEventWeapon)(int32_t holder, int32_t variant) = [](int32_t, int32_t) {};
  int32_t (*eventWeaponNode)(int32_t holder, int32_t variant) = [](int32_t, int32_t) -> int32_t { return -1; };
  int32_t (*eventWeaponId)(int32_t holder, int32_t variant) = [](int32_t, int32_t) -> int32_t { return -1; };
  // The event scene's effect requests addressed to actor `holder`: its
  // pending ones played on a draw object (its held weapon or object) and
  // marked done; its played ones stopped or ended. Without an event scene
  // nothing plays.
  void (*playEventEffectsOnModel)(int32_t holder, CActModelObjectBase* drawObject) =
      [](int32_t, CActModelObjectBase*) {};
  void (*stopEventEffectsOfOwner)(int32_t holder) = [](int32_t) {};
  // The special edit number of the current event step; -1 when none.
  // Awaits the event step's character-slot command: none.
  int32_t (*eventEditNumber)() = []() -> int32_t { return -1; };
  // The event scene's event kind (DemoSceneState): 13, or -1 without a
  // scene, while no event runs; the demo layer installs it. While it reads
  // 13 or -1 the loader's watched unit is always satisfied and the watch
  // release never fires.
  int32_t (*eventKind)() = []() -> int32_t { return -1; };
  // The motion memory (bytes) cast member 0..26 of the running event needs:
  // the first word of its cast entry; 0 without one. Awaits an event-scene
  // cast table of such entries: a member needs nothing.
  int32_t (*eventCastMotionBytes)(int32_t unit) = [](int32_t) -> int32_t { return 0; };
  // The character of the still actor (index 1,802); -1 when none. Awaits
  // the battle data's record of actor 1,802.
  int32_t (*stillActorCharacter)() = []() -> int32_t { return -1; };
  // The type of the demo event scene's current entry (6 and 7 slow the
  // motion clock, 6 lowers the height correction): 6 while the scene plays,
  // 7 while its skip question is open, else -1 (the demo layer).
  int32_t (*demoEventType)() = []() -> int32_t { return -1; };
  // The current demo's talk clock, the realm event's face clock (ticks left
  // of 150); false without the face holder (the demo layer).
  bool (*demoTalkClock)(float* clock) = [](float*) { return false; };
  // The demo request's kind (DemoRequestState; -1 without one) and whether
  // its current talk shows in the message window (the demo layer).
  int32_t (*demoRequestKind)() = []() -> int32_t { return -1; };
  bool (*demoMessageShown)() = [] { return false; };

  // ---- the game data's horse records (awaits the game data)
  // The flag byte of horse record 0..279 (0x1: the horse carries its own
  // appearance id; 0x10: it can be spawned as a unit's mount); false, out
  // untouched, for no such record.
  bool (*horseRecordFlags)(int32_t horse, uint8_t* out) = [](int32_t, uint8_t*) { return false; };

  // ---- the shell and the game state
  // Edit record `slot` of `type` (0 officers, 1 soldiers, 2 horses) is in
  // use. Production: the edit table.
  bool (*isEditSlotUsed)(int32_t type, int32_t slot) = [](int32_t, int32_t) { return false; };
  // The edit number currently selected: the selected edit officer, the
  // first word of the edit-mode screens' shared edit selection record; -1
  // when none. Production: the shell's edit selection record.
  int32_t (*selectedEditNumber)() = []() -> int32_t { return -1; };

  // ---- character data (the resource library installs the first two)
  // The 36 16-bit words of officer `character`'s master row (its character
  // record); false, out untouched, for no such row.
  bool (*officerMasterWords)(int32_t character, int16_t out[36]) = [](int32_t, int16_t*) { return false; };
  // The percentage of entry 0..467 of the body scale table (the edit
  // data's scale table); false without one.
  bool (*bodyScalePercent)(int32_t index, int16_t* out) = [](int32_t, int16_t*) { return false; };
  // The record flag (bit value 2 of the first byte) of the game's
  // 216-byte character record `record`; false for no such record.
  bool (*characterRecordFlag)(int32_t record) = [](int32_t) { return false; };

  // ---- character resources (awaits the resource library)
  // One of the special-resource tests holds for the character: it is drawn
  // from a resource of its own, never from an edit appearance.
  bool (*isSpecialCharaRsc)(int32_t character) = [](int32_t) { return false; };
  // The engine node registry that the actor models' node ids resolve
  // against (the scene the actors are drawn in; the shell installs the
  // render manager's); null: no model resolves, and the ready check
  // reports it once.
  hxgl::CScene* (*actorNodeRegistry)() = []() -> hxgl::CScene* { return nullptr; };

  // ---- the actor resource set's budgets (awaits the resource library)
  // Sizes category 0..7's resource list (two counts) or resource manager
  // (three counts; `zeroFirst`: its four words before them are cleared
  // first), and the motion store (entries, bytes, second size).
  void (*configureRscList)(int32_t category, uint32_t first, uint32_t second) = [](int32_t, uint32_t, uint32_t) {};
  void (*configureRscManager)(int32_t category, uint32_t first, uint32_t second, uint32_t third,
                              bool zeroFirst) = [](int32_t, uint32_t, uint32_t, uint32_t, bool) {};
  void (*configureMotionStore)(uint32_t entries, uint32_t bytes, uint32_t secondSize) = [](uint32_t, uint32_t,
                                                                                           uint32_t) {};
  // The model of unit 0..149's character has a mounted entry in the actor
  // resource set (special characters never have one), for the generic unit
  // kinds 21, 22, 26 and 27. Awaits the resource set's mounted-model
  // entries; until then no unit takes its mounted kind.
  bool (*hasMountedModel)(int32_t unit, int32_t kind) = [](int32_t, int32_t) { return false; };
  // Records in the loader's holder table that actor `index` uses (bind) or
  // no longer uses its character's resources.
  void (*bindCharaRscSlotToActor)(int32_t index, bool bind) = [](int32_t, bool) {};
  // Brings the lead figure's resources up to date when actor 0 already
  // stands in the gallery.
  void (*checkLeadActorCharaRsc)() = [] {};
  // Starts the character-resource loader with the budgets in place.
  void (*startCharaRscLoader)() = [] {};

  // ---- sizes of the storage the core reserves for higher libraries
  // Largest of the pair classes (the pairs library installs its own,
  // InstallActorPairServices); 0: no pair pool.
  uint32_t (*largestPairSize)() = []() -> uint32_t { return 0; };
  // The block an added state of any class needs (the kinds install the
  // action library's); 0: no added-state pool.
  uint32_t (*addedStateSize)() = []() -> uint32_t { return 0; };
  // Largest model object class a higher library keeps in the work memory's
  // model-object blocks; the blocks are at least this large and never
  // smaller than the render objects (act_main_model_object.h).
  uint32_t (*largestModelObjectSize)() = []() -> uint32_t { return 0; };

  // ---- the character-resource loader and the actor resource set (awaits
  // the resource library)
  // Stops the loader (acts only in its states 0..3).
  void (*stopCharaRscLoader)() = [] {};
  // Resets the actor resource set.
  void (*resetActorRscSet)() = [] {};
  // Releases the loader's tables, frees it and clears its global pointer.
  void (*destroyCharaRscLoader)() = [] {};
  // The flush's release of the loader's character resources: the Vorda,
  // Common and Guard slots and the players' resources.
  void (*releaseCharaRscForFlush)() = [] {};
  // Every holder entry of the loader's slot groups: actor -1.
  void (*unbindCharaRscHolders)() = [] {};

  // ---- the shell (the application side: the current screen)
  // The current screen's 64-bit frame count, read under its lock; 0 when no
  // screen is current. Awaits the shell's installation.
  uint64_t (*sharedFrameCounter)() = []() -> uint64_t { return 0; };
  // True when the current screen's flag word has any of the bits.
  bool (*isCurrentFrameFlag)(uint32_t bits) = [](uint32_t) { return false; };

  // ---- graphics (awaits the application's device set-up)
  // The device renders to 16-bit float targets at the current post-effect
  // level; the actor shader pack is chosen by it.
  bool (*isFloat16TargetSupported)() = [] { return false; };
  // A texture context from a container image at the texture quality
  // settings; null when none can be made (count 1 otherwise).
  hxgl::CDX9TexContext* (*createFilteredTexContext)(const void* bytes, uint32_t size) =
      [](const void*, uint32_t) -> hxgl::CDX9TexContext* { return nullptr; };
  // ---- views
  // The draw context asks for the second view this frame (its second-view
  // byte set and its suppression byte clear). The shell installs the
  // render manager's split-view test.
  bool (*secondViewShown)() = [] { return false; };

  // ---- actor drawing (awaits the render state, the scene draw manager,
  // the stage sets and the deferred lighting; the defaults draw nothing)
  // The render state's shadow submission block of the frame being built;
  // null when it has none (no caster is submitted).
  ShadowSubmissionBlock* (*shadowSubmissionBlock)() = []() -> ShadowSubmissionBlock* { return nullptr; };
  // The scene draw manager's material render states the passes start
  // from; null without one.
  const hxgl::S_DX9_GD_MATERIAL_RENDER_STATES* (*materialRenderStates)() =
      []() -> const hxgl::S_DX9_GD_MATERIAL_RENDER_STATES* { return nullptr; };
  // Binds view 0 or 1's light set of render-queue block 0..2 (the one
  // being drawn) and attaches the scene context with the given camera
  // block (null: the view's own of the block) and, with lights, the view's
  // light block; false when nothing was attached. The detach undoes an
  // attach. The shell installs both on the render manager's scene (the
  // detach does nothing while none is attached).
  bool (*attachViewScene)(hxgl::CDX9GraphicsDevice* device, const void* camera, int32_t view, bool withLights,
                          uint32_t frame) = [](hxgl::CDX9GraphicsDevice*, const void*, int32_t, bool, uint32_t) {
    return false;
  };
  void (*detachViewScene)() = [] {};
  // Sets the runs that draw an actor list's entry windows (strided:
  // grouped by shader slot; direct: entry by entry) and their user word
  // into the context. Production installs InstallActorDrawRuns
  // (actor_prim_draw.h); with the default the runs stay null and the
  // passes set their states and draw nothing.
  void (*actorDrawRuns)(PrimDrawContext* context) = [](PrimDrawContext*) {};
  // The current stage set's mode word of a view: the shell installs the
  // view's ambient kind of the settings being drawn; -1 without a stage
  // set.
  int32_t (*stageSetViewMode)(int32_t view) = [](int32_t) -> int32_t { return -1; };
  // Submits the view's light to the deferred lighting (SubmitViewLightToDeferred).
  void (*submitViewLightToDeferred)(int32_t view, float offset) = [](int32_t, float) {};
  // Copies the current picture into the deferred target over the whole
  // render target (a pending batch drawn first); answers render-target
  // height / deferred-target height, 0 when there is no target.
  float (*copyPictureToDeferredTarget)(hxgl::CDX9GraphicsDevice* device) = [](hxgl::CDX9GraphicsDevice*) {
    return 0.0f;
  };
  // The normalised direction from view 0 or 1's camera eye to its target
  // in render-queue block 0..2; false (out untouched) without a camera block.
  bool (*viewCameraDirection)(int32_t view, uint32_t frame, hxgl::S_VECTOR4* out) =
      [](int32_t, uint32_t, hxgl::S_VECTOR4*) { return false; };
  // Shader mode 1: the object's shade vector goes to the deferred lighting
  // manager as the rim colour of the shader being drawn with (the shell
  // installs DeferredSetRimColour); nothing without a manager or a shader
  // with the rim accessory.
  void (*setDeferredShaderVector)(hxgl::CShader* shader, const hxgl::S_VECTOR4& value) =
      [](hxgl::CShader*, const hxgl::S_VECTOR4&) {};
  // A rim entry's shader (flag 0x4, a type-1 entry) takes the value the
  // game renderer keeps in its process-wide record when the draw set binds
  // its entries; with `clear` (the draw set's reset) the value it took
  // becomes 0. Awaits that record of the game renderer: nothing.
  void (*takeRendererRecordValue)(hxgl::CShader* shader, bool clear) = [](hxgl::CShader*, bool) {};

  // ---- stage
  // The stage's height answers (production: stage_heights.h; the defaults
  // are the answers without a stage): the highest collision surface at a point (30,000
  // where there is none); the ground under a point searched downwards from
  // its y, with the ground normal and the kind of the source that gave it
  // (0 with the up normal and kind -1); the stage's height grid at a point
  // (0 where it has none).
  float (*topCollisionHeightAt)(const hxgl::S_VECTOR4* point) = [](const hxgl::S_VECTOR4*) { return 30000.0f; };
  float (*groundHeightAt)(const hxgl::S_VECTOR4* point, hxgl::S_VECTOR4* normal, int32_t* kind) =
      [](const hxgl::S_VECTOR4*, hxgl::S_VECTOR4* normal, int32_t* kind) {
        *normal = hxgl::S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f};
        *kind = -1;
        return 0.0f;
      };
  float (*stageGridHeightAt)(const hxgl::S_VECTOR4* point) = [](const hxgl::S_VECTOR4*) { return 0.0f; };
  // The point lies inside the stage area; heights of the terrain and of the
  // collision surfaces there. Production: the stage's answers (without a
  // stage the area is the whole 128,000-unit square). Default: no area.
  bool (*isInsideStageArea)(const hxgl::S_VECTOR4* point) = [](const hxgl::S_VECTOR4*) { return false; };
  float (*terrainHeightAt)(const hxgl::S_VECTOR4* point) = [](const hxgl::S_VECTOR4*) { return 0.0f; };
  float (*collisionHeightAt)(const hxgl::S_VECTOR4* point) = [](const hxgl::S_VECTOR4*) { return 0.0f; };
  // The stage's walk maps over 1,280 x 1,280 cells of 100 units: map 0
  // marks cells whose ground is the collision height, map 1 cells that
  // refuse a spawn. Production: the active layout's fine bit maps
  // (TestStageBitMap1, TestStageBitMap2). Default: no marks.
  bool (*stageWalkMapMarked)(int32_t map, int32_t xCell, int32_t zCell) = [](int32_t, int32_t, int32_t) {
    return false;
  };
  // The height a unit is deployed on at the point's x and z, negative where
  // nothing deployable lies. Production: DeployHeightQuery. Default: -1.
  float (*deployHeightAt)(const hxgl::S_VECTOR4* point) = [](const hxgl::S_VECTOR4*) { return -1.0f; };
  // The class of the stage layout cell under a point (3, 7, 13, 14 and 15
  // take no spawn). Production: GetCellClassAt on the active layout.
  // Default: -1 (no layout, no class).
  int32_t (*stageCellClass)(const hxgl::S_VECTOR4* point) = [](const hxgl::S_VECTOR4*) -> int32_t { return -1; };
  // The stage layout record's surface type under a point (0..15 the known
  // types; 16 or more, or -1, none). Production: the active layout's
  // ground material. Default: -1.
  int32_t (*stageSurfaceType)(const hxgl::S_VECTOR4* point) = [](const hxgl::S_VECTOR4*) -> int32_t { return -1; };
  // The current stage's id is 110..139 (stages without a battle grid).
  bool (*isCurStageId110To139)() = [] { return false; };
  // The battle grid's influence value at a point (w = 1): the route node
  // under it. Production: the battle scene installs GetGridCellInfluence
  // while a battle runs; 0 without a grid.
  int32_t (*gridCellInfluence)(const hxgl::S_VECTOR4* point) = [](const hxgl::S_VECTOR4*) -> int32_t { return 0; };
  // The battle grid's crossing test (TestGridCrossing): whether a move in
  // grid cell (x, z) from influence value `from` to `to` is allowed, with
  // its two options (both ways, neighbour search). The battle scene
  // installs IsAreaCrossingAtCell; without a battle every move is allowed.
  bool (*gridCrossingAllowed)(int32_t cellX, int32_t cellZ, int32_t from, int32_t to, bool optionA, bool optionB) =
      [](int32_t, int32_t, int32_t, int32_t, bool, bool) { return true; };
  // Stage object n of the active stage object set (GetStageObjectEntry):
  // its parameters; false when n is not below the set's object count or the
  // entry is absent. Awaits the stage: no stage objects, so the collision
  // visitors accept nothing.
  bool (*stageObjectParameters)(int32_t n, StageObjectParameters* out) = [](int32_t, StageObjectParameters*) {
    return false;
  };
  // The stage grid trace (TraceStageGridSegment) on the active stage set's
  // first slot: whether a blocking cell lies on the x/z segment, with the
  // trace width, test mode (the wall mask) and the shortest segment traced.
  // Production: the stage's wall trace. Default: nothing blocks.
  bool (*stageGridSegmentBlocked)(const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to, int32_t width,
                                  int32_t mode, float minimumLength) =
      [](const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*, int32_t, int32_t, float) { return false; };
  // The collision pair callbacks' view of stage object n (a stage-owned
  // collision object's owner): whether it stops characters (its meeting
  // with an actor body is pushed apart rather than only reported), and the
  // notes it takes into the stage's gimmick queue: an actor touching it
  // (game id and kind index of the toucher's collision object, the push
  // vector or zero) and an object actor passing through it. Awaits the
  // stage: nothing blocks, no note is kept.
  bool (*stageObjectBlocksCharacters)(int32_t n) = [](int32_t) { return false; };
  // The ground attribute of the current stage variant's attribute grid
  // under the point (1..13 are ground kinds; 0 none). Actors get dirty
  // by it. Awaits the stage: no ground kind anywhere.
  int32_t (*groundAttributeAt)(const hxgl::S_VECTOR4& point) = [](const hxgl::S_VECTOR4&) { return 0; };
  void (*queueGimmickContact)(int32_t n, int32_t id, int32_t kindIndex, const hxgl::S_VECTOR4* vector) =
      [](int32_t, int32_t, int32_t, const hxgl::S_VECTOR4*) {};
  void (*queueGimmickTrigger)(int32_t n, int32_t id, int32_t kindIndex) = [](int32_t, int32_t, int32_t) {};
  // Releases a stage id registered with the current stage environment (or
  // the default one). Awaits the stage.
  void (*releaseStageEnvId)(int32_t id) = [](int32_t) {};
  // The current stage set's texture context (null without one) and the
  // application of its pattern entry 0 to a shader at frame value 1.0
  // (nothing without a pattern). Production: the active stage set's
  // environment and pattern maps.
  hxgl::CDX9TexContext* (*stageSetTextureContext)() = []() -> hxgl::CDX9TexContext* { return nullptr; };
  // The active stage set's flag word; 0x80 keeps the resident weapon row
  // 4,934 loaded. Awaits the stage sets: 0.
  uint32_t (*activeStageSetFlags)() = []() -> uint32_t { return 0; };
  void (*applyStagePattern)(hxgl::CShader* shader) = [](hxgl::CShader*) {};

  // The battle sound manager's action sound at a point for an actor
  // index; nothing without a manager.
  void (*playActionSe)(int32_t sound, const hxgl::S_VECTOR4* point, int32_t actorIndex, float volume) =
      [](int32_t, const hxgl::S_VECTOR4*, int32_t, float) {};
  // Starts camera view `view` on an actor index. Awaits the camera views.
  void (*startActorView)(int32_t actorIndex, int32_t view) = [](int32_t, int32_t) {};
  // Ends camera view `view` (0 or 1) when it exists and is of type 3.
  // Awaits the camera views.
  void (*endViewIfType3)(int32_t view) = [](int32_t) {};
  // Posts a message from `sender` into `target`'s message queue. Awaits the
  // actor message queues: nothing is posted.
  void (*postActorMessage)(CActDataBase* target, CActDataBase* sender) = [](CActDataBase*, CActDataBase*) {};

  // ---- sound (the sound-effect manager's library handles)
  // Stops a looping sound effect; 0 when it was stopped.
  int32_t (*stopLoopingSound)(uint32_t handle) = [](uint32_t) { return -1; };
  void (*releaseLoopingSound)(uint32_t handle) = [](uint32_t) {};

  // ---- effects (the shell installs the effect root's answers,
  // FillActorEffectServices; the defaults make and move nothing)
  // Stops and ends an effect by handle; a handle whose effect id is above
  // 2,681 is not valid and is ignored there.
  void (*stopEffect)(uint32_t handle) = [](uint32_t) {};
  void (*endEffect)(uint32_t handle) = [](uint32_t) {};
  // Effect objects by id: create one placed at a transform (its handle, 0
  // when none could be made), move one (false when its handle is no longer
  // valid), play one once at a transform.
  uint32_t (*createEffect)(int32_t id, const hxgl::S_MATRIX44* transform) =
      [](int32_t, const hxgl::S_MATRIX44*) -> uint32_t { return 0; };
  bool (*placeEffect)(uint32_t handle, const hxgl::S_MATRIX44* transform) =
      [](uint32_t, const hxgl::S_MATRIX44*) { return false; };
  void (*playEffectOnce)(int32_t id, const hxgl::S_MATRIX44* transform) = [](int32_t, const hxgl::S_MATRIX44*) {};
  // The link-effect start of the player links (awaits the status code: no
  // link effects start), and the action effect manager's start of an
  // action effect of a kind at an actor.
  void (*startLinkEffects)(PlayerLinkRecords* records, int32_t player) = [](PlayerLinkRecords*, int32_t) {};
  void (*startActionEffect)(int32_t effect, int32_t actorIndex) = [](int32_t, int32_t) {};
  // The action effect manager's entries keyed by an owner (the actor
  // index): start effect `id` (at most 2,680) from a request at `bone`
  // (its handle, null when no entry was free or the id is out of range);
  // stop every entry of a key; stop the key's entry of one effect (the
  // manager's answer); move the key's entry of one effect to a placement.
  uint32_t* (*requestActionEffect)(const ActionEffectRequest* request, int32_t id, int32_t bone) =
      [](const ActionEffectRequest*, int32_t, int32_t) -> uint32_t* { return nullptr; };
  void (*stopActionEffectsOfKey)(int32_t key) = [](int32_t) {};
  // A held weapon's signal effects of the frame and its slot step
  // (StepWeaponSignalEffects). Installed by the effect modules' library;
  // default: no weapon plays a signal effect.
  void (*stepWeaponSignalEffects)(CActDataBase* holder, CActDataBase* weapon) = [](CActDataBase*, CActDataBase*) {};
  int32_t (*stopActionEffectOfKey)(int32_t key, int32_t id, int32_t fade) = [](int32_t, int32_t, int32_t) {
    return 0;
  };
  void (*moveActionEffectOfKey)(int32_t key, int32_t id, const hxgl::S_MATRIX44* placement) =
      [](int32_t, int32_t, const hxgl::S_MATRIX44*) {};
  // What the motion effect events ask of the effect managers: the effect
  // id of an event's request number (-1 above 2,680; the default plays no
  // event); whether the effect root holds an effect's resource (such
  // effects play once) and whether the effect library does (a released
  // slot's entry is then left to end by itself); stop the entry holding a
  // handle (fade 0 at once, 1 fading out); the footstep type 0..4 of an
  // effect (-1 for every other effect) and playing a footstep of a type on
  // a ground material (8: in the air).
  int32_t (*remapEffectId)(int32_t number) = [](int32_t) { return -1; };
  // The element form of the trail effects 13 and 23: for element type
  // 0..7 the pair (effect, second effect) it is replaced by (type 4 has no
  // second effect: -1); any other effect and type 6 leave the pair as it
  // is. The shell installs the effect managers' trail pairs; the default
  // changes nothing.
  void (*elementEffectPair)(int32_t type, int32_t* effect, int32_t* secondEffect) = [](int32_t, int32_t*, int32_t*) {};
  bool (*isEffectRootLoaded)(int32_t id) = [](int32_t) { return false; };
  bool (*isEffectLoaded)(int32_t id) = [](int32_t) { return false; };
  void (*stopActionEffectOfHandle)(uint32_t* handle, int32_t fade) = [](uint32_t*, int32_t) {};
  int32_t (*footstepTypeOfEffect)(int32_t id) = [](int32_t) { return -1; };
  void (*requestFootstep)(int32_t type, int32_t material, const ActionEffectRequest* request) =
      [](int32_t, int32_t, const ActionEffectRequest*) {};
  // The stage's ground material under a point (production: the active
  // layout cell's; default 0).
  int32_t (*groundMaterialAt)(const hxgl::S_VECTOR4* point) = [](const hxgl::S_VECTOR4*) { return 0; };
  // Entries of the action effect manager by entry kind, for the effect
  // modules' continuous effects (the manager knows each kind's effects):
  // fill a free entry of `kind` from a request attached at `bone` (-1
  // none) and start it (the handle of its first effect, null when no
  // entry was free); stop the key's entry of a kind (kinds 16 to 19 and 23
  // always fade); move the key's running entry of a kind; whether the key
  // runs an entry of effect `id`; set an effect object's float parameters
  // 8 to 11. Await the game effect managers: nothing starts or runs.
  uint32_t* (*requestActionEffectKind)(int32_t kind, const ActionEffectRequest* request, int32_t bone) =
      [](int32_t, const ActionEffectRequest*, int32_t) -> uint32_t* { return nullptr; };
  void (*stopActionEffectKindOfKey)(int32_t key, int32_t kind, int32_t fade) = [](int32_t, int32_t, int32_t) {};
  void (*moveActionEffectKindOfKey)(int32_t key, int32_t kind, const hxgl::S_MATRIX44* placement) =
      [](int32_t, int32_t, const hxgl::S_MATRIX44*) {};
  bool (*hasActionEffectOfKey)(int32_t key, int32_t id) = [](int32_t, int32_t) { return false; };
  void (*setEffectParams)(uint32_t* handle, const hxgl::S_VECTOR4* params) = [](uint32_t*, const hxgl::S_VECTOR4*) {};
  // The battle sound manager's action sound `sound` (at most 838) at a
  // point for an owner key, its handle kept to move and stop it (0 when
  // nothing plays), and the move of a running sound. Await the battle
  // sound manager: nothing plays.
  // The battle sound manager's screen sound (not while it is halted) and
  // the battle's own sound effect by id (PlayBattleSe), both plain; the
  // action sound started at a point with its handle (0 when nothing
  // plays), and a running sound moved to a point. Nothing without a
  // manager.
  void (*playScreenSe)(int32_t sound) = [](int32_t) {};
  void (*playBattleSe)(int32_t sound) = [](int32_t) {};
  uint32_t (*startActionSe)(int32_t sound, const hxgl::S_VECTOR4* point, int32_t key) =
      [](int32_t, const hxgl::S_VECTOR4*, int32_t) -> uint32_t { return 0; };
  void (*moveSound)(uint32_t handle, const hxgl::S_VECTOR4* point) = [](uint32_t, const hxgl::S_VECTOR4*) {};
  // The stage's settings as the human effect module reads them: the
  // weather mode (-1 without a stage) and whether player slot 0 or 1's
  // character is in the stage's list of sides exempt from the fall
  // effect. The shell installs the weather (view 0's ambient kind); the
  // list awaits the stage: none is exempt.
  int32_t (*stageWeatherMode)() = []() -> int32_t { return -1; };
  bool (*isFallEffectExempt)(int32_t playerSlot) = [](int32_t) { return false; };
  // The event scenes' talk system: whether actor `index` is talking (the
  // realm event cast's talk state, IsCastTalking), and whether the talk
  // window is closing (awaits the talk window: nothing closes).
  bool (*isActorTalking)(int32_t index) = [](int32_t) { return false; };
  bool (*isTalkClosing)() = [] { return false; };
  // The event scene's talk of event actor `index` (300..449): whether it
  // talks at all, whether the talk is in its second stage, the turn value
  // and the talk value the scene gives it. Defaults: no event scene, no
  // talk, 0.0 and 0.
  bool (*isEventActorTalking)(int32_t index) = [](int32_t) { return false; };
  bool (*isEventActorTalkSecondStage)(int32_t index) = [](int32_t) { return false; };
  float (*eventActorTurnValue)(int32_t index) = [](int32_t) { return 0.0f; };
  int32_t (*eventActorTalkValue)(int32_t index) = [](int32_t) -> int32_t { return 0; };

  // ---- the display screens (defaults: no display screen). Awaits the
  // gallery screens, which own the display state and its queue.
  // Whether the display queue holds a ready entry for `key`.
  bool (*displayQueueReady)(int32_t key) = [](int32_t) { return false; };
  // The display queue's current effect key for actor `index`; -1 none.
  int32_t (*displayQueueEffect)(int32_t index) = [](int32_t) -> int32_t { return -1; };
  // Whether the display state names an officer (0..2102) whose display is
  // still busy.
  bool (*displayOfficerBusy)() = [] { return false; };
  // The display settings of actor `index`'s officer (its per-officer or
  // per-weapon entry of the display state): the display width and height
  // and the officer's weapon style; false (outs untouched) without one.
  bool (*displayPlacement)(int32_t index, float* width, float* height, int32_t* weaponStyle) =
      [](int32_t, float*, float*, int32_t*) { return false; };
  // The current camera view's kind and angle (yaw, radians); false without
  // a current view. Awaits the camera views.
  bool (*currentCameraView)(int32_t* kind, float* angle) = [](int32_t*, float*) { return false; };

  // ---- the frame phases' calls upward (defaults: no pairs, no damage, no
  // battle, no camera views, no stage, no resource set, no event scene)
  // Creates the pairs requested in the five creation lanes and empties
  // them (the pairs library's creation drain, InstallActorPairServices).
  // The default creates nothing and leaves the lanes as they are.
  void (*stepPairRegistry)(ActorPairRegistry* registry) = [](ActorPairRegistry*) {};
  // The frame's damage resolution over the manager's damage block (the
  // damage collisions', InstallActorCollisionServices). The default
  // resolves nothing.
  void (*resolveDamage)(ActorManager* manager) = [](ActorManager*) {};
  // The unit-group check of a non-player category-0 actor dealt to a pass
  // bucket. Awaits the unit groups' reactions.
  void (*checkUnitGroup)(UnitGroupBlock* block, CActDataBase* actor) = [](UnitGroupBlock*, CActDataBase*) {};
  // Reports a unit taken out of play to the battle (the frame's removed
  // units and NotifyUnitLeft). Awaits the battle data.
  void (*reportUnit)(int32_t unit) = [](int32_t) {};
  // Camera view 0 or 1 has a view module (production: the view-module
  // slots); the other view questions are asked only when this holds.
  bool (*hasViewModule)(int32_t view) = [](int32_t) { return false; };
  // The view module's input-lock test (its slot 9) and near-target test
  // (slot 10) of a sphere, its kind is the motion view, and its target id
  // (slot 8; 3 keeps an actor's hide timer running).
  bool (*viewInputLocked)(int32_t view, const hxgl::S_VECTOR4* centre, float radius, float range) =
      [](int32_t, const hxgl::S_VECTOR4*, float, float) { return false; };
  bool (*viewNearTarget)(int32_t view, const hxgl::S_VECTOR4* centre, float radius, int32_t actorIndex) =
      [](int32_t, const hxgl::S_VECTOR4*, float, int32_t) { return false; };
  bool (*isMotionView)(int32_t view) = [](int32_t) { return false; };
  // The motion view's state query (its eighth operation; 2 hides the
  // tracked-officer pointer); -1 without a motion view. Awaits the camera
  // views.
  int32_t (*motionViewState)(int32_t view) = [](int32_t) -> int32_t { return -1; };
  int32_t (*viewTargetId)(int32_t view) = [](int32_t) -> int32_t { return -1; };
  // The six planes of view 0 or 1's frustum from the active stage object
  // set (normals out: a point is inside when n.p + d <= 0). False without a
  // stage; nothing is then outside the frustum. Production: the camera
  // slots' view x projection (the shell).
  bool (*viewFrustumPlanes)(int32_t view, hxgl::S_VECTOR4 planes[6]) = [](int32_t, hxgl::S_VECTOR4*) {
    return false;
  };
  // The stage's view test (objects around the point hide it) and its
  // occlusion test. Production: FindStageObjectsAround on the view's
  // environment and StageOcclusionTest; default: nothing hides, nothing
  // occludes.
  bool (*findStageObjectsAround)(const hxgl::S_VECTOR4* centre, int32_t view) = [](const hxgl::S_VECTOR4*,
                                                                                  int32_t) { return false; };
  bool (*stageOcclusionTest)(const hxgl::S_VECTOR4* centre, int32_t view, float radius) =
      [](const hxgl::S_VECTOR4*, int32_t, float) { return false; };
  // The attachment slot 0..7 of a pair: the actor resource set's attachment
  // table entry chosen by the pair's row word and its part record; -1 when
  // it has none. Awaits the pairs and the resource set.
  int32_t (*pairAttachmentSlot)(CActPairBase* pair) = [](CActPairBase*) -> int32_t { return -1; };
  // The event scene hides the actor of this index: a realm event's member
  // found unseen (IsCastUnseen on the current record); without an event
  // nothing is hidden.
  bool (*eventHidesActor)(int32_t index) = [](int32_t) { return false; };
  // The render state's per-frame block of render frame 0..2, handed to the
  // model modules. Awaits the render state: null.
  FrameArena* (*renderFrameBlock)(uint32_t frame) = [](uint32_t) -> FrameArena* { return nullptr; };
  // The render frame counter (modulo 3 it picks the frame block). Awaits
  // the render state: 0.
  uint32_t (*renderFrameCounter)() = []() -> uint32_t { return 0; };
  // The real-time rig's two programs, run on the "ApplyRtRig" worker over
  // a job's saved pose with its copy of the rig data and the matrix
  // scratch. Null until the model library's rig programs are installed:
  // the worker then drops every job and the poses keep their animated
  // auxiliary bones.
  void (*rtRigProgram)(RtRigProgramKind kind, void* data, uint32_t dataBytes, const RtRigJob* job,
                       void* scratch) = nullptr;
  // Resets the render state's 3 x 20 render frame slots (two words 0, the
  // marker -1) at the work memory's set-up. Awaits the render state.
  void (*resetRenderFrameSlots)() = [] {};
  // The render light list: registers a dynamic light (index 0..255, -1
  // when the list is full), moves a registered one, releases one.
  // Production: the light manager's point lights (the shell); default:
  // nothing is registered.
  int32_t (*addDynamicLight)(const hxgl::S_VECTOR4* position, int32_t kind, int32_t colourSet,
                             int32_t lightClass) = [](const hxgl::S_VECTOR4*, int32_t, int32_t, int32_t) -> int32_t {
    return -1;
  };
  void (*moveDynamicLight)(int32_t index, const hxgl::S_VECTOR4* position) = [](int32_t, const hxgl::S_VECTOR4*) {};
  void (*releaseDynamicLight)(int32_t index) = [](int32_t) {};

  // ---- queries, contacts, player links and timed effects
  // The actor index in player 0 or 1's battle record; -1 without one.
  // The battle scene installs it while a battle runs.
  int32_t (*playerActorIndex)(int32_t player) = [](int32_t) -> int32_t { return -1; };
  // The two counter bytes of the player's record are equal; false without
  // a record.
  bool (*playerCountersEqual)(int32_t player) = [](int32_t) { return false; };
  // The game data's item rule (ApplyItemEffect, installed by the shell):
  // carries out item 0..82 for the actor's unit; whether it was taken.
  bool (*applyItemEffect)(int32_t item, int32_t actorIndex) = [](int32_t, int32_t) { return false; };
  // The item application of the action code (CheckCharaRscRequest): the
  // item's timed effect on the actor through its Action module; installed
  // by the action library.
  void (*applyItemToActor)(CActDataBase* actor, CActModuleActionBase* action, int32_t item) =
      [](CActDataBase*, CActModuleActionBase*, int32_t) {};
  // The battle's reaction to a character touching a player's actor.
  void (*playerTouchReaction)(CActDataBase* player, CActDataBase* other) = [](CActDataBase*, CActDataBase*) {};
  // The battle simulation's relation of a side (0, 1; -1 none) to a
  // relation value; 2 lets a player-side character target the other. -1
  // (no relation) until the battle installs it, so no rule that asks for
  // relation 0 or 2 fires without battle data.
  int32_t (*sideRelationValue)(int32_t side, int32_t relation) = [](int32_t, int32_t) -> int32_t { return -1; };
  // The type field of entry 0..279 of the animal table; false (out
  // untouched) without the entry. Awaits the battle data.
  bool (*animalEntryType)(int32_t entry, int16_t* type) = [](int32_t, int16_t*) { return false; };
  // The action library's added-state start (StartActorAddedState).
  void (*startActorAddedState)(CActModuleActionBase* action, int32_t kind, float duration, float value) =
      [](CActModuleActionBase*, int32_t, float, float) {};
  // The action library's one-shot application of a tactic's effect record
  // (ApplyEffectRecord): the record's three entries on the actor and its
  // action. Installed by the action library.
  void (*applyEffectRecord)(CActDataBase* actor, CActModuleActionBase* action, int32_t record) =
      [](CActDataBase*, CActModuleActionBase*, int32_t) {};
  // The action code's attack emission (EmitAttackDirected): attack kind
  // `kind` of the attack parameter table from the attacker at the target
  // along `direction`, launched at `point`, with the node attributes (may
  // be null), the value and the extra word; the number of requests issued.
  // Installed by the action library.
  int32_t (*emitAttackDirected)(const hxgl::S_VECTOR4* direction, CActDataBase* attacker, CActDataBase* target,
                                int32_t kind, const void* attributes, const hxgl::S_VECTOR4* point, float value,
                                int32_t extra) = [](const hxgl::S_VECTOR4*, CActDataBase*, CActDataBase*, int32_t,
                                                    const void*, const hxgl::S_VECTOR4*, float, int32_t) -> int32_t {
    return 0;
  };
  // Whether item 0..82 gives a timed effect whose added-state kind the
  // action's counter holds above 0; false for items without one and for
  // actions that keep no added states. Installed by the action library.
  bool (*isItemEffectActive)(CActModuleActionBase* action, int32_t item) = [](CActModuleActionBase*, int32_t) {
    return false;
  };
  // The action request a fatal strength loss leaves: request kind 14, its
  // float 60.0, the three values after it 0, the request bit set.
  // Installed by the action library; actions without a request ignore it.
  void (*postFatalDamageRequest)(CActModuleActionBase* action) = [](CActModuleActionBase*) {};
  // The edit scale factor (GetEditScaleFactor) of extra part 1..4 of
  // character `character`'s row; 1.0 without one. Installed by the
  // resource library.
  float (*extraPartScale)(int32_t character, int32_t part) = [](int32_t, int32_t) { return 1.0f; };
  // The hostile-side mask of battle side 0 or 1's record (bit s: the side
  // fights side s); 0 for any other side and without a battle. Side 0's
  // mask is also the battle side mask the side modes of the timed effects
  // and the objects' side codes read (SideModeMask). The battle scene
  // installs the side records' masks while it is set up.
  uint32_t (*sideHostileMask)(int32_t side) = [](int32_t) -> uint32_t { return 0; };
  // The damage collisions' hostility test (IsTargetHostile): whether the
  // target's side is one the attacker fights (the sides it does not fight
  // when `invert`). Installed by the collision library; false until then.
  bool (*isTargetHostile)(CActDataBase* attacker, CActDataBase* target, bool invert) =
      [](CActDataBase*, CActDataBase*, bool) { return false; };
  // The battle sound manager's positional sound: plays `sound` at the
  // point and gives its handle; false (no handle) without a manager.
  bool (*playPositionalSe)(int32_t sound, const hxgl::S_VECTOR4* point, uint32_t* handle) =
      [](int32_t, const hxgl::S_VECTOR4*, uint32_t*) { return false; };
  // The action code's effect spawns: effect entry at a point with a
  // direction and side mode, or at a point turned towards an actor.
  void (*spawnActorEffectAt)(const hxgl::S_VECTOR4* direction, int32_t entry, const hxgl::S_VECTOR4* point,
                             int32_t sideMode) = [](const hxgl::S_VECTOR4*, int32_t, const hxgl::S_VECTOR4*,
                                                    int32_t) {};
  void (*spawnActorEffectDirected)(int32_t entry, const hxgl::S_VECTOR4* point, CActDataBase* towards) =
      [](int32_t, const hxgl::S_VECTOR4*, CActDataBase*) {};
  // The stage's blocked-cell map (250-unit cells) marks the cell under the
  // point. Production: the active layout's placement map (TestStageBitMap0);
  // default: nothing is blocked.
  bool (*isEffectCellBlocked)(float x, float z) = [](float, float) { return false; };
  // The battle data's army 0..249 and base 0..19 records; false (out
  // untouched) without one. The battle scene installs them while a battle
  // runs.
  bool (*armyPlace)(int32_t army, ActorArmyPlace* out) = [](int32_t, ActorArmyPlace*) { return false; };
  bool (*basePlace)(int32_t base, ActorBasePlace* out) = [](int32_t, ActorBasePlace*) { return false; };
  // The number of battle-grid cells route node 0..127 covers; 0 without one.
  int32_t (*routeNodeCellCount)(int32_t node) = [](int32_t) -> int32_t { return 0; };
  // FindNearestBaseByRoute: the base 0..19 nearest to the node along the
  // routes; 20 when none qualifies.
  int32_t (*nearestBaseByRoute)(int32_t node) = [](int32_t) -> int32_t { return 20; };
  // The render manager's camera slot of player 0 or 1 as it stands at the
  // call; null without one. Production: the render manager's camera slots
  // (position: the point the slot looks at).
  const ActorCameraSlot* (*cameraSlot)(int32_t player) = [](int32_t) -> const ActorCameraSlot* { return nullptr; };
  // The view rotation of camera slot 0 or 1 that turns a pad's stick
  // vector into world space, for the camera-relative pad modules to keep
  // from their start; null without the slot. Production: the render
  // manager's camera slot (its inverse view).
  const hxgl::S_MATRIX44* (*cameraStickMatrix)(int32_t slot) = [](int32_t) -> const hxgl::S_MATRIX44* {
    return nullptr;
  };
  // The automatic combos' string bonus: whether the actor is a player's
  // actor wielding its officer's own weapon type (IsUsingOwnWeapon), and
  // the favourite-string byte of player 0's or 1's officer (-1 without
  // one: no officer, an officer id above 2,359 or a master-row field above
  // 139). Awaits the battle data's player records and the officer master
  // rows: no own weapon, no favourite.
  bool (*isUsingOwnWeapon)(CActDataBase* actor) = [](CActDataBase*) { return false; };
  int32_t (*favouriteString)(int32_t player) = [](int32_t) -> int32_t { return -1; };

  // ---- the character-resource loader's neighbours
  // Army 0..249's record; false (out untouched) without one or for an army
  // slot in no use. The battle scene installs it.
  bool (*loaderArmyRecord)(int32_t army, ActorLoaderArmyRecord* out) = [](int32_t, ActorLoaderArmyRecord*) {
    return false;
  };
  // The army of actor `index`: its own, or (`throughGroup`) the army of its
  // battle unit's group; -1 without one. The battle scene installs it (a
  // unit actor's army is its group's either way).
  int32_t (*actorArmy)(int32_t index, bool throughGroup) = [](int32_t, bool) -> int32_t { return -1; };
  // Battle player record 0 or 1; false when that player is not in use.
  // Awaits the battle scene.
  bool (*battlePlayerRecord)(int32_t player, ActorBattlePlayerRecord* out) = [](int32_t, ActorBattlePlayerRecord*) {
    return false;
  };
  // Writes `unit` over battle unit record 0's fields, then clears the one
  // word of the battle data block this reset owns and the word after the
  // actor index of battle player record 0. Awaits the battle data and the
  // battle scene: nothing is written.
  void (*resetLeadBattleRecords)(const ActorLeadUnitReset& unit) = [](const ActorLeadUnitReset&) {};
  // The animal number of player 0's or 1's mount (its mount row); -1 when
  // none. The battle scene installs it.
  int32_t (*officerPortraitIndex)(int32_t player) = [](int32_t) -> int32_t { return -1; };
  // An event scene with a cast list runs and character `id` is in it (the
  // demo layer's IsDemoSceneCharacter).
  bool (*isInEventSceneCast)(int32_t id) = [](int32_t) { return false; };
  // The weapon id of drop-weapon record `record` (0..82); -1 for none.
  // Installed by the status library (InstallActorStatusServices).
  int32_t (*dropWeaponRecordWeapon)(int32_t record) = [](int32_t) -> int32_t { return -1; };
  // The battle's player-character refresh. Awaits the battle scene.
  void (*refreshPlayerCharacter)(int32_t player) = [](int32_t) {};
  // SyncPlayerCharaRecord: player 0's or 1's character record brought up
  // to date from the player's unit. Awaits the battle data.
  void (*syncPlayerCharaRecord)(int32_t player) = [](int32_t) {};
  // The actor a player's actor rides (its type-6 pair partner, while its
  // action test 16 holds); -1 when none. Production: the battle installs
  // GetActorType6Partner.
  int32_t (*riddenActorIndex)(int32_t actor) = [](int32_t) -> int32_t { return -1; };
  // The drop record index 0..82 a dropped-weapon actor holds; -1 for none.
  // Installed by the status library (InstallActorStatusServices).
  int32_t (*actorDropRecord)(CActDataBase* actor) = [](CActDataBase*) -> int32_t { return -1; };
  // The status module's reload notification. Awaits the status kinds.
  void (*notifyActorReload)(CActDataBase* actor) = [](CActDataBase*) {};
  // The eye of RenderMgr camera slot 0 or 1 (false without one) and the
  // split-view byte. Production: the render manager's camera slots.
  bool (*cameraEye)(int32_t slot, hxgl::S_VECTOR4* out) = [](int32_t, hxgl::S_VECTOR4*) { return false; };
  // The game-state test on the global actor-state word that raises an
  // actor a full-body IK look aims at to its head (150 above its position)
  // instead of its body (20). Awaits the game state's actor-state word:
  // false, the body.
  bool (*lookAtHeadHeight)() = [] { return false; };
  // The point camera slot 0 or 1 looks at (false without one); with the eye
  // it gives the view's direction. Production: the render manager's camera
  // slots.
  bool (*cameraTarget)(int32_t slot, hxgl::S_VECTOR4* out) = [](int32_t, hxgl::S_VECTOR4*) { return false; };
  bool (*splitViewOn)() = [] { return false; };
  // Camera slot 0 holds a gallery view module (kind 13). Production: the
  // view-module slots.
  bool (*isGalleryViewActive)() = [] { return false; };
  // The yaw of camera slot 0's gallery view module (view kinds 4, 5, 12
  // and 13); 0 for any other view. Production: the gallery view's query.
  float (*galleryViewYaw)() = [] { return 0.0f; };
  // The current event scene record's type; -1 when there is none. Awaits
  // the event scenes.
  int32_t (*sceneRecordType)() = []() -> int32_t { return -1; };
  // The character of the application's view record; -1 when none. Awaits
  // the shell.
  int32_t (*viewRecordCharaId)() = []() -> int32_t { return -1; };
  // The in-battle info menu exists and is open. Awaits the info menu.
  bool (*isInfoMenuOpen)() = [] { return false; };
  // The 1/60-second ticks the current frame advanced (1, or 2 at 30 frames
  // per second). The shell installs the current frame rate's ticks.
  uint32_t (*frameStepCount)() = []() -> uint32_t { return 1; };
  // ---- the character-resource handlers' neighbours
  // The voice bank of voice id 0..238 loaded, and released, by the sound
  // manager. Production: the sound-effect manager's voice-type banks.
  // Default: no bank loads, so a voice step stays open.
  bool (*loadVoiceBank)(int32_t voiceId) = [](int32_t) { return false; };
  void (*releaseVoiceBank)(int32_t voiceId) = [](int32_t) {};
  // The effect system's shared effect set of weapon type `type` (its key):
  // load (a failed load keeps a reservation, given back by the release) and
  // release of one reference. The shell installs the effect root's shared
  // packs; the default loads nothing.
  bool (*loadWeaponTypeEffect)(int32_t type) = [](int32_t) { return false; };
  void (*releaseSharedEffect)(int32_t key) = [](int32_t) {};
  // The effect system's three extra-part slots: extra part 0..467 into
  // slot 0..2, and the slot's release. Awaits the effect managers.
  bool (*loadExtraPartEffect)(int32_t slot, int32_t part) = [](int32_t, int32_t) { return false; };
  void (*releaseExtraPartEffect)(int32_t slot) = [](int32_t) {};
  // The two-sided effect director (only some scenes have one): registers
  // four extra parts for side 0 or 1 (both tables, the side finalised) and
  // releases every registration. Awaits the effect managers: no director.
  bool (*hasEffectDirector)() = [] { return false; };
  void (*registerDirectorEffects)(int32_t side, const int32_t* parts) = [](int32_t, const int32_t*) {};
  void (*releaseDirectorEffects)() = [] {};
  // The weapon id (the record's first 16-bit value) of extra-part record
  // 0..467 of the game state; -1 without one. Awaits the game data's
  // extra-part table.
  int32_t (*extraPartWeapon)(int32_t part) = [](int32_t) -> int32_t { return -1; };
  // The weapon id and weapon type id stored in the edit officer record
  // that character `chara` stands for while the actor system flags hold
  // 0x8 (the edit data's officers in play); false, nothing written, for a
  // character without one and by default. Awaits the edit data's officer
  // records.
  bool (*editOfficerWeapon)(int32_t chara, int32_t* weapon, int32_t* weaponType) = [](int32_t, int32_t*, int32_t*) {
    return false;
  };

  // ---- the battle snapshot's actor part
  // The number of players of the battle (0..2); the battle scene installs
  // it while a battle runs.
  int32_t (*playerCount)() = []() -> int32_t { return 0; };
  // The object type 0..82 a stage object actor (slots 1,702..1,801) is
  // saved under; -1 when its type names neither an item nor a weapon in the
  // object type table. Production: the game state's item table; default:
  // nothing is saved.
  int32_t (*savedObjectType)(CActDataBase* actor) = [](CActDataBase*) -> int32_t { return -1; };
  // The ten 16-bit words of object type 0..82 in the object type table;
  // false, out untouched, for no such type. The object spawn reads word 4
  // (above 23: a weapon, not an item) and word 6 (the weapon record).
  // Production: the game state's item table; default: every type reads as
  // none, and spawns an item.
  bool (*objectTypeWords)(int32_t type, int16_t out[10]) = [](int32_t, int16_t*) { return false; };
  // The signed class byte of weapon type 0..124 in the actor resource set's
  // weapon type table; false without one. A class of 7 or less gives a
  // dropped weapon its variant actor. Awaits the resource set's installer.
  bool (*weaponTypeClass)(int32_t type, int8_t* out) = [](int32_t, int8_t*) { return false; };
  // The variant byte of weapon type 0..124 in column 0..3 of the actor
  // resource set's weapon variant table (a dropped weapon reads column 0 or
  // 3); -1 without the table. Awaits the resource set's installer.
  int32_t (*weaponTypeVariant)(int32_t type, int32_t column) = [](int32_t, int32_t) -> int32_t { return -1; };
  // The event scene's event object table: the resource id (word 20) and
  // the object parameter (word 21) of event object 1252..1701's record;
  // false without the table or a record. Awaits the event layer's installer.
  bool (*eventObjectRecordIds)(int32_t index, int32_t* resource, int32_t* param) = [](int32_t, int32_t*, int32_t*) {
    return false;
  };
  // Whether event object 1252..1701's record carries the flag that makes
  // it an object of the second event-object class (kind 121 rather than
  // 120); false without the table or a record. Awaits the event layer's
  // installer.
  bool (*eventObjectSecondClass)(int32_t index) = [](int32_t) { return false; };
  // The action library's added states of a player: writes the triple (two
  // values, duration) of the state of kind 0..2 that the module holds, false
  // without one; and starts a pooled state of the kind from a saved triple.
  bool (*savePlayerAddedState)(CActModuleActionBase* action, int32_t kind, float out[3]) =
      [](CActModuleActionBase*, int32_t, float*) { return false; };
  void (*restorePlayerAddedState)(CActModuleActionBase* action, int32_t kind, const float in[3]) =
      [](CActModuleActionBase*, int32_t, const float*) {};

  // ---- damage resolution (awaits the battle data and the game's
  // parameter tables; the defaults decide no hit by a table value)
  // Player slot 0 or 1's six ability codes; false, out untouched, without
  // a battle or player.
  bool (*playerAbilityCodes)(int32_t slot, int32_t out[6]) = [](int32_t, int32_t*) { return false; };
  // The ability parameter table's value of an ability code (6: critical
  // chance, 17: reflection chance, in percent); 0 without the table.
  int32_t (*abilityValue)(int32_t code) = [](int32_t) -> int32_t { return 0; };
  // Battle side 0 or 1's guard value, bonus level (0..20) and hit value of
  // type 3, 4 or 5; 0 without a battle or for another side or type. The
  // battle scene installs the bonus level (the side's attack bonus level).
  int32_t (*sideGuardValue)(int32_t side) = [](int32_t) -> int32_t { return 0; };
  int32_t (*sideBonusLevel)(int32_t side) = [](int32_t) -> int32_t { return 0; };
  int32_t (*sideHitValue)(int32_t side, int32_t type) = [](int32_t, int32_t) -> int32_t { return 0; };
  // The battle setting whose thousandth an officer's side guard value must
  // reach for its hits to break guards without a guard-breaking row. The
  // default is out of reach: no officer breaks guards by it.
  int32_t (*guardBreakSetting)() = []() -> int32_t { return 0x7FFFFFFF; };
  // SetUnitRecordMark: sets flag 0x80000 of battle officer 0..149's record
  // when the record has flag 0x1; nothing without a battle. The battle
  // scene installs it over the simulation's unit records.
  void (*setUnitRecordMark)(int32_t officer) = [](int32_t) {};
  // The damage-rate table's value at row 0..127, column 0..58; 0 without
  // the table or outside it.
  int32_t (*damageRateValue)(int32_t row, int32_t column) = [](int32_t, int32_t) -> int32_t { return 0; };
  // The game mode's difficulty index 0..20; -1 without a game mode.
  int32_t (*difficultyIndex)() = []() -> int32_t { return -1; };
  // The light manager's display time of hit-marker display kind 0..16 (the
  // sum of its row's two time values); 0 without the table or above 16.
  float (*hitMarkerTime)(int32_t kind) = [](int32_t) { return 0.0f; };

  // ---- damage amount and scaling (awaits the battle data's player unit
  // records, unit bonus table and statistics record; the defaults scale
  // nothing)
  // The 32-bit count word at byte `offset` (296 or 508) of player slot 0
  // or 1's unit record; 0 without one.
  int32_t (*playerUnitCountWord)(int32_t slot, int32_t offset) = [](int32_t, int32_t) -> int32_t { return 0; };
  // The two weapon ids the weapon-pair test compares for player slot 0 or
  // 1: the weapon at the unit's level in the player's weapon list and the
  // linked record's; false, out untouched, without them.
  bool (*playerWeaponPair)(int32_t slot, int32_t out[2]) = [](int32_t, int32_t*) { return false; };
  // Actor index 0..1,802's two entries of the battle's unit bonus table
  // (own table, second table; negative: not set); false without the table.
  bool (*unitBonusEntries)(int32_t actor, int32_t out[2]) = [](int32_t, int32_t*) { return false; };
  // The first word of unit bonus record `record` (the second table's
  // records counted on from the first's); 1 without the table.
  int32_t (*unitBonusRecordWord)(int32_t record) = [](int32_t) -> int32_t { return 1; };
  // The battle statistics' hit record of an attacker index and a victim
  // index; nothing without a battle.
  void (*recordHitStatistics)(int32_t attacker, int32_t victim) = [](int32_t, int32_t) {};

  // ---- damage side effects and the guard result (await the battle data,
  // the battle statistics and the side skill rates; the defaults grant no
  // gain, roll no chance and report nothing)
  // Battle constant `entry` of the battle constants table (42: the
  // auto-guard chance in tens of percent; 92: the guard count, in
  // thousandths, from which a guard holds); false without the table.
  bool (*battleConstant)(int32_t entry, int32_t* out) = [](int32_t, int32_t*) { return false; };
  // GuardCounterWindow: the guards actor `index` made in its recent-guard
  // window `window` (the guard result reads window 5); 0 without a count.
  int32_t (*guardCountInWindow)(int32_t index, int32_t window) = [](int32_t, int32_t) -> int32_t { return 0; };
  // Side 0 or 1's rate of one kind (the kSideRate codes of the damage
  // collisions) at `scale`: the side's equipped-skill sum of that kind
  // times the scale, divided by the battle constant of the kind (in that
  // order: the gains pass the hit's share p of the victim's life, the
  // chances and kill values 1). 0 without a battle, for another side or a
  // constant of 0.
  float (*sideDamageRate)(int32_t side, int32_t rate, float scale) = [](int32_t, int32_t, float) { return 0.0f; };
  // The attribute level (0: the attribute never fires) of attribute 0..7
  // of the master's hit with the attack record, and the attribute roll of
  // that level. 0 and false without the parameter tables; the collision
  // library installs its own (InstallActorCollisionServices).
  int32_t (*attributeLevel)(CActDataBase* master, const uint8_t* record, int32_t attribute) =
      [](CActDataBase*, const uint8_t*, int32_t) -> int32_t { return 0; };
  bool (*attributeRoll)(int32_t attribute, int32_t level) = [](int32_t, int32_t) { return false; };
  // The battle statistics' report of a successful hit-effect roll of the
  // master on the victim; nothing without a battle.
  void (*reportHitEffectRoll)(int32_t master, int32_t victim) = [](int32_t, int32_t) {};
  // The battle statistics' kill hand-over: the victim's index, the
  // credited index (150: nobody) and the kill record (null for a kill
  // without a player master); nothing without a battle.
  void (*reportKill)(int32_t victim, int32_t credited, const DamageKillRecord* record) =
      [](int32_t, int32_t, const DamageKillRecord*) {};

  // ---- the manager's action sequences (the action library installs the
  // two sequence classes; the defaults build none)
  // Bytes of the largest action-sequence class; 0: the manager builds no
  // sequence objects. A size beyond the manager's storage per object
  // (kActSeqStorageBytes) builds none either.
  uint32_t (*actionSequenceSize)() = []() -> uint32_t { return 0; };
  // Builds the manager's sequence object `slot` (0, 1: the first kind; 2, 3:
  // the second) in place in `block`; null when none is built there.
  CActActSeqBase* (*constructActionSequence)(int32_t slot, void* block) = [](int32_t, void*) -> CActActSeqBase* {
    return nullptr;
  };
  // What the sequences ask of the stage, the view and the effects (the
  // defaults: no gimmick, nothing breaks, no view request, no director;
  // the shell installs the gimmick positions and the view request, the
  // bridge break and the director's table await their owners).
  // Gimmick n's position of the stage's gimmick table; false (out
  // untouched) past the table's end or for an empty entry.
  bool (*stageGimmickPosition)(int32_t n, hxgl::S_VECTOR4* out) = [](int32_t, hxgl::S_VECTOR4*) { return false; };
  // Breaks the stage's bridge gimmick n (0..3).
  void (*breakStageBridge)(int32_t n) = [](int32_t) {};
  // The game view's request block: the side's view request and flag byte.
  void (*setSideViewRequest)(int32_t side, int32_t request, uint8_t flag) = [](int32_t, int32_t, uint8_t) {};
  // The two-sided director's table entry 66 + side x 3 + slot takes the
  // graphics quality table's value for item `slot` at level `which`.
  void (*setDirectorPreset)(int32_t which, int32_t slot, int32_t side) = [](int32_t, int32_t, int32_t) {};

  // ---- the battle's unit record (awaits the game data's scene request)
  // Whether the game's current unit record exists and its type is 0..11;
  // false without one.
  bool (*unitKindFlag)() = []() { return false; };
  // The army a player's actor of side 0 or 1 takes note of when it touches
  // unit 0..149: the unit record's group's army, while that army is below
  // 250, the side's setup slot test (FindSideSlot) is false, the army's
  // side record has no second word and its first flag word lacks 0x40000;
  // -1 otherwise. Awaits the battle data: -1.
  int32_t (*contactNoteArmy)(int32_t side, int32_t unit) = [](int32_t, int32_t) -> int32_t { return -1; };

  // ---- the battle block's actor records (await the battle data)
  // GetUnitArmyByte of actor 0..149's 56-byte battle record: a byte of the
  // army entry its unit names; -1 without a battle or a record.
  int32_t (*unitArmyByte)(int32_t actor) = [](int32_t) -> int32_t { return -1; };
  // Zeroes the 25 words of the unit record of officer actor 0..149 when it
  // names a valid officer; nothing without a battle.
  void (*clearUnitWords)(int32_t actor) = [](int32_t) {};

  // ---- the ability table's second value (awaits the battle data)
  // Value 2 (signed 16-bit) of ability entry 0..34; 0 without the table.
  int32_t (*abilitySecondValue)(int32_t code) = [](int32_t) -> int32_t { return 0; };

  // ---- battle notices (await the battle data and the battle scene; a
  // unit that left goes to reportUnit)
  // The battle data's plain notice of a value; nothing without a battle.
  void (*battleNotice)(int32_t value) = [](int32_t) {};
  // Side 0..2's scene object takes request `request` and the side's request
  // byte is set (begin), or the request ends and the byte is cleared.
  void (*sideSceneRequest)(int32_t side, int32_t request, bool begin) = [](int32_t, int32_t, bool) {};

  // ---- an NPC's target relation (awaits the actors' modules; the
  // defaults set no relation flag)
  // Whether a machine's driver seat is empty while its driver test passes.
  bool (*driverSeatOpen)(CActDataBase* target) = [](CActDataBase*) { return false; };
  // The actor's command test; whether its Action module is busy.
  bool (*actorCommandTest)(CActDataBase* actor) = [](CActDataBase*) { return true; };
  bool (*actorActionBusy)(CActDataBase* actor) = [](CActDataBase*) { return true; };
  // The own side's relation test against the target.
  bool (*sideRelationTest)(CActDataBase* own, CActDataBase* target) = [](CActDataBase*, CActDataBase*) {
    return true;
  };
  // The target's two facing tests: bit 0 test A, bit 1 test B.
  uint32_t (*facingTests)(CActDataBase* target) = [](CActDataBase*) -> uint32_t { return 0; };
  // The yaw of the drive (seat) node of the target's model, relative to the
  // model's facing; false without one.
  bool (*driveNodeYaw)(CActDataBase* target, float* out) = [](CActDataBase*, float*) { return false; };

  // ---- the deferred renderer's dirt hook (shader mode 1): the shader about
  // to draw, the drawn render object, its dirt row (zero without one), its
  // dirt tile and mask (null: none). The shell installs the deferred
  // lighting's DeferredSetType1ShaderParams, which only its own dirt
  // shaders take; the default draws no dirt.
  void (*deferredDirtHook)(hxgl::CShader* shader, const CActMainModelObject* object, const hxgl::S_VECTOR4& dirt,
                           const void* tileTexture, const void* maskTexture) =
      [](hxgl::CShader*, const CActMainModelObject*, const hxgl::S_VECTOR4&, const void*, const void*) {};

  // ---- the damage box table (awaits the motion resources)
  // Row `id` of the motion resources' damage box table (104 bytes: the
  // corner pairs, the mode byte, the pair index of each corner set); null
  // for an id outside the table and by default.
  const uint8_t* (*damageBoxRow)(int32_t id) = [](int32_t) -> const uint8_t* { return nullptr; };

  // ---- the model look queries (production: the look tables of the game
  // data, the edit officer records, the additional-content registry and the
  // edit-mode part colours)
  // The 3-byte RGB entry `index` of the look colour table; false for an
  // index outside it and by default.
  bool (*lookColourEntry)(int32_t index, uint8_t rgb[3]) = [](int32_t, uint8_t*) { return false; };
  // The colour index of character row `row`; -1 for none and by default.
  int32_t (*characterLookColourIndex)(int32_t row) = [](int32_t) -> int32_t { return -1; };
  // The part colour of a character (source 0 officer, 1 soldier, 2 horse,
  // 3 flag); false, nothing written, by default.
  bool (*charaPartColour)(int32_t source, int32_t character, int32_t part, hxgl::S_VECTOR4* out) =
      [](int32_t, int32_t, int32_t, hxgl::S_VECTOR4*) { return false; };
  // The look facts of edit officer `index`; false for no such record and by
  // default.
  bool (*editOfficerLook)(int32_t index, ActorEditOfficerLook* out) = [](int32_t, ActorEditOfficerLook*) {
    return false;
  };
  // Whether the look tables hold a usable colour entry for colour id `id`.
  bool (*isLookColourUsable)(int32_t id) = [](int32_t) { return false; };
  // DlcRegistry::IsItemRegistered of the registry in place.
  bool (*isDlcItemRegistered)(uint32_t item) = [](uint32_t) { return false; };

  // ---- the march speed (the battle scene installs the army's)
  // The speed percentage of unit 0..149 (its army's march speed); 100, no
  // change, without a battle or for no such unit.
  int32_t (*unitSpeedPercent)(int32_t unit) = [](int32_t) -> int32_t { return 100; };

  // ---- the unit effects (awaits the battle data)
  // The 64-bit mask of the tactic effects active for the actor's unit;
  // false (out untouched) while the battle data keeps none, and then the
  // actor's effect-granted states are left as they are.
  bool (*unitEffectMask)(int32_t actor, uint64_t* out) = [](int32_t, uint64_t*) { return false; };
  // The effect record 0..111 that bit 0..63 of the actor's mask names; -1
  // for none.
  int32_t (*unitEffectRecord)(int32_t actor, int32_t bit) = [](int32_t, int32_t) -> int32_t { return -1; };
  // The battle time in seconds (the battle scene installs the mode frame
  // counter's exact seconds); 0 without a battle.
  float (*battleSeconds)() = [] { return 0.0f; };
  // The position is inside one of the battle vision map's zones of type 6
  // whose state word is 0; false without a battle.
  bool (*isInZoneOfType6)(const hxgl::S_VECTOR4* position) = [](const hxgl::S_VECTOR4*) { return false; };

  // ---- the player sync of the motion-node action (the battle scene
  // installs the unit words and the mount call; the rest awaits the
  // shell's game flag bytes, player-state word and settings record, and
  // the motion resources' action types)
  // The 16-bit word at byte 360 (state bits) or 362 of player slot 0 or
  // 1's unit record (the battle keeps both in the player record's flag
  // word); 0 without one.
  uint16_t (*playerUnitWord)(int32_t slot, int32_t offset) = [](int32_t, int32_t) -> uint16_t { return 0; };
  // Clears bits of that word; nothing without one.
  void (*clearPlayerUnitWordBits)(int32_t slot, int32_t offset, uint16_t bits) = [](int32_t, int32_t, uint16_t) {};
  // Game flag byte A (0) or B (1) of the shell: set, the hold gate tests
  // the view's distance; 0 without the shell.
  uint8_t (*gameFlagByte)(int32_t which) = [](int32_t) -> uint8_t { return 0; };
  // Sets (on) or clears bits of the game's player-state word.
  void (*setPlayerStateBits)(uint32_t bits, bool on) = [](uint32_t, bool) {};
  // The gauge fill rate of the game settings record (its 32-bit integer
  // at byte 376, per 1000 frames); 0 without the record.
  int32_t (*gaugeFillRate)() = []() -> int32_t { return 0; };
  // The hold-allowed byte of action type 0..124 in the motion resources'
  // action-type table; 0 without the table or for another type.
  uint8_t (*actionTypeHoldAllowed)(int32_t type) = [](int32_t) -> uint8_t { return 0; };
  // Brings player slot 0 or 1's mount to the player (mode 0) and answers
  // whether it did; false without a battle.
  bool (*summonPlayerMount)(int32_t slot, int32_t mode) = [](int32_t, int32_t) { return false; };

  // ---- effects for two actors and on model nodes
  // The action code's spawn of effect entry `entry` for an actor and a
  // second actor (the enclosure markers: the marked unit and the owner; a
  // summoned unit and its summoner) at a point, along `direction` (a unit
  // vector), or turned towards the second when it is null. Awaits the
  // action code: nothing spawns.
  void (*spawnPairEffectDirected)(int32_t entry, const hxgl::S_VECTOR4* direction, const hxgl::S_VECTOR4* point,
                                  CActDataBase* actor, CActDataBase* other) =
      [](int32_t, const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*, CActDataBase*, CActDataBase*) {};
  // The effect root's effect `effect` attached to node `node` of a draw
  // object at an offset from it (null: the node itself) with a scale: its
  // handle, 0 when refused. The shell installs it (FillActorEffectServices);
  // the default plays nothing.
  uint32_t (*playEffectOnModelAtOffset)(const hxgl::S_VECTOR4* offset, int32_t effect, CActModelObjectBase* drawObject,
                                        int32_t node, float scale) =
      [](const hxgl::S_VECTOR4*, int32_t, CActModelObjectBase*, int32_t, float) -> uint32_t { return 0; };
  // The effect fields of weapon resource `resource`'s record; false (out
  // untouched) without the record. Awaits the resource library's reader of
  // the weapon resource records: until then no weapon keeps an effect on
  // its model or shows an aura.
  bool (*weaponEffectRecord)(int32_t resource, ActorWeaponEffectRecord* out) =
      [](int32_t, ActorWeaponEffectRecord*) { return false; };

  // ---- the behaviour modules' stage questions (the game installs the
  // stage's gimmick queries; until then there is no ladder and no operable
  // gimmick)
  // The ladder entry nearest in x/z within 500 of a point over the active
  // stage set's ladders (only ladders in state 1 when `activeOnly`).
  bool (*nearestLadder)(const hxgl::S_VECTOR4* point, bool activeOnly, ActorLadderEntry* out) =
      [](const hxgl::S_VECTOR4*, bool, ActorLadderEntry*) { return false; };
  // Ladder n's gimmick state; -1 when the set has no such ladder.
  int32_t (*ladderState)(int32_t ladder) = [](int32_t) -> int32_t { return -1; };
  // How many actors are on ladder n, and the count raised or lowered.
  int32_t (*ladderUsers)(int32_t ladder) = [](int32_t) -> int32_t { return 0; };
  void (*changeLadderUsers)(int32_t ladder, int32_t delta) = [](int32_t, int32_t) {};
  // The first gimmick in state 2 within 500 of a point.
  bool (*nearOperableGimmick)(const hxgl::S_VECTOR4* point, ActorNearGimmick* out) =
      [](const hxgl::S_VECTOR4*, ActorNearGimmick*) { return false; };

  // ---- the mount evaluation's battle questions (awaits the battle data)
  // The state byte of route node n; -1 for no such node.
  int32_t (*routeNodeState)(int32_t node) = [](int32_t) -> int32_t { return -1; };
  // The flag byte of a mount actor's type record: bit 6 a type-A mount,
  // bit 5 (without 6) a type-B mount; 0 without a record.
  uint8_t (*mountTypeFlags)(int32_t actorIndex) = [](int32_t) -> uint8_t { return 0; };

  // ---- the arms behaviour's limits (awaits the actor resource set's
  // record 34,434 + model id: until installed an arms actor's aim stays
  // where its commands put it)
  bool (*armsAimLimits)(int32_t modelId, ActorArmsAimLimits* out) = [](int32_t, ActorArmsAimLimits*) {
    return false;
  };
  // The nearest wall of the wall mask on the active stage layout that the
  // segment crosses: where and its normal. Production: the stage's wall
  // trace; default: no wall.
  bool (*stageWallHit)(const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to, uint32_t mask,
                       hxgl::S_VECTOR4* outHit, hxgl::S_VECTOR4* outNormal) =
      [](const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*, uint32_t, hxgl::S_VECTOR4*, hxgl::S_VECTOR4*) {
        return false;
      };

  // ---- the let-go of a grabbed human
  // The stage's zone sweep of a circle of `radius` from start to end
  // (QueryStageZoneAt): true when a blocking zone lies between, with the
  // point to move to. Production: the stage's. Default: no zones.
  bool (*queryStageZoneAt)(const hxgl::S_VECTOR4* start, const hxgl::S_VECTOR4* end, float radius,
                           hxgl::S_VECTOR4* outPosition, hxgl::S_VECTOR4* outNormal) =
      [](const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*, float, hxgl::S_VECTOR4*, hxgl::S_VECTOR4*) {
        return false;
      };
  // ---- the pushed actors' stage steps and wall feedback
  // The stage boundary test of a circle of `radius` about the probe: true
  // when it had to be moved, with the corrected probe. Production: the
  // stage's StageBoundaryTest. Default: never moved.
  bool (*stageBoundaryProbe)(const hxgl::S_VECTOR4* probe, float radius, hxgl::S_VECTOR4* outProbe) =
      [](const hxgl::S_VECTOR4*, float, hxgl::S_VECTOR4*) { return false; };
  // Player slot 0 or 1's pad feedback record set to (active, strength,
  // pattern). Awaits the battle data's player records (no pad feedback
  // record is kept yet): nothing.
  void (*setPadFeedback)(int32_t side, bool active, int32_t strength, int32_t pattern) = [](int32_t, bool, int32_t,
                                                                                           int32_t) {};
  // Wall-contact report 0, 1 or 2 of the unit with this actor index (its
  // body, its mount, its machine met a wall). Awaits the battle
  // statistics: nothing.
  void (*reportWallContact)(int32_t actorIndex, int32_t contact) = [](int32_t, int32_t) {};
  // The unsigned 16-bit value at byte 14 of the game data's vehicle record
  // 0..279 (the burst count a ridden mount must reach); -1 for a number
  // without a record. The shell installs the animal records' word.
  int32_t (*vehicleBurstThreshold)(int32_t vehicle) = [](int32_t) -> int32_t { return -1; };
  // ---- the motion-node action's frame start (awaits the battle data and
  // the game effect managers)
  // Entries 153..158 of side 0 or 1's 160-word record in the battle side
  // table; false, out untouched, without a battle or for another side.
  bool (*sideBonusEntries)(int32_t side, int32_t out[6]) = [](int32_t, int32_t*) { return false; };
  // Side 0 or 1's time factor in the battle block (the battle scene
  // installs the side's second speed factor); 1.0 without a battle.
  float (*sideTimeFactor)(int32_t side) = [](int32_t) { return 1.0f; };
  // The actor index of officer 0..149's mount (150 + the mount byte of its
  // side-unit record when below 150); -1 for none. The battle scene
  // installs it over the simulation's unit records.
  int32_t (*officerMountIndex)(int32_t officer) = [](int32_t) -> int32_t { return -1; };
  // Whether the actor may enter the fall node (by its kind). Awaits the
  // actor kinds' rule: none falls.
  bool (*canFall)(CActDataBase* actor) = [](CActDataBase*) { return false; };
  // Appends a player event for side 0 or 1 to the game effect managers'
  // player-event queue; nothing without a queue.
  void (*postPlayerEvent)(int32_t side, int32_t code) = [](int32_t, int32_t) {};
  // Starts the defeat effect of an object's resource (its effect
  // definition) on the stage's effect manager at a point, with a size and
  // a rate: the effect's handle, 0x10000 when none started.
  int32_t (*startObjectDefeatEffect)(int32_t resource, const hxgl::S_VECTOR4* point, float size, float rate) =
      [](int32_t, const hxgl::S_VECTOR4*, float, float) -> int32_t { return 0x10000; };
  // ---- the status functions' battle questions (await the battle data)
  // Unit 0..149's weapon affinity 0..2, -1 for none or no such unit; and
  // its recomputation against the weapon affinity of player slot 0 or 1.
  // The battle scene installs both.
  int32_t (*unitAffinity)(int32_t unit) = [](int32_t) -> int32_t { return -1; };
  void (*updateUnitAffinity)(int32_t unit, int32_t playerSlot) = [](int32_t, int32_t) {};
  // Player slot 0 or 1's gauges in its battle record (ranbu, stratagem,
  // awakening, combo), which the HUD reads too; null without a battle or
  // while that player takes no part. The battle scene installs it.
  PlayerGaugeRecord* (*playerGauges)(int32_t playerSlot) = [](int32_t) -> PlayerGaugeRecord* { return nullptr; };
  // The battle simulation's addition to such a record's awakening gauge
  // (AddAwakePoints, with the difficulty's scaling). The battle scene
  // installs it; until then the gauge takes nothing.
  void (*addAwakePoints)(PlayerGaugeRecord* record, float x, bool noScale) = [](PlayerGaugeRecord*, float, bool) {};
  // Stores the equipment's weapon slot (0 or 1) player slot 0 or 1 fights
  // with; false, nothing stored, without a battle or player. The battle
  // scene installs it.
  bool (*setPlayerWeaponSlot)(int32_t slot, int32_t weaponSlot) = [](int32_t, int32_t) { return false; };
  // The crew test of unit 0..149's army: true unless the army is one of
  // the crewed armies whose crew is not ready. The battle scene installs
  // it over the armies' slots.
  bool (*armyCrewReady)(int32_t unit) = [](int32_t) { return true; };
  // Unit record 0..249's officer id (-1 none) and its own costume word;
  // false, outputs untouched, for no such unit.
  bool (*unitOfficer)(int32_t unit, int32_t* officer, int32_t* costumeWord) = [](int32_t, int32_t*, int32_t*) {
    return false;
  };
  // ---- the actor resource set's body table (awaits the resource library)
  // The row of a model id; false, out untouched, for no row.
  bool (*modelBodyRow)(int32_t modelId, ActorBodyRow* out) = [](int32_t, ActorBodyRow*) { return false; };
  // ---- the motion-node actions' wall sweep and gimmick carry (awaits the
  // stage's wall test)
  // The stage's wall and gimmick test (QueryStageGimmickContact) of a step
  // `move` from `position` on ground surface `surface` (-1 none): true on a
  // hit, with the corrected position in its first and second form (the
  // difference from the position is the gimmick's displacement). Default:
  // nothing is hit.
  bool (*stageWallContact)(const hxgl::S_VECTOR4* position, const hxgl::S_VECTOR4* move, int32_t surface,
                           hxgl::S_VECTOR4 corrected[2]) =
      [](const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*, int32_t, hxgl::S_VECTOR4*) { return false; };
  // The surface id of the collision surface below a point; -1 for none.
  int32_t (*collisionSurfaceAt)(const hxgl::S_VECTOR4* point) = [](const hxgl::S_VECTOR4*) -> int32_t { return -1; };
  // Whether the stage's placement table holds an entry for the actor index
  // (such actors stand on the collision height below them when placed).
  // Default: no entry.
  bool (*stagePlacementSet)(int32_t index) = [](int32_t) { return false; };
  // ---- the motion-node hand-over and node events (await the motion
  // resource registry, the battle data and the horse records)
  // Motion 0..1,928 of the registry, and its default motion; null for none.
  const ActorMotionData* (*registryMotion)(int32_t index) = [](int32_t) -> const ActorMotionData* {
    return nullptr;
  };
  const ActorMotionData* (*defaultMotion)() = []() -> const ActorMotionData* { return nullptr; };
  // The 16-bit row of the registry's set table at `cell` (set x 9 + band);
  // -1 for none. Entry `entry` of the motion table; null for none.
  int32_t (*motionSetRow)(int32_t cell) = [](int32_t) -> int32_t { return -1; };
  const ActorMotionData* (*motionTableEntry)(int32_t entry) = [](int32_t) -> const ActorMotionData* {
    return nullptr;
  };
  // Entry `band` of a motion set's overlay row; null for none.
  const ActorMotionData* (*overlayMotion)(int32_t set, int32_t band) = [](int32_t, int32_t) -> const ActorMotionData* {
    return nullptr;
  };
  // The motion set of officer 0..2,102 (or -1) for a layer; -1 for none.
  int32_t (*officerMotionSet)(int32_t officer, int32_t layer) = [](int32_t, int32_t) -> int32_t { return -1; };
  // A weapon's 12-byte weapon-hold entry; false, out untouched, for none.
  bool (*weaponHoldEntry)(int32_t weapon, uint8_t out[12]) = [](int32_t, uint8_t*) { return false; };
  // Object sub-kind 123..136's row of 16 bone-turn words; false for none.
  bool (*objectBoneTurnRow)(int32_t subKind, int16_t out[16]) = [](int32_t, int16_t*) { return false; };
  // The mount's horse entry keeps its model parts whatever rides it (its
  // character flag 6, or flag 5 alone). Default: no entry keeps them.
  bool (*isMountPartsFixed)(CActDataBase* mount) = [](CActDataBase*) { return false; };
  // The battle's unit-object test of an object's actor index; false
  // without a battle.
  bool (*isUnitObjectClear)(int32_t index) = [](int32_t) { return false; };
  // The table word a node shot table travels under in a request (word
  // 20); 0 names none, so the spawned object binds no row.
  int32_t (*eventTableWord)(const uint8_t* const* rows) = [](const uint8_t* const*) -> int32_t { return 0; };
  // Byte 91 of the guard object (word 62) of side 0 or 1's record; 0
  // without a battle.
  int32_t (*sideGuardObjectLevel)(int32_t side) = [](int32_t) -> int32_t { return 0; };
  // The contest gauge of player side 0 or 1's battle display: a share
  // 0..1 with the rival's side code. Awaits the battle display: nothing
  // is shown.
  void (*showContestGauge)(int32_t side, float value, int32_t rivalSideCode) = [](int32_t, float, int32_t) {};
  // The weapon record player side 0 or 1 holds; null without a weapon or
  // a battle.
  const WeaponRecord* (*playerWeaponRecord)(int32_t player) = [](int32_t) -> const WeaponRecord* { return nullptr; };
  // Whether edit officer `officer`'s designer item of colour channel 1..3
  // takes the colour controller's colour (its item id lies in the
  // channel's bands); false without the record and by default.
  bool (*isEditColourChannelOn)(int32_t channel, int32_t officer) = [](int32_t, int32_t) { return false; };

  // ---- the demo actors' scene (the demo layer installs them)
  // Demo actor 300..449's record: its position ((0, 0, 0, 1) without
  // one) and rotation (the zero vector); event object 1252..1701's prop
  // the same.
  hxgl::S_VECTOR4 (*demoActorPosition)(int32_t index) = [](int32_t) { return hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f}; };
  hxgl::S_VECTOR4 (*demoActorRotation)(int32_t index) = [](int32_t) { return hxgl::S_VECTOR4{}; };
  hxgl::S_VECTOR4 (*eventObjectPosition)(int32_t index) = [](int32_t) { return hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f}; };
  hxgl::S_VECTOR4 (*eventObjectRotation)(int32_t index) = [](int32_t) { return hxgl::S_VECTOR4{}; };
  // The fade value of demo actor 300..449's record, which its model takes
  // as its cloth warm-up; -1 without one. Awaits the record's fade value:
  // none.
  float (*demoActorFadeValue)(int32_t index) = [](int32_t) { return -1.0f; };
  // Whether the scene drives the actor itself (from its record's flags).
  // Awaits the record's flags: no actor is.
  bool (*isDemoActorUnderEventControl)(int32_t index) = [](int32_t) { return false; };
  // What demo actor 300..449 reports back to its record.
  void (*setDemoActorHeadPosition)(int32_t index, const hxgl::S_VECTOR4& position) = [](int32_t,
                                                                                      const hxgl::S_VECTOR4&) {};
  void (*setDemoActorHeadAngles)(int32_t index, const hxgl::S_VECTOR4& angles) = [](int32_t, const hxgl::S_VECTOR4&) {};
  // Awaits the record's turn angle: nothing is kept.
  void (*setDemoActorTurnAngle)(int32_t index, float angle) = [](int32_t, float) {};
  // Whether the current entry shows prop slot 0..7 of demo actor 300..449
  // (shown whenever the scene has no say), and the slot hidden there.
  bool (*isDemoActorPropShown)(int32_t index, int32_t slot) = [](int32_t, int32_t) { return true; };
  void (*hideDemoActorProp)(int32_t index, int32_t slot) = [](int32_t, int32_t) {};
  // The step the scene's current entry plays at (the entry's speed x the
  // playback rate x 0.5); 0 without a current entry, so the scene's actors
  // stand still. The demo layer installs it.
  float (*demoEntryStep)() = []() -> float { return 0.0f; };
  // The motion the scene's record gives demo actor 300..449 or event
  // object 1252..1701, and the second motion of a demo actor in the
  // current entry (an entry whose state value is at most 39); none without
  // a record, an entry or such a motion. Awaits the records' motions: none.
  const ActorMotionData* (*demoActorMotion)(int32_t index) = [](int32_t) -> const ActorMotionData* { return nullptr; };
  const ActorMotionData* (*demoEntrySecondMotion)(int32_t index) = [](int32_t) -> const ActorMotionData* {
    return nullptr;
  };
  // Whether the current entry is the demo of kind 22 for the actor (its
  // scripted motion and props play), and whether the entry's actor flag
  // asks the actor's model flag. Awaits the entries' actor fields: no.
  bool (*isDemoEntryKind22ForActor)(int32_t index) = [](int32_t) { return false; };
  bool (*testDemoEntryActorFlag)(int32_t index) = [](int32_t) { return false; };
  // The voice rate of the officer behind actor `index` (2^-x of its voice
  // value), which the second motion's clock of the scene's and the still
  // actors runs at. Awaits the edit officers' voice rule: 1.0.
  float (*officerVoiceRate)(int32_t index) = [](int32_t) { return 1.0f; };
  // The motion handle of the first record with id `id` in motion set `set`
  // of the resource set's motion list (the still-pose actors play set 431's
  // record 0); null while the set is not in the list or holds no such
  // record. Awaits the motion store's handles: null.
  const ActorMotionData* (*motionSetMotion)(int32_t set, int32_t id) = [](int32_t, int32_t) -> const ActorMotionData* {
    return nullptr;
  };
  // ---- a player at a machine (awaits the battle HUD's control records)
  // Player slot 0 or 1 starts operating a machine: its battle control
  // record takes mode 3 (changed flag set), its display switches to the
  // machine display `display` (0..3, -1 none) and its display flag is
  // cleared; with `operating` false the record is cleared (changed flag
  // set) and the display restored. Default: nothing is shown.
  void (*setPlayerMachineControl)(int32_t player, int32_t display, bool operating) = [](int32_t, int32_t, bool) {};
  // Whether the character resource of linked value c has jiggle nodes;
  // without an answer the body-type adjuster keeps its jiggle on (its
  // nodes are looked up in the posed model and skipped when absent).
  bool (*hasJiggleNodes)(int32_t c) = [](int32_t) { return true; };
  // ---- the model module's frame step
  // Adds a contact entry for actor `index` to its side's contact list (an
  // actor whose model is dropped while it is out of sight). Awaits the
  // actor core's side contact lists: nothing is recorded.
  void (*recordActorContact)(int32_t index) = [](int32_t) {};
  // The height scale of character `charaId`'s look. Awaits the look and
  // resource lookups: 1.0.
  float (*lookHeightScale)(int32_t charaId) = [](int32_t) { return 1.0f; };
  // Stops or detaches the game effects bound to a model object that is
  // about to be given up. The shell installs it (FillActorEffectServices);
  // the default detaches nothing.
  void (*detachModelEffects)(CActModelObjectBase* object) = [](CActModelObjectBase*) {};
  // ---- the overhead gauges
  // Adds `entry` to view 0 or 1's gauge list. Awaits the battle HUD's
  // gauge lists: nothing is shown.
  void (*addHudGauge)(int32_t view, const ActorHudEntry* entry) = [](int32_t, const ActorHudEntry*) {};
  // The marker of the event for actor `index` when it takes part in the
  // event and is shown (or in state 3); -1 otherwise. Awaits the event
  // scenes: -1.
  int32_t (*eventGaugeMarker)(int32_t index) = [](int32_t) -> int32_t { return -1; };
  // The affinity relation of view `view`'s player to actor `index`. Awaits
  // the battle simulation: 0.
  int32_t (*gaugeRelation)(int32_t view, int32_t index) = [](int32_t, int32_t) -> int32_t { return 0; };
  // The two status values a gauge shows, and whether the status state of
  // actor `index` hides its gauge. Awaits the status kinds: 0, 0; not
  // hidden.
  void (*gaugeStatusValues)(int32_t index, int32_t* a, int32_t* b) = [](int32_t, int32_t* a, int32_t* b) {
    *a = 0;
    *b = 0;
  };
  bool (*statusStateHidesGauge)(int32_t index) = [](int32_t) { return false; };
};

// The set in place: the installed one, else the defaults.
const ActorServices& GetActorServices();
// Null puts the defaults back. The set is not copied: it must stay alive
// until another is installed.
void InstallActorServices(const ActorServices* services);

// Unit 0..149's status record through the installed set; the record's
// defaults (side 2, side code 3, no strength) for any other index or unit.
ActorUnitStatusRecord UnitStatusRecordOf(int32_t unit);
