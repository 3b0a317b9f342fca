#pragma once
// The appearance fields as the serialisers move them, shared by the two
// records that carry the 64-byte appearance block: CharacterRecord (its
// first 64 bytes) and EditAppearanceBlock (the same layout, copied to and
// from the characters). Templates over the record, so each record keeps
// its own type.
//
// Every field travels on its own in record order; the flag word that ends
// the block travels differently in each file format, so callers move it.

#include "game/data/tables/serial_stream.h"

// Model, kind, the look bytes, type code, the look words, weapon type,
// weapon and value 18: the run every appearance format holds.
template <typename Appearance>
void MoveAppearanceLook(CArchive& archive, Appearance& look) {
  archive.SerializeU16(&look.model);
  archive.SerializeU16(&look.kind);
  archive.SerializeArray(look.lookBytes);
  archive.SerializeU16(&look.typeCode);
  archive.SerializeArray(look.lookWords);
  archive.SerializeU16(&look.weaponType);
  archive.SerializeU16(&look.weapon);
  archive.SerializeU16(&look.value18);
}

// The whole block from person to costume, as a character row and an edit
// officer preset hold it.
template <typename Appearance>
void MoveAppearanceRow(CArchive& archive, Appearance& look) {
  archive.SerializeU16(&look.person);
  archive.SerializeU16(&look.rank);
  MoveAppearanceLook(archive, look);
  archive.SerializeArray(look.stats);
  archive.SerializeU16(&look.value27);
  archive.SerializeU16(&look.officer);
  archive.SerializeU16(&look.value29);
  archive.SerializeByte(&look.byte30);
  archive.SerializeByte(&look.byte31);
  archive.SerializeByte(&look.byte32);
  archive.SerializeByte(&look.animal);
  archive.SerializeByte(&look.byte34);
  archive.SerializeByte(&look.byte35);
  archive.SerializeByte(&look.byte36);
  archive.SerializeByte(&look.costume);
}
