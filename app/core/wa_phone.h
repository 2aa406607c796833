#pragma once

#include <QString>
#include <optional>

// Turns a phone number as people type it into what WhatsApp expects.
namespace wa_phone {

// Digits-only international number ("963912345678") from a typed number with any
// digits, blanks, "+" or "00", or a Syrian national number with its leading zero;
// none when it cannot be a usable number. A null text counts as empty.
[[nodiscard]] std::optional<QString> waNumber(const QString& raw);

// The https click-to-chat link for the number, with `text` prefilled when not empty;
// none when the number is unusable.
[[nodiscard]] std::optional<QString> waLink(const QString& raw, const QString& text = {});

}  // namespace wa_phone
