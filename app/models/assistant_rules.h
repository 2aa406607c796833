#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/json.h"

// The rules of the store assistant's conversation that need no screen: what travels with a
// turn, how a failure and the daily quota read, the colours exchanged with the server, the
// geometry of the chart card and the shortcuts. The conversation's entries themselves are
// models/assistant_conversation.h.
struct AssistantEntry;

namespace assistant_rules {

// How many non-empty entries travel with each turn.
inline constexpr int kWindow = 12;

// {"role","text"} of every entry whose text is not blank after trimming (sent as typed),
// the last kWindow of them, oldest first.
std::vector<std::pair<QString, QString>> apiWindow(const std::vector<AssistantEntry>& entries);

// The Arabic line shown in place of a failed turn, from the failure's message.
QString friendlyError(const QString& message);

// The failure's text with its first "Exception: " removed (write decisions show it as is).
QString plainFailure(const QString& message);

// The line under the conversation for the last quota seen; none when nothing is shown.
std::optional<QString> quotaLine(const std::optional<Json>& quota);

// Colours travel as "#" + six upper-case hexadecimal digits, without opacity.
inline constexpr uint32_t kDefaultColor = 0x1D4ED8;
QString colorToHex(uint32_t rgb);
// Trimmed, every "#" removed; exactly six hexadecimal digits or none.
std::optional<uint32_t> hexToColor(const QString& text);
// The palette of the colour card and of the colour preview, in order.
const std::vector<uint32_t>& palette();

// The answer to confirm-all: one line per result, "✅" or "⚠️", a space and its message.
QString confirmAllText(const Json& answer);

// The question before applying a settings change the assistant proposed: its summary
// ("تطبيق إعداد جديد" without one) and, below it, every key of the settings object that will
// be sent, each whole as a left-to-right island.
QString applyConfirmText(const std::optional<QString>& summary, const Json& settings);

// An amount the assistant proposed, for the merchant: a number as money in the store's
// currency, any other value as its text.
QString amountText(const Json& value, const QString& currency);

// The hidden line that tells the assistant a setup step is done.
QString continueLine(const std::optional<QString>& said);

// Chart geometry. Point i of n values on a canvas w × h: the largest value 8 below the top,
// zero 4 above the bottom, a single point in the middle.
std::vector<std::pair<double, double>> linePoints(const std::vector<double>& values, double w, double h);
// How much of a bar is filled: value ÷ largest, 0 when the largest is not above 0, kept in 0..1.
double barFill(double value, double largest);
// A value's text on the chart card: money with the currency when `money`, else the whole number.
QString chartValueText(double value, bool money, const QString& currency);

// A built-in shortcut of the chip row.
struct Capability {
    QString label;
    bool sendsAtOnce = false;
    QString text;
};
const std::vector<Capability>& capabilities();

// The reply's images that are shown: each item as text, those beginning with "http".
QStringList imageLinks(const Json& images);
inline bool isLogoPreview(const QString& link) { return link.contains(QStringLiteral("/logo-previews/")); }

}  // namespace assistant_rules
