/*
 * Normalises a typed phone number into a digits-only international number and wraps it in a
 * click-to-chat link. waNumber turns the digits to Latin, keeps only digits and decides whether a
 * calling code is already present: a "+", a leading "00", or more than nine digits without a
 * leading zero. Such numbers get their code from a longest-first match against known codes, while
 * national numbers get the Syrian code. waLink builds its link only on waNumber's result.
 */
#include "core/wa_phone.h"

#include <QStringList>
#include <algorithm>

#include "core/formatters.h"

namespace wa_phone {

namespace {

const QString kSyria = QStringLiteral("963");

// Longest first, so that "963" is tried before "96" could ever match; two codes of
// the same length never both begin one number.
const QStringList& sortedCodes() {
    static const QStringList codes = [] {
        QStringList c{QStringLiteral("963"), QStringLiteral("90"),  QStringLiteral("966"),
                      QStringLiteral("971"), QStringLiteral("965"), QStringLiteral("973"),
                      QStringLiteral("974"), QStringLiteral("968"), QStringLiteral("962"),
                      QStringLiteral("961"), QStringLiteral("964"), QStringLiteral("20"),
                      QStringLiteral("970"), QStringLiteral("967"), QStringLiteral("218"),
                      QStringLiteral("249"), QStringLiteral("212"), QStringLiteral("216"),
                      QStringLiteral("213"), QStringLiteral("49"),  QStringLiteral("33"),
                      QStringLiteral("31"),  QStringLiteral("46"),  QStringLiteral("45"),
                      QStringLiteral("43"),  QStringLiteral("32"),  QStringLiteral("44"),
                      QStringLiteral("1"),   QStringLiteral("61"),  QStringLiteral("7"),
                      QStringLiteral("380"), QStringLiteral("60"),  QStringLiteral("84")};
        // stable_sort orders by length alone, so codes of equal length keep their listed order.
        std::stable_sort(c.begin(), c.end(),
                         [](const QString& a, const QString& b) { return a.size() > b.size(); });
        return c;
    }();
    return codes;
}

// The calling code that begins d and leaves a plausible subscriber number (6 to 12 digits).
QString detect(const QString& d) {
    for (const QString& code : sortedCodes()) {
        const qsizetype rest = d.size() - code.size();
        // Example: "963912345678" matches "963" and leaves 9 digits; "9631234" leaves only 4, so
        // the next code is tried.
        if (d.startsWith(code) && rest >= 6 && rest <= 12) return code;
    }
    return {};
}

QString withoutLeadingZeros(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char('0')) ++i;
    return s.mid(i);
}

}  // namespace

std::optional<QString> waNumber(const QString& raw) {
    const QString trimmed = formatters::toLatinDigits(raw).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;

    QString d;
    for (const QChar c : trimmed)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d += c;
    if (d.isEmpty()) return std::nullopt;

    // The "00" test runs before the zeros are stripped, so "00963…" still counts as international.
    const bool international =
        trimmed.startsWith(QLatin1Char('+')) || d.startsWith(QLatin1String("00"));
    while (d.startsWith(QLatin1String("00"))) d.remove(0, 2);

    // Ten or more digits with no leading zero are read as already international, as in
    // "963912345678".
    if (international || (!d.startsWith(QLatin1Char('0')) && d.size() > 9)) {
        // The Syrian code is taken without the length check that detect applies.
        const QString code = d.startsWith(kSyria) ? kSyria : detect(d);
        // When no code is recognised, the digits stay as they are and only the 8-to-15 length
        // check below applies.
        if (!code.isEmpty()) {
            // "963963..." is the code typed twice, e.g. a pasted "+963" before "963...".
            const QString twice = code + code;
            while (d.startsWith(twice)) d.remove(0, code.size());
            // A trunk zero typed after the code is dropped: "9630912345678" becomes
            // "963912345678".
            d = code + withoutLeadingZeros(d.mid(code.size()));
        }
    } else {
        // Example: "0912345678" loses its zero, leaving 9 digits, and becomes "963912345678";
        // fewer than 8 digits left after the zeros give none.
        const QString national = withoutLeadingZeros(d);
        if (national.size() < 8) return std::nullopt;
        d = kSyria + national;
    }

    // Every path ends here: the result must be 8 to 15 digits long.
    if (d.size() < 8 || d.size() > 15) return std::nullopt;
    return d;
}

std::optional<QString> waLink(const QString& raw, const QString& text) {
    const auto number = waNumber(raw);
    if (!number) return std::nullopt;
    QString link = QStringLiteral("https://wa.me/") + *number;
    // Encoded like a URI component: only letters, digits and -_.!~*'() stay as they are.
    if (!text.isEmpty())
        link += QStringLiteral("?text=") +
                QString::fromLatin1(text.toUtf8().toPercentEncoding(QByteArrayLiteral("!~*'()")));
    return link;
}

}  // namespace wa_phone
