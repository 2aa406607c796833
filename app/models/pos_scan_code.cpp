/*
 * Matches scanned codes with stored ones: normalizeScanCode trims and maps Arabic-Indic digits to
 * ASCII, scanCodeTwins adds a UPC-A code's EAN-13 form or the reverse, and sameScanCode checks the
 * normalised stored code against the scan's twins.
 */
#include "models/pos_scan_code.h"

namespace {

bool allAsciiDigits(const QString& s, qsizetype from = 0) {
    for (qsizetype i = from; i < s.size(); ++i) {
        const QChar c = s[i];
        // Compares UTF-16 units, so only ASCII '0'..'9' pass; an empty range gives true.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return true;
}

}  // namespace

QString normalizeScanCode(const QString& code) {
    QString out = code.trimmed();
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669) {
            c = QChar(u'0' + (u - 0x0660));
        } else if (u >= 0x06F0 && u <= 0x06F9) {
            c = QChar(u'0' + (u - 0x06F0));
        }
    }
    return out;
}

QSet<QString> scanCodeTwins(const QString& code) {
    const QString n = normalizeScanCode(code);
    // "036000291452" also matches "0036000291452"; the 13-digit form loses its "0".
    if (n.size() == 12 && allAsciiDigits(n)) return {n, QLatin1Char('0') + n};
    if (n.size() == 13 && n[0] == QLatin1Char('0') && allAsciiDigits(n, 1)) return {n, n.mid(1)};
    return {n};
}

bool sameScanCode(const QString& stored, const QString& scanned) {
    // A blank stored code never matches, not even a blank scan.
    if (stored.trimmed().isEmpty()) return false;
    return scanCodeTwins(scanned).contains(normalizeScanCode(stored));
}

void ScanBeep::play(bool) {}
