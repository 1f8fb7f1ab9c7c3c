#include "host/project/json_project_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "host/base/host_error.h"
#include "host/base/sentence_text.h"
#include "host/output/atomic_output.h"

namespace {

using Json = nlohmann::ordered_json;
using Section = CZelMemorySerializer::Section;

constexpr const char* kFormat = "zelmysqlphp project";
constexpr int kVersion = 1;
// The deepest nesting of objects and arrays that a project file may have. Its own tree needs
// about 15 levels (the sections of a table's fields, their keys, a sealed value); 64 is ample
// and keeps a hostile file from exhausting the stack or the memory.
constexpr size_t kMaxDepth = 64;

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

// A JSON value as the project file holds it. The file is read into this tree, not into
// nlohmann's: its objects keep their members in file order at a constant cost per member
// (nlohmann's ordered objects look up every new key among all earlier ones).
struct Node;
struct Member;

struct Node {
  enum class Kind { kNull, kBoolean, kInteger, kUnsigned, kFloat, kString, kObject, kArray };
  Kind kind = Kind::kNull;
  int64_t integer = 0;          // kInteger: an integer that int64_t holds
  uint64_t whole = 0;           // kUnsigned: a larger one
  std::string text;             // kString
  std::vector<Member> members;  // kObject in file order; kArray: its last element, unnamed
  std::string twice;            // kObject: the first name that occurs twice, if any

  bool IsObject() const { return kind == Kind::kObject; }
  bool IsInteger() const { return kind == Kind::kInteger || kind == Kind::kUnsigned; }
  // The first member named `name` of an object, or null.
  const Node* Find(std::string_view name) const;
};

struct Member {
  std::string name;
  Node value;
};

const Node* Node::Find(std::string_view name) const {
  for (const Member& member : members) {
    if (member.name == name) return &member.value;
  }
  return nullptr;
}

// Builds the tree from nlohmann's SAX events (its parser keeps its own stack, without
// recursion). A nesting deeper than kMaxDepth stops the parse at once, so neither the stack
// nor the memory can grow with a hostile nesting; errors of the JSON library are kept, never
// thrown.
class TreeBuilder {
 public:
  using Sax = nlohmann::json;

  enum class Failure { kNone, kSyntax, kNumberRange, kTooDeep };

  bool null() { return Set(Node::Kind::kNull); }
  bool boolean(bool) { return Set(Node::Kind::kBoolean); }
  bool number_integer(Sax::number_integer_t value) {
    Node& node = Value();
    node.kind = Node::Kind::kInteger;
    node.integer = value;
    return true;
  }
  // The parser reports every integer without a sign here.
  bool number_unsigned(Sax::number_unsigned_t value) {
    Node& node = Value();
    if (value <= static_cast<uint64_t>(INT64_MAX)) {
      node.kind = Node::Kind::kInteger;
      node.integer = static_cast<int64_t>(value);
    } else {
      node.kind = Node::Kind::kUnsigned;
      node.whole = value;
    }
    return true;
  }
  bool number_float(Sax::number_float_t, const Sax::string_t&) { return Set(Node::Kind::kFloat); }
  bool string(Sax::string_t& value) {
    Node& node = Value();
    node.kind = Node::Kind::kString;
    node.text = std::move(value);
    return true;
  }
  bool binary(Sax::binary_t&) { return Set(Node::Kind::kNull); }  // not in JSON text
  bool start_object(std::size_t) { return Open(Node::Kind::kObject); }
  bool key(Sax::string_t& name) {
    open_.back()->members.push_back(Member{std::move(name), Node{}});
    have_key_ = true;
    return true;
  }
  bool end_object() {
    Node& object = *open_.back();
    std::vector<std::string_view> names;
    names.reserve(object.members.size());
    for (const Member& member : object.members) names.push_back(member.name);
    std::sort(names.begin(), names.end());
    auto twice = std::adjacent_find(names.begin(), names.end());
    if (twice != names.end()) object.twice = std::string(*twice);
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return Open(Node::Kind::kArray); }
  bool end_array() {
    open_.pop_back();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) {
    failure_ = error.id == 406 ? Failure::kNumberRange : Failure::kSyntax;
    position_ = position;
    return false;
  }

  Node& Root() { return root_; }
  Failure GetFailure() const { return failure_; }
  size_t Position() const { return position_; }

