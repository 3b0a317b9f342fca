#pragma once
// HashName: the 32-bit name hash by which post-effect files, parameter
// containers, texture lists and functor creators find names. Names are
// compared by hash only, so two names with one hash are one name. It is
// the engine's one name hash (engine/core/functor_name_hash.h), which the
// file writers under tools/ use too.

#include <cstdint>

#include "engine/core/functor_name_hash.h"

namespace hxgl {

constexpr uint32_t HashName(const char* name) { return HashFunctorName(name); }

}  // namespace hxgl
