/*
 * Builds a shader library image front to back, then fills in the header once the offsets are
 * known. After the header come the name, groups, variants, pass table with its records, sampler
 * names, shader tables, accessories and extension; this resident part ends where the shader code
 * begins. Offsets that point forward are reserved as zeros and patched later. The layout struct
 * gathers the positions for both the header and the caller.
 */
#include "tools/data_writers/lhsq_writer.h"

#include <algorithm>
#include <cstring>

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

namespace {

constexpr uint32_t kHeaderSize = 184;
constexpr uint32_t kEntrySize[6] = {48, 4, 16, 8, 40, 4};

uint32_t Here(const std::vector<uint8_t>& out) { return static_cast<uint32_t>(out.size()); }

void Align4(std::vector<uint8_t>* out) {
  while (out->size() % 4 != 0) out->push_back(0);
}

void AppendText(std::vector<uint8_t>* out, const std::string& text) {
  out->insert(out->end(), text.begin(), text.end());
  out->push_back(0);
}

// Resizing also cuts longer input, so every entry keeps the exact stride of its table.
void AppendPadded(std::vector<uint8_t>* out, const std::vector<uint8_t>& bytes, size_t size) {
  std::vector<uint8_t> padded(bytes);
  padded.resize(size, 0);
  out->insert(out->end(), padded.begin(), padded.end());
}

}  // namespace

// Base-27 rolling hash modulo 2^32: "ab" gives 97 * 27 + 98 = 2717. The signed char cast makes
// bytes from 0x80 up count as negative whether or not the platform's char is signed.
uint32_t LhsqHash(const std::string& name) {
  uint32_t h = 0;
  for (char c : name) h = h * 27u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
  return h;
}

// `bytes` is a minimum: two words with 16 give 8 zero bytes of padding, while with 4 all 8 bytes
// stay.
std::vector<uint8_t> LhsqWords(const std::vector<uint32_t>& words, size_t bytes) {
  std::vector<uint8_t> out;
  for (uint32_t w : words) AppendLe(&out, w, 4);
  out.resize(std::max(bytes, out.size()), 0);
  return out;
}

