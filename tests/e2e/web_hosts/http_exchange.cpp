/*
 * Sends one HTTP/1.1 request over a new loopback connection and takes the response apart without
 * hiding transport faults. HttpExchange reads until the peer closes, the response is whole or the
 * time is up, then splits off the head and undoes chunking. Failures are reported in the result's
 * error text, beside whatever did arrive. The body keeps its content encoding, which DecodedBody
 * undoes as a separate step, so a test can examine both forms.
 */
#include "e2e/web_hosts/http_exchange.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "e2e/http_client.h"

namespace zel_e2e {

namespace {

using Clock = std::chrono::steady_clock;

std::string Lower(std::string text) {
  // tolower is undefined for negative values, so each character passes through unsigned char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Undoes the chunked transfer coding; false when the chunks are malformed or the last is missing.
bool Dechunked(const std::string& body, std::string& out) {
  out.clear();
  size_t at = 0;
  // Each turn takes a size line and its data. For "3\r\nabc\r\n0\r\n\r\n" the size 3 is read at 0,
  // the data starts at 3, and the next size line is at 3 + 3 + 2 = 8, where 0 ends the body. On
  // failure, out keeps the chunks decoded so far.
  for (;;) {
    const size_t line_end = body.find("\r\n", at);
    if (line_end == std::string::npos) return false;
    char* end = nullptr;
    // The size is hexadecimal, and parsing stops at the first other character, so an extension
    // after a semicolon is ignored.
    const unsigned long size = std::strtoul(body.c_str() + at, &end, 16);
    if (end == body.c_str() + at) return false;
    at = line_end + 2;
    if (size == 0) return true;  // trailer fields, if any, are of no interest
    if (at + size + 2 > body.size()) return false;
    out.append(body, at, size);
    at += size + 2;
  }
}

// Whether `received` holds a whole response whose end is known without the connection's end:
// by its Content-Length or its last chunk.
bool Complete(const std::string& received) {
  // Called after every read on all the bytes so far, so false usually just means that more is
  // needed. With neither chunking nor a Content-Length it stays false, and only the closing of the
  // connection ends the body.
  const size_t head_end = received.find("\r\n\r\n");
  if (head_end == std::string::npos) return false;
  HttpExchangeResult head;
  if (!ParseHttpHead(received.substr(0, head_end), head.status, head.headers)) return false;
  const std::string body = received.substr(head_end + 4);
  // Chunking is checked first because HTTP gives it precedence over Content-Length.
  if (Lower(head.Header("Transfer-Encoding")).find("chunked") != std::string::npos) {
    std::string ignored;
    return Dechunked(body, ignored);
  }
  const std::string length = head.Header("Content-Length");
  // Surplus bytes also count as complete: with a length of 10 and 12 bytes received, reading stops
  // and HttpExchange then reports the mismatch.
  return !length.empty() && body.size() >= std::strtoull(length.c_str(), nullptr, 10);
}

}  // namespace

// Field names match in any case and the first match wins. An absent field and one with an empty
// value both give "".
std::string HttpExchangeResult::Header(const std::string& name) const {
  const std::string wanted = Lower(name);
  for (const auto& [field, value] : headers) {
    if (Lower(field) == wanted) return value;
  }
  return "";
}

std::string HttpExchangeResult::Describe() const {
  std::string text = "HTTP " + std::to_string(status);
  const std::string encoding = Header("Content-Encoding");
  if (!encoding.empty()) text += ", Content-Encoding " + encoding;
  text += ", " + std::to_string(body.size()) + " bytes";
  if (!error.empty()) text += " (" + error + ")";
  return text;
}

HttpExchangeResult HttpExchange(int port, const std::string& method, const std::string& target,
                                const HeaderFields& headers, const std::string& body,
                                std::chrono::milliseconds limit) {
  HttpExchangeResult response;
  // Set before connecting, so time spent connecting and sending shortens the wait for the
  // response.
  const Clock::time_point deadline = Clock::now() + limit;
  std::string request = method + " " + target +
                        " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nConnection: close\r\n";
  for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
  // Host, Connection and, for a body that is not empty, Content-Length are written here, so
  // `headers` should not repeat them.
  if (!body.empty()) request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  request += "\r\n" + body;

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    response.error = std::string("socket: ") + std::strerror(errno);
    return response;
  }
  // Closes the socket on every return below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    response.error = "connect to port " + std::to_string(port) + ": " + std::strerror(errno);
    return response;
  }
  for (size_t sent = 0; sent < request.size();) {
    // send may take only part of the request, hence the loop. MSG_NOSIGNAL turns a connection
    // closed by the peer into an error here instead of a SIGPIPE that would end the test program.
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      response.error = std::string("send: ") + std::strerror(errno);
      return response;
    }
    sent += static_cast<size_t>(n);
  }

  std::string received;
  char buffer[65536];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      response.error = "no end of the response within " + std::to_string(limit.count()) + " ms";
      break;
    }
    pollfd ready{fd, POLLIN, 0};
    // Waits in slices of at most a second, which also keeps the value within int: 2500 ms left
    // becomes about 1000, 1000 and 500.
    const int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (polled < 0 && errno != EINTR) {
      response.error = std::string("poll: ") + std::strerror(errno);
      break;
    }
    // A timeout or an interrupted poll goes back to the deadline check.
    if (polled <= 0) continue;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      response.error = std::string("recv: ") + std::strerror(errno);
      break;
    }
    if (n == 0) break;
    received.append(buffer, static_cast<size_t>(n));
    // A server that keeps the connection open (as ChromeDriver does) has answered once the
    // body's length or its last chunk has arrived.
    if (Complete(received)) break;
  }

  // Also reached after a timeout or a read error, so a partial response still yields its status,
  // headers and body next to the error.
  const size_t head_end = received.find("\r\n\r\n");
  if (head_end == std::string::npos ||
      !ParseHttpHead(received.substr(0, head_end), response.status, response.headers)) {
    // A failed parse may already have set the status. An earlier error is kept because it is
    // nearer to the cause.
    response.status = 0;
    if (response.error.empty()) {
      response.error = "no complete status line and header: " + received.substr(0, 80);
    }
    return response;
  }
  const std::string raw = received.substr(head_end + 4);
  if (Lower(response.Header("Transfer-Encoding")).find("chunked") != std::string::npos) {
    if (!Dechunked(raw, response.body) && response.error.empty()) {
      response.error = "the chunked body is cut short or malformed";
    }
  } else {
    response.body = raw;
    const std::string length = response.Header("Content-Length");
    // Without a Content-Length, the received bytes are taken as the whole body.
    if (!length.empty() && std::strtoull(length.c_str(), nullptr, 10) != raw.size() &&
        response.error.empty()) {
      response.error =
          "Content-Length " + length + " but " + std::to_string(raw.size()) + " bytes arrived";
    }
  }
  return response;
}

