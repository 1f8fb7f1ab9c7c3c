#include "host/mapping/mapped_column.h"

std::string ZelMappedColumn::TypeText() const {
  std::string text = type_word;
  if (type_word == "DECIMAL") {
    text += "(" + std::to_string(length) + "," + std::to_string(scale) + ")";
  } else if (length > 0) {
    text += "(" + std::to_string(length) + ")";
  }
  if (!modifiers.empty()) text += " " + modifiers;
  return text;
}
