#pragma once

// The small pieces of HTTP/1.1 framing that the fake server needs.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fakestore::wire {

// %XX escapes decoded; '+' becomes a blank only when plusIsSpace (query strings).
std::string percentDecode(std::string_view s, bool plusIsSpace);
std::multimap<std::string, std::string> parseQuery(std::string_view query);
bool iequals(std::string_view a, std::string_view b);
std::string_view trim(std::string_view s);
const char* reasonPhrase(int status);

struct RequestHead {
  std::string method, target, version;
  std::vector<std::pair<std::string, std::string>> headers;
};
// Parses the request line and header lines (without the blank line ending the head).
std::optional<RequestHead> parseHead(std::string_view head);

// Outcome of decoding a chunked body from the bytes read so far.
enum class ChunkState { NeedMore, Done, Bad };
// On Done, `body` holds the payload and `consumed` the bytes that framed it (trailers included).
ChunkState decodeChunked(std::string_view data, std::string& body, size_t& consumed);

}  // namespace fakestore::wire
