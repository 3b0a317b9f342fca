#pragma once
// CActModuleActionBase: the base of every action module. The actor core
// runs its frame operations; the base answers each with nothing or a
// neutral value, so the base itself serves as the action of still kinds.

#include <cstdint>

#include "engine/core/math/vector4.h"

class CActModuleStatusBase;
class CActModuleInputBase;
class CActModulePositionBase;
class CActModuleModelBase;
class CActModuleBehaviorBase;
class CActModuleMotionBase;
class CActModuleCollisionBase;

class CActModuleActionBase {
 public:
  CActModuleActionBase() = default;
  CActModuleActionBase(const CActModuleActionBase&) = delete;
  CActModuleActionBase& operator=(const CActModuleActionBase&) = delete;

  // Slots in table order; slot 0 is the destructor.
  virtual ~CActModuleActionBase() = default;
  virtual void Setup() {}  // 1
  virtual void Reset() {   // 2
    previousStep = 1.0f;
    frameStep = 1.0f;
    actionTime = -1.0f;
    totalTime = -1.0f;
    counter = 0;
    actionFlags = 0;
  }
  virtual void Start() {}                                        // 3
  virtual void StartB() {}                                       // 4
  virtual void StartC() {}                                       // 5
  virtual void AdvanceTime(float) {}                             // 6
  virtual void Decide(bool) {}                                   // 7
  virtual void UpdateState(bool) {}                              // 8
  virtual void EndStep() {}                                      // 9
  virtual bool BeginStep() { return false; }                     // 10
  virtual void AfterTime() {}                                    // 11
  virtual void AdvanceMotion(CActModuleMotionBase*) {}           // 12
  virtual void EventThink() {}                                   // 13
  virtual void PositionStageA(CActModulePositionBase*) {}        // 14
  virtual void PositionStageB(CActModulePositionBase*) {}        // 15
  virtual void PositionStageC(CActModulePositionBase*) {}        // 16
  virtual void ApplyMotionToPosition(CActModulePositionBase*, int32_t) {}  // 17
  virtual void UpdateMotion(CActModuleMotionBase*, int32_t) {}   // 18
  virtual void AfterCollision(CActModulePositionBase*) {}        // 19
  virtual void UpdateModel(CActModuleModelBase*) {}              // 20
  virtual void UpdateCollision(CActModuleCollisionBase*) {}      // 21
  virtual void PlaceAfterSetup(CActModulePositionBase*) {}       // 22
  virtual void SyncStatus(CActModuleStatusBase*) {}              // 23
  virtual void FinishPosition(CActModulePositionBase*) {}        // 24
  virtual void BindParamRecord(const void*, int32_t) {}          // 25
  virtual void SetParamA(uint32_t) {}                            // 26
  // An opaque 32-bit value the shot passes on to its follow-up shots.
  virtual void SetParamB(uint32_t) {}                            // 27
  virtual int32_t GetHitShapeKind() { return 0; }                // 28
  virtual float GetHitSizeA() { return 10.0f; }                  // 29
  virtual float GetHitSizeB() { return 10.0f; }                  // 30
  virtual float GetHitSizeC() { return 10.0f; }                  // 31
  virtual int32_t GetHitAttribute() { return 100; }              // 32
  virtual int32_t GetNodeId() { return -1; }                     // 33
  virtual const float* GetTint(int32_t) {                        // 34
    static const float kNoTint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    return kNoTint;
  }
  virtual void GetVectorA(float* out) { Zero4(out); }            // 35
  virtual void GetVectorB(float* out) { Zero4(out); }            // 36
  virtual void GetVectorC(float* out) { Zero4(out); }            // 37
  virtual void GetVectorD(float* out, float* a, float* b) {      // 38
    Zero4(out);
    *a = 0.0f;
    *b = 0.0f;
  }
  virtual void GetFacing(float* out) {                           // 39
    Zero4(out);
    out[2] = 1.0f;
  }
  virtual float GetActionTime() { return actionTime; }           // 40
  virtual int32_t CountAddedStates(int32_t) { return 0; }        // 41
  virtual float GetAddedStateTime(int32_t) { return 0.0f; }      // 42
  virtual void ProcessAddedStates(int32_t) {}                    // 43
  virtual int32_t GetNodeTableSelector() { return -1; }          // 44
  // The actor core asks these of any action module (a player's framing for
  // the camera, the action test, the node-table selector); the motion-node
  // family declares the slots between and after them.
  // The camera's framing of the action: eye and look-at points and the
  // framing mode (0: nothing to frame).
  virtual int32_t GetFramingPoints(hxgl::S_VECTOR4*, hxgl::S_VECTOR4*) { return 0; }     // 45
  virtual bool GetFramingDistanceHint(float*) { return false; }                            // 46
  virtual bool GetFramingDistanceHintB(float* out) { return GetFramingDistanceHint(out); }  // 47
  virtual bool TestActionState(int32_t) { return false; }        // 48
  virtual void SetNodeTableSelector(int32_t) {}                  // 55
  virtual void ClearNodeTableSelector() {}                       // 56
  // The current motion record's clash data: whether its flag word 0 has
  // 0x8000 (the motion may clash) and its clash class (1 and 2 clash with
  // their own class). The motion record is not carried by the actions
  // yet, so no motion clashes until it is.
  virtual bool CanMotionClash() { return false; }
  virtual int32_t GetMotionClashClass() { return 0; }
  // The type byte of the running motion node, which the arms behaviour
  // reads; -1 without one. The motion node records do not carry the byte,
  // so every action answers -1 until they do.
  virtual int32_t GetRunningNodeType() { return -1; }
  // The running motion node's flag byte (bits 1 and 2 hold the kinds 16
  // and 17, bits 6 and 7 ask for one-shot effects) and its mark bytes by
  // number, which the human effect module follows. The node records do
  // not carry them yet, so every action answers 0 and false until they do.
  virtual uint8_t GetRunningNodeFlagByte() { return 0; }
  virtual bool TestRunningNodeMark(int32_t) { return false; }
  // The weapon slot 1..4 of the actor's weapon set the action fights
  // with (a character whose record takes its weapon from the action reads
  // it); 0 for none.
  virtual int32_t GetWeaponSlot() { return 0; }
  // The attacks chained in the running attack string; 0 for actions
  // without strings.
  virtual uint32_t GetChainCount() { return 0; }
  // The float value of the current motion node (the first node when none
  // is current). The node records do not carry it yet, so every action
  // answers 0 until they do.
  virtual float GetCurrentNodeValue() { return 0.0f; }
  // The body of an object actor (shots, thrown objects, traps): its status
  // asks the action, whose object data know it. Actions without object data
  // give the status record's neutral answers.
  virtual int32_t GetObjectBodyClass() { return 0; }
  virtual float GetObjectBodyHeight() { return 10.0f; }
  virtual float GetObjectBodyRadius() { return 10.0f; }
  virtual float GetObjectBodySubRadius() { return 10.0f; }
  virtual int32_t GetObjectSizePercent() { return 100; }

