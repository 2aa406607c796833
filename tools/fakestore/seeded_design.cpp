// The store design: seeded design keys of the settings record, and the theme screenshots.

#include "fakestore/seeded_design.h"

#include <fstream>
#include <iterator>
#include <regex>

namespace fakestore {

// Gives a new store a fixed design record and serves theme screenshots from disk. seededDesignKeys
// builds a fresh JSON object on each call: colours, an announcement, page settings and three home
// sections with fixed ids, the last one hidden. registerDesignRoutes adds one GET route that maps
// /themes/name.webp to name.webp under KAVREL_THEME_SHOTS_DIR.
Json seededDesignKeys() {
  return {
      {"theme", "lumina"},
      {"header_style", ""},
      {"footer_style", ""},
      {"announcement_text", "شحن مجاني على الطلبات فوق ١٠٠٠٠٠ ل.س"},
      {"announcement_link", "/products"},
      {"primary_color", "#6B4A2B"},
      {"accent_color", "#C9A227"},
      {"page_config", {{"product", {{"show_share", false}}}, {"listing", {{"title", "كل القطع"}}}}},
      {"home_sections",
       Json::array({{{"id", "sec_1a2b3c"},
                     {"type", "hero"},
                     {"visible", true},
                     {"data",
                      {{"title", "تشكيلة الموسم الجديد"},
                       {"subtitle", "قطع مختارة بعناية"},
                       {"cta_text", "تسوّق الآن"},
                       {"cta_link", "/products"},
                       {"show_stats", false}}}},
                    {{"id", "sec_4d5e6f"},
                     {"type", "products"},
                     {"visible", true},
                     {"data", {{"title", "وصل حديثاً"}, {"source", "latest"}, {"limit", 8}}}},
                    {{"id", "sec_789abc"},
                     {"type", "trust"},
                     {"visible", false},
                     {"data", {{"items", Json::array({{{"icon", "truck"}, {"title", "شحن سريع"}, {"desc", ""}}})}}}}})},
  };
}

void registerDesignRoutes(Server& server, const StatePtr&) {
  // Written with Qt's WebP plugin by the theme_shots tool, from the theme catalogue.
  server.on("GET", "/themes/[a-z]+\\.webp", [](const Request& req) {
    // The route pattern already matched the path, but regex_match runs again to capture the name.
    // Because the name is lowercase letters only, it holds no slash or dot, so the file read
    // always sits directly in the shots directory.
    static const std::regex name("/themes/([a-z]+)\\.webp");
    std::smatch m;
    if (!std::regex_match(req.path, m, name)) return Response::text("not found", 404);
    std::ifstream in(std::string(KAVREL_THEME_SHOTS_DIR) + "/" + m[1].str() + ".webp", std::ios::binary);
    // A name with no file behind it gives 404.
    if (!in) return Response::text("not found", 404);
    // The whole file is read into memory. The extra parentheses keep the line from being parsed as
    // a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Response::text(std::move(bytes), 200, "image/webp");
  });
}

}  // namespace fakestore
