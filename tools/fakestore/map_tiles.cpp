// Map tiles for development and tests: nothing is fetched from a public tile server.

#include "fakestore/map_tiles.h"

#include <array>
#include <cstdint>
#include <regex>

#include "fakestore/server.h"

namespace fakestore {

namespace {

constexpr int kSide = 256;

// 5 x 7 glyphs for the digits and "/", one row a byte (low five bits, left first).
const std::array<std::array<uint8_t, 7>, 11>& glyphs() {
  static const std::array<std::array<uint8_t, 7>, 11> g = {{
      {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
      {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
      {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
      {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
      {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
      {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
      {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
      {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
      {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
      {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
      {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10},  // /
  }};
  return g;
}

// Writes v little-endian, as BMP headers store their integers, over four bytes that must already
// exist in s.
void put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
}

}  // namespace

// Builds an uncompressed 24-bit BMP: a 14-byte file header and a 40-byte info header (54 in all),
// then 256 rows of 768 bytes. Because 768 is a multiple of four, the rows need no padding. The
// label is drawn first into the ink grid, which is then copied into the pixel bytes.
std::string tileBitmap(int z, int x, int y) {
  const uint32_t row = kSide * 3;
  const uint32_t pixels = row * kSide;
  std::string bmp(54 + pixels, '\0');
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(bmp, 2, 54 + pixels);
  put32(bmp, 10, 54);
  put32(bmp, 14, 40);
  put32(bmp, 18, kSide);
  put32(bmp, 22, kSide);
  bmp[26] = 1;
  bmp[28] = 24;
  put32(bmp, 34, pixels);
  // A checker of two soft land colours, so panning is easy to follow.
  const bool odd = ((x + y) & 1) != 0;
  const uint8_t fill[3] = {uint8_t(odd ? 0xD8 : 0xE4), uint8_t(odd ? 0xEC : 0xF0), uint8_t(odd ? 0xE0 : 0xEA)};
  std::vector<std::vector<bool>> ink(kSide, std::vector<bool>(kSide, false));
  const std::string label = std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y);
  // Long labels shrink. For "3/5/2", 5 characters give scale 3, so each 6-column cell is 18 pixels
  // wide, width is 90, left is 83 and top is (256 - 21) / 2 = 117.
  const int scale = label.size() > 12 ? 2 : 3;
  const int width = int(label.size()) * 6 * scale;
  int left = (kSide - width) / 2;
  const int top = (kSide - 7 * scale) / 2;
  for (char c : label) {
    // Index 10 is the slash; every other label character is a decimal digit.
    const int g = c == '/' ? 10 : c - '0';
    for (int r = 0; r < 7; ++r)
      for (int col = 0; col < 5; ++col)
        if (glyphs()[size_t(g)][size_t(r)] & (0x10 >> col))
          for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx) ink[size_t(top + r * scale + dy)][size_t(left + col * scale + dx)] = true;
    left += 6 * scale;
  }
  for (int py = 0; py < kSide; ++py) {
    // BMP rows run from the bottom up.
    const size_t base = 54 + size_t(kSide - 1 - py) * row;
    for (int px = 0; px < kSide; ++px) {
      // Only the top row and left column are darkened, so tiles laid side by side show one line at
      // each shared edge.
      const bool frame = px == 0 || py == 0;
      const bool dark = frame || ink[size_t(py)][size_t(px)];
      // 24-bit BMP pixels are stored blue, green, red, so fill[0] is the blue value.
      for (int ch = 0; ch < 3; ++ch) bmp[base + size_t(px) * 3 + size_t(ch)] = char(dark ? 0x70 : fill[ch]);
    }
  }
  return bmp;
}

void registerTileRoutes(Server& server) {
  server.on("GET", "/tiles/[0-9]+/[0-9]+/[0-9]+\\.png", [](const Request& req) {
    static const std::regex parts("/tiles/([0-9]+)/([0-9]+)/([0-9]+)\\.png");
    std::smatch m;
    if (!std::regex_match(req.path, m, parts)) return Response::text("not found", 404);
    const int z = std::stoi(m[1]);
    // z stops at 22. There 2^22 tiles per side keeps x and y within int, and labels reach at most
    // 18 characters, which scale 2 fits inside 256 pixels. At z = 2, for example, n is 4 and only
    // x and y from 0 to 3 are answered.
    if (z < 0 || z > 22) return Response::text("not found", 404);
    const long long n = 1LL << z;
    const long long x = std::stoll(m[2]), y = std::stoll(m[3]);
    if (x >= n || y >= n) return Response::text("not found", 404);
    return Response::text(tileBitmap(z, int(x), int(y)), 200, "image/bmp");
  });
}

}  // namespace fakestore
