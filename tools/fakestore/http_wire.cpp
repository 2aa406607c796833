/*
 * Provides the parsing helpers the fake server uses to read HTTP/1.1 requests: percent-decoding
 * and query splitting for targets, case-insensitive comparison and blank trimming for headers,
 * reason phrases for status lines, request-head parsing and chunked-body decoding. None of the
 * functions keeps state. decodeChunked clears body and starts from offset zero on each call, so it
 * is rerun over the whole buffer as more bytes arrive.
 */
#include "fakestore/http_wire.h"

#include <cctype>
#include <charconv>

namespace fakestore::wire {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A '%' is decoded only when two hex digits follow it; otherwise it is copied as is, so "a%zz"
// stays "a%zz". With plusIsSpace, "a%2Bb+c" becomes "a+b c": the escaped plus stays a plus because
// only literal '+' characters turn into blanks.
std::string percentDecode(std::string_view s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '%' && i + 2 < s.size()) {
      const int hi = hexValue(s[i + 1]);
      const int lo = hexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(plusIsSpace && c == '+' ? ' ' : c);
  }
  return out;
}

// Pairs are split on '&' and empty pairs are skipped. A name without '=' gets an empty value, and
// duplicates are all kept: "a=1&&a=2&b" yields a→1, a→2, b→"".
std::multimap<std::string, std::string> parseQuery(std::string_view query) {
  std::multimap<std::string, std::string> out;
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos) {
      out.emplace(percentDecode(pair, true), std::string{});
    } else {
      out.emplace(percentDecode(pair.substr(0, eq), true), percentDecode(pair.substr(eq + 1), true));
    }
  }
  return out;
}

// The cast to unsigned char keeps bytes above 0x7F valid arguments for tolower.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Codes not listed get the generic phrase "Status".
const char* reasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
  }
}

// The request line is split at its first two spaces and needs a non-empty method, a non-empty
// target and a version beginning with "HTTP/"; anything after the second space belongs to the
// version. Header names keep their case, values are trimmed, and order and duplicates are kept.
// Any non-empty line without a colon, or starting with one, rejects the whole head.
std::optional<RequestHead> parseHead(std::string_view head) {
  RequestHead out;
  size_t eol = head.find("\r\n");
  const std::string_view line = head.substr(0, eol);
  const size_t sp1 = line.find(' ');
  const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp1 == std::string_view::npos || sp2 == std::string_view::npos || sp1 == 0) return std::nullopt;
  out.method = std::string(line.substr(0, sp1));
  out.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
  out.version = std::string(line.substr(sp2 + 1));
  if (out.target.empty() || out.version.rfind("HTTP/", 0) != 0) return std::nullopt;

  while (eol != std::string_view::npos) {
    const size_t start = eol + 2;
    eol = head.find("\r\n", start);
    const std::string_view h = head.substr(start, eol == std::string_view::npos ? std::string_view::npos : eol - start);
    if (h.empty()) continue;
    const size_t colon = h.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    out.headers.emplace_back(std::string(h.substr(0, colon)), std::string(trim(h.substr(colon + 1))));
  }
  return out;
}

ChunkState decodeChunked(std::string_view data, std::string& body, size_t& consumed) {
  body.clear();
  size_t pos = 0;
  for (;;) {
    const size_t eol = data.find("\r\n", pos);
    // A size line still without its CRLF after 1024 bytes is refused rather than waited for.
    if (eol == std::string_view::npos) return data.size() - pos > 1024 ? ChunkState::Bad : ChunkState::NeedMore;
    std::string_view sizeText = data.substr(pos, eol - pos);
    if (const size_t semi = sizeText.find(';'); semi != std::string_view::npos) sizeText = sizeText.substr(0, semi);
    sizeText = trim(sizeText);
    size_t size = 0;
    const auto [ptr, ec] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size, 16);
    // Chunk extensions after ';' are ignored. An empty or non-hex size, or one too large for
    // size_t, makes the body Bad.
    if (ec != std::errc{} || ptr != sizeText.data() + sizeText.size() || sizeText.empty()) return ChunkState::Bad;
    pos = eol + 2;
    if (size == 0) {
      // Trailer lines, if any, end with an empty line.
      for (;;) {
        const size_t tEol = data.find("\r\n", pos);
        if (tEol == std::string_view::npos) return ChunkState::NeedMore;
        const bool last = tEol == pos;
        pos = tEol + 2;
        if (last) {
          consumed = pos;
          // For "3\r\nabc\r\n0\r\n\r\n" the body is "abc" and consumed is 13: 3 bytes of size
          // line, 5 of data and CRLF, 3 for the last-chunk line and 2 for the closing empty line.
          return ChunkState::Done;
        }
      }
    }
    if (data.size() < pos + size + 2) return ChunkState::NeedMore;
    if (data.substr(pos + size, 2) != "\r\n") return ChunkState::Bad;
    body.append(data.substr(pos, size));
    pos += size + 2;
  }
}

}  // namespace fakestore::wire