// Fills `why` only when it returns false. It does not look at response.error, so callers check
// that themselves.
bool DecodedBody(const HttpExchangeResult& response, std::string& decoded, std::string& why) {
  const std::string encoding = Lower(response.Header("Content-Encoding"));
  if (encoding.empty() || encoding == "identity") {
    decoded = response.body;
    return true;
  }
  if (encoding != "gzip") {
    why = "Content-Encoding " + encoding + ", which this test does not decode";
    return false;
  }
  decoded.clear();
  z_stream stream{};
  // Adding 16 to the window bits makes zlib accept the gzip format only.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
    why = "inflateInit2 failed";
    return false;
  }
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(response.body.data()));
  stream.avail_in = static_cast<uInt>(response.body.size());
  char out[65536];
  int status = Z_OK;
  // Each turn offers an empty 65536-byte buffer and appends what was filled: 150000 decoded bytes
  // arrive as 65536, 65536 and 18928. When the input is cut short, inflate can make no progress
  // and returns Z_BUF_ERROR, which ends the loop.
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(out);
    stream.avail_out = sizeof out;
    status = inflate(&stream, Z_NO_FLUSH);
    decoded.append(out, sizeof out - stream.avail_out);
    if (status == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  const size_t rest = stream.avail_in;
  inflateEnd(&stream);
  if (status != Z_STREAM_END) {
    why = "the gzip body does not decode to its end (zlib status " + std::to_string(status) + ", " +
          std::to_string(decoded.size()) + " bytes decoded)";
    return false;
  }
  // Input left after the stream's end was sent behind the compressed page. With 20 of 500 bytes
  // left, the quoted text starts at offset 480.
  if (rest > 0) {
    const std::string after = response.body.substr(response.body.size() - rest);
    why = std::to_string(rest) + " bytes follow the gzip member, which decodes to " +
          std::to_string(decoded.size()) + " bytes; they begin: " + after.substr(0, 120);
    return false;
  }
  return true;
}

}  // namespace zel_e2e
