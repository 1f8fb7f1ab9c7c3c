// The process-wide cache of reverse tables (UTF-16 code unit to byte) through which text is
// converted into a single-byte encoding. It keeps five tables; a miss builds the table into
// the next slot in turn (0, 1, 2, 3, 4, then 0 again), replacing what was there.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace zel {

// For each UTF-16 code unit the byte of its character in one encoding, "?" where it has none.
// Where several bytes have the same character the highest of them is kept.
using ReverseTable = std::array<uint8_t, 65536>;

// The reverse table of a single-byte encoding (unknown numbers: latin1), from the cache or
// built into it. Safe from several threads at once: a table stays alive as long as a caller
// holds it, even after its slot has been given to another encoding. Throws std::bad_alloc
// when a table cannot be built.
std::shared_ptr<const ReverseTable> GetReverseTable(uint32_t encoding);

}  // namespace zel
