#include "host/project/json_project_store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "host/base/host_error.h"
#include "host/base/sentence_text.h"
#include "host/output/atomic_output.h"

namespace {

using Json = nlohmann::ordered_json;
using Section = CZelMemorySerializer::Section;

constexpr const char* kFormat = "zelmysqlphp project";
constexpr int kVersion = 1;


using Transform = std::function<std::string(const std::string&)>;

Json SectionToJson(const Section& section, const Transform& seal) {
  Json keys = Json::object();
  for (const auto& entry : section.entries) {
    std::string key = zel::ToUtf8(entry.key);
    if (const int* number = std::get_if<int>(&entry.value)) {
      keys[key] = *number;
    } else {
      std::string text = zel::ToUtf8(std::get<ZelString>(entry.value));
      if (entry.is_protected) {
        keys[key] = Json{{"sealed", seal(text)}};
      } else {
        keys[key] = text;
      }
    }
  }
  Json sections = Json::object();
  for (const auto& child : section.children) {
    sections[zel::ToUtf8(child->name)] = SectionToJson(*child, seal);
  }
  Json out = Json::object();
  if (!keys.empty()) out["keys"] = std::move(keys);
  if (!sections.empty()) out["sections"] = std::move(sections);
  return out;
}

class Reader {
 public:
  Reader(const std::string& path, Transform open) : path_(path), open_(std::move(open)) {}

  void Fill(const Json& object, Section& section, const std::string& where) {
    if (!object.is_object()) Malformed(where + " is not an object");
    for (const auto& [name, value] : object.items()) {
      if (name != "keys" && name != "sections") {
        Malformed(where + " holds the unknown entry " + Quoted(name));
      }
    }
    if (object.contains("keys")) {
      const Json& keys = object["keys"];
      if (!keys.is_object()) Malformed("the keys of " + where + " are not an object");
      for (const auto& [key, value] : keys.items()) {
        Section::Entry entry;
        entry.key = zel::FromUtf8(key);
        std::string what = "the key " + Quoted(key) + " of " + where;
        if (value.is_number_integer()) {
          if (value.is_number_unsigned() ? value.get<uint64_t>() > INT32_MAX
                                         : (value.get<int64_t>() < INT32_MIN ||
                                            value.get<int64_t>() > INT32_MAX)) {
            Malformed(what + " holds a number beyond 32 bits");
          }
          entry.value = static_cast<int>(value.get<int64_t>());
        } else if (value.is_string()) {
          entry.value = zel::FromUtf8(value.get<std::string>());
        } else if (value.is_object() && value.size() == 1 && value.contains("sealed") &&
                   value["sealed"].is_string()) {
          std::string plain;
          try {
            plain = open_(value["sealed"].get<std::string>());
          } catch (const CZelHostError& error) {
            throw CZelHostError("The protected value of " + what + " in the project file " +
                                Quoted(path_) + " cannot be read. " + error.what());
          }
          entry.value = zel::FromUtf8(plain);
          entry.is_protected = true;
        } else {
          Malformed(what + " holds neither a number, a text nor a sealed text");
        }
        section.entries.push_back(std::move(entry));
      }
    }
    if (object.contains("sections")) {
      const Json& sections = object["sections"];
      if (!sections.is_object()) Malformed("the sections of " + where + " are not an object");
      for (const auto& [name, child] : sections.items()) {
        auto sub = std::make_unique<Section>();
        sub->name = zel::FromUtf8(name);
        Fill(child, *sub,
             "the section " + Quoted(name) + (where == "the file" ? "" : " of " + where));
        section.children.push_back(std::move(sub));
      }
    }
  }

  [[noreturn]] void Malformed(const std::string& why) {
    throw CZelHostError("The project file " + Quoted(path_) + " is malformed: " + why + ".");
  }

 private:
  std::string path_;
  Transform open_;
};

}  // namespace

CZelJsonProjectStore::CZelJsonProjectStore(std::string key_path)
    : key_path_(std::move(key_path)) {}

CZelJsonProjectStore::~CZelJsonProjectStore() = default;

CZelSecretBox& CZelJsonProjectStore::Box() {
  if (!box_) {
    box_ = std::make_unique<CZelSecretBox>(key_path_.empty() ? CZelSecretBox::DefaultKeyPath()
                                                             : key_path_);
  }
  return *box_;
}

std::string CZelJsonProjectStore::ToJson() {
  Json root = Json::object();
  root["format"] = kFormat;
  root["version"] = kVersion;
  Json body = SectionToJson(Root(), [this](const std::string& plain) { return Box().Seal(plain); });
  for (auto& [name, value] : body.items()) root[name] = value;
  return root.dump(2) + "\n";
}

void CZelJsonProjectStore::Save(const std::string& path) {
  std::string text = ToJson();
  CZelAtomicOutput output(path, false);
  std::FILE* file = std::fopen(output.TempPath().c_str(), "wb");
  bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  int error = errno;
  if (file && std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    throw CZelHostError("The project file " + Quoted(path) + " cannot be written: " +
                        std::strerror(error) + ".");
  }
  output.Commit();
}

void CZelJsonProjectStore::Load(const std::string& path) {
  if (Depth() != 0) throw std::logic_error("CZelJsonProjectStore::Load with an open section");
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw CZelHostError("The project file " + Quoted(path) + " cannot be read: " +
                        std::strerror(errno) + ".");
  }
  std::ostringstream content;
  content << in.rdbuf();
  Json root;
  try {
    root = Json::parse(content.str());
  } catch (const Json::parse_error& error) {
    throw CZelHostError("The project file " + Quoted(path) + " is not valid JSON (at byte " +
                        std::to_string(error.byte) + ").");
  }
  Reader reader(path, [this](const std::string& sealed) { return Box().Open(sealed); });
  if (!root.is_object() || !root.contains("format") || root["format"] != kFormat) {
    throw CZelHostError("The file " + Quoted(path) + " is not a zelmysqlphp project file.");
  }
  if (!root.contains("version") || !root["version"].is_number_integer()) {
    reader.Malformed("it has no version");
  }
  if (root["version"].get<int64_t>() != kVersion) {
    throw CZelHostError("The project file " + Quoted(path) + " has version " +
                        root["version"].dump() + ", which this zelmysqlphp does not read.");
  }
  Json body = root;
  body.erase("format");
  body.erase("version");
  Section fresh;
  reader.Fill(body, fresh, "the file");
  Section& current = Root();
  current.entries = std::move(fresh.entries);
  current.children = std::move(fresh.children);
}
