#pragma once

#include <QString>

// Left-to-right pieces (dates, codes, addresses, signed numbers) inside right-to-left lines.
// Without an isolate the bidirectional algorithm lets a Latin run pull its neighbours along:
// "JE-00001 · قيد" drifts to the far left, "-3" reads "3-", a yyyy-MM-dd date after Arabic
// text reads backwards. One island per piece keeps it whole and in its place.
namespace bidi_text {

// The text as one left-to-right island (LRI … PDI), without the direction marks it may have
// arrived with. A blank text gives an empty text.
[[nodiscard]] QString ltr(const QString& text);

// A composed line with every Latin run (letters, digits, with their signs and inner
// punctuation: "#ORD-1045", "https://a.b/c", "-3", "@kavrel.app", "/products") made an
// island; Arabic text, and islands already in the line, are left as they are.
[[nodiscard]] QString isolateLatinRuns(const QString& line);

// A line that starts from the right whatever its first word: mixed Latin and Arabic text
// ("Meta Pixel وإشعارات واتساب") is read as an Arabic line, its Latin words kept whole in their
// places. A line without Arabic letters, or one whose first strong letter is already Arabic,
// is left as it is.
[[nodiscard]] QString rtl(const QString& line);

// The line without isolates and direction marks: what a test compares, what a search matches.
[[nodiscard]] QString plain(const QString& text);

}  // namespace bidi_text
