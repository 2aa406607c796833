/*
 * Builds the picture file name for the storefront's QR code from the store address. slug drops a
 * leading lower-case scheme, keeps only the text before the first dot, and turns each unsafe
 * character into "-". fileName adds the fixed suffix to that stem.
 */
#include "models/store_qr_name.h"

namespace store_qr_name {

QString slug(const QString& address) {
    QString rest = address;
    for (const QLatin1String scheme : {QLatin1String("https://"), QLatin1String("http://")}) {
        if (rest.startsWith(scheme)) {  // case-sensitive: "HTTPS://" stays part of the name
            rest = rest.mid(scheme.size());
            break;
        }
    }
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot >= 0) rest.truncate(dot);
    rest = rest.trimmed();
    // An address that is empty, blank, or starts with a dot gives the stem "store" instead of an
    // empty file name.
    if (rest.isEmpty()) return QStringLiteral("store");
    QString out;
    out.reserve(rest.size());
    // Each UTF-16 unit is checked on its own. A character made of a surrogate pair therefore
    // becomes "--".
    for (const QChar c : rest) {
        const char16_t ch = c.unicode();
        const bool safe = (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') ||
                          ch == u'_' || ch == u'-';
        out += safe ? c : QLatin1Char('-');
    }
    return out;
}

QString fileName(const QString& address) { return slug(address) + QStringLiteral("-qr.png"); }

}  // namespace store_qr_name
