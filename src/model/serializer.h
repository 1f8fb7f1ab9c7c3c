// The store through which infos, settings and values save and load themselves: nested named
// sections holding integer and string values under keys. Supplied by the host; the library
// only calls it.
#pragma once

#include <vector>

#include "platform/text.h"

class CZelSerializer {
 public:
  virtual ~CZelSerializer() = default;

  // Names of the open section's sub-sections, in the order they were created.
  virtual std::vector<ZelString> GetSectionNames() = 0;
  // Nonzero if the open section has a sub-section of that name.
  virtual int SectionExists(const ZelString& name) = 0;
  // Makes that sub-section of the open one (of the root at first) the open section.
  // `create` is 1 when a writer begins a section, 0 when a writer adds keys to one begun
  // earlier or a reader opens one. A missing section opened with 0 reads as empty.
  virtual void OpenSection(const ZelString& name, int create) = 0;
  // Back to the parent; every OpenSection has one CloseSection.
  virtual void CloseSection() = 0;
  // Deletes that sub-section of the open one with its content.
  virtual void RemoveSection(const ZelString& name) = 0;
  // The value under the key, or the default when the key is missing.
  virtual int ReadInt(const ZelString& key, int default_value) = 0;
  // `protect` is 1 only for secrets (the connection password).
  virtual ZelString ReadString(const ZelString& key, const ZelString& default_value,
                               int protect) = 0;
  virtual void WriteInt(const ZelString& key, int value) = 0;
  virtual void WriteString(const ZelString& key, const ZelString& value, int protect) = 0;
};
