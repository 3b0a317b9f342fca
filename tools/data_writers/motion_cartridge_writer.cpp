/*
 * Assembles a motion cartridge as thirteen sub-files in one container. Sub-file 0 holds the counts
 * and a variable-length record per motion; 1 and 6 hold fixed-size data per motion; 2 to 5 are
 * flat record lists; 7 and 9 to 12 are nested containers; 8 is a raw blob. The order of
 * file.motions ties these together: motion i has the i-th place in sub-files 0, 1, 6 and 9 to 12.
 * Replacement sub-files are applied last, just before wrapping.
 */
#include "tools/data_writers/motion_cartridge_writer.h"

#include "tools/data_writers/a2g_writer.h"
#include "tools/data_writers/le_bytes.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace datawriters {

namespace {

std::vector<uint8_t> Header(const MotionCartridgeFile& file) {
  const uint32_t n = static_cast<uint32_t>(file.motions.size());
  // The 32-byte word area and one 16-bit length per motion, rounded up to 16: three motions give
  // 38, so the records start at 48.
  const uint32_t indexStart = (32 + 2 * n + 15) & ~15u;
  std::vector<uint8_t> out(indexStart, 0);
  uint32_t listLength = 0;
  for (const MotionCartridgeMotion& m : file.motions) listLength += static_cast<uint32_t>(m.list.size());
  // Pairs of 16-bit word number and value, so word 11 lands at byte 22. The record sizes come from
  // the caller and are not compared with the actual record lengths.
  const uint32_t words[][2] = {{2, n},
                               {4, static_cast<uint32_t>(file.p2.size())},
                               {5, file.p2Size},
                               {6, static_cast<uint32_t>(file.p3.size())},
                               {7, file.p3Size},
                               {8, static_cast<uint32_t>(file.p4.size())},
                               {9, file.p4Size},
                               {10, static_cast<uint32_t>(file.p5.size())},
                               {11, listLength}};
  for (const auto& w : words) PutLe(&out, 2 * w[0], w[1], 2);
  for (uint32_t i = 0; i < n; ++i) {
    const MotionCartridgeMotion& m = file.motions[i];
    // The length counts 16-bit words: three counts, the list length, then the list. A list of two
    // entries gives 6.
    PutLe(&out, 32 + 2 * i, 4 + m.list.size(), 2);
    AppendLe(&out, m.p2Count, 2);
    AppendLe(&out, m.p3Count, 2);
    AppendLe(&out, m.p4Count, 2);
    AppendLe(&out, m.list.size(), 2);
    for (uint16_t index : m.list) AppendLe(&out, index, 2);
  }
  // Applied last so that a given word replaces the computed one. The numbering runs on into the
  // length table, where word 16 is the first motion's length.
  for (const auto& [word, value] : file.headerWords) PutLe(&out, 2 * word, value, 2);
  return out;
}

template <typename PerMotion>
std::vector<uint8_t> PerMotionContainer(const MotionCartridgeFile& file, PerMotion part) {
  LinkDataContainerWriter writer(0);
  // A motion with no data still adds an empty entry, which keeps entry i matched to motion i.
  for (const MotionCartridgeMotion& m : file.motions) writer.Add(part(m));
  return writer.Build();
}

std::vector<uint8_t> Records(const std::vector<std::vector<uint8_t>>& records) {
  std::vector<uint8_t> out;
  for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

}  // namespace

std::vector<uint8_t> MotionCartridgeP2Record(int32_t motionId, bool named) {
  std::vector<uint8_t> out(160, 0);
  out[0] = 0x11;
  out[148] = named ? 0x20 : 0x00;
  PutLe(&out, 152, static_cast<uint32_t>(motionId), 4);
  return out;
}

std::vector<uint8_t> MotionCartridgeP4Record(const std::array<int32_t, 4>& motionIds) {
  std::vector<uint8_t> out(32, 0);
  out[0] = 0x44;
  // The four ids fill bytes 16 to 31; -1 is stored as four 0xFF bytes.
  for (uint32_t k = 0; k < 4; ++k) PutLe(&out, 16 + 4 * k, static_cast<uint32_t>(motionIds[k]), 4);
  return out;
}

std::vector<uint8_t> BuildMotionCartridge(const MotionCartridgeFile& file) {
  std::vector<std::vector<uint8_t>> sub(13);
  sub[0] = Header(file);
  for (const MotionCartridgeMotion& m : file.motions) {
    // Works on a copy, so the caller's record stays as it was; bytes 12 and 13 are overwritten by
    // the id, low byte first (500 becomes F4 01).
    std::array<uint8_t, 32> record = m.record;
    record[12] = static_cast<uint8_t>(m.id);
    record[13] = static_cast<uint8_t>(m.id >> 8);
    sub[1].insert(sub[1].end(), record.begin(), record.end());
    AppendLe(&sub[6], static_cast<uint32_t>(m.firstId), 4);
    AppendLe(&sub[6], static_cast<uint32_t>(m.linkId), 4);
    // Each motion takes 12 bytes here, or 8 with shortLinks.
    if (!file.shortLinks) AppendLe(&sub[6], static_cast<uint32_t>(m.thirdId), 4);
  }
  sub[2] = Records(file.p2);
  sub[3] = Records(file.p3);
  sub[4] = Records(file.p4);
  for (const auto& record : file.p5) {
    for (uint16_t field : record) AppendLe(&sub[5], field, 2);
  }
  LinkDataContainerWriter motions(0);
  // Counted by motionFiles, not by motions: the sample has two motion files for three motions.
  for (const auto& motion : file.motionFiles) motions.Add(motion);
  sub[7] = motions.Build();
  sub[8] = file.sharedBlob;
  sub[9] = PerMotionContainer(file, [](const MotionCartridgeMotion& m) {
    std::vector<uint8_t> out;
    for (const MotionCartridgeItem& item : m.items) {
      for (uint32_t w : item.words) AppendLe(&out, w, 4);
      // The link count precedes the pairs, so an item's length varies: with four words, two links
      // make 36 bytes and no links 20.
      AppendLe(&out, item.links.size(), 4);
      for (const auto& [first, second] : item.links) {
        AppendLe(&out, first, 4);
        AppendLe(&out, second, 4);
      }
    }
    return out;
  });
  sub[10] = PerMotionContainer(file, [](const MotionCartridgeMotion& m) {
    std::vector<uint8_t> out;
    for (const auto& record : m.p10) out.insert(out.end(), record.begin(), record.end());
    return out;
  });
  sub[11] = PerMotionContainer(file, [](const MotionCartridgeMotion& m) {
    std::vector<uint8_t> out;
    for (const auto& [a, b] : m.pairs) {
      out.insert(out.end(), a.begin(), a.end());
      out.insert(out.end(), b.begin(), b.end());
    }
    return out;
  });
  sub[12] = PerMotionContainer(file, [](const MotionCartridgeMotion& m) {
    std::vector<uint8_t> out;
    for (uint32_t reference : m.references) AppendLe(&out, reference, 4);
    return out;
  });
  // Replaces a whole sub-file without recomputing the header's counts; a number above 12 makes
  // at() throw.
  for (const auto& [n, bytes] : file.subFiles) sub.at(n) = bytes;

  LinkDataContainerWriter writer(0);
  // Set on the outer container only; the nested ones keep the writer's default.
  writer.SetAlignment(4);
  for (auto& bytes : sub) writer.Add(std::move(bytes));
  return writer.Build();
}

MotionCartridgeFile SampleMotionCartridge() {
  MotionCartridgeFile file;
  A2gFile second = SampleA2g();
  second.frameCount = 20;
  // Needs SampleA2g to have a second track with at least one curve and key.
  second.tracks[1].curves[0].keys[0] = A2gLinearKey({0.0f, 0.0f, 0.0f}, {0.0f, 3.0f, 0.0f});
  file.motionFiles = {BuildA2g(SampleA2g()), BuildA2g(second)};

  MotionCartridgeMotion first;
  first.id = 500;
  first.firstId = 0;
  first.linkId = 1;
  first.p2Count = 2;
  first.p3Count = 1;
  first.p4Count = 1;
  first.list = {0, 2};
  first.items = {{{1, 2, 3, 4}, {{10, 11}, {12, 13}}}, {{5, 6, 7, 8}, {}}};
  first.p10 = {std::array<uint8_t, 40>{7}};
  first.pairs = {{std::array<uint8_t, 28>{1}, std::array<uint8_t, 34>{2}}};
  first.references = {0x100, 0x104};

  MotionCartridgeMotion chained;
  chained.id = 501;
  chained.firstId = 1;
  chained.thirdId = 0;
  chained.p2Count = 1;
  chained.p4Count = 1;
  chained.list = {1};
  chained.items = {{{9, 9, 9, 9}, {{20, 21}}}};
  chained.references = {0x200};

  // Sets no list, items, pairs or references, so the sample also covers empty per-motion entries.
  MotionCartridgeMotion plain;
  plain.id = 502;
  plain.p3Count = 1;
  plain.p10 = {std::array<uint8_t, 40>{8}, std::array<uint8_t, 40>{9}};

  file.motions = {first, chained, plain};
  // The record numbers match the motions' counts: p2 is 2 + 1 + 0 = 3, p3 is 1 + 0 + 1 = 2 and p4
  // is 1 + 1 + 0 = 2. Change them together.
  file.p2 = {MotionCartridgeP2Record(1, true), MotionCartridgeP2Record(0, false), MotionCartridgeP2Record(7, true)};
  file.p3 = {std::vector<uint8_t>(32, 0x33), std::vector<uint8_t>(32, 0x34)};
  file.p4 = {MotionCartridgeP4Record({0, 1, -1, 9}), MotionCartridgeP4Record({1, 1, 0, -1})};
  // Only the leading fields are given; the rest of the 16 are zero, and each record is written as
  // 32 bytes.
  file.p5 = {std::array<uint16_t, 16>{17, 18, 41, 42, 30, 41}, std::array<uint16_t, 16>{1, 2, 3, 4, 5, 6},
             std::array<uint16_t, 16>{40, 0, 0, 0, 0, 0}};
  file.sharedBlob = {0x78, 0x56, 0x34, 0x12, 1, 2, 3, 4};
  return file;
}

}  // namespace datawriters
