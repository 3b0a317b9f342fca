/*
 * Builds a shader blob front to back: version token, comment blocks, instruction tokens, end
 * token. The constant table is first assembled in its own TableWriter, where offsets count from
 * the table's first byte, and is then wrapped in a comment like the text payloads. Records are
 * reserved before the strings and types they refer to, so their offsets are patched in afterwards.
 */
#include "platform/testkit/shader_blob_writer.h"

#include <cstring>

namespace pf::testkit {

namespace {

// The table under construction: offsets are reserved first and patched
// once what they point at has been appended.
class TableWriter {
 public:
  uint32_t Size() const { return static_cast<uint32_t>(bytes_.size()); }
  // Returns an offset, not a pointer, because a later append may move the buffer. The new bytes
  // are zero, so a field that is not patched reads as 0.
  uint32_t Reserve(uint32_t n) {
    const uint32_t at = Size();
    bytes_.resize(bytes_.size() + n, 0);
    return at;
  }
  void Put32(uint32_t at, uint32_t v) { std::memcpy(bytes_.data() + at, &v, 4); }
  void Put16(uint32_t at, uint16_t v) { std::memcpy(bytes_.data() + at, &v, 2); }
  uint32_t AppendString(const std::string& s) {
    // The extra byte stays zero and ends the string; an empty string still takes one byte.
    const uint32_t at = Reserve(static_cast<uint32_t>(s.size()) + 1);
    std::memcpy(bytes_.data() + at, s.data(), s.size());
    return at;
  }
  uint32_t AppendBytes(const std::vector<uint8_t>& b) {
    const uint32_t at = Reserve(static_cast<uint32_t>(b.size()));
    if (!b.empty()) std::memcpy(bytes_.data() + at, b.data(), b.size());
    return at;
  }

  uint32_t WriteType(const ShaderConstantSpec& c) {
    const uint32_t at = Reserve(16);
    Put16(at, c.cls);
    Put16(at + 2, c.type);
    Put16(at + 4, c.rows);
    Put16(at + 6, c.columns);
    Put16(at + 8, c.elements);
    Put16(at + 10, static_cast<uint16_t>(c.members.size()));
    if (!c.members.empty()) {
      // All member records are reserved together before any name or nested type is appended, since
      // the recursion below would otherwise land between them and break the 8-byte stride.
      const uint32_t infos = Reserve(8 * static_cast<uint32_t>(c.members.size()));
      Put32(at + 12, infos);
      for (size_t i = 0; i < c.members.size(); ++i) {
        const uint32_t name = AppendString(c.members[i].name);
        const uint32_t type = WriteType(c.members[i]);
        Put32(infos + 8 * static_cast<uint32_t>(i), name);
        Put32(infos + 8 * static_cast<uint32_t>(i) + 4, type);
      }
    }
    return at;
  }

  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

std::string TargetFor(uint32_t version) {
  const char* kind = gfx::IsPixelShaderVersion(version) ? "ps_" : "vs_";
  return kind + std::to_string((version >> 8) & 0xFF) + "_" + std::to_string(version & 0xFF);
}

void Append32(std::vector<uint8_t>* out, uint32_t v) {
  const size_t at = out->size();
  out->resize(at + 4);
  std::memcpy(out->data() + at, &v, 4);
}

// A comment: its token, the FOURCC and the payload padded to whole tokens.
void AppendComment(std::vector<uint8_t>* out, uint32_t fourCc, const std::vector<uint8_t>& payload) {
  // Counts the FOURCC and the rounded-up payload but not the comment token itself: 5 payload bytes
  // give 1 + 2 = 3 tokens and 3 bytes of padding.
  const uint32_t tokens = 1 + static_cast<uint32_t>((payload.size() + 3) / 4);
  Append32(out, tokens << 16 | gfx::kShaderCommentOpcode);
  Append32(out, fourCc);
  out->insert(out->end(), payload.begin(), payload.end());
  out->resize(out->size() + (4 - payload.size() % 4) % 4, 0);
}

std::vector<uint8_t> TextPayload(const std::string& text) {
  std::vector<uint8_t> payload(text.begin(), text.end());
  payload.push_back(0);
  return payload;
}

}  // namespace

ShaderBlob WriteShaderBlob(const ShaderBlobSpec& spec) {
  ShaderBlob blob;
  Append32(&blob.bytes, spec.version);
  if (spec.constantTable) {
    TableWriter w;
    const uint32_t count = static_cast<uint32_t>(spec.constants.size());
    w.Reserve(28);
    const uint32_t infos = w.Reserve(20 * count);
    w.Put32(0, 28);
    w.Put32(8, spec.version);
    w.Put32(12, count);
    w.Put32(16, infos);
    for (uint32_t i = 0; i < count; ++i) {
      const ShaderConstantSpec& c = spec.constants[i];
      const uint32_t at = infos + 20 * i;
      // The append runs before Put32's body, so the write goes to the buffer as it stands after
      // growing.
      w.Put32(at, w.AppendString(c.name));
      w.Put16(at + 4, c.registerSet);
      w.Put16(at + 6, c.registerIndex);
      w.Put16(at + 8, c.registerCount);
      w.Put32(at + 12, w.WriteType(c));
      // 0 can stand for no default because offset 0 is the table header.
      w.Put32(at + 16, c.defaultValue.empty() ? 0 : w.AppendBytes(c.defaultValue));
    }
    w.Put32(4, w.AppendString(spec.creator));
    w.Put32(24, w.AppendString(spec.target.empty() ? TargetFor(spec.version) : spec.target));
    // Taken before the comment is appended: the 4-byte version plus 8 bytes of comment token and
    // FOURCC puts the table at 12.
    blob.constantTableOffset = blob.bytes.size() + 8;
    blob.constantTableBytes = w.Size();
    blob.constantInfoOffset = infos;
    AppendComment(&blob.bytes, gfx::kFourCcCtab, w.Bytes());
  }
  if (spec.glsl) AppendComment(&blob.bytes, gfx::kFourCcGlsl, TextPayload(*spec.glsl));
  if (spec.referenceProgram) {
    AppendComment(&blob.bytes, gfx::kFourCcPfrs, TextPayload(*spec.referenceProgram));
  }
  for (uint32_t token : spec.instructions) Append32(&blob.bytes, token);
  Append32(&blob.bytes, gfx::kShaderEndToken);
  return blob;
}

}  // namespace pf::testkit
