// A small HTTP/1.1 client over a plain socket to 127.0.0.1, for the tests that drive pages of a
// local web server: GET, and POST of a form (application/x-www-form-urlencoded). Every request
// asks for "Connection: close" and the response is read until the server closes the
// connection, noting each read that brought body bytes, so that a test can tell that a page
// arrived in pieces while it was being made.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zel_e2e {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// One read from the socket that brought body bytes.
struct BodyChunk {
  // The body's size after this read.
  size_t end = 0;
  std::chrono::steady_clock::time_point arrived;
};

struct HttpResponse {
  // The status code, 0 when no complete status line and header arrived (the connection was
  // refused, reset or closed before).
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The reads that brought the body, in order of arrival.
  std::vector<BodyChunk> chunks;
  // Why the response may be incomplete: the connection could not be made or failed, or the
  // read ran past its time limit. Empty when the server closed the connection normally.
  std::string error;

  // The value of the first header of that name (any letter case); empty when there is none.
  std::string Header(const std::string& name) const;
  // The position of the chunk that brought the body's byte at `offset`; chunks.size() when the
  // body is shorter.
  size_t ChunkHolding(size_t offset) const;
  // "HTTP 200, 1234 bytes in 3 reads" and the error, for failure messages.
  std::string Describe() const;
};

// Called after each read that brought body bytes, with the body so far, while the rest of the
// response is still to come: a test can act on what a page has shown before it ends.
using BodyReader = std::function<void(const std::string& body)>;

// "a=1&b=x+y": names and values encoded as browsers encode a form (space as "+", everything but
// letters, digits and "-._*" as %XX).
std::string FormEncoded(const FormFields& fields);

// GET `target` ("/path?query") from 127.0.0.1:`port`. Never throws: failures are in the
// response's error. The whole exchange may take at most `limit`; `reader`, when given, sees the
// body as it arrives.
HttpResponse HttpGet(int port, const std::string& target,
                     std::chrono::milliseconds limit = std::chrono::seconds(120),
                     const BodyReader& reader = nullptr);
// POST the form-encoded fields to `target`.
HttpResponse HttpPost(int port, const std::string& target, const FormFields& fields,
                      std::chrono::milliseconds limit = std::chrono::seconds(120),
                      const BodyReader& reader = nullptr);

// Reads the status line and the header fields of an HTTP/1.x response head (without its blank
// line) into `status` and `headers`; false when the status line is not one.
bool ParseHttpHead(const std::string& head, int& status,
                   std::vector<std::pair<std::string, std::string>>& headers);

}  // namespace zel_e2e
