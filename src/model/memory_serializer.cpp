/*
 * Keeps a tree of named sections in memory and a stack of the open ones. Reads, writes, lookups
 * and removals act on the innermost open section, or on the root while nothing is open, so opens
 * and closes must nest. The stack holds plain pointers into sections owned by their parent or by
 * the detached list. The text dump ignores the stack and walks the whole tree from the root.
 */
#include "model/memory_serializer.h"

#include <algorithm>

CZelMemorySerializer::Section* CZelMemorySerializer::Section::Find(
    const ZelString& child_name) const {
  for (const auto& child : children) {
    if (child->name == child_name) return child.get();
  }
  return nullptr;
}

// The result points into the entries vector, so appending a key can invalidate it; the readers use
// it at once and don't keep it.
const CZelMemorySerializer::Section::Entry* CZelMemorySerializer::Section::FindEntry(
    const ZelString& key) const {
  for (const auto& entry : entries) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

CZelMemorySerializer::CZelMemorySerializer() : root_(std::make_unique<Section>()) {}
CZelMemorySerializer::~CZelMemorySerializer() = default;

CZelMemorySerializer::Section& CZelMemorySerializer::Current() {
  return path_.empty() ? *root_ : *path_.back();
}

std::vector<ZelString> CZelMemorySerializer::GetSectionNames() {
  std::vector<ZelString> names;
  for (const auto& child : Current().children) names.push_back(child->name);
  return names;
}

int CZelMemorySerializer::SectionExists(const ZelString& name) {
  return Current().Find(name) ? 1 : 0;
}

void CZelMemorySerializer::OpenSection(const ZelString& name, int create) {
  Section& parent = Current();
  Section* child = parent.Find(name);
  if (!child && create) {
    parent.children.push_back(std::make_unique<Section>());
    // The section lives on the heap, so this pointer stays good when the children vector later
    // grows and moves its elements.
    child = parent.children.back().get();
    child->name = name;
  }
  if (!child) {
    // A missing section still goes on the path, so that the matching CloseSection pops it and not
    // its parent. Opening "Common" with create 0 in an empty tree, writing a key and closing
    // leaves the tree empty.
    detached_.push_back(std::make_unique<Section>());
    child = detached_.back().get();
    child->name = name;
  }
  path_.push_back(child);
}

void CZelMemorySerializer::CloseSection() {
  if (path_.empty()) return;
  Section* closing = path_.back();
  path_.pop_back();
  // Detached sections close in reverse order of opening, so only the last one can be the section
  // being closed. Sections created inside it are its children and go with it.
  if (!detached_.empty() && detached_.back().get() == closing) detached_.pop_back();
}

void CZelMemorySerializer::RemoveSection(const ZelString& name) {
  auto& children = Current().children;
  children.erase(std::remove_if(children.begin(), children.end(),
                                [&](const auto& child) { return child->name == name; }),
                 children.end());
}

int CZelMemorySerializer::ReadInt(const ZelString& key, int default_value) {
  const auto* entry = Current().FindEntry(key);
  if (!entry) return default_value;
  if (const int* value = std::get_if<int>(&entry->value)) return *value;
  // A value written as text is converted here; the default serves only a missing key, so a stored
  // 0 is returned as 0.
  return static_cast<int>(zel::LeadingInteger(std::get<ZelString>(entry->value)));
}

ZelString CZelMemorySerializer::ReadString(const ZelString& key, const ZelString& default_value,
                                           int /*protect*/) {
  const auto* entry = Current().FindEntry(key);
  if (!entry) return default_value;
  if (const auto* value = std::get_if<ZelString>(&entry->value)) return *value;
  return zel::ToText(std::get<int>(entry->value));
}

void CZelMemorySerializer::WriteInt(const ZelString& key, int value) {
  for (auto& entry : Current().entries) {
    if (entry.key == key) {
      entry.value = value;
      // Writing a number over a protected text also drops the protection mark.
      entry.is_protected = false;
      return;
    }
  }
  Current().entries.push_back({key, value, false});
}

void CZelMemorySerializer::WriteString(const ZelString& key, const ZelString& value, int protect) {
  for (auto& entry : Current().entries) {
    if (entry.key == key) {
      entry.value = value;
      entry.is_protected = protect != 0;
      return;
    }
  }
  Current().entries.push_back({key, value, protect != 0});
}

namespace {

std::string Escape(const ZelString& text) {
  std::string out;
  // Working on UTF-8 bytes is enough, because the bytes of multi-byte characters never equal the
  // ASCII characters escaped here.
  for (char c : zel::ToUtf8(text)) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '"') {
      out += "\\\"";
    } else {
      out += c;
    }
  }
  return out;
}

void DumpSection(const CZelMemorySerializer::Section& section, int depth, std::string& out) {
  std::string indent(static_cast<size_t>(depth) * 2, ' ');
  for (const auto& entry : section.entries) {
    out += indent + (entry.is_protected ? "!" : "") + Escape(entry.key) + "=";
    if (const int* value = std::get_if<int>(&entry.value)) {
      // Numbers stay unquoted, so the number 5 and the text "5" give different dumps.
      out += std::to_string(*value);
    } else {
      out += '"';
      out += Escape(std::get<ZelString>(entry.value));
      out += '"';
    }
    out += "\n";
  }
  for (const auto& child : section.children) {
    out += indent + "[" + Escape(child->name) + "]\n";
    DumpSection(*child, depth + 1, out);
  }
}

}  // namespace

std::string CZelMemorySerializer::Dump() const {
  std::string out;
  DumpSection(*root_, 0, out);
  return out;
}
