/*
 * Serialises one event spec in a single pass with no padding between fields, so the order of the
 * appends is the record layout; the field sizes add up to the 40 bytes reserved.
 */
#include "tools/data_writers/motion_effect_event_writer.h"

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

namespace {

// Going through uint16_t keeps a negative value from being sign-extended when it is widened: -1
// goes out as FF FF.
void AppendI16(std::vector<uint8_t>* out, int16_t value) { AppendLe(out, static_cast<uint16_t>(value), 2); }

}  // namespace

std::vector<uint8_t> BuildMotionEffectEvent(const MotionEffectEventSpec& spec) {
  std::vector<uint8_t> out;
  out.reserve(40);
  for (const int16_t v : spec.rotation) AppendI16(&out, v);
  for (const int16_t v : spec.scale) AppendI16(&out, v);
  AppendI16(&out, spec.effect);
  for (const int16_t v : spec.offset) AppendI16(&out, v);
  AppendLe(&out, spec.startFrame, 2);
  AppendLe(&out, spec.endFrame, 2);
  out.push_back(static_cast<uint8_t>(spec.fade));
  out.push_back(0);
  out.push_back(static_cast<uint8_t>(spec.node));
  out.push_back(static_cast<uint8_t>(spec.kind));
  out.push_back(spec.type);
  out.push_back(0);
  AppendI16(&out, spec.pairKeyA);
  AppendI16(&out, spec.pairKeyB);
  AppendI16(&out, spec.endKeyA);
  AppendI16(&out, spec.endKeyB);
  return out;
}

}  // namespace datawriters
