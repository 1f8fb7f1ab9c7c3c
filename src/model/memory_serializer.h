// An in-memory serializer: a tree of sections whose keys keep the order in which they were
// first written and whose sub-sections keep the order in which they were created. The tests
// use it, and the command-line host stores its tree in a project file.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "model/serializer.h"

class CZelMemorySerializer : public CZelSerializer {
 public:
  // One section: keys in first-written order, sub-sections in creation order.
  struct Section {
    struct Entry {
      ZelString key;
      std::variant<int, ZelString> value;
      bool is_protected = false;
    };
    ZelString name;
    std::vector<Entry> entries;
    std::vector<std::unique_ptr<Section>> children;

    Section* Find(const ZelString& child_name) const;
    const Entry* FindEntry(const ZelString& key) const;
  };

  CZelMemorySerializer();
  ~CZelMemorySerializer() override;

  std::vector<ZelString> GetSectionNames() override;
  int SectionExists(const ZelString& name) override;
  // With create 1 a missing section is created and an existing one reopened (its content
  // kept). With create 0 a missing section is not created: reads give defaults and writes
  // are kept in a detached section that vanishes at its close.
  void OpenSection(const ZelString& name, int create) override;
  void CloseSection() override;
  void RemoveSection(const ZelString& name) override;
  int ReadInt(const ZelString& key, int default_value) override;
  ZelString ReadString(const ZelString& key, const ZelString& default_value, int protect) override;
  // Writing a key again replaces its value and keeps its place.
  void WriteInt(const ZelString& key, int value) override;
  void WriteString(const ZelString& key, const ZelString& value, int protect) override;

  // The whole tree; the root has an empty name.
  const Section& Root() const { return *root_; }
  Section& Root() { return *root_; }
  // Depth of the open section (0 at the root); every open must have been closed at the end.
  size_t Depth() const { return path_.size(); }

  // The tree as text, for comparing whole saves: "[name]" lines for sections, indented by
  // two blanks per level, and "key=value" lines (strings as "key=\"text\"", protected ones
  // marked with "!"). Line feeds inside texts are written as "\n", backslashes as "\\".
  std::string Dump() const;

 protected:
  // The open sections, outermost first (the root is not among them).
  const std::vector<Section*>& OpenSections() const { return path_; }

 private:
  Section& Current();

  std::unique_ptr<Section> root_;
  std::vector<Section*> path_;
  std::vector<std::unique_ptr<Section>> detached_;  // missing sections opened with create 0
};
