/*
 * Scans the page as text, without building a tree. FindForms searches a lower-case copy for tags;
 * lowering changes bytes one for one, so an offset found there also fits the original, from which
 * TagAttributes takes values in their own letter case. ReadControls fills a form's fields from the
 * span between its start and end tags. FindContinuation picks from the forms found, and
 * ResolveAction turns an action into a request path.
 */
#include "e2e/html_form.h"

#include <cctype>
#include <map>

#include "e2e/html_text.h"

namespace zel_e2e {

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Attribute(const std::map<std::string, std::string>& attributes,
                      const std::string& name) {
  auto found = attributes.find(name);
  return found == attributes.end() ? "" : found->second;
}

// Whether the tag at `at` of the lower-case page is `<name` followed by the end of its name.
bool TagAt(const std::string& lower, size_t at, const std::string& name) {
  if (lower.compare(at, name.size() + 1, "<" + name) != 0) return false;
  const size_t after = at + name.size() + 1;
  // A letter or digit here means a longer name: "<inputs" is not an input.
  return after >= lower.size() || !std::isalnum(static_cast<unsigned char>(lower[after]));
}

// Adds the controls between `begin` and `end` of the page to the form's fields.
void ReadControls(const std::string& html, const std::string& lower, size_t begin, size_t end,
                  HtmlForm& form) {
  bool button_taken = false;
  // npos is the largest size_t, so "at < end" also stops the loop when no "<" is left.
  for (size_t at = lower.find('<', begin); at < end; at = lower.find('<', at + 1)) {
    const bool input = TagAt(lower, at, "input");
    const bool button = TagAt(lower, at, "button");
    if (!input && !button) continue;
    size_t tag_end = 0;
    const auto attributes = TagAttributes(html, at, tag_end);
    const std::string name = Attribute(attributes, "name");
    // Skipped before button_taken is touched, so a nameless or disabled submit button does not use
    // up the first button's place.
    if (name.empty() || attributes.count("disabled") > 0) continue;
    const std::string type =
        Lower(Attribute(attributes, "type").empty() ? (button ? "submit" : "text")
                                                    : Attribute(attributes, "type"));
    const std::string value = Attribute(attributes, "value");
    if (type == "submit" || type == "image") {
      if (!button_taken) form.fields.emplace_back(name, value);
      button_taken = true;
    } else if (type == "checkbox" || type == "radio") {
      if (attributes.count("checked") > 0)
        form.fields.emplace_back(name, value.empty() ? "on" : value);
    } else if (type != "button" && type != "reset" && type != "file") {
      form.fields.emplace_back(name, value);
    }
  }
}

}  // namespace

std::string HtmlForm::Field(const std::string& name) const {
  for (const auto& [field, value] : fields) {
    if (field == name) return value;
  }
  return "";
}

std::vector<HtmlForm> FindForms(const std::string& html) {
  const std::string lower = Lower(html);
  std::vector<HtmlForm> forms;
  for (size_t at = lower.find("<form"); at != std::string::npos; at = lower.find("<form", at + 1)) {
    if (!TagAt(lower, at, "form")) continue;
    size_t tag_end = 0;
    const auto attributes = TagAttributes(html, at, tag_end);
    // The page ends inside this tag, so no controls or further forms can follow.
    if (tag_end == std::string::npos) break;
    HtmlForm form;
    form.id = Attribute(attributes, "id");
    form.method = Lower(Attribute(attributes, "method"));
    if (form.method.empty()) form.method = "get";
    form.action = Attribute(attributes, "action");
    size_t close = lower.find("</form", tag_end);
    // A form without an end tag reaches to the end of the page.
    if (close == std::string::npos) close = lower.size();
    ReadControls(html, lower, tag_end, close, form);
    forms.push_back(std::move(form));
    // The search resumes after this form; at the page's end the next find gives npos and the loop
    // stops.
    at = close;
  }
  return forms;
}

std::optional<HtmlForm> FindContinuation(const std::string& html) {
  for (HtmlForm& form : FindForms(html)) {
    if (form.id == "zel-next") return std::move(form);
  }
  return std::nullopt;
}

std::string ResolveAction(const std::string& page_path, const std::string& action) {
  std::string path = action;
  const size_t scheme = path.find("://");
  if (scheme != std::string::npos) {
    const size_t slash = path.find('/', scheme + 3);
    path = slash == std::string::npos ? "/" : path.substr(slash);
  }
  if (path.empty()) {
    const size_t query = page_path.find('?');
    // Without a query, npos makes substr return the whole path.
    return page_path.substr(0, query);
  }
  if (path[0] == '/') return path;
  // "/dir/shop.php" has its last slash at 4, so the folder is "/dir/" and "next.php" becomes
  // "/dir/next.php". Without a slash, npos + 1 wraps to 0 and the folder is empty.
  const std::string folder = page_path.substr(0, page_path.rfind('/') + 1);
  return (folder.empty() ? "/" : folder) + path;
}

}  // namespace zel_e2e
