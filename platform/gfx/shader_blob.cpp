// Shader blobs: token walk, project comments and the constant table.
//
//   1. Bounded reads
//   2. The token walk
//   3. The constant table

#include "pf/gfx/shader_blob.h"

#include <cstring>

namespace pf::gfx {

namespace {

// --- 1. Bounded reads ---

bool ReadU32(std::string_view bytes, uint64_t offset, uint32_t* out) {
  // Comparing the remaining length, not offset + 4, keeps a huge offset from wrapping round. The
  // memcpy allows unaligned offsets, and a failed read leaves *out as it was.
  if (offset > bytes.size() || bytes.size() - offset < 4) return false;
  std::memcpy(out, bytes.data() + offset, 4);
  return true;
}

bool ReadU16(std::string_view bytes, uint64_t offset, uint16_t* out) {
  if (offset > bytes.size() || bytes.size() - offset < 2) return false;
  std::memcpy(out, bytes.data() + offset, 2);
  return true;
}

// A NUL-terminated string that starts at `offset` and ends inside `bytes`.
bool ReadString(std::string_view bytes, uint64_t offset, std::string* out) {
  // An offset equal to the size is refused too, as even an empty string needs its NUL inside the
  // table.
  if (offset >= bytes.size()) return false;
  const size_t end = bytes.find('\0', offset);
  if (end == std::string_view::npos) return false;
  out->assign(bytes.data() + offset, end - offset);
  return true;
}

// Comment payloads are whole 4-byte tokens, so text in them may be followed by NUL padding. Text
// without a NUL is kept whole, where ReadString would fail.
std::string_view TrimNul(std::string_view text) {
  const size_t end = text.find('\0');
  return end == std::string_view::npos ? text : text.substr(0, end);
}

// The high half tells vertex (0xFFFE) from pixel (0xFFFF) shaders, and the low bytes are major and
// minor. 0xFFFE0300 is vertex shader 3.0 and passes; 0xFFFF0100, pixel shader 1.0, does not.
bool KnownVersion(uint32_t version) {
  const uint32_t kind = version >> 16;
  const uint32_t major = (version >> 8) & 0xFF;
  const uint32_t minor = version & 0xFF;
  if (kind == 0xFFFE) {
    return (major == 1 && minor == 1) || (major == 2 && minor <= 1) || (major == 3 && minor == 0);
  }
  if (kind == 0xFFFF) {
    return (major == 1 && minor >= 1 && minor <= 4) || (major == 2 && minor <= 1) ||
           (major == 3 && minor == 0);
  }
  return false;
}

}  // namespace

// --- 2. The token walk ---

HResult ParseShaderBlob(const void* blob, size_t bytes, ShaderBlobInfo* info) {
  // Eight bytes is the smallest blob, a version token and an end token. This also means the
  // version read below can't fail.
  if (!blob || !info || bytes < 8 || bytes % 4 != 0) return E_INVALIDARG;
  const std::string_view data(static_cast<const char*>(blob), bytes);
  ShaderBlobInfo result;
  ReadU32(data, 0, &result.version);
  if (!KnownVersion(result.version)) return E_INVALIDARG;
  // From shader model 2 on an instruction token carries its length in bits
  // 24-27, which steps over literal operands (a def's floats may look like
  // any token). Earlier models have no length: their operand tokens always
  // have bit 31 set, so a token-by-token walk cannot mistake one for an end
  // or a comment.
  const bool lengthInToken = ((result.version >> 8) & 0xFF) >= 2;
  // Walking starts after the version token. The offset never passes the data's end, so the
  // subtractions from data.size() below can't wrap.
  uint64_t offset = 4;
  for (;;) {
    uint32_t token = 0;
    if (!ReadU32(data, offset, &token)) return E_INVALIDARG;  // no end token
    offset += 4;
    if (token == kShaderEndToken) break;
    if ((token & 0xFFFF) == kShaderCommentOpcode) {
      // Bits 16-30 hold the comment's length in tokens: a length of 3 is 12 bytes, of which 4 are
      // the tag and 8 the body.
      const uint64_t payload = uint64_t{(token >> 16) & 0x7FFF} * 4;
      if (payload > data.size() - offset) return E_INVALIDARG;
      const std::string_view comment = data.substr(offset, payload);
      offset += payload;
      uint32_t fourCc = 0;
      // A comment too short to hold a tag is skipped, not treated as an error.
      if (!ReadU32(comment, 0, &fourCc)) continue;
      const std::string_view body = comment.substr(4);
      // The first constant table wins, even an empty one, because a flag marks it. The two texts
      // below are judged by being empty, so a later comment can still fill in after an empty one.
      if (fourCc == kFourCcCtab && !result.hasConstantTable) {
        result.constantTable = body;
        result.hasConstantTable = true;
      } else if (fourCc == kFourCcGlsl && result.glsl.empty()) {
        result.glsl = TrimNul(body);
      } else if (fourCc == kFourCcPfrs && result.referenceProgram.empty()) {
        result.referenceProgram = TrimNul(body);
      }
      continue;
    }
    // A clear bit 31 marks an instruction token. A length of 5 steps over 20 bytes of operands, so
    // none of them is tested as an end or comment token.
    if (lengthInToken && (token & 0x80000000u) == 0) {
      const uint64_t operands = uint64_t{(token >> 24) & 0xF} * 4;
      if (operands > data.size() - offset) return E_INVALIDARG;
      offset += operands;
    }
  }
  // Counts up to and including the end token; bytes after it are accepted and ignored. The
  // caller's info is written only now, so a failed parse leaves it untouched.
  result.bytes = offset;
  *info = result;
  return S_OK;
}

// --- 3. The constant table ---

namespace {

constexpr uint32_t kHeaderBytes = 28;
constexpr uint32_t kConstantInfoBytes = 20;
constexpr uint32_t kTypeInfoBytes = 16;
constexpr uint32_t kMemberInfoBytes = 8;
constexpr int kMaxStructDepth = 8;
constexpr uint32_t kMaxConstants = 4096;
// Far above any register file (256 float4 registers are 4 KiB); it only
// keeps the size arithmetic and default-value copies bounded.
constexpr uint64_t kMaxConstantBytes = 1u << 20;

// Indexed by a constant's register set, so the order of the counts must match the kRegisterSet
// values.
struct RegisterFiles {
  uint32_t count[4];  // bool, int4, float4, sampler
};

RegisterFiles FilesFor(uint32_t version) {
  if (IsPixelShaderVersion(version)) return {{16, 16, 224, 16}};
  return {{16, 16, 256, 4}};
}

// Reads type records, which refer to each other by offsets from the start of the table. The node
// count is shared by the whole table, while depth is tracked for each nested type.
struct Parser {
  std::string_view table;
  uint32_t nodes = 0;