 private:
  // The node that the next value fills: the root, the member whose key came last, or the
  // element of the open array. No array belongs in a project file, so an array keeps only
  // the element being read (its previous one is closed by then): a long array costs no memory.
  // Pointers to open containers stay valid: a container gets no new member while one of its
  // members is open.
  Node& Value() {
    if (open_.empty()) return root_;
    Node& parent = *open_.back();
    if (parent.kind == Node::Kind::kObject && have_key_) {
      have_key_ = false;
      return parent.members.back().value;
    }
    if (parent.members.empty()) parent.members.emplace_back();
    parent.members.back().value = Node{};
    return parent.members.back().value;
  }
  bool Set(Node::Kind kind) {
    Value().kind = kind;
    return true;
  }
  bool Open(Node::Kind kind) {
    if (open_.size() >= kMaxDepth) {
      failure_ = Failure::kTooDeep;
      return false;
    }
    Node& node = Value();
    node.kind = kind;
    open_.push_back(&node);
    return true;
  }

  Node root_;
  std::vector<Node*> open_;  // the containers not yet closed, outermost first
  bool have_key_ = false;
  Failure failure_ = Failure::kNone;
  size_t position_ = 0;
};

// The place of a section in the file, for messages: a chain up to the file, built into words
// only when a message needs it, so that reading keeps memory linear in the file's size.
struct Where {
  const Where* parent = nullptr;  // null for the file itself
  std::string_view name;          // the section's name
};

std::string Describe(const Where& where) {
  if (!where.parent) return "the file";
  std::string text = "the section " + Quoted(where.name);
  for (const Where* up = where.parent; up->parent; up = up->parent) {
    text += " of the section " + Quoted(up->name);
  }
  return text;
}

class Reader {
 public:
  Reader(const std::string& path, Transform open) : path_(path), open_(std::move(open)) {}

  // Fills `section` from `object`, the file's root (which also holds "format" and "version")
  // or a section. The recursion is bounded by kMaxDepth.
  void Fill(const Node& object, Section& section, const Where& where) {
    if (!object.IsObject()) Malformed(Describe(where) + " is not an object");
    if (!object.twice.empty()) {
      Malformed(Describe(where) + " holds the entry " + Quoted(object.twice) + " twice");
    }
    const Node* keys = nullptr;
    const Node* sections = nullptr;
    for (const Member& member : object.members) {
      if (member.name == "keys") {
        keys = &member.value;
      } else if (member.name == "sections") {
        sections = &member.value;
      } else if (where.parent || (member.name != "format" && member.name != "version")) {
        Malformed(Describe(where) + " holds the unknown entry " + Quoted(member.name));
      }
    }
    if (keys) {
      if (!keys->IsObject()) Malformed("the keys of " + Describe(where) + " are not an object");
      if (!keys->twice.empty()) {
        Malformed("the keys of " + Describe(where) + " hold the key " + Quoted(keys->twice) +
                  " twice");
      }
      for (const Member& member : keys->members) {
        section.entries.push_back(ReadEntry(member.name, member.value, where));
      }
    }
    if (sections) {
      if (!sections->IsObject()) {
        Malformed("the sections of " + Describe(where) + " are not an object");
      }
      if (!sections->twice.empty()) {
        Malformed("the sections of " + Describe(where) + " hold the section " +
                  Quoted(sections->twice) + " twice");
      }
      for (const Member& member : sections->members) {
        auto sub = std::make_unique<Section>();
        sub->name = zel::FromUtf8(member.name);
        Fill(member.value, *sub, Where{&where, member.name});
        section.children.push_back(std::move(sub));
      }
    }
  }

  [[noreturn]] void Malformed(const std::string& why) const {
    throw CZelHostError("The project file " + Quoted(path_) + " is malformed: " + why + ".");
  }

 private:
  Section::Entry ReadEntry(const std::string& key, const Node& value, const Where& where) {
    Section::Entry entry;
    entry.key = zel::FromUtf8(key);
    auto what = [&] { return "the key " + Quoted(key) + " of " + Describe(where); };
    const Node* sealed =
        value.IsObject() && value.members.size() == 1 ? value.Find("sealed") : nullptr;
    if (value.IsInteger()) {
      if (value.kind == Node::Kind::kUnsigned || value.integer < INT32_MIN ||
          value.integer > INT32_MAX) {
        Malformed(what() + " holds a number beyond 32 bits");
      }
      entry.value = static_cast<int>(value.integer);
    } else if (value.kind == Node::Kind::kString) {
      entry.value = zel::FromUtf8(value.text);
    } else if (sealed && sealed->kind == Node::Kind::kString) {
      std::string plain;
      try {
        plain = open_(sealed->text);
      } catch (const CZelHostError& error) {
        throw CZelHostError("The protected value of " + what() + " in the project file " +
                            Quoted(path_) + " cannot be read. " + error.what());
      }
      entry.value = zel::FromUtf8(plain);
      entry.is_protected = true;
    } else {
      Malformed(what() + " holds neither a number, a text nor a sealed text");
    }
    return entry;
  }

