/*
 * Turns the light tables into one container image: Triples flattens each three-float table row by
 * row, the class records are built by hand, and LinkDataContainerWriter lays the results out. The
 * order of the Add calls is the sub-file numbering, so moving one renumbers the tables after it.
 */
#include "tools/data_writers/light_params_writer.h"

#include "tools/data_writers/le_bytes.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace datawriters {

namespace {

std::vector<uint8_t> Triples(const std::vector<std::array<float, 3>>& rows) {
  std::vector<uint8_t> out;
  for (const auto& row : rows) {
    for (float v : row) AppendFloatLe(&out, v);
  }
  return out;
}

}  // namespace

std::vector<uint8_t> BuildLightParams(const LightParamsImage& image) {
  std::vector<uint8_t> classes;
  // These 24 bytes are record 0, so class k starts at byte 24 * (k + 1).
  for (int i = 0; i < 6; ++i) AppendFloatLe(&classes, 0.0f);
  for (const LightParamsImage::Class& c : image.classes) {
    AppendFloatLe(&classes, c.onTime);
    AppendFloatLe(&classes, c.offTime);
    AppendFloatLe(&classes, c.phaseSpread);
    AppendFloatLe(&classes, c.colourFactor);
    AppendFloatLe(&classes, c.jitterAmplitude);
    // Written as an integer to keep its bits: 1 must not become 1.0f.
    AppendLe(&classes, static_cast<uint32_t>(c.oneShot), 4);
  }
  LinkDataContainerWriter writer(0);
  writer.Add(std::vector<uint8_t>{});
  writer.Add(Triples(image.colours));
  writer.Add(Triples(image.attenuations));
  writer.Add(classes);
  writer.Add(Triples(image.extra));
  return writer.Build();
}

}  // namespace datawriters
