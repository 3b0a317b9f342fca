#pragma once
// Added states: a small timed or constant modifier of kind 0..60 linked to
// an actor's motion-node action. CActAddStateBase is the abstract record;
// five classes give its lifetimes:
//   CActAddStateConst       until removed, constant value
//   CActAddStateTL          a timeline of N frames
//   CActAddStateSed         a timeline and the motion event record that gave it
//   CActAddStateInterval    until removed, pulses every P frames
//   CActAddStateTLInterval  a timeline of N frames that pulses every P frames
// Pulsing classes show their value only in pulse frames.
//
// Every record lives in a block of the actor manager's added-state pool;
// CreateAddedState builds one in place and ReleaseAddState destroys it and
// gives the block back, each holding the pool's lock for one take or one
// return. The records have no owner besides the list they are linked into.

#include <cstdint>

struct ActorManager;

inline constexpr int32_t kAddedStateKindCount = 61;  // kinds 0..60

class CActAddStateBase {
 public:
  CActAddStateBase() = default;
  CActAddStateBase(const CActAddStateBase&) = delete;
  CActAddStateBase& operator=(const CActAddStateBase&) = delete;

  // Slots in table order; slot 0 is the destructor (it releases nothing).
  virtual ~CActAddStateBase() = default;
  virtual void Reset();                                                       // 1
  virtual bool Step(float dt) = 0;                                            // 2: true = ended
  virtual float GetValue() { return 0.0f; }                                   // 3
  virtual int32_t GetValueInt() { return 0; }                                 // 4
  virtual void InitInt(int32_t, int32_t) {}                                   // 5
  virtual void InitFloat(int32_t, float) {}                                   // 6
  virtual void Refresh(float) {}                                              // 7
  virtual void ExtendRemaining(float) {}                                      // 8
  virtual void OfferRecord(const uint8_t*) {}                                 // 9
  virtual void InitTimed(int32_t, float, float) {}                            // 10
  virtual void InitTimedInt(int32_t, float, int32_t) {}                       // 11
  virtual void InitTimedPlain(int32_t, float) {}                              // 12
  virtual void InitTimedInterval(int32_t, float, float, float) {}             // 13
  virtual void InitTimedIntervalInt(int32_t, float, float, int32_t) {}        // 14
  virtual void InitWithRecord(int32_t, float, const uint8_t*) {}              // 15
  virtual float GetElapsedRatio() { return 0.0f; }                            // 16
  virtual const uint8_t* GetRecord() { return nullptr; }                      // 17
  virtual float GetElapsed() { return 0.0f; }                                 // 18
  virtual float GetRemaining() { return 0.0f; }                               // 19
  virtual bool IsValid() { return kind >= 0 && kind < kAddedStateKindCount; }  // 20
  virtual void GetTimes(float*, float*, float*) {}                            // 21
  virtual void InitFull(int32_t, float, float, float) {}                      // 22

  // The value is 32 bits that a kind's users read as float or as integer.
  float ValueFloat() const;
  int32_t ValueInt() const { return static_cast<int32_t>(valueBits); }
  void SetValueFloat(float v);
  void SetValueInt(int32_t v) { valueBits = static_cast<uint32_t>(v); }

  int32_t kind = -1;  // -1: unset
  uint32_t valueBits = 0;
  CActAddStateBase* next = nullptr;  // the owner's list
};

class CActAddStateConst : public CActAddStateBase {
 public:
  bool Step(float) override { return false; }
  float GetValue() override { return ValueFloat(); }
  int32_t GetValueInt() override { return ValueInt(); }
  void InitInt(int32_t k, int32_t v) override;
  void InitFloat(int32_t k, float v) override;
};

// {total, remaining}: what GetTimeline hands out.
struct AddStateTimeline {
  float total = 0.0f;  // 0: the timeline is off
  float remaining = 0.0f;
};

