/*
 * Serialises a demo scene description into nested link-data containers. The small helpers append
 * little-endian fields, each track builder turns one part of the description into bytes, and
 * BuildDemoSceneFile joins the results in a fixed order. Most tracks are containers of items, and
 * an item is either a bare key list or a pair of parameter block and key list. Key lists store no
 * count here and end with the zero bytes asked for by keyListTail, so key sizes and padding are
 * part of the layout.
 */
#include "tools/data_writers/demo_scene_file_writer.h"

#include <cstdint>
#include <vector>

#include "tools/data_writers/le_bytes.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace datawriters {

namespace {

using Bytes = std::vector<uint8_t>;

void F(Bytes* out, float v) { AppendFloatLe(out, v); }
void U32(Bytes* out, uint32_t v) { AppendLe(out, v, 4); }
// Takes 32 bits but writes only the low 16, so signed fields are cast to uint16_t first: -1 is
// stored as 0xFFFF.
void U16(Bytes* out, uint32_t v) { AppendLe(out, v, 2); }
void Pad(Bytes* out, uint32_t bytes) { out->insert(out->end(), bytes, 0); }

Bytes Container(const std::vector<Bytes>& parts) {
  LinkDataContainerWriter writer(0);
  for (const Bytes& part : parts) writer.Add(part);
  return writer.Build();
}

// Parameters are part 0 and keys part 1 in every item built this way.
Bytes Blob(const Bytes& param, const Bytes& keys) { return Container({param, keys}); }

void Tail(Bytes* keys, uint32_t tail) { Pad(keys, tail); }

Bytes FloatKeys(const std::vector<DemoFloatKeySpec>& keys, uint32_t tail) {
  Bytes out;
  for (const auto& k : keys) {
    F(&out, k.start);
    F(&out, k.length);
  }
  Tail(&out, tail);
  return out;
}

// Forces each key to keySize bytes, of which start and length take four. With keySize 8 there is
// room for two words: a missing one becomes zero and a third is cut off.
Bytes ShortKeys(const std::vector<DemoShortKeySpec>& keys, uint32_t keySize, uint32_t tail) {
  Bytes out;
  for (const auto& k : keys) {
    const size_t at = out.size();
    U16(&out, static_cast<uint16_t>(k.start));
    U16(&out, static_cast<uint16_t>(k.length));
    for (uint16_t w : k.words) U16(&out, w);
    out.resize(at + keySize, 0);
  }
  Tail(&out, tail);
  return out;
}

// Writes 32 bytes, the padding after the position putting the four rotation values at offset 16.
void Rotation(Bytes* out, const float (&position)[3], const float (&rotation)[4]) {
  for (float v : position) F(out, v);
  Pad(out, 4);
  for (float v : rotation) F(out, v);
}

Bytes Header(const DemoSceneHeaderSpec& h) {
  Bytes out;
  for (float v : h.position) F(&out, v);
  Pad(&out, 4);
  F(&out, h.angle1);
  F(&out, h.angle2);
  F(&out, h.angle3);
  Pad(&out, 4);
  F(&out, h.length);
  return out;
}

// Items here are bare key lists with no parameter block, and start and length are 16-bit integers
// rather than the floats of most other tracks.
Bytes ViewLists(const DemoSceneSpec& s) {
  std::vector<Bytes> items;
  for (const auto& list : s.viewLists) {
    Bytes keys;
    for (const auto& k : list) {
      U16(&keys, k.start);
      U16(&keys, k.length);
      for (uint16_t v : k.values) U16(&keys, v);
    }
    Tail(&keys, s.keyListTail);
    items.push_back(keys);
  }
  return Container(items);
}

Bytes CameraMotion(const DemoSceneSpec& s) {
  Bytes keys;
  for (const auto& k : s.cameraMotion) {
    F(&keys, k.start);
    F(&keys, k.length);
    U32(&keys, static_cast<uint32_t>(k.motionId));
    U16(&keys, k.valueRow);
    U16(&keys, k.secondValue);
    // Brings each key to 32 bytes.
    Pad(&keys, 16);
  }
  Tail(&keys, s.keyListTail);
  // The single key list is still wrapped in a container of one part.
  return Container({keys});
}

Bytes Actors(const DemoSceneSpec& s) {
  std::vector<Bytes> items;
  for (const auto& a : s.actors) {
    Bytes param;
    Rotation(&param, a.position, a.rotation);
    // These three words follow the 32 bytes of placement, making a 44-byte parameter block.
    U32(&param, static_cast<uint32_t>(a.code));
    U32(&param, static_cast<uint32_t>(a.key));
    U32(&param, static_cast<uint32_t>(a.costume));
    Bytes keys;
    for (const auto& k : a.keys) {
      F(&keys, k.start);
      F(&keys, k.length);
      U32(&keys, static_cast<uint32_t>(k.motionId));
      for (uint16_t w : k.words) U16(&keys, w);
    }
    Tail(&keys, s.keyListTail);
    items.push_back(Blob(param, keys));
  }
  return Container(items);
}

Bytes ActorResources(const DemoSceneSpec& s) {
  std::vector<Bytes> items;
  for (const auto& r : s.actorResources) {
    Bytes param;
    U32(&param, static_cast<uint32_t>(r.slot));
    items.push_back(Blob(param, FloatKeys(r.keys, s.keyListTail)));
  }
  return Container(items);
}

// Serves both object lists of the scene, so a layout change here affects parts 5 and 6 alike. The
// parameter block is 48 bytes, closing with two 16-bit fields.
Bytes Objects(const std::vector<DemoObjectSpec>& objects, uint32_t tail) {
  std::vector<Bytes> items;
  for (const auto& o : objects) {
    Bytes param;
    Rotation(&param, o.position, o.rotation);
    U32(&param, static_cast<uint32_t>(o.modelOrCharacter));
    U32(&param, static_cast<uint32_t>(o.modelRow));
    U32(&param, static_cast<uint32_t>(o.attachCode));
    U16(&param, static_cast<uint16_t>(o.attach));
    U16(&param, static_cast<uint16_t>(o.actorKey));
    Bytes keys;
    for (const auto& k : o.keys) {
      F(&keys, k.start);
      F(&keys, k.length);
      U32(&keys, static_cast<uint32_t>(k.motionId));
      for (uint16_t w : k.words) U16(&keys, w);
      Pad(&keys, 6);
    }
    Tail(&keys, tail);
    items.push_back(Blob(param, keys));
  }
  return Container(items);
}

Bytes Effects(const DemoSceneSpec& s) {
  std::vector<Bytes> items;
  for (const auto& e : s.effects) {
    Bytes param;
    Rotation(&param, e.position, e.rotation);
    for (float v : e.scale) F(&param, v);
    Pad(&param, 4);
    // Six 32-bit values come first, then the 16-bit words with attach last, so reordering the list
    // moves fields without any error.
    for (int32_t v : {e.number, e.valueA, e.valueB, e.attachCode, e.modelId, e.characterCode}) {
      U32(&param, static_cast<uint32_t>(v));
    }
    for (int16_t w : e.words) U16(&param, static_cast<uint16_t>(w));
    U16(&param, static_cast<uint16_t>(e.attach));
    items.push_back(Blob(param, FloatKeys(e.keys, s.keyListTail)));
  }
  return Container(items);
}

Bytes Lighting(const DemoSceneSpec& s) {
  const DemoLightingSpec& l = s.lighting;
  // Entry of the blob -> sub-track and key size.
  constexpr int32_t kSubTrackOfEntry[11] = {0, 1, 2, 3, 4, 5, 6, -1, -1, 7, 8};
  constexpr uint32_t kKeySize[9] = {12, 16, 16, 16, 16, 12, 8, 12, 32};
  std::vector<Bytes> entries;
  // A smaller entryCount cuts entries off the end: 7 leaves out the point and spot lists and the
  // last two sub-tracks. The cap at 11 keeps e inside the table.
  for (uint32_t e = 0; e < l.entryCount && e < 11; ++e) {
    if (e == 7) {
      std::vector<Bytes> items;
      for (const auto& p : l.points) {
        Bytes param;
        for (float v : p.colour) F(&param, v);
        Pad(&param, 4);
        for (float v : p.position) F(&param, v);
        Pad(&param, 4);
        F(&param, p.scale);
        F(&param, p.falloff);
        F(&param, p.range);
        // Point keys take 16 bytes and spot keys 32, each filled up by ShortKeys.
        items.push_back(Blob(param, ShortKeys(p.keys, 16, s.keyListTail)));
      }
      entries.push_back(Container(items));
    } else if (e == 8) {
      std::vector<Bytes> items;
      for (const auto& p : l.spots) {
        Bytes param;
        F(&param, p.scale);
        F(&param, p.falloff);
        F(&param, p.range);
        Pad(&param, 4);
        F(&param, p.inner);
        F(&param, p.outer);
        F(&param, p.third);
        items.push_back(Blob(param, ShortKeys(p.keys, 32, s.keyListTail)));
      }
      entries.push_back(Container(items));
    } else {
      const int32_t track = kSubTrackOfEntry[e];
      entries.push_back(Container({ShortKeys(l.subTracks[track], kKeySize[track], s.keyListTail)}));
    }
  }
  return Container(entries);
}

Bytes Cameras(const DemoSceneSpec& s) {
  std::vector<Bytes> items;
  for (const auto& list : s.cameras) {
    Bytes keys;
    for (const auto& k : list) {
      F(&keys, k.start);
      F(&keys, k.length);
      for (uint16_t r : k.rows) U16(&keys, r);
      U16(&keys, k.fadeFlag);
      U16(&keys, k.fadeKind);
      // Two bytes of padding close each key, after the rows and the two fade fields.
      Pad(&keys, 2);
    }
    Tail(&keys, s.keyListTail);
    items.push_back(keys);
  }
  return Container(items);
}

Bytes Voices(const DemoSceneSpec& s) {
  std::vector<Bytes> items;
  for (const auto& v : s.voices) {
    Bytes param;
    // The parameter block is three words, 12 bytes, in this order.
    for (int32_t w : {v.number, v.channel, v.slot}) U32(&param, static_cast<uint32_t>(w));
    items.push_back(Blob(param, FloatKeys(v.keys, s.keyListTail)));
  }
  return Container(items);
}

Bytes Bgms(const DemoSceneSpec& s) {
  std::vector<Bytes> items;
  for (const auto& b : s.bgms) {
    Bytes param;
    U32(&param, static_cast<uint32_t>(b.valueA));
    U32(&param, static_cast<uint32_t>(b.valueB));
    F(&param, b.timeA);
    F(&param, b.timeB);
    Bytes keys;
    for (const auto& k : b.keys) {
      F(&keys, k.start);
      F(&keys, k.length);
      // Each value is followed by its own time, so a key takes 24 bytes.
      U32(&keys, k.value1);
      F(&keys, k.time1);
      U32(&keys, k.value2);
      F(&keys, k.time2);
    }
    Tail(&keys, s.keyListTail);
    items.push_back(Blob(param, keys));
  }
  return Container(items);
}

Bytes Gimmicks(const DemoSceneSpec& s) {
  std::vector<Bytes> items;
  for (const auto& g : s.gimmicks) {
    Bytes param;
    U32(&param, static_cast<uint32_t>(g.stageObjectIndex));
    U32(&param, static_cast<uint32_t>(g.kind));
    Bytes keys;
    for (const auto& k : g.keys) {
      F(&keys, k.start);
      F(&keys, k.length);
      // The A and B halves take 8 bytes each, a row, two words and padding, which makes a 24-byte
      // key.
      U16(&keys, k.rowA);
      U16(&keys, k.wordsA[0]);
      U16(&keys, k.wordsA[1]);
      Pad(&keys, 2);
      U16(&keys, k.rowB);
      U16(&keys, k.wordsB[0]);
      U16(&keys, k.wordsB[1]);
      Pad(&keys, 2);
    }
    Tail(&keys, s.keyListTail);
    items.push_back(Blob(param, keys));
  }
  return Container(items);
}

Bytes Distances(const DemoSceneSpec& s) {
  std::vector<Bytes> items;
  for (const auto& list : s.distances) {
    Bytes keys;
    for (const auto& k : list) {
      F(&keys, k.start);
      F(&keys, k.length);
      for (uint16_t r : k.rows) U16(&keys, r);
      // Padding belongs to every key, not just the list's end, so it sets the step from one key to
      // the next.
      Pad(&keys, 12);
    }
    Tail(&keys, s.keyListTail);
    items.push_back(keys);
  }
  return Container(items);
}

}  // namespace

