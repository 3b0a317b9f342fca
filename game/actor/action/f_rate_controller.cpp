/*
 * Runs timed rates: Start fills the shared fields, Update feeds a step to CountDown, and ReadRate
 * answers the rate. The classes differ in when the first step counts and in whether a read changes
 * the rate. Running out of time ends IsActive but leaves the rate as it stands until Stop or a new
 * Start.
 */
#include "game/actor/action/f_rate_controller.h"

namespace {

// The push-button parameters, unsigned bytes of the motion event record.
constexpr int32_t kNearStep = 7;
constexpr int32_t kFarStep = 8;
constexpr int32_t kStartRate = 9;
constexpr int32_t kKnee = 10;
constexpr int32_t kLimit = 11;

float ParamByte(const uint8_t* params, int32_t at) { return params != nullptr ? static_cast<float>(params[at]) : 0.0f; }

}  // namespace

void CFRateController::Start(float duration, float startRate, const uint8_t* startParams) {
  remaining = duration;
  rate = startRate;
  params = startParams;
  justStarted = 1;
}

void CFRateController::Stop() {
  remaining = 0.0f;
  rate = 0.0f;
  params = nullptr;
  justStarted = 0;
}

void CFRateController::CountDown(float step) {
  // An expired controller returns here, so a negative step cannot revive it.
  if (remaining <= 0.0f) return;
  remaining -= step;
  if (remaining <= 0.0f) remaining = 0.0f;
}

void CFRateController::Update(float step1, float) {
  if (!IsActive()) return;
  if (justStarted != 0) {
    justStarted = 0;
    return;
  }
  CountDown(step1);
}

void CPushButtonFRateController::Start(float duration, float startRate, const uint8_t* startParams) {
  CFRateController::Start(duration, startRate, startParams);
  rate = ParamByte(params, kStartRate) / 100.0f;
}

float CPushButtonFRateController::ReadRate(bool held) {
  if (!held) return rate;
  const float start = ParamByte(params, kStartRate) / 100.0f;
  const float knee = ParamByte(params, kKnee) / 10.0f;
  const float limit = ParamByte(params, kLimit) / 10.0f;
  const float near = ParamByte(params, kNearStep) / 100.0f;
  const float far = ParamByte(params, kFarStep) / 100.0f;
  // The step is taken per held read, not per Update. With bytes 7..11 of 5, 10, 50, 10, 20 the
  // rate starts at 0.5, grows by 0.05 up to the knee at 1.0, then by 0.10 until it is held at 2.0.
  if (limit > start) {
    rate += knee >= rate ? near : far;
    if (rate > limit) rate = limit;
  } else {
    rate -= knee <= rate ? near : far;
    if (rate < limit) rate = limit;
  }
  return rate;
}

void CPushButtonFRateController::Update(float, float step2) { CountDown(step2); }

float CDamageFRateController::ReadRate(bool) {
  if (justStarted != 0) {
    justStarted = 0;
    return 1.0f;
  }
  return rate;
}

void CDamageFRateController::Update(float step1, float) {
  // Until ReadRate has cleared justStarted no time is taken off, so the first 1.0 is not lost to
  // an early update.
  if (IsActive() && justStarted == 0) CountDown(step1);
}

void CValueRateController::Stop() {
  CFRateController::Stop();
  rate = 1.0f;
}

void CValueRateController::Update(float step1, float) { CountDown(step1); }
