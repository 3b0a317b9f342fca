#include "platform/testkit/audio_capture.h"

namespace pf::testkit {

AudioCapture::AudioCapture() {
  audio::SetCaptureDevice(audio::CaptureDevice{});
  audio::SetCallLogging(true);
  audio::SetMasterCapture(true);
}

AudioCapture::~AudioCapture() {
  audio::SetCallLogging(false);
  audio::SetMasterCapture(false);
  audio::SetCaptureDevice(audio::CaptureDevice{});
}

AudioCapture& AudioCapture::SetDevice(uint32_t channels, uint32_t channelMask) {
  audio::CaptureDevice device;
  device.channels = channels;
  device.channelMask = channelMask;
  audio::SetCaptureDevice(device);
  return *this;
}

AudioCapture& AudioCapture::RemoveDevice() {
  audio::CaptureDevice device;
  device.present = false;
  audio::SetCaptureDevice(device);
  return *this;
}

void AudioCapture::RenderQuanta(uint32_t count) { audio::RunCapturePasses(count); }

audio::CEngine* AudioCapture::Engine() const {
  const std::vector<audio::CEngine*> engines = audio::LiveEngines();
  return engines.size() == 1 ? engines[0] : nullptr;
}

std::vector<audio::AudioCall> AudioCapture::VoiceLog() const {
  audio::CEngine* engine = Engine();
  return engine != nullptr ? engine->CallLog() : std::vector<audio::AudioCall>{};
}

}  // namespace pf::testkit

namespace pf::testkit {

std::vector<float> AudioCapture::Master() const {
  audio::CEngine* engine = Engine();
  return engine != nullptr ? engine->MasterOutput() : std::vector<float>{};
}

}  // namespace pf::testkit
