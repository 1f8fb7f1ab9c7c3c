// The message catalogue parser over any file content: a catalogue it takes holds IDs 1 to
// 65535, and writing it and parsing the file again gives the same table.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/message_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<zel::MessageTable> table = zel::ParseMessageCatalogue(zel::fuzz::Bytes(data, size));
  if (!table) return 0;
  for (const auto& [id, text] : *table) ZEL_FUZZ_CHECK(id >= 1 && id <= 65535);
  std::string written = zel::WriteMessageCatalogue(*table);
  std::optional<zel::MessageTable> again = zel::ParseMessageCatalogue(written);
  ZEL_FUZZ_CHECK(again.has_value());
  ZEL_FUZZ_CHECK(*again == *table);
  return 0;
}
