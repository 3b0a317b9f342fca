/*
 * Serialises an M1gFile model into a chunked binary image. BuildM1g first builds each chunk in its
 * own vector, using Section, Skeleton and BlockBody for the bodies, because the header in front
 * states how many there are. M1gCounts walks the same model separately to fill the FM1G chunk, so
 * a change to what a section or block holds usually needs a matching change there. M1gRecordArrays
 * gives the array sizes that follow a simulation record. SampleM1g and FullM1g supply ready-made
 * models.
 */
#include "tools/data_writers/m1g_writer.h"

#include <algorithm>
#include <bit>

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

namespace {

// Four characters as the little-endian word the reader compares.
uint32_t Word(const std::string& text) {
  // Short text is filled with zero bytes and characters after the fourth are ignored. The first
  // character lands in the lowest byte, so "0200" becomes 0x30303230. Versions compared as words
  // therefore weigh later characters more: "3200" (0x30303233) is below "1400" (0x30303431).
  uint32_t w = 0;
  for (size_t i = 0; i < 4; ++i) {
    const uint8_t c = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
    w |= uint32_t{c} << (8 * i);
  }
  return w;
}

void AppendTag(std::vector<uint8_t>* out, const std::string& text) { AppendLe(out, Word(text), 4); }

// How many count words the FM1G chunk carries. The match is on the exact text, and other versions
// get 48, the full length of the M1gCounts array; a larger result would make BuildM1g read past
// it.
uint32_t CountWordsOf(const std::string& version) {
  if (version == "0200") return 32;
  if (version == "1200") return 33;
  if (version == "2200") return 37;
  return 48;
}

// Size of the fixed part of one record. Every result is a multiple of 4, which BlockBody relies on
// when it writes the record as words. Any tag other than the three named takes the last line.
uint32_t RecordBytes(const std::string& tag, uint32_t kind, const std::string& version) {
  const bool old = Word(version) <= Word("3200");
  if (tag == "ONUN") return kind == 1 ? (old ? 84 : 100) : (old ? 64 : 80);
  if (tag == "VNUN") return 100;
  if (tag == "SNUN") return 192;
  return version == "0100" ? 48 : 52;
}

// Words that a record leaves out count as 0, so a fixture need list only the first few.
uint32_t At(const std::vector<uint32_t>& words, size_t i) { return i < words.size() ? words[i] : 0; }

void Chunk(std::vector<uint8_t>* out, const std::string& tag, const std::string& version,
           const std::vector<uint8_t>& body) {
  AppendTag(out, tag);
  AppendTag(out, version);
  // The size includes the tag, version and size words themselves: a 4-byte body gives 16.
  AppendLe(out, body.size() + 12, 4);
  out->insert(out->end(), body.begin(), body.end());
}

void AppendFloats(std::vector<uint8_t>* out, const float* values, size_t count) {
  for (size_t i = 0; i < count; ++i) AppendFloatLe(out, values[i]);
}

// Builds one geometry section, head included. A type without a case yields just the two head
// words.
std::vector<uint8_t> Section(const M1gGeometry& g, uint32_t type) {
  // From "1400" on, by word order, vertex and index buffers carry an extra flags word; "0400" is
  // one below and has none.
  const bool flags = Word(g.version) >= Word("1400");
  std::vector<uint8_t> b;
  AppendLe(&b, type, 4);
  AppendLe(&b, 0, 4);
  switch (type) {
    case 1:
      AppendLe(&b, g.stateRecords.size(), 4);
      AppendLe(&b, 0, 4);
      for (const auto& r : g.stateRecords) {
        for (uint32_t w : r) AppendLe(&b, w, 4);
      }
      break;
    case 2:
      AppendLe(&b, g.materials.size(), 4);
      for (const M1gMaterial& m : g.materials) {
        AppendLe(&b, 0, 4);
        AppendLe(&b, m.textures.size(), 4);
        AppendLe(&b, m.valueA, 4);
        AppendLe(&b, m.valueB, 4);
        for (uint16_t t : m.textures) {
          // Each texture takes 12 bytes, the 2-byte value and ten zeros.
          AppendLe(&b, t, 2);
          b.insert(b.end(), 10, 0);
        }
      }
      break;
    case 3:
      AppendLe(&b, g.paramSets.size(), 4);
      for (const auto& set : g.paramSets) {
        AppendLe(&b, set.size(), 4);
        for (const M1gParam& p : set) {
          // Counts the terminating zero pushed after the name. With "fBW" and a 4-byte value, the
          // record size is 16 + 4 + 4 = 24, which includes the size word itself.
          const size_t nameSize = p.name.size() + 1;
          AppendLe(&b, 16 + nameSize + p.value.size(), 4);
          AppendLe(&b, nameSize, 4);
          AppendLe(&b, p.binding, 4);
          AppendLe(&b, p.type, 4);
          b.insert(b.end(), p.name.begin(), p.name.end());
          b.push_back(0);
          b.insert(b.end(), p.value.begin(), p.value.end());
        }
      }
      break;
    case 4:
      AppendLe(&b, g.vertexBuffers.size(), 4);
      for (const M1gVertexBuffer& v : g.vertexBuffers) {
        AppendLe(&b, 0, 4);
        AppendLe(&b, v.stride, 4);
        // The vertex count is derived from the data: 36 bytes at stride 12 give 3. A stride of 0
        // gives 0 and avoids the division, though the data is still written.
        AppendLe(&b, v.stride == 0 ? 0 : v.data.size() / v.stride, 4);
        if (flags) AppendLe(&b, v.flags, 4);
        b.insert(b.end(), v.data.begin(), v.data.end());
      }
      break;
    case 5:
      AppendLe(&b, g.layouts.size(), 4);
      for (const M1gLayout& l : g.layouts) {
        AppendLe(&b, l.buffers.size(), 4);
        for (uint32_t i : l.buffers) AppendLe(&b, i, 4);
        AppendLe(&b, l.elements.size(), 4);
        for (const M1gElement& e : l.elements) {
          AppendLe(&b, e.stream, 2);
          AppendLe(&b, e.offset, 2);
          b.push_back(e.type);
          b.push_back(e.method);
          b.push_back(e.usage);
          b.push_back(e.usageIndex);
        }
      }
      break;
    case 6:
      AppendLe(&b, g.palettes.size(), 4);
      for (const auto& p : g.palettes) {
        AppendLe(&b, p.size(), 4);
        for (const M1gPaletteEntry& e : p) {
          AppendLe(&b, static_cast<uint32_t>(e.bind), 4);
          AppendLe(&b, e.nodeA, 4);
          AppendLe(&b, e.nodeB, 4);
        }
      }
      break;
    case 7:
      AppendLe(&b, g.indexBuffers.size(), 4);
      for (const M1gIndexBuffer& ib : g.indexBuffers) {
        AppendLe(&b, ib.indices.size(), 4);
        AppendLe(&b, ib.width, 4);
        if (flags) AppendLe(&b, ib.flags, 4);
        // Padding to 4 bytes is measured from this buffer's first index. Width is in bits, so
        // three 16-bit indices take 6 bytes and get 2 zeros; the count written above leaves the
        // padding out.
        const size_t start = b.size();
        for (uint32_t i : ib.indices) AppendLe(&b, i, ib.width / 8);
        while ((b.size() - start) % 4 != 0) b.push_back(0);
      }
      break;
    case 8:
      AppendLe(&b, g.parts.size(), 4);
      for (const M1gPart& p : g.parts) {
        // The order of this list is the order in the file, and the draw count must follow it
        // directly.
        for (uint32_t w : {p.flags, p.layout, p.palette, p.stateRecord, p.option, p.paramSet,
                           p.material, p.indexBuffer}) {
          AppendLe(&b, w, 4);
        }
        AppendLe(&b, p.draws.size(), 4);
        for (const auto& d : p.draws) {
          for (uint32_t w : d) AppendLe(&b, w, 4);
        }
      }
      break;
    case 9: {
      // Strictly above "1400", unlike `flags`: a "1400" geometry has the buffer flags but not the
      // extra group words.
      const bool longRecords = Word(g.version) > Word("1400");
      AppendLe(&b, g.groups.size(), 4);
      for (const M1gGroup& grp : g.groups) {
        AppendLe(&b, grp.skeleton, 4);
        // The flag shares the word with the kind as its top bit, so kind 2 with the flag set is
        // 0x80000002.
        AppendLe(&b, grp.kind | (grp.flag ? 0x80000000u : 0u), 4);
        AppendLe(&b, 0, 4);
        // The two counts add up to the number of meshes. Capping c2 keeps the subtraction from
        // wrapping: with 3 meshes, c2 = 1 gives 2 and 1, and c2 = 5 gives 0 and 3.
        AppendLe(&b, grp.meshes.size() - std::min<size_t>(grp.c2, grp.meshes.size()), 4);
        AppendLe(&b, std::min<size_t>(grp.c2, grp.meshes.size()), 4);
        if (longRecords) {
          for (uint32_t w : grp.words) AppendLe(&b, w, 4);
        }
        for (const M1gMesh& m : grp.meshes) {
          // The name fills exactly 16 bytes, cut or zero-padded; a name of 16 characters has no
          // terminator.
          for (size_t i = 0; i < 16; ++i) b.push_back(i < m.name.size() ? static_cast<uint8_t>(m.name[i]) : 0);
          AppendLe(&b, m.value, 2);
          b.push_back(m.value8);
          b.push_back(m.ordinal);
          AppendLe(&b, m.clothRef, 2);
          AppendLe(&b, 0, 2);
          AppendLe(&b, m.parts.size(), 4);
          for (uint32_t p : m.parts) AppendLe(&b, p, 4);
        }
      }
      break;
    }
    default:
      break;
  }
  return b;
}

// Builds a skeleton chunk's body: a 16-byte head, the two 16-bit tables, then the bones.
std::vector<uint8_t> Skeleton(const M1gSkeleton& s) {
  std::vector<uint8_t> b;
  const size_t table = 16 + 2 * (s.nodeMap.size() + s.layers.size());
  // Counted from the start of the chunk, hence the 12 bytes that Chunk puts in front. Three
  // node-map entries and no layers make 22 bytes, rounded to 24, so the bones start at 36 when the
  // gap is 0.
  const size_t boneOffset = 12 + ((table + 3) & ~size_t{3}) + s.gap;
  AppendLe(&b, boneOffset, 4);
  AppendLe(&b, s.word, 4);
  AppendLe(&b, s.bones.size(), 2);
  AppendLe(&b, s.nodeMap.size(), 2);
  AppendLe(&b, s.layers.size(), 2);
  AppendLe(&b, 0, 2);
  for (uint16_t v : s.nodeMap) AppendLe(&b, v, 2);
  for (uint16_t v : s.layers) AppendLe(&b, v, 2);
  // Zero-fills the rounding and the gap, so that the first bone lands on the offset stated above;
  // the 12 is taken off again because this vector lacks the chunk head.
  b.resize(boneOffset - 12, 0);
  // A bone takes 48 bytes, with the parent word between the scale and the rotation. A parent of -1
  // goes out as 0xFFFFFFFF.
  for (const M1gBone& bone : s.bones) {
    AppendFloats(&b, bone.scale.data(), 3);
    AppendLe(&b, static_cast<uint32_t>(bone.parent), 4);
    AppendFloats(&b, bone.rotation.data(), 4);
    AppendFloats(&b, bone.translation.data(), 4);
  }
  return b;
}

// Entries of a kind without a block are a lone kind word. The others hold all the fixed records
// first, then the arrays of every record in the same order.
std::vector<uint8_t> BlockBody(const M1gBlockChunk& chunk) {
  std::vector<uint8_t> b;
  AppendLe(&b, chunk.entries.size(), 4);
  for (const M1gBlockEntry& e : chunk.entries) {
    AppendLe(&b, e.kind, 4);
    const bool hasBlock = e.kind == 1 || (chunk.tag == "ONUN" && e.kind == 2);
    if (!hasBlock) continue;
    // Remembers where the size goes, since it is known only once the arrays and padding are
    // written.
    const size_t sizeAt = b.size();
    AppendLe(&b, 0, 4);
    AppendLe(&b, e.records.size(), 4);
    const uint32_t bytes = RecordBytes(chunk.tag, e.kind, chunk.version);
    for (const M1gSimRecord& r : e.records) {
      for (uint32_t i = 0; i < bytes / 4; ++i) AppendLe(&b, At(r.words, i), 4);
    }
    // Runs on through all arrays of the entry and wraps from 255 to 0, so neighbouring filler
    // bytes differ.
    uint8_t fill = 1;
    for (const M1gSimRecord& r : e.records) {
      const std::vector<uint64_t> sizes = M1gRecordArrays(chunk.tag, e.kind, r.words);
      for (size_t a = 0; a < sizes.size(); ++a) {
        // Supplied bytes are used only if their length is exactly what the record's words call
        // for; otherwise filler of the right length keeps the block consistent.
        if (a < r.arrays.size() && r.arrays[a].size() == sizes[a]) {
          b.insert(b.end(), r.arrays[a].begin(), r.arrays[a].end());
          continue;
        }
        for (uint64_t i = 0; i < sizes[a]; ++i) b.push_back(fill++);
      }
    }
    b.insert(b.end(), e.padding, 0);
    // The added 4 counts the kind word in front of the size. One "VNUN" record with words 0, 1, 1,
    // 2 and no padding gives 12 + 100 + 96 = 208.
    PutLe(&b, sizeAt, b.size() - sizeAt + 4, 4);
  }
  return b;
}

}  // namespace

