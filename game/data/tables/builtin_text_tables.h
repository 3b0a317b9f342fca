#pragma once
// The two XL text tables built into the program: table A (50 rows of
// start-up and installation messages) and table B (200 rows of launcher
// and settings texts), one pair per language. They are checked once at
// start-up, before the archive is open, and every getter of built-in
// texts refuses to work until they have passed.

#include <atomic>
#include <cstdint>

#include "game/data/tables/xls_binary.h"

inline constexpr uint32_t kBuiltinLanguageCount = 1;

// Where a built-in image lives. The images belong to the program and are
// never freed.
struct BuiltinTextImage {
  const uint8_t* image;
  uint32_t size;
};

struct BuiltinTextTables {
  // Set by a successful ValidateBuiltinTextTables; read by the getters on
  // any thread afterwards.
  std::atomic<uint8_t> valid{0};
  CXLSBinary tableA[kBuiltinLanguageCount];
  CXLSBinary tableB[kBuiltinLanguageCount];
};

// The one static object: flag clear and no tables until validated.
BuiltinTextTables& GetBuiltinTextTables();

// The static list of images, per language. An entry left null fails the
// validation, and with it start-up.
BuiltinTextImage GetBuiltinTextImageA(uint32_t language);
BuiltinTextImage GetBuiltinTextImageB(uint32_t language);
// Records the images of one language; a language past the list is
// ignored. Called by the unit that holds the images, before
// ValidateBuiltinTextTables.
void SetBuiltinTextImages(uint32_t language, BuiltinTextImage a, BuiltinTextImage b);

// Attaches table A and table B of every language to their images. True at
// once when already valid; otherwise true only when all attach (the flag
// stays clear after a failure, so a later call tests again). Runs once at
// program start; a false result ends the program.
bool ValidateBuiltinTextTables();
bool IsBuiltinTextValid();
// Detaches the tables and clears the flag (exit time).
void ReleaseBuiltinTextTables();
