/*
 * Joins the parts of a mapped column into its type text, with brackets and modifiers only where
 * they apply.
 */
#include "host/mapping/mapped_column.h"

std::string ZelMappedColumn::TypeText() const {
  // Built by appending: GCC 12 warns falsely (-Wrestrict) on "(" + std::to_string(...).
  std::string text = type_word;
  // DECIMAL gets both numbers even at scale 0, as in DECIMAL(10,0).
  if (type_word == "DECIMAL") {
    text += '(';
    text += std::to_string(length);
    text += ',';
    text += std::to_string(scale);
    text += ')';
  } else if (length > 0) {
    text += '(';
    text += std::to_string(length);
    text += ')';
  }
  if (!modifiers.empty()) {
    text += ' ';
    text += modifiers;
  }
  return text;
}