// Byte sizes of the arrays behind one record, in file order, computed in 64 bits from its count
// words. An "ONUN" record of kind 1 with words 0, 2, 1, 1, 1, 1 gives 32, 48, 48, 8 and 4. The
// kind matters only for "ONUN", and a tag not named here takes the last formula, so the caller
// must pick out entries that have a block.
std::vector<uint64_t> M1gRecordArrays(const std::string& tag, uint32_t kind,
                                      const std::vector<uint32_t>& w) {
  auto a = [&](size_t i) -> uint64_t { return At(w, i); };
  if (tag == "ONUN" && kind == 1) return {a(1) * 16, a(1) * 24, a(2) * 48, (a(3) + a(4)) * 4, a(5) * 4};
  if (tag == "ONUN") return {a(2) * 32, a(3) * 4};
  if (tag == "VNUN") return {a(1) * 16, a(1) * 24, a(2) * 48, a(3) * 4};
  if (tag == "SNUN") {
    return {a(1) * 16, a(1) * 32, a(1) * 4, a(3) * 4, a(4) * 48, a(5) * 16, a(6), a(7) * 8};
  }
  return {a(1) * 28 + a(2) * 4 + a(3) * 12};
}

// Gathers the totals for the FM1G chunk from the model, not from the built bytes. Slots with no
// matching content stay 0.
std::array<uint32_t, 48> M1gCounts(const M1gFile& file) {
  std::array<uint64_t, 48> c = {};
  for (const M1gSkeleton& s : file.skeletons) {
    c[0] += s.nodeMap.size();
    // The largest skeleton, not a sum: two skeletons with 2 bones and 3 node-map entries each give
    // 2 here but 6 in slot 0.
    c[1] = std::max<uint64_t>(c[1], s.bones.size());
    c[31] += s.layers.size();
  }
  c[2] = file.skeletons.size();
  if (file.bindMatrices) c[3] = file.bindMatrices->size();
  if (file.geometry) {
    const M1gGeometry& g = *file.geometry;
    // A table counts only if its section type is listed, because BuildM1g writes listed sections
    // only.
    auto has = [&](uint32_t t) { return std::find(g.sections.begin(), g.sections.end(), t) != g.sections.end(); };
    if (has(1)) c[4] = g.stateRecords.size();
    if (has(2)) c[5] = g.materials.size();
    if (has(3)) {
      c[6] = g.paramSets.size();
      for (const auto& set : g.paramSets) {
        c[7] += set.size();
        for (const M1gParam& p : set) {
          // Includes the terminator, as Section writes it: "fBW" and "vColor" add 4 + 7 = 11.
          c[8] += p.name.size() + 1;
          c[9] += p.value.size();
        }
      }
    }
    if (has(4)) c[10] = g.vertexBuffers.size();
    if (has(5)) {
      c[11] = g.layouts.size();
      for (const M1gLayout& l : g.layouts) c[12] += l.buffers.size();
    }
    if (has(6)) {
      c[13] = g.palettes.size();
      for (const auto& p : g.palettes) c[14] += p.size();
    }
    if (has(7)) c[15] = g.indexBuffers.size();
    if (has(8)) {
      c[16] = g.parts.size();
      for (const M1gPart& p : g.parts) c[17] += p.draws.size();
    }
    if (has(9)) {
      c[18] = g.groups.size();
      for (const M1gGroup& grp : g.groups) {
        c[19] += grp.meshes.size();
        for (const M1gMesh& m : grp.meshes) c[20] += m.parts.size();
      }
    }
  }
  if (file.boxes) {
    c[21] = file.boxes->size();
    for (const M1gBoxGroup& g : *file.boxes) c[22] += g.boxes.size();
  }
  for (const M1gExtraEntry& e : file.extraNodes) {
    if (e.kind == 1) c[32] += e.records.size();
  }
  for (const M1gBlockChunk& chunk : file.blocks) {
    for (const M1gBlockEntry& e : chunk.entries) {
      for (const M1gSimRecord& r : e.records) {
        // Reads through At, as BlockBody does, so a short record is counted just as it is written.
        auto w = [&](size_t i) -> uint64_t { return At(r.words, i); };
        if (chunk.tag == "ONUN" && e.kind == 1) {
          // One slot counts the records and the rest add up their count words. Words 3, 4 and 5
          // share slot 27, so 1, 1 and 1 add 3.
          c[26] += 1, c[27] += w(3) + w(4) + w(5), c[28] += w(1), c[29] += w(2);
        } else if (chunk.tag == "ONUN" && e.kind == 2) {
          c[23] += 1, c[24] += w(3), c[25] += w(2);
        } else if (chunk.tag == "VNUN" && e.kind == 1) {
          c[33] += 1, c[34] += w(3), c[35] += w(1), c[36] += w(2);
        } else if (chunk.tag == "SNUN" && e.kind == 1) {
          c[37] += 1, c[38] += w(3), c[39] += w(1), c[40] += w(4), c[41] += w(5), c[42] += w(6),
              c[43] += w(7);
        } else if (chunk.tag == "RIAH" && e.kind == 1) {
          c[44] += 1, c[45] += w(1), c[46] += w(2), c[47] += w(3);
        }
      }
    }
  }
  std::array<uint32_t, 48> out = {};
  for (size_t i = 0; i < 48; ++i) out[i] = static_cast<uint32_t>(c[i]);
  return out;
}