  std::string path_;
  Transform open_;
};

}  // namespace

CZelJsonProjectStore::CZelJsonProjectStore(std::string key_path) : key_path_(std::move(key_path)) {}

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
    throw CZelHostError("The project file " + Quoted(path) +
                        " cannot be written: " + std::strerror(error) + ".");
  }
  output.Commit();
}

void CZelJsonProjectStore::Load(const std::string& path) {
  if (Depth() != 0) throw std::logic_error("CZelJsonProjectStore::Load with an open section");
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw CZelHostError("The project file " + Quoted(path) +
                        " cannot be read: " + std::strerror(errno) + ".");
  }
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) throw CZelHostError("The project file " + Quoted(path) + " cannot be read.");
  const std::string text = std::move(content).str();

  // Every failure of the JSON library becomes a sentence naming the file: none of its
  // exceptions leaves the store.
  TreeBuilder builder;
  bool parsed = false;
  try {
    parsed = nlohmann::json::sax_parse(text, &builder);
  } catch (const nlohmann::json::exception&) {
    throw CZelHostError("The project file " + Quoted(path) + " cannot be read as JSON.");
  }
  Reader reader(path, [this](const std::string& sealed) { return Box().Open(sealed); });
  switch (builder.GetFailure()) {
    case TreeBuilder::Failure::kTooDeep:
      reader.Malformed("it nests objects and arrays deeper than " + std::to_string(kMaxDepth) +
                       " levels");
    case TreeBuilder::Failure::kNumberRange:
      throw CZelHostError("The project file " + Quoted(path) +
                          " holds a number too large to read (at byte " +
                          std::to_string(builder.Position()) + ").");
    case TreeBuilder::Failure::kSyntax:
      throw CZelHostError("The project file " + Quoted(path) + " is not valid JSON (at byte " +
                          std::to_string(builder.Position()) + ").");
    case TreeBuilder::Failure::kNone:
      break;
  }
  if (!parsed) throw CZelHostError("The project file " + Quoted(path) + " is not valid JSON.");

  const Node& root = builder.Root();
  const Node* format = root.IsObject() ? root.Find("format") : nullptr;
  if (!format || format->kind != Node::Kind::kString || format->text != kFormat) {
    throw CZelHostError("The file " + Quoted(path) + " is not a zelmysqlphp project file.");
  }
  const Node* version = root.Find("version");
  if (!version || !version->IsInteger()) reader.Malformed("it has no version");
  if (version->kind == Node::Kind::kUnsigned || version->integer != kVersion) {
    std::string shown = version->kind == Node::Kind::kUnsigned ? std::to_string(version->whole)
                                                               : std::to_string(version->integer);
    throw CZelHostError("The project file " + Quoted(path) + " has version " + shown +
                        ", which this zelmysqlphp does not read.");
  }
  Section fresh;
  reader.Fill(root, fresh, Where{});
  Section& current = Root();
  current.entries = std::move(fresh.entries);
  current.children = std::move(fresh.children);
  path_ = path;
}

ZelString CZelJsonProjectStore::ReadString(const ZelString& key, const ZelString& default_value,
                                           int protect) {
  if (protect) {
    const std::vector<Section*>& open = OpenSections();
    const Section& current = open.empty() ? Root() : *open.back();
    const Section::Entry* entry = current.FindEntry(key);
    if (entry && !entry->is_protected) {
      std::string where;
      for (auto it = open.rbegin(); it != open.rend(); ++it) {
        where += " of the section " + Quoted((*it)->name);
      }
      throw CZelHostError("The project file " + Quoted(path_) + " holds the key " + Quoted(key) +
                          where +
                          " in the clear, where a protected value belongs; it is not used: "
                          "protected values are read only sealed.");
    }
  }
  return CZelMemorySerializer::ReadString(key, default_value, protect);
}