  // Links, wired by the spawn: status, input, position, model, behaviour;
  // never owned.
  CActModuleStatusBase* status = nullptr;
  CActModuleInputBase* input = nullptr;
  CActModulePositionBase* position = nullptr;
  CActModuleModelBase* model = nullptr;
  CActModuleBehaviorBase* behavior = nullptr;
  float previousStep = 1.0f;  // ticks of the previous frame
  float frameStep = 1.0f;     // ticks of this frame after every slow-down and speed-up
  float actionTime = -1.0f;   // ticks in the current action (node frame); -1 none yet
  float totalTime = -1.0f;    // ticks since the action started
  int32_t counter = 0;        // the motion-node family: same node entered in a row
  // When set, direction queries read this module instead of `position`.
  CActModulePositionBase* facingSource = nullptr;
  // Bit 0: item taken (item actors); 5: push-out offset present; 14: the
  // lead actor's action bit; 40: an engagement started; 48: motion resync
  // request of kinds 43-44.
  uint64_t actionFlags = 0;

  // State the actor core reads and writes on every action module; the
  // action library gives it its meaning.
  uint32_t modeWord = 0;                           // bit 0x2000: mode 18 (modes up to 39)
  hxgl::S_VECTOR4 pushOutOffset{0.0f, 0.0f, 0.0f, 0.0f};  // pending push between actors
  float endOfFrameValue = 0.0f;                    // handed to Status slot 33 each frame
  uint8_t engagement = 0;
  uint8_t grabCount = 0;                            // humans this actor holds in a grab
  int32_t actionValue = 0;
  const uint8_t* currentEntry = nullptr;           // mode byte first; null: no entry
  // The objects this actor's attacks keep in the world: actor indices
  // filled from the front, -1 free (the attack pairs keep the list), and
  // the count of those whose definition asks to be counted.
  int32_t attackObjects[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  uint8_t attackObjectCounter = 0;
  // Motion-node numbers (-1 empty) of this actor's node table whose link
  // byte ties one of its attack-object groups to its motion; an object
  // that follows such a node keeps its number in `linkedNode`.
  int16_t linkedNodes[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int16_t linkedNode = -1;
  // Above 0 while the actor's aura shows on its held weapons.
  uint8_t auraCounter = 0;
  // The elements the actor's attacks carry, one bit per element type 0..7;
  // the second byte, when not 0, stands in for the first.
  uint8_t elementBytes[2] = {0, 0};
  // The point a chain weapon reaches for, valid while the second flag word
  // has 0x200.
  hxgl::S_VECTOR4 weaponTarget{0.0f, 0.0f, 0.0f, 1.0f};

 private:
  static void Zero4(float* out) { out[0] = out[1] = out[2] = out[3] = 0.0f; }
};

// Calls StartB or StartC of the action of the actor at `index` in the
// actor manager's table; an index outside 0..1,802, an empty slot or no
// manager does nothing.
void StartActorActionB(int32_t index);
void StartActorActionC(int32_t index);
// The action state query of the actor at `index`: false for no actor and
// for kinds 49..56, else its action's TestActionState(code).
bool QueryActorActionState(int32_t index, int32_t code);
// The same query for the actor battle unit `unit` is bound to; false
// without such a unit.
bool QueryUnitActorActionState(int32_t unit, int32_t code);
