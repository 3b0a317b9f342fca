#pragma once
// Rate controllers: a timed rate (a playback-speed factor or a plain
// number) that a motion-node action reads for some frames. Four classes
// share one interface:
//   CFRateController            plain; the first update after a start is skipped
//   CPushButtonFRateController  grows or shrinks while a button is held
//   CDamageFRateController      its first read after a start answers 1.0
//   CValueRateController        rests at 1.0
// The action owns seven by value and re-types them in place (Setup gives
// them their classes, Reset makes them plain again), so every class has
// the same size and no resources.

#include <cstdint>

class CFRateController {
 public:
  CFRateController() = default;
  CFRateController(const CFRateController&) = delete;
  CFRateController& operator=(const CFRateController&) = delete;

  // Slots in table order; slot 0 is the destructor (it releases nothing).
  virtual ~CFRateController() = default;
  // `params` is the motion event record that started the controller.
  virtual void Start(float duration, float startRate, const uint8_t* startParams);  // 1
  virtual void Stop();                                                             // 2
  virtual bool IsActive() { return remaining > 0.0f; }                             // 3
  virtual float ReadRate(bool) { return rate; }                                    // 4
  virtual float GetRate() { return rate; }                                         // 5
  virtual void Update(float step1, float step2);                                   // 6

  float remaining = 0.0f;  // frames left; active while above 0
  float rate = 0.0f;
  const uint8_t* params = nullptr;
  uint8_t justStarted = 0;

 protected:
  // remaining -= step, stopping at exactly 0.
  void CountDown(float step);
};

// Reads bytes 7-11 of its parameter record: near step and far step
// (percent per read), start rate (percent), knee and limit (tenths).
class CPushButtonFRateController : public CFRateController {
 public:
  void Start(float duration, float startRate, const uint8_t* startParams) override;
  float ReadRate(bool held) override;
  void Update(float step1, float step2) override;
};

class CDamageFRateController : public CFRateController {
 public:
  float ReadRate(bool held) override;
  void Update(float step1, float step2) override;
};

class CValueRateController : public CFRateController {
 public:
  CValueRateController() { rate = 1.0f; }
  void Stop() override;
  void Update(float step1, float step2) override;
};

static_assert(sizeof(CPushButtonFRateController) == sizeof(CFRateController));
static_assert(sizeof(CDamageFRateController) == sizeof(CFRateController));
static_assert(sizeof(CValueRateController) == sizeof(CFRateController));
