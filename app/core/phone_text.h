#pragma once

#include <QString>

// How a telephone number is shown inside the right-to-left screens.
namespace phone_text {

// The number as a left-to-right island: between the isolate marks LRI and PDI, in Latin
// digits, without the direction marks it may have arrived with. "+963…" keeps its plus
// in front, and the line around it keeps its own direction, so the number stays beside
// its name. A blank number gives an empty text, so callers can test the result.
[[nodiscard]] QString shown(const QString& number);

}  // namespace phone_text
