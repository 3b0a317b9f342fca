#pragma once
// CActModulePositionBase: where an actor stands, faces and how fast it
// moves. The base keeps no motion position and no heights (ground 0, grid
// 0, ceiling 30,000), so its ground tests measure against height 0.
//
// Units: world units (the stage is 128,000 square), radians, time steps
// as the callers pass them (1.0 = one frame).

#include <cstdint>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/vector4.h"

class CActModulePositionBase {
 public:
  CActModulePositionBase() = default;
  CActModulePositionBase(const CActModulePositionBase&) = delete;
  CActModulePositionBase& operator=(const CActModulePositionBase&) = delete;

  // Slots in table order; slot 0 is the destructor.
  virtual ~CActModulePositionBase() = default;
  virtual void BeginStep() {}                                               // 1
  virtual void Reset();                                                     // 2
  virtual void SetMotionPosition(const hxgl::S_VECTOR4*) {}                       // 3
  virtual void SetMotionHeight(float) {}                                    // 4
  virtual void KeepMotionAboveGround() {}                                   // 5
  virtual void PlaceMotionOnGround() {}                                     // 6
  virtual void AddMotionOffset(const hxgl::S_VECTOR4*) {}                         // 7
  virtual void AddMotionHeight(float) {}                                    // 8
  virtual const hxgl::S_VECTOR4* GetMotionPosition() { return &Position; }        // 9
  virtual void SetPreCollisionPosition(const hxgl::S_VECTOR4*) {}                 // 10
  virtual const hxgl::S_VECTOR4* GetPreCollisionPosition() { return &Position; }  // 11
  virtual void SetCollisionVectorA(const hxgl::S_VECTOR4*) {}                     // 12
  virtual const hxgl::S_VECTOR4* GetCollisionVectorA() { return &Position; }      // 13
  virtual void SetCollisionVectorB(const hxgl::S_VECTOR4*) {}                     // 14
  virtual const hxgl::S_VECTOR4* GetCollisionVectorB() { return &Position; }      // 15
  virtual void SetMotionVector(const hxgl::S_VECTOR4*) {}                         // 16
  virtual const hxgl::S_VECTOR4* GetMotionVector() { return &Position; }          // 17
  virtual void SetVelocity(const hxgl::S_VECTOR4*) {}                             // 18
  virtual const hxgl::S_VECTOR4* GetVelocity() { return &kZero; }                 // 19
  virtual void SetStepStartPosition(const hxgl::S_VECTOR4*) {}                    // 20
  virtual const hxgl::S_VECTOR4* GetStepRotation() { return &kZero; }             // 21
  virtual void AdvanceTransform(float, float, float, float) {}              // 22
  virtual void ScaleVelocity(float) {}                                      // 23
  virtual const hxgl::S_VECTOR4* GetReferencePosition() { return &Position; }     // 24
  virtual const hxgl::S_VECTOR4* GetRotation() { return &Rotation; }              // 25
  virtual const hxgl::S_VECTOR4* GetGroundNormal() { return &kUp; }               // 26
  virtual float GetGroundHeight() { return 0.0f; }                          // 27
  virtual void SetGroundHeight(float) {}                                    // 28
  virtual float GetGridHeight() { return 0.0f; }                            // 29
  virtual float GetCeilingHeight() { return 30000.0f; }                     // 30
  virtual void AddLocalMotionOffset(const hxgl::S_VECTOR4*) {}                    // 31
  virtual void RotateMotionAroundPosition(float) {}                         // 32
  virtual float GetGroundTilt() { return 0.0f; }                            // 33
  virtual float GetGroundTiltAzimuth() { return 0.0f; }                     // 34
  virtual float GetSlopeAlongFacing() { return 0.0f; }                      // 35
  virtual int32_t GetGroundSurfaceId() { return -1; }                       // 36
  virtual bool IsHeightUpdated() { return false; }                          // 37
  virtual void ClearHeightUpdated() {}                                      // 38
  virtual bool IsOnGroundAt(bool exact, float vy, float y);                 // 39
  virtual bool IsOnGroundWith(bool exact, float vy) {                       // 40
    return IsOnGroundAt(exact, vy, Position.y);
  }
  virtual bool IsOnGround(bool exact) { return IsOnGroundWith(exact, VerticalSpeed); }  // 41
  virtual bool IsLanding(bool predict, float vy, float y);                  // 42
  virtual void DecaySpeed(float dt);                                        // 43
  virtual void BrakeFastSpeed(float dt);                                    // 44
  virtual void ApplyGravity(float dt, bool heavy);                          // 45
  virtual void BrakeSpeed(float dt);                                        // 46
  virtual void ApplyFall(float dt, float lift, bool heavy);                 // 47
  virtual void UpdateHeights(const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*, float, float) {}  // 48
  virtual void MoveHeightsAlongSlope(float, float, float) {}                // 49
  virtual void Land() {}                                                    // 50
  virtual void ApplyCeiling(float) {}                                       // 51

  // VerticalSpeed := vy clamped to [-32k, 64k], k = 2 when heavy, else 1.
  void SetVerticalSpeed(float vy, bool heavy);
  // Places the actor at a point: the current position, the motion
  // position (slot 3), the previous position and the three collision
  // positions (slots 10, 12, 14) all take it, so the first step's travel
  // (previous to current) starts where the actor was placed.
  void SetPositionFromVector(const hxgl::S_VECTOR4* point);

  static constexpr hxgl::S_VECTOR4 kZero{0.0f, 0.0f, 0.0f, 0.0f};
  static constexpr hxgl::S_VECTOR4 kUp{0.0f, 1.0f, 0.0f, 0.0f};

  float MoveSpeed = 0.0f;            // never left negative by the brakes
  float VerticalSpeed = 0.0f;        // positive upwards
  float MoveDirection = hxgl::kTwoPi;      // 2 pi: no direction
  hxgl::S_VECTOR4 Position{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 PreviousPosition{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 CollisionCorrection{0.0f, 0.0f, 0.0f, 1.0f};  // (0, 0, 0, 0) after Reset
  hxgl::S_VECTOR4 Rotation{0.0f, 0.0f, 0.0f, 0.0f};             // pitch, yaw, roll
  float TurnRequestTime = -1.0f;     // a request runs while its time is above 0
  float TurnRequestAngle = hxgl::kTwoPi;
  float FaceRequestTime = -1.0f;
  float FaceRequestAngle = hxgl::kTwoPi;
  float FacePoint[3] = {0.0f, 0.0f, 0.0f};
  float FacePointTime = -1.0f;
};
