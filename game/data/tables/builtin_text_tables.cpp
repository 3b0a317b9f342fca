/*
 * Holds the built-in text images and attaches the text tables to them. Images are registered
 * first, then validation attaches both tables of each language and publishes the result in one
 * atomic flag. Release clears that flag and detaches the tables, after which validation can run
 * again on the images still listed.
 */
#include "game/data/tables/builtin_text_tables.h"

namespace {

struct BuiltinImagePair {
  BuiltinTextImage a;
  BuiltinTextImage b;
};

// A local static is built on first use, so registration does not depend on the order of static
// initialisation. Callers check the language before indexing.
BuiltinImagePair& ImageList(uint32_t language) {
  static BuiltinImagePair list[kBuiltinLanguageCount] = {};
  return list[language];
}

}  // namespace

BuiltinTextTables& GetBuiltinTextTables() {
  static BuiltinTextTables tables;
  return tables;
}

BuiltinTextImage GetBuiltinTextImageA(uint32_t language) {
  return language < kBuiltinLanguageCount ? ImageList(language).a : BuiltinTextImage{};
}

BuiltinTextImage GetBuiltinTextImageB(uint32_t language) {
  return language < kBuiltinLanguageCount ? ImageList(language).b : BuiltinTextImage{};
}

void SetBuiltinTextImages(uint32_t language, BuiltinTextImage a, BuiltinTextImage b) {
  if (language >= kBuiltinLanguageCount) return;
  ImageList(language) = BuiltinImagePair{a, b};
}

bool ValidateBuiltinTextTables() {
  BuiltinTextTables& tables = GetBuiltinTextTables();
  // Once valid, the tables are not attached again under readers.
  if (tables.valid.load(std::memory_order_acquire) != 0) return true;
  // Every table is attached even after one failed, so that what did pass
  // can be inspected; the flag is what getters trust.
  bool ok = true;
  for (uint32_t language = 0; language < kBuiltinLanguageCount; ++language) {
    const BuiltinTextImage a = GetBuiltinTextImageA(language);
    if (a.image == nullptr || !tables.tableA[language].Attach(a.image, a.size)) ok = false;
  }
  for (uint32_t language = 0; language < kBuiltinLanguageCount; ++language) {
    const BuiltinTextImage b = GetBuiltinTextImageB(language);
    if (b.image == nullptr || !tables.tableB[language].Attach(b.image, b.size)) ok = false;
  }
  // The release store pairs with the acquire loads: a thread that reads 1 also sees the attached
  // tables.
  tables.valid.store(ok ? 1 : 0, std::memory_order_release);
  return ok;
}

bool IsBuiltinTextValid() {
  return GetBuiltinTextTables().valid.load(std::memory_order_acquire) != 0;
}

void ReleaseBuiltinTextTables() {
  BuiltinTextTables& tables = GetBuiltinTextTables();
  // Cleared before detaching, so later checks already fail while the tables go away.
  tables.valid.store(0, std::memory_order_release);
  for (uint32_t language = 0; language < kBuiltinLanguageCount; ++language) {
    tables.tableA[language].Detach();
    tables.tableB[language].Detach();
  }
}
