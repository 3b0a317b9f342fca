#pragma once
// IDemoEntryHost: the world operations of the entry start and playback
// whose owners lie below the demo layer: the actor manager, the active
// stage set, the camera slots, the resource registry with its motions and
// the BGM and battle sound managers. Every member calls its owner; the
// product uses GetDemoEntryHost(), and a test derives from the class to
// watch the calls it cares about.
//
// What the layer asks of the layers above, or of owners not built yet, is
// in DemoServices (demo_services.h); the demo layer's own objects (the
// actor, prop and event-object tables, the fade, the correction, the
// lighting tracks) are reached through the event scene and the globals.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct DemoActorHead;

class IDemoEntryHost {
 public:
  IDemoEntryHost() = default;
  virtual ~IDemoEntryHost() = default;
  IDemoEntryHost(const IDemoEntryHost&) = delete;
  IDemoEntryHost& operator=(const IDemoEntryHost&) = delete;

  // ---- the actor manager
  // The next free demo actor index (300..449); -1 when none is left.
  virtual int32_t TakeDemoActorIndex();
  // The next free object code (1252..1701); -1 when none is left.
  virtual int32_t TakeObjectCode();
  // Puts actor `index` at `position` facing `facing` (radians).
  virtual void PlaceActor(int32_t index, const hxgl::S_VECTOR4& position, float facing);
  // Hands actor `index` back: unlinked, destroyed, its index free again.
  // An empty slot is ignored.
  virtual void ReleaseActor(int32_t index);
  // The free demo actor indices 300..449 queued again in order.
  virtual void ResetDemoActorIndices();

  // ---- the stage (the active stage set)
  // Gimmick `index`: asked whether it is active (request 0) and, when it
  // is, reset (request 4).
  virtual void ResetStageGimmick(int32_t index);
  // Request 4 on every height object whose id is `id`.
  virtual void ResetStageHeightObjects(int32_t id);
  // Gimmick `index`, and every height object whose id is `id`, given
  // request 0 (the entry stopped).
  virtual void RestStageGimmick(int32_t index);
  virtual void RestStageHeightObjects(int32_t id);
  // The angle operation on gimmick `n` (radians).
  virtual void SetStageGimmickAngle(int32_t n, float angle);
  // The ground height under `point`.
  virtual float GroundHeightAt(const hxgl::S_VECTOR4& point);

  // ---- the camera slots
  // The kind of camera slot 0's view module; -1 while it has none.
  virtual int32_t CameraViewKind();
  // A view request on slot 0 (0 the game's own camera, 1 the motion
  // view), taken at the next camera update.
  virtual void RequestCameraView(int32_t request);
  // The first camera slot's heading (radians); 0 without a render manager.
  virtual float CameraHeading();

  // ---- the resource registry (gDemoResourceRegistry)
  // Finds a motion (list A) or an actor resource (list B) with one
  // reference added; null when absent.
  virtual void* FindMotionA(int32_t id);
  virtual void* FindResourceB(int32_t number, int32_t group);
  // Queues an id for release.
  virtual void QueueReleaseA(int32_t id);
  virtual void QueueReleaseB(int32_t id);
  // Drops one reference of a held motion.
  virtual void ReleaseMotion(void* motion);
  virtual void TickRegistry(float s);
  // True when due work was handed to the loading thread.
  virtual bool HandOverRegistryWork();
  // A motion's frame count and rate (frames per second); false for none.
  virtual bool DescribeMotion(void* motion, int32_t* frameCount, float* rate);
  // The position output of the motion's first track at a time (16.16
  // frames).
  virtual void SampleMotionPosition(void* motion, int32_t fixedTime, hxgl::S_VECTOR4* out);

  // ---- the BGM and battle sound managers
  // The number the main track plays; -1 without music.
  virtual int32_t CurrentBgmNumber();
  // The battle sound manager's first and second BGM numbers (-1 without
  // the manager).
  virtual void BattleBgmNumbers(int32_t* first, int32_t* second);
  virtual void StopBgm(int32_t fadeMs);
  virtual void StopSecondBgm(int32_t fadeMs);
};

// The product's host: every member on its owner.
IDemoEntryHost* GetDemoEntryHost();

// The demo actor's index, taken from `host` on the head's first use (its
// bound byte then set); -1 stays without a host.
int32_t BindDemoActorIndex(DemoActorHead* head, IDemoEntryHost* host);
