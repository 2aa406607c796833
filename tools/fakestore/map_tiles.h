#pragma once

#include <string>

namespace fakestore {

class Server;

// A generated raster tile for zoom/x/y: a tinted square with a frame and its own "z/x/y"
// written large, so a screenshot shows which tile stands where. (A BMP: pictures are
// recognised by their content, whatever the address ends with.)
std::string tileBitmap(int z, int x, int y);

// GET /tiles/{z}/{x}/{y}.png on the server, for the store location map in development and
// tests; coordinates outside the world answer 404.
void registerTileRoutes(Server& server);

}  // namespace fakestore