std::vector<uint8_t> BuildLhsq(const LhsqLibrary& lib, LhsqLayout* layoutOut) {
  LhsqLayout layout;
  std::vector<uint8_t> out(kHeaderSize, 0);
  std::memcpy(out.data(), "LHSQ7110", 8);
  if (lib.inlineName) {
    // At most 35 bytes go in at 16, so byte 51 stays zero as the terminator before the field at
    // 52.
    std::memcpy(out.data() + 16, lib.name.data(), std::min<size_t>(lib.name.size(), 35));
  } else {
    layout.nameOffset = Here(out);
    AppendText(&out, lib.name);
  }
  Align4(&out);
  for (uint32_t k = 0; k < 6; ++k) {
    // 0 stands for an empty group; no real offset can be 0, since the header comes first.
    layout.groupOffsets[k] = lib.groups[k].empty() ? 0 : Here(out);
    for (const auto& entry : lib.groups[k]) AppendPadded(&out, entry, kEntrySize[k]);
  }
  layout.variantOffset = lib.variants.empty() ? 0 : Here(out);
  for (const auto& variant : lib.variants) AppendPadded(&out, variant, lib.variantSize);
  Align4(&out);

  // One entry per combination, with empty dimensions counting as 1: two passes, groups of 3 and 2
  // and four variants give 48 entries, a 384-byte table.
  uint64_t entries = std::max<uint32_t>(lib.passesPerTechnique, 1);
  for (uint32_t k = 0; k < 6; ++k) entries *= std::max<size_t>(lib.groups[k].size(), 1);
  entries *= std::max<size_t>(lib.variants.size(), 1);
  layout.passEntries = static_cast<uint32_t>(entries);
  layout.passTableOffset = Here(out);
  out.resize(out.size() + entries * 8, 0);
  // Records and their sampler names follow the table; names last.
  layout.firstPassRecord = Here(out);
  std::vector<uint32_t> recordOffsets;
  std::vector<std::pair<size_t, const std::string*>> namePatches;
  const LhsqPass none;
  for (uint64_t i = 0; i < entries; ++i) {
    // Slots past the end of `lib.passes` use `none`, and passes beyond the table are ignored.
    // `namePatches` keeps pointers to the sampler names, so `none` has to outlive this loop.
    const LhsqPass& pass = i < lib.passes.size() ? lib.passes[i] : none;
    recordOffsets.push_back(Here(out));
    AppendLe(&out, pass.samplers.size(), 2);
    AppendLe(&out, pass.extraSamplers, 2);
    for (const LhsqSampler& s : pass.samplers) {
      AppendLe(&out, s.vertexKind, 2);
      AppendLe(&out, s.pixelKind, 2);
      AppendLe(&out, static_cast<uint16_t>(s.stage), 2);
      AppendLe(&out, static_cast<uint16_t>(s.texCoordSet), 2);
      namePatches.emplace_back(out.size(), &s.name);
      AppendLe(&out, 0, 4);
    }
    const size_t at = layout.passTableOffset + i * 8;
    PutLe(&out, at, static_cast<uint16_t>(pass.vertexShader), 2);
    PutLe(&out, at + 2, static_cast<uint16_t>(pass.pixelShader), 2);
    PutLe(&out, at + 4, recordOffsets.back(), 4);
  }
  // The name offset counts from the start of the image and is patched before the text is appended,
  // while the end is still the name's first byte. Equal names are written again for each sampler.
  for (const auto& [at, name] : namePatches) {
    PutLe(&out, at, Here(out), 4);
    AppendText(&out, *name);
  }
  Align4(&out);

  // Code offsets count from the start of the code area and run on from vertex to pixel shaders:
  // vertex blobs of 100 and 60 bytes put the first pixel blob at 160. The order of the two calls
  // below must match the order in which the blobs are appended.
  uint32_t codeOffset = 0;
  auto shaderTable = [&](const std::vector<std::vector<uint8_t>>& blobs) {
    const uint32_t table = blobs.empty() ? 0 : Here(out);
    for (const auto& blob : blobs) {
      AppendLe(&out, codeOffset, 4);
      AppendLe(&out, blob.size(), 4);
      codeOffset += static_cast<uint32_t>(blob.size());
    }
    return table;
  };
  layout.vertexTableOffset = shaderTable(lib.vertexShaders);
  layout.pixelTableOffset = shaderTable(lib.pixelShaders);

  if (!lib.accessories.empty()) {
    layout.accessoryTableOffset = Here(out);
    out.resize(out.size() + 4 * lib.accessories.size(), 0);
    for (size_t i = 0; i < lib.accessories.size(); ++i) {
      // The previous accessory ends in text of any length, so padding comes before the offset is
      // taken. That offset counts from the accessory table, unlike the sampler name offsets.
      Align4(&out);
      const LhsqAccessory& a = lib.accessories[i];
      PutLe(&out, layout.accessoryTableOffset + 4 * i, Here(out) - layout.accessoryTableOffset, 4);
      AppendLe(&out, LhsqHash(a.name), 4);
      AppendLe(&out, a.flags, 4);
      AppendLe(&out, a.options.size(), 4);
      for (const auto& [key, value] : a.options) {
        AppendLe(&out, LhsqHash(key), 4);
        AppendLe(&out, value, 4);
      }
      AppendText(&out, a.name);
    }
    Align4(&out);
  }
  uint32_t extension = 0;
  if (!lib.extension.empty()) {
    extension = Here(out);
    out.insert(out.end(), lib.extension.begin(), lib.extension.end());
  }
  // Taken before any code is appended, this is also the base for the code offsets in the shader
  // tables.
  layout.residentSize = Here(out);
  for (const auto& blob : lib.vertexShaders) out.insert(out.end(), blob.begin(), blob.end());
  for (const auto& blob : lib.pixelShaders) out.insert(out.end(), blob.begin(), blob.end());
  layout.remainderSize = codeOffset;

  // The header is patched last because its sizes and offsets are only final now; this word is the
  // length of the whole image.
  PutLe(&out, 8, layout.residentSize + layout.remainderSize, 4);
  PutLe(&out, 14, lib.kind, 2);
  PutLe(&out, 52, lib.vertexVersion, 4);
  PutLe(&out, 56, lib.pixelVersion, 4);
  PutLe(&out, 60, lib.passesPerTechnique, 4);
  PutLe(&out, 64, lib.systemMask, 8);
  for (uint32_t k = 0; k < 6; ++k) {
    PutLe(&out, 72 + 4 * k, lib.groups[k].size(), 4);
    PutLe(&out, 120 + 4 * k, layout.groupOffsets[k], 4);
  }
  PutLe(&out, 96, lib.variants.size(), 4);
  PutLe(&out, 100, lib.variantSize, 4);
  PutLe(&out, 104, lib.vertexShaders.size(), 4);
  PutLe(&out, 108, lib.pixelShaders.size(), 4);
  PutLe(&out, 112, lib.accessories.size(), 4);
  PutLe(&out, 116, layout.nameOffset, 4);
  PutLe(&out, 144, layout.variantOffset, 4);
  PutLe(&out, 148, layout.passTableOffset, 4);
  PutLe(&out, 152, layout.vertexTableOffset, 4);
  PutLe(&out, 156, layout.pixelTableOffset, 4);
  PutLe(&out, 160, layout.accessoryTableOffset, 4);
  PutLe(&out, 172, extension, 4);
  PutLe(&out, 176, layout.residentSize, 4);
  PutLe(&out, 180, layout.remainderSize, 4);
  // `layoutOut` may be null when the caller does not need the positions.
  if (layoutOut != nullptr) *layoutOut = layout;
  return out;
}

}  // namespace datawriters
