// The view reader over expressions as deep as the parser takes them, which short inputs do not
// reach by themselves: the input is a depth and three texts, and the expression is the first
// text that many times, the second once, and the third that many times ("abs(", "id", ")" nests
// calls; "", "id", " AND id" chains operators). It stands in the select list and in WHERE of a
// view over the target of the view reader's tests. Read, rendered and freed on a thread with
// the stack the host gives its work, as the host does: a view the reader takes renders as
// MySQL's SELECT the same each time; one it refuses gets a sentence.
#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "host/views/view_reader.h"
#include "platform/text.h"
#include "tests/host/views/view_target.h"

namespace {

// As the host's work thread (host/cli/main.cpp); AddressSanitizer makes frames larger.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEL_FUZZ_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ZEL_FUZZ_ADDRESS_SANITIZER)
constexpr size_t kStackBytes = size_t{512} << 20;
#else
constexpr size_t kStackBytes = size_t{64} << 20;
#endif

// Up to one level more than the parser takes, so that its refusal is met too.
constexpr size_t kMaxDepth = 1001;

// The next line of `text` (without its line feed), taken off the front.
std::string_view TakeLine(std::string_view& text) {
  const size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

std::string Expression(std::string_view input) {
  size_t depth = 0;
  for (char c : TakeLine(input)) {
    if (c < '0' || c > '9') break;
    depth = std::min(kMaxDepth, depth * 10 + static_cast<size_t>(c - '0'));
  }
  const std::string_view open = TakeLine(input);
  const std::string_view core = TakeLine(input);
  const std::string_view close = TakeLine(input);
  std::string expression;
  expression.reserve(depth * (open.size() + close.size()) + core.size());
  for (size_t i = 0; i < depth; ++i) expression += open;
  expression += core;
  for (size_t i = 0; i < depth; ++i) expression += close;
  return expression;
}

class Target : public zeltest::ViewTarget {
 public:
  void RemoveLastView() { database_.Queries.pop_back(); }
};

void ReadOne(Target& target, const std::string& sql) {
  CZelMySQLPHPQueryInfo* view = target.AddView(u"v", u"v");
  std::string error;
  if (ReadViewSql(sql, *view, target.Database(), error)) {
    ZelString built = view->BuildQuerySQL();
    ZEL_FUZZ_CHECK(!built.empty());
    ZEL_FUZZ_CHECK(view->BuildQuerySQL() == built);
  } else {
    ZEL_FUZZ_CHECK(!error.empty() && error.back() == '.');
    ZEL_FUZZ_CHECK(zel::IsValidUtf8(error));
    ZEL_FUZZ_CHECK(view->SelectItems.empty() && view->WhereItem == nullptr);
  }
  target.RemoveLastView();
}

struct Work {
  Target* target;
  std::string expression;
};

void* Run(void* data) {
  auto* work = static_cast<Work*>(data);
  ReadOne(*work->target, "SELECT " + work->expression + " AS x FROM orders");
  ReadOne(*work->target, "SELECT id FROM orders WHERE " + work->expression);
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Target* target = new Target();  // one for the whole run, as a host keeps its target
  Work work{target, Expression(zel::fuzz::Bytes(data, size))};
  pthread_attr_t attributes;
  ZEL_FUZZ_CHECK(pthread_attr_init(&attributes) == 0);
  ZEL_FUZZ_CHECK(pthread_attr_setstacksize(&attributes, kStackBytes) == 0);
  pthread_t thread;
  ZEL_FUZZ_CHECK(pthread_create(&thread, &attributes, Run, &work) == 0);
  pthread_attr_destroy(&attributes);
  pthread_join(thread, nullptr);
  return 0;
}