std::vector<uint8_t> BuildDemoCurveTable(const std::vector<float>& constants) {
  // With no constants even the count word is left out.
  if (constants.empty()) return {};
  Bytes out;
  U32(&out, static_cast<uint32_t>(constants.size()));
  // Rows start after the count and one 8-byte pair of offset and size per row. Three constants put
  // them at 4 + 24 = 28, so the offsets are 28, 60 and 92 and the table ends at 124.
  const uint32_t rowsAt = 4 + static_cast<uint32_t>(constants.size()) * 8;
  for (size_t r = 0; r < constants.size(); ++r) {
    U32(&out, rowsAt + static_cast<uint32_t>(r) * 32);
    U32(&out, 32);
  }
  for (float c : constants) {
    F(&out, 0.0f);  // no keys
    F(&out, 0.0f);
    F(&out, c);
    F(&out, -1.0e9f);
    F(&out, 1.0e9f);
    F(&out, 0.0f);
    // Six floats and these 8 bytes make the 32 written as each row's size above; the two must
    // agree.
    Pad(&out, 8);
  }
  return out;
}

std::vector<uint8_t> BuildDemoSceneFile(const DemoSceneSpec& s) {
  // Parts carry no names, so the place in this list identifies each one: the header is 0, lighting
  // 8 and the curve table 14. An empty track still passes a part, which keeps the later ones in
  // place.
  return Container({Header(s.header), ViewLists(s), CameraMotion(s), Actors(s), ActorResources(s),
                    Objects(s.objects, s.keyListTail), Objects(s.secondObjects, s.keyListTail), Effects(s),
                    Lighting(s), Cameras(s), Voices(s), Bgms(s), Gimmicks(s), Distances(s),
                    BuildDemoCurveTable(s.curves)});
}

}  // namespace datawriters
