// One HTTP/1.1 request to 127.0.0.1 with headers of the caller's choice (Accept-Encoding: gzip,
// as browsers send it), its response read to the end with the chunked transfer coding undone,
// and the body decoded by its Content-Encoding, strictly: a gzip body must be exactly one whole
// gzip member, so that a page whose compression ended early (an empty member followed by plain
// HTML, which a browser shows as a blank page) is told apart.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace zel_e2e {

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

struct HttpExchangeResult {
  // The status code, 0 when no complete status line and header arrived.
  int status = 0;
  HeaderFields headers;
  // The body as it came, without the chunked transfer coding (still content-encoded).
  std::string body;
  // Why the response is incomplete: no connection, reset, cut short, a malformed chunk, the
  // time limit. Empty when it arrived whole.
  std::string error;

  // The value of the first header of that name (any letter case); empty when there is none.
  std::string Header(const std::string& name) const;
  // "HTTP 200, Content-Encoding gzip, 1234 bytes" and the error, for failure messages.
  std::string Describe() const;
};

// Sends `method target` with the `headers` (Host and Connection: close are added) and `body`
// (with its Content-Length when not empty) to 127.0.0.1:`port`. Never throws.
HttpExchangeResult HttpExchange(int port, const std::string& method, const std::string& target,
                                const HeaderFields& headers = {}, const std::string& body = "",
                                std::chrono::milliseconds limit = std::chrono::seconds(120));

// The body of `response` decoded by its Content-Encoding (none, or gzip); false with the reason
// in `why` when it does not decode, or when a gzip body is not exactly one whole member (bytes
// after its end, or its end missing).
bool DecodedBody(const HttpExchangeResult& response, std::string& decoded, std::string& why);

}  // namespace zel_e2e
