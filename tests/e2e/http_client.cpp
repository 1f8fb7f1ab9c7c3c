/*
 * Sends one request over a fresh loopback connection and collects the answer until the server
 * closes it. HttpGet and HttpPost build the request text and pass it to Exchange, which gathers
 * bytes until the blank line after the header, has ParseHttpHead read that part, and then records
 * each further read as a chunk of the body. Failures end up in the response's error next to
 * whatever had arrived by then, so a caller checks error as well as status.
 */
#include "e2e/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zel_e2e {

namespace {

using Clock = std::chrono::steady_clock;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A socket that closes itself.
class Socket {
 public:
  Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time, perhaps after the number had been given
  // to another file.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The wait for one poll call, from 0 to 1000 ms. The lower bound matters because poll takes a
// negative timeout as no timeout at all; the upper one keeps the value within an int and makes the
// caller look at the deadline at least once a second. With 2500 ms left it gives 1000, with 300 ms
// left 300.
int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long long>(0, std::min<long long>(left.count(), 1000)));
}

HttpResponse Exchange(int port, const std::string& request, std::chrono::milliseconds limit,
                      const BodyReader& reader) {
  HttpResponse response;
  const Clock::time_point deadline = Clock::now() + limit;
  Socket socket;
  if (socket.fd() < 0) {
    response.error = std::string("socket: ") + std::strerror(errno);
    return response;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    response.error = "connect to port " + std::to_string(port) + ": " + std::strerror(errno);
    return response;
  }
  // send may take only part of the request, so the loop goes on from the first byte not yet taken.
  for (size_t sent = 0; sent < request.size();) {
    // MSG_NOSIGNAL turns a connection closed by the server into an EPIPE error here; without it
    // SIGPIPE would by default end the whole test process.
    ssize_t n = ::send(socket.fd(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      response.error = std::string("send: ") + std::strerror(errno);
      return response;
    }
    sent += static_cast<size_t>(n);
  }

  std::string head;
  bool head_done = false;
  char buffer[65536];
  for (;;) {
    if (Clock::now() >= deadline) {
      response.error = "no end of the response within " + std::to_string(limit.count()) + " ms";
      break;
    }
    pollfd ready{socket.fd(), POLLIN, 0};
    int polled = ::poll(&ready, 1, MillisecondsLeft(deadline));
    if (polled < 0 && errno != EINTR) {
      response.error = std::string("poll: ") + std::strerror(errno);
      break;
    }
    // A timeout or an interrupted wait is no failure: the loop goes back to the deadline check,
    // which decides whether to give up.
    if (polled <= 0) continue;
    ssize_t n = ::recv(socket.fd(), buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      response.error = std::string("recv: ") + std::strerror(errno);
      break;
    }
    if (n == 0) break;  // the server closed the connection: the response is complete
    const Clock::time_point arrived = Clock::now();
    std::string bytes(buffer, static_cast<size_t>(n));
    if (!head_done) {
      head += bytes;
      // The search covers all bytes so far, since the blank line may be split between two reads.
      // What follows it in the same read is already body and goes on below as this read's bytes.
      const size_t end = head.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      bytes = head.substr(end + 4);
      head.resize(end);
      head_done = true;
      if (!ParseHttpHead(head, response.status, response.headers)) {
        response.error = "no HTTP status line: " + head.substr(0, 80);
        response.status = 0;
        return response;
      }
    }
    // A read that ended exactly with the header brought no body, so it makes no chunk and no call
    // of the reader.
    if (bytes.empty()) continue;
    response.body += bytes;
    response.chunks.push_back(BodyChunk{response.body.size(), arrived});
    if (reader) reader(response.body);
  }
  // An error set in the loop, such as the time limit, says more and is kept.
  if (!head_done && response.error.empty()) {
    response.error = "the connection closed before a complete header arrived";
  }
  if (Lower(response.Header("Transfer-Encoding")).find("chunked") != std::string::npos) {
    response.error = "the body is chunked, which this client does not decode";
  }
  return response;
}

// Each line in extra_headers must bring its own CRLF, because the CRLF added after them is the
// blank line that ends the header.
std::string Request(const std::string& method, int port, const std::string& target,
                    const std::string& extra_headers, const std::string& body) {
  return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nConnection: close\r\nUser-Agent: zel-e2e\r\nAccept: text/html\r\n" + extra_headers +
         "\r\n" + body;
}

}  // namespace

bool ParseHttpHead(const std::string& head, int& status,
                   std::vector<std::pair<std::string, std::string>>& headers) {
  size_t line_end = head.find("\r\n");
  const std::string status_line = head.substr(0, line_end);
  // The shortest line accepted is as long as "HTTP/1.1 200", 12 characters, which puts the status
  // code at position 9.
  if (status_line.rfind("HTTP/1.", 0) != 0 || status_line.size() < 12) return false;
  status = std::atoi(status_line.c_str() + 9);
  // On the last line the find gives npos; substr then takes the rest of the head and the loop ends
  // after that line.
  while (line_end != std::string::npos) {
    const size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const std::string line = head.substr(start, line_end - start);
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    // For a value of blanks only, the erase before has emptied it; npos + 1 is 0 here, so this
    // erase is valid and does nothing.
    value.erase(value.find_last_not_of(" \t") + 1);
    headers.emplace_back(line.substr(0, colon), value);
  }
  return true;
}

std::string HttpResponse::Header(const std::string& name) const {
  const std::string wanted = Lower(name);
  for (const auto& [field, value] : headers) {
    if (Lower(field) == wanted) return value;
  }
  return "";
}

size_t HttpResponse::ChunkHolding(size_t offset) const {
  for (size_t i = 0; i < chunks.size(); ++i) {
    // end is one past the chunk's last byte: with ends 100 and 250, offset 99 lies in chunk 0 and
    // offset 100 in chunk 1.
    if (offset < chunks[i].end) return i;
  }
  return chunks.size();
}

std::string HttpResponse::Describe() const {
  std::string text = "HTTP " + std::to_string(status) + ", " + std::to_string(body.size()) +
                     " bytes in " + std::to_string(chunks.size()) + " reads";
  if (!error.empty()) text += " (" + error + ")";
  return text;
}

std::string FormEncoded(const FormFields& fields) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string encoded;
  for (const auto& [name, value] : fields) {
    if (!encoded.empty()) encoded += '&';
    for (const std::string* part : {&name, &value}) {
      // The unsigned type keeps bytes above 127 positive, as isalnum and the digit lookup need:
      // byte 0xC3 gives the digits at 12 and 3, "%C3".
      for (unsigned char c : *part) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '*') {
          encoded += static_cast<char>(c);
        } else if (c == ' ') {
          encoded += '+';
        } else {
          encoded += '%';
          encoded += kDigits[c >> 4];
          encoded += kDigits[c & 15];
        }
      }
      if (part == &name) encoded += '=';
    }
  }
  return encoded;
}

HttpResponse HttpGet(int port, const std::string& target, std::chrono::milliseconds limit,
                     const BodyReader& reader) {
  return Exchange(port, Request("GET", port, target, "", ""), limit, reader);
}

HttpResponse HttpPost(int port, const std::string& target, const FormFields& fields,
                      std::chrono::milliseconds limit, const BodyReader& reader) {
  // Encoded first, because Content-Length has to count the bytes as sent, after the escapes have
  // made them longer.
  const std::string body = FormEncoded(fields);
  return Exchange(port,
                  Request("POST", port, target,
                          "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n",
                          body),
                  limit, reader);
}

}  // namespace zel_e2e
