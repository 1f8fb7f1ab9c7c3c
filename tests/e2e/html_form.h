// The forms of a page as a browser submits them, so that a test drives the runner by following
// what each page names: its continuation `<form id="zel-next" method="post" action="...">`, or
// another form such as the first page's Start form.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "e2e/http_client.h"

namespace zel_e2e {

struct HtmlForm {
  std::string id;
  std::string method;  // in lower case; "get" when the form names none
  std::string action;  // as written (decoded); empty when the form names none
  // What submitting it sends: hidden and text fields with their values, checked check boxes,
  // and the first named submit button, as a person clicking it sends it.
  FormFields fields;

  // The value of the first field of that name; empty when there is none.
  std::string Field(const std::string& name) const;
};

// Every form of the page, in order.
std::vector<HtmlForm> FindForms(const std::string& html);
// The form with id "zel-next": the continuation that the page submits by itself.
std::optional<HtmlForm> FindContinuation(const std::string& html);

// The path to request for a form's action on a page served at `page_path` ("/dir/shop.php"):
// an absolute path as it is, a relative one against the page's folder, an empty one the page
// itself; an absolute URL gives its path.
std::string ResolveAction(const std::string& page_path, const std::string& action);

}  // namespace zel_e2e