// Assembles the image. The chunk order is fixed by the sequence of blocks below, and optional
// parts that are absent leave no chunk at all.
std::vector<uint8_t> BuildM1g(const M1gFile& file) {
  std::vector<std::vector<uint8_t>> chunks;
  auto add = [&](const std::string& tag, const std::string& version, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> c;
    Chunk(&c, tag, version, body);
    chunks.push_back(std::move(c));
  };
  if (file.bindMatrices) {
    std::vector<uint8_t> b;
    AppendLe(&b, file.bindMatrices->size(), 4);
    for (const auto& m : *file.bindMatrices) AppendFloats(&b, m.data(), 16);
    add("MM1G", "0100", b);
  }
  for (const M1gSkeleton& s : file.skeletons) add("SM1G", "0100", Skeleton(s));
  for (const M1gRawChunk& raw : file.unknown) add(raw.tag, raw.version, raw.body);
  if (file.geometry) {
    const M1gGeometry& g = *file.geometry;
    std::vector<uint8_t> b;
    AppendLe(&b, 0, 4);
    AppendLe(&b, 0, 4);
    AppendFloats(&b, g.corners.data(), 6);
    AppendLe(&b, g.sections.size(), 4);
    for (uint32_t type : g.sections) {
      const std::vector<uint8_t> s = Section(g, type);
      b.insert(b.end(), s.begin(), s.end());
    }
    add("GM1G", g.version, b);
  }
  if (file.boxes) {
    std::vector<uint8_t> b;
    // A box list that is present but empty still makes a chunk, whose body is this single zero
    // word.
    AppendLe(&b, file.boxes->empty() ? 0 : 1, 4);
    if (!file.boxes->empty()) {
      AppendLe(&b, 0, 8);
      AppendLe(&b, file.boxes->size(), 4);
      for (const M1gBoxGroup& g : *file.boxes) {
        AppendLe(&b, g.value, 4);
        AppendLe(&b, g.boxes.size(), 4);
        for (const auto& box : g.boxes) AppendFloats(&b, box.data(), 24);
      }
    }
    add("LLOC", "0100", b);
  }
  if (!file.extraNodes.empty()) {
    std::vector<uint8_t> b;
    AppendLe(&b, file.extraNodes.size(), 4);
    for (const M1gExtraEntry& e : file.extraNodes) {
      AppendLe(&b, e.kind, 4);
      if (e.kind != 1) continue;
      // Covers the kind, size and count words plus 48 bytes per record, so one record gives 60.
      // Other kinds stop after the kind word.
      AppendLe(&b, 12 + 48 * e.records.size(), 4);
      AppendLe(&b, e.records.size(), 4);
      for (const auto& r : e.records) {
        for (int32_t w : r) AppendLe(&b, static_cast<uint32_t>(w), 4);
      }
    }
    add("RTXE", "0100", b);
  }
  for (const M1gBlockChunk& chunk : file.blocks) add(chunk.tag, chunk.version, BlockBody(chunk));

  // Overrides come last so that they win over the computed totals. A slot above 47 is ignored, and
  // one beyond the version's word count never reaches the file.
  std::array<uint32_t, 48> counts = M1gCounts(file);
  for (const auto& [word, value] : file.countOverrides) {
    if (word < 48) counts[word] = value;
  }
  std::vector<uint8_t> out;
  AppendTag(&out, file.magic);
  AppendTag(&out, file.version);
  AppendLe(&out, 0, 4);
  AppendLe(&out, file.headerSize, 4);
  AppendLe(&out, 0, 4);
  // The extra 1 is the FM1G chunk, which is written directly below and isn't in `chunks`.
  AppendLe(&out, file.chunkCountOverride.value_or(static_cast<uint32_t>(chunks.size() + 1)), 4);
  // The fields above take 24 bytes. A larger headerSize adds zeros before the first chunk; a
  // smaller one is written as given but cuts nothing off.
  out.resize(std::max<size_t>(out.size(), file.headerSize), 0);
  AppendTag(&out, "FM1G");
  AppendTag(&out, file.countsVersion);
  const uint32_t words = CountWordsOf(file.countsVersion);
  // 32 words give 140 and 48 give 204, the 12-byte chunk head included.
  AppendLe(&out, 12 + 4 * words, 4);
  for (uint32_t i = 0; i < words; ++i) AppendLe(&out, counts[i], 4);
  for (const auto& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

// A small model of two bones and one three-vertex buffer. Its tables are sized to fit each other,
// so change them together.
M1gFile SampleM1g() {
  M1gFile f;
  M1gSkeleton s;
  s.word = 0;
  s.nodeMap = {0, 1, 0xFFFF};
  M1gBone root;
  M1gBone child;
  child.parent = 0;
  child.translation = {0, 1, 0, 1};
  s.bones = {root, child};
  f.skeletons = {s};
  // The second matrix holds the negative of the child bone's translation, -1 against 1; keep the
  // two in step.
  f.bindMatrices = std::vector<std::array<float, 16>>{
      {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
      {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1}};
  M1gGeometry g;
  g.stateRecords = {{}};
  g.materials = {{1, 2, {0}}};
  // The bytes 0, 0, 128, 63 are 1.0f in little-endian order.
  g.paramSets = {{{"fBW", 0, 0x00010000u, {0, 0, 128, 63}}, {"vColor", 0, 0x00040003u, std::vector<uint8_t>(16, 0)}}};
  M1gVertexBuffer vb;
  vb.stride = 12;
  // 36 bytes at stride 12 are three vertices, matching indices 0, 1 and 2 below.
  vb.data.assign(36, 0);
  g.vertexBuffers = {vb};
  M1gLayout layout;
  layout.buffers = {0};
  layout.elements = {{0, 0, 2, 0, 0, 0}};
  g.layouts = {layout};
  g.palettes = {{{0, 0, 0}, {1, 1, 1}}};
  M1gIndexBuffer ib;
  ib.indices = {0, 1, 2};
  g.indexBuffers = {ib};
  M1gPart part;
  part.draws = {{3, 0, 3, 0, 3}};
  // Stored twice because the mesh below lists parts 0 and 1.
  g.parts = {part, part};
  M1gGroup group;
  group.meshes = {{"body", 0, 0, 0, 0, {0, 1}}};
  g.groups = {group};
  f.geometry = g;
  return f;
}

// Extends SampleM1g with the optional chunks and a second skeleton.
M1gFile FullM1g() {
  M1gFile f = SampleM1g();
  // Copied before the edits below, so skeleton 0 keeps its values and the two differ in layers and
  // gap.
  f.skeletons.push_back(f.skeletons[0]);
  f.skeletons[1].layers = {0, 0};
  f.skeletons[1].gap = 8;
  f.boxes = std::vector<M1gBoxGroup>{
      {7, {{0, 0, 0, 1, 2, 3, 4, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 9, 9, 9, 9}}}};
  std::array<int32_t, 12> node{};
  node[1] = -1;
  f.extraNodes = {{1, {node}}, {3, {}}};
  // The records give only their leading words and no arrays, so BlockBody writes the remaining
  // words as 0 and fills the arrays with counting bytes. Kind 5 makes an entry without a block.
  f.blocks = {{"ONUN", "3300", {{1, {{{0, 2, 1, 1, 1, 1}}}}, {2, {{{0, 0, 2, 3}}}, 4}, {5, {}}}},
              {"VNUN", "0100", {{1, {{{0, 1, 1, 2}}}}}},
              {"SNUN", "0100", {{1, {{{0, 1, 4, 1, 1, 1, 3, 0}}}}}},
              {"RIAH", "1100", {{1, {{{0, 1, 1, 1}}}}}}};
  // Five body bytes make a 17-byte chunk, and BuildM1g adds no padding, so the geometry chunk
  // after it starts off a 4-byte boundary.
  f.unknown = {{"XTRA", "0100", {1, 2, 3, 4, 5}}};
  return f;
}

}  // namespace datawriters