  // Reads the type at `offset` into `c` (shape, members); registers are
  // placed by the caller.
  bool ReadType(uint32_t offset, int depth, ShaderConstant* c) {
    // A member's type offset may lead back to an enclosing struct. This limit ends such a loop,
    // and the node count below bounds the total work when many members share nested types.
    if (depth > kMaxStructDepth) return false;
    uint16_t w[6];
    for (int i = 0; i < 6; ++i) {
      if (!ReadU16(table, uint64_t{offset} + 2 * i, &w[i])) return false;
    }
    uint32_t memberInfo = 0;
    if (!ReadU32(table, uint64_t{offset} + 12, &memberInfo)) return false;
    c->cls = w[0];
    c->type = w[1];
    c->rows = w[2];
    c->columns = w[3];
    c->elements = w[4];
    // A type record is six 16-bit fields and then the 32-bit offset of the member list, 16 bytes
    // in all.
    const uint16_t memberCount = w[5];
    if (c->cls > kClassStruct || c->type > kTypeLast || c->elements == 0) return false;
    if (c->cls != kClassStruct) {
      if (memberCount != 0) return false;
      if (c->cls != kClassObject &&
          (c->rows == 0 || c->rows > 4 || c->columns == 0 || c->columns > 4)) {
        return false;
      }
      // Every component takes 4 bytes: a 4x4 matrix with 2 elements is 128. The largest product,
      // 65535 * 4 * 4 * 4, still fits in 32 bits before the limit is applied. Objects have no
      // value bytes.
      c->bytes = c->cls == kClassObject ? 0 : uint32_t{c->elements} * c->rows * c->columns * 4;
      return c->bytes <= kMaxConstantBytes;
    }
    if (memberCount == 0) return false;
    // Checks the whole member list at once, which is why the two reads in the loop ignore their
    // results.
    if (uint64_t{memberInfo} + uint64_t{memberCount} * kMemberInfoBytes > table.size()) {
      return false;
    }
    uint64_t elementBytes = 0;
    c->members.resize(memberCount);
    for (uint32_t i = 0; i < memberCount; ++i) {
      if (++nodes > kMaxConstants) return false;
      const uint64_t at = uint64_t{memberInfo} + uint64_t{i} * kMemberInfoBytes;
      uint32_t name = 0, type = 0;
      ReadU32(table, at, &name);
      ReadU32(table, at + 4, &type);
      ShaderConstant& m = c->members[i];
      if (!ReadString(table, name, &m.name)) return false;
      if (!ReadType(type, depth + 1, &m)) return false;
      elementBytes += m.bytes;
    }
    // The total is formed in 64 bits and checked before it is narrowed, and this holds at each
    // nesting level.
    if (elementBytes * c->elements > kMaxConstantBytes) return false;
    c->bytes = static_cast<uint32_t>(elementBytes * c->elements);
    return true;
  }
};

// Places each member of `c` from the struct's first register on, cut to
// the registers the struct holds.
void PlaceMembers(ShaderConstant* c) {
  // Take a struct at register 4 with 5 registers, whose members want 4 and 2. The first gets
  // registers 4-7 and the second only register 8, as the room left is 1. A count never exceeds the
  // room, so end - next can't go below zero; members past the end get a count of 0.
  uint32_t next = c->registerIndex;
  const uint32_t end = uint32_t{c->registerIndex} + c->registerCount;
  for (ShaderConstant& m : c->members) {
    // Must be set before RegistersPerElement(m), which depends on the member's own register set.
    m.registerSet = c->registerSet;
    m.registerIndex = static_cast<uint16_t>(next);
    const uint64_t wanted = uint64_t{RegistersPerElement(m)} * m.elements;
    const uint32_t room = end - next;
    m.registerCount = static_cast<uint16_t>(wanted < room ? wanted : room);
    next += m.registerCount;
    PlaceMembers(&m);
  }
}

}  // namespace

// In the bool set each component takes a register of its own, so a 3x4 matrix needs 12. In the
// other sets a matrix takes one register per row or per column, by its class, and a vector takes
// one.
uint32_t RegistersPerElement(const ShaderConstant& c) {
  switch (c.cls) {
    case kClassMatrixRows:
      return c.registerSet == kRegisterSetBool ? uint32_t{c.rows} * c.columns : c.rows;
    case kClassMatrixColumns:
      return c.registerSet == kRegisterSetBool ? uint32_t{c.rows} * c.columns : c.columns;
    case kClassStruct: {
      // Saturates: a struct needing more registers than any file holds is
      // cut to its register count anyway.
      uint64_t sum = 0;
      for (const ShaderConstant& m : c.members) {
        sum += uint64_t{RegistersPerElement(m)} * m.elements;
        if (sum > 0xFFFF) return 0xFFFF;
      }
      return static_cast<uint32_t>(sum);
    }
    case kClassVector:
      return c.registerSet == kRegisterSetBool ? c.columns : 1;
    default:
      return 1;
  }
}

// Offsets in the table count from its own first byte, the one after the comment's tag. All sizes
// and offsets are checked before use, and *out is written only when the whole table has been read.
HResult ParseConstantTable(std::string_view table, uint32_t shaderVersion, ConstantTable* out) {
  if (!out) return E_INVALIDARG;
  uint32_t header[7];
  for (int i = 0; i < 7; ++i) {
    if (!ReadU32(table, uint64_t{4} * i, &header[i])) return E_INVALIDARG;
  }
  // The size field must equal the seven 4-byte fields just read; a longer header is refused.
  if (header[0] != kHeaderBytes) return E_INVALIDARG;
  ConstantTable result;
  if (!ReadString(table, header[1], &result.creator)) return E_INVALIDARG;
  result.version = header[2];
  const uint32_t count = header[3];
  const uint32_t infoOffset = header[4];
  result.flags = header[5];
  if (!ReadString(table, header[6], &result.target)) return E_INVALIDARG;
  // Covers every constant record, so the fixed-offset reads in the loop below can't fail.
  if (count > kMaxConstants ||
      uint64_t{infoOffset} + uint64_t{count} * kConstantInfoBytes > table.size()) {
    return E_INVALIDARG;
  }
  const RegisterFiles files = FilesFor(shaderVersion);
  // The node count starts at the number of constants, so they and all struct members together
  // share the one limit.
  Parser parser{table, count};
  result.constants.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t at = uint64_t{infoOffset} + uint64_t{i} * kConstantInfoBytes;
    uint32_t name = 0, typeInfo = 0, defaultValue = 0;
    ShaderConstant& c = result.constants[i];
    ReadU32(table, at, &name);
    ReadU16(table, at + 4, &c.registerSet);
    ReadU16(table, at + 6, &c.registerIndex);
    ReadU16(table, at + 8, &c.registerCount);
    ReadU32(table, at + 12, &typeInfo);
    ReadU32(table, at + 16, &defaultValue);
    if (!ReadString(table, name, &c.name)) return E_INVALIDARG;
    // Must come before the next check, which uses the set as an array index.
    if (c.registerSet > kRegisterSetSampler) return E_INVALIDARG;
    // The range must end within the register file: float registers 250-255 fit a vertex shader's
    // 256 but not a pixel shader's 224.
    if (uint32_t{c.registerIndex} + c.registerCount > files.count[c.registerSet]) {
      return E_INVALIDARG;
    }
    if (uint64_t{typeInfo} + kTypeInfoBytes > table.size()) return E_INVALIDARG;
    if (!parser.ReadType(typeInfo, 0, &c)) return E_INVALIDARG;
    // An offset of zero means no default. Otherwise the value's length is the c.bytes that
    // ReadType worked out, so the type has to be read first.
    if (defaultValue != 0) {
      if (uint64_t{defaultValue} + c.bytes > table.size()) return E_INVALIDARG;
      c.defaultValue.assign(table.data() + defaultValue, table.data() + defaultValue + c.bytes);
    }
    // Needs both the register range read above and the members filled in by ReadType.
    PlaceMembers(&c);
  }
  *out = std::move(result);
  return S_OK;
}

}  // namespace pf::gfx
