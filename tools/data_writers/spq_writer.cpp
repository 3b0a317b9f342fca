/*
 * Turns an effect description into file bytes in two phases. BuildSpq first encodes the records
 * that hold names into side buffers, because the pool they add to is written ahead of them. It
 * then appends the sections in order behind a zeroed header, noting each start in the layout, and
 * adds the programs. The header is patched last, once the block's end, the pool and default sizes
 * and the largest program are known.
 */
#include "tools/data_writers/spq_writer.h"

#include <algorithm>
#include <cstring>

#include "engine/core/functor_name_hash.h"
#include "tools/data_writers/le_bytes.h"

namespace datawriters {

namespace {

constexpr uint32_t kHeaderSize = 100;
constexpr uint32_t kNoName = 0xFFFFFFFF;

class NamePool {
 public:
  // Offset of `name` in the pool; an empty optional name is no name.
  uint32_t Add(const std::string& name, bool optional) {
    // A required name is stored even when empty, as a lone terminator, so it still gets a real
    // offset.
    if (optional && name.empty()) return kNoName;
    // Adding "ab" and then "c" gives offsets 0 and 3, since each name carries a zero terminator.
    // Repeated names are stored again, not shared.
    const uint32_t at = static_cast<uint32_t>(bytes.size());
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(0);
    return at;
  }
  std::vector<uint8_t> bytes;
};

uint32_t Hash(const std::string& name) { return HashFunctorName(name.c_str()); }

void AppendZeros(std::vector<uint8_t>* out, size_t count) { out->insert(out->end(), count, 0); }

void AppendMask(std::vector<uint8_t>* out, const std::vector<SpqMask>& masks, size_t index,
                bool old) {
  // An index past the end of the list gives an all-zero mask, so callers may leave masks out. A
  // record takes 8 bytes in the old form and 16 in the current one.
  const SpqMask mask = index < masks.size() ? masks[index] : SpqMask{};
  AppendZeros(out, 4);
  AppendLe(out, mask[0], 4);
  if (!old) {
    AppendLe(out, mask[1], 4);
    AppendLe(out, mask[2], 4);
  }
}

}  // namespace

std::vector<uint8_t> SpqFloats(std::initializer_list<float> values) {
  std::vector<uint8_t> out;
  for (float v : values) AppendFloatLe(&out, v);
  return out;
}

std::vector<uint8_t> BuildSpq(const SpqFile& file, SpqLayout* layout) {
  SpqLayout local;
  // With no layout from the caller a local one takes the writes, so the code below needs no null
  // checks and can read the offsets back for the header.
  SpqLayout& at = layout != nullptr ? *layout : local;
  NamePool names;
  std::vector<uint8_t> params, defaults, textures, samplers, samplerStates, passDescs;
  for (const SpqParam& p : file.params) {
    AppendLe(&params, names.Add(p.name, false), 4);
    AppendLe(&params, names.Add(p.semantic, true), 4);
    AppendLe(&params, Hash(p.name), 4);
    // The semantic is hashed even when it is empty, while its name offset is then kNoName.
    AppendLe(&params, Hash(p.semantic), 4);
    AppendLe(&params, p.classWord, 4);
    AppendLe(&params, p.typeCode, 4);
    AppendLe(&params, 0, 2);
    AppendLe(&params, p.elementCount, 1);
    AppendLe(&params, 0, 1);
    AppendLe(&params, p.hasValue, 1);
    AppendZeros(&params, 3);
    // The cast turns the default -1 into 0xFFFF, so the value is not sign-extended beyond the two
    // bytes written.
    AppendLe(&params, static_cast<uint16_t>(p.annotation), 2);
    AppendZeros(&params, 2);
    AppendLe(&params, p.value.size(), 4);
    // The offset must be taken before the value is appended: two 16-byte values get 0 and 16. A
    // parameter without a value gets the current end and size 0.
    AppendLe(&params, defaults.size(), 4);
    defaults.insert(defaults.end(), p.value.begin(), p.value.end());
  }
  for (const SpqTexture& t : file.textures) {
    AppendLe(&textures, names.Add(t.name, false), 4);
    AppendLe(&textures, names.Add(t.semantic, true), 4);
    AppendLe(&textures, Hash(t.name), 4);
    AppendLe(&textures, Hash(t.semantic), 4);
    AppendLe(&textures, t.kind, 4);
    AppendLe(&textures, t.descIndex, 2);
    AppendZeros(&textures, 2);
  }
  for (const SpqSampler& s : file.samplers) {
    AppendLe(&samplers, names.Add(s.name, false), 4);
    AppendZeros(&samplers, 16);
    // The state words need their own buffer because all the 20-byte sampler records come first in
    // the section, followed by the 20-byte state records in the same order.
    for (uint32_t word : {s.texture, s.minFilter, s.magFilter, s.addressU, s.addressV}) {
      AppendLe(&samplerStates, word, 4);
    }
  }
  for (const SpqPassDesc& d : file.passDescs) {
    // An empty functor becomes an empty string in the pool, not kNoName.
    AppendLe(&passDescs, names.Add(d.functor, false), 4);
    for (float a : d.args) AppendFloatLe(&passDescs, a);
    AppendLe(&passDescs, d.outputId, 2);
    AppendLe(&passDescs, d.sourceId, 2);
    AppendLe(&passDescs, d.clearColor, 4);
    AppendLe(&passDescs, d.clear, 1);
    AppendLe(&passDescs, d.clearOnce, 1);
    AppendZeros(&passDescs, 2);
    for (int16_t m : {d.targetMarginX, d.targetMarginY, d.sourceMarginX, d.sourceMarginY}) {
      AppendLe(&passDescs, static_cast<uint16_t>(m), 2);
    }
    AppendLe(&passDescs, d.texelOffsetParam, 4);
    for (uint8_t o : d.options) AppendLe(&passDescs, o, 1);
  }

  std::vector<uint8_t> out(kHeaderSize, 0);
  at.dataStart = kHeaderSize;
  // Records the current end of `out`, so it must run right before that section's bytes are
  // appended. An empty section has the same start as the next one.
  auto section = [&](SPQ_SECTION_ID id) { at.sections[id] = static_cast<uint32_t>(out.size()); };
  section(SPQ_NAMES);
  out.insert(out.end(), names.bytes.begin(), names.bytes.end());
  section(SPQ_PARAMS);
  out.insert(out.end(), params.begin(), params.end());
  section(SPQ_EXTRA);
  AppendZeros(&out, size_t{file.extraRecords} * 68);
  section(SPQ_DEFAULTS);
  out.insert(out.end(), defaults.begin(), defaults.end());
  section(SPQ_TEXTURES);
  out.insert(out.end(), textures.begin(), textures.end());
  section(SPQ_TEXTURE_DESCS);
  for (const SpqTextureDesc& d : file.textureDescs) {
    AppendLe(&out, d.formatCode, 4);
    AppendLe(&out, d.width, 4);
    AppendLe(&out, d.height, 4);
    AppendFloatLe(&out, d.widthScale);
    AppendFloatLe(&out, d.heightScale);
    AppendLe(&out, d.renderTarget, 1);
    AppendLe(&out, d.plainOption, 1);
    AppendLe(&out, d.renderTargetOption, 1);
    AppendZeros(&out, 1);
  }
  section(SPQ_SAMPLERS);
  out.insert(out.end(), samplers.begin(), samplers.end());
  out.insert(out.end(), samplerStates.begin(), samplerStates.end());
  section(SPQ_TECHNIQUES);
  for (const SpqTechnique& t : file.techniques) {
    AppendZeros(&out, 8);
    AppendLe(&out, t.firstPass, 2);
    AppendLe(&out, t.passCount, 2);
  }
  section(SPQ_PARAM_MASKS);
  // One row of masks per technique: with 3 parameters, technique 1's mask for parameter 2 is
  // record 5. The loop runs over the file's parameters, so surplus masks in a technique are not
  // written.
  for (const SpqTechnique& t : file.techniques) {
    for (size_t p = 0; p < file.params.size(); ++p) AppendMask(&out, t.paramMasks, p, file.oldVersion);
  }
  section(SPQ_SAMPLER_MASKS);
  for (const SpqTechnique& t : file.techniques) {
    for (size_t s = 0; s < file.samplers.size(); ++s) {
      AppendMask(&out, t.samplerMasks, s, file.oldVersion);
    }
  }
  section(SPQ_PASSES);
  for (const SpqPass& p : file.passes) {
    AppendZeros(&out, 12);
    AppendLe(&out, p.vertexProgram, 4);
    AppendLe(&out, p.pixelProgram, 4);
    AppendZeros(&out, 2);
    AppendLe(&out, p.descIndex, 2);
    AppendZeros(&out, 4);
  }
  section(SPQ_PASS_DESCS);
  out.insert(out.end(), passDescs.begin(), passDescs.end());
  section(SPQ_RENDER_STATES);
  for (const SpqRenderState& r : file.renderStates) {
    AppendLe(&out, r.alphaBlend, 1);
    AppendLe(&out, r.alphaTest, 1);
    AppendLe(&out, r.alphaFunc, 1);
    AppendZeros(&out, 1);
    AppendLe(&out, r.blendWord, 4);
    AppendLe(&out, r.alphaRef, 4);
  }
  AppendZeros(&out, file.trailingBytes);
  // Taken after the trailing zeros, so they count as part of the data block.
  at.dataEnd = static_cast<uint32_t>(out.size());

  at.programs = at.dataEnd;
  // Tracks the longest code over both kinds of program, leaving out the size, variant and sampling
  // words in front of it.
  size_t largest = 0;
  for (const std::vector<uint8_t>& code : file.pixelPrograms) {
    AppendLe(&out, code.size(), 4);
    out.insert(out.end(), code.begin(), code.end());
    largest = std::max(largest, code.size());
  }
  for (const SpqVertexProgram& v : file.vertexPrograms) {
    AppendLe(&out, v.variant, 4);
    AppendLe(&out, v.samplingKind, 4);
    AppendLe(&out, v.code.size(), 4);
    out.insert(out.end(), v.code.begin(), v.code.end());
    largest = std::max(largest, v.code.size());
  }

  std::memcpy(out.data(), "_SPQ", 4);
  std::memcpy(out.data() + 4, file.oldVersion ? "3100" : "4100", 4);
  PutLe(&out, 16, at.dataStart, 4);
  const uint32_t counts[] = {
      static_cast<uint32_t>(file.params.size()),     static_cast<uint32_t>(file.textures.size()),
      static_cast<uint32_t>(file.samplers.size()),   static_cast<uint32_t>(file.passes.size()),
      static_cast<uint32_t>(file.techniques.size()), file.extraRecords,
      static_cast<uint32_t>(file.textureDescs.size()),
      static_cast<uint32_t>(file.passDescs.size()),  0,
      static_cast<uint32_t>(file.renderStates.size()),
  };
  // The array order is the file order: entry i lands at byte 52 + 2 * i, so the technique count,
  // entry 4, is at 60. The ten words end at byte 71, and 72 to 75 stay zero.
  for (size_t i = 0; i < sizeof counts / sizeof counts[0]; ++i) PutLe(&out, 52 + 2 * i, counts[i], 2);
  PutLe(&out, 76, file.vertexPrograms.size(), 4);
  PutLe(&out, 80, file.pixelPrograms.size(), 4);
  // This is the block's end as a file offset, not its length, so it also tells where the programs
  // start.
  PutLe(&out, 84, at.dataEnd, 4);
  PutLe(&out, 88, names.bytes.size(), 4);
  PutLe(&out, 92, defaults.size(), 4);
  PutLe(&out, 96, largest, 4);
  return out;
}

}  // namespace datawriters