class CActAddStateTL : public CActAddStateBase {
 public:
  void Reset() override;
  bool Step(float dt) override { return StepTimeline(dt); }
  float GetValue() override { return ValueFloat(); }
  int32_t GetValueInt() override { return ValueInt(); }
  void Refresh(float n) override;
  void ExtendRemaining(float n) override;
  void InitTimed(int32_t k, float n, float v) override;
  void InitTimedInt(int32_t k, float n, int32_t v) override;
  void InitTimedPlain(int32_t k, float n) override;
  float GetElapsedRatio() override;
  float GetElapsed() override { return timeline.total - timeline.remaining; }
  float GetRemaining() override { return timeline.remaining; }
  void GetTimes(float* value, float* elapsed, float* total) override;
  void InitFull(int32_t k, float v, float remaining, float total) override;
  virtual AddStateTimeline* GetTimeline() { return &timeline; }       // 23
  virtual AddStateTimeline* GetTimelineAlias() { return &timeline; }  // 24

  AddStateTimeline timeline;

 protected:
  bool StepTimeline(float dt);
};

class CActAddStateSed : public CActAddStateTL {
 public:
  void Reset() override;
  void OfferRecord(const uint8_t* record) override;
  void InitWithRecord(int32_t k, float n, const uint8_t* record) override;
  const uint8_t* GetRecord() override { return record; }

  // The motion event record that gave or last refreshed the state; its
  // 16-bit length sits at byte 4.
  const uint8_t* record = nullptr;
};

class CActAddStateInterval : public CActAddStateBase {
 public:
  void Reset() override;
  bool Step(float dt) override;
  float GetValue() override { return pulse != 0 ? ValueFloat() : 0.0f; }
  int32_t GetValueInt() override { return pulse != 0 ? ValueInt() : 0; }
  void ExtendRemaining(float n) override;
  void InitTimed(int32_t k, float n, float v) override;
  void InitTimedInt(int32_t k, float n, int32_t v) override;
  void InitTimedPlain(int32_t k, float n) override;
  float GetElapsed() override { return elapsed; }

  float period = 0.0f;
  float countdown = 0.0f;
  float elapsed = 0.0f;
  uint8_t pulse = 0;
};

class CActAddStateTLInterval : public CActAddStateTL {
 public:
  void Reset() override;
  bool Step(float dt) override;
  float GetValue() override { return pulse != 0 ? ValueFloat() : 0.0f; }
  int32_t GetValueInt() override { return pulse != 0 ? ValueInt() : 0; }
  // Timeline-only initialisers do not apply to an interval on a timeline.
  void InitTimed(int32_t, float, float) override {}
  void InitTimedInt(int32_t, float, int32_t) override {}
  void InitTimedPlain(int32_t, float) override {}
  void InitTimedInterval(int32_t k, float n, float p, float v) override;
  void InitTimedIntervalInt(int32_t k, float n, float p, int32_t v) override;
  bool IsValid() override { return CActAddStateBase::IsValid() && pulse != 0; }

  float period = 0.0f;
  float countdown = 0.0f;
  uint8_t pulse = 0;
};

// An actor's count of added states of one kind: kinds 4, 5 and 42 count
// each state up and down, the others are only on or off.
inline bool IsCountedAddStateKind(int32_t kind) { return kind == 4 || kind == 5 || kind == 42; }
inline void CountAddStateIn(uint8_t& count, int32_t kind) {
  if (!IsCountedAddStateKind(kind)) count = 1;
  else if (count < 255) ++count;
}
inline void CountAddStateOut(uint8_t& count, int32_t kind) {
  count = IsCountedAddStateKind(kind) && count > 0 ? static_cast<uint8_t>(count - 1) : 0;
}

// Bytes a pool block needs for any added-state class.
uint32_t AddedStateBlockSize();

// Builds a record of the kind's class in a block of the manager's pool
// (kind -1, the rest zero). Null, with no block taken, for a kind outside
// 0..60, no manager or an exhausted pool.
CActAddStateBase* CreateAddedState(int32_t kind, ActorManager* pool);
// Destroys the record in place and puts its block back on the pool's free
// list. Null does nothing.
void ReleaseAddState(CActAddStateBase* state, ActorManager* pool);
