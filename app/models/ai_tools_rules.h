#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "core/json.h"

// The wording and the small rules of the AI tools, kept apart from their screens.
namespace ai_import_rules {

// After "اخترتَ ": "صورة واحدة", "صورتين", "3 صور", "11 صورة".
QString photoCount(int n);
// "منتجًا واحدًا", "منتجين", "5 منتجات", "11 منتجًا".
QString productCount(int n);
// The review's run button for this many approved suggestions.
QString runLabel(int approved);
// A job the server is still working on.
bool isBusy(const Json& job);
// No start while today's allowance is used up; unknown limits (null) never block.
bool atLimit(const Json& limits);
// "حدّ اليوم: …" for known limits; empty otherwise.
QString limitLine(const Json& limits);

}  // namespace ai_import_rules

namespace ai_connect_rules {

inline constexpr const char* kDesktop = "desktop";
inline constexpr const char* kCursor = "cursor";
inline constexpr const char* kCode = "code";
inline const QString kKeyPlaceholder = QStringLiteral("المفتاح_هنا");

// The ready-made configuration of a client for the endpoint and the shown key (the
// placeholder when no key is shown).
QString clientConfig(const QString& client, const QString& url, const QString& shownKey);
// The numbered steps of a client.
QStringList clientSteps(const QString& client);
// The note under the configuration.
QString configNote(bool keyShown);
// A key's date: year/month/day without leading zeros, "—" when missing or unreadable.
QString keyDate(const Json& value);
// The line of one key: created and last used.
QString keyLine(const Json& key);

}  // namespace ai_connect_rules

namespace writer_rules {

enum class HintLook { Plain, Done, Warning };
struct Hint {
    QString text;
    HintLook look = HintLook::Plain;
};
// The line under the writer's button.
Hint hint(bool ready, bool done, bool usedImage, bool hasPhoto);
// The name is long enough to write from.
bool ready(const QString& name);

}  // namespace writer_rules

namespace restyle_rules {

// The picture the restyling sheet starts on: the given position when it is one, else the
// main picture's, else the first.
int startIndex(const QStringList& urls, std::optional<int> index, const std::optional<QString>& mainUrl);

}  // namespace restyle_rules
