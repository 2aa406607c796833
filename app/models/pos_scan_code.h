#pragma once

#include <QSet>
#include <QString>

// How a scanned code is matched against stored barcodes and SKUs. Scanners and keyboards
// may send Arabic-Indic digits, and a UPC-A code (12 digits) is often stored or printed as
// its EAN-13 form with a leading "0": both count as one code.

// Trimmed, with Arabic-Indic (U+0660..U+0669) and Extended Arabic-Indic (U+06F0..U+06F9)
// digits replaced by ASCII digits; everything else kept.
QString normalizeScanCode(const QString& code);
// The normalised code and, for 12 ASCII digits or "0" + 12 ASCII digits, its other form.
QSet<QString> scanCodeTwins(const QString& code);
// False for a blank stored code; else whether the normalised stored code is a twin of the scan.
bool sameScanCode(const QString& stored, const QString& scanned);

// The scan sound. The desktop counter stays silent: the cashier sees the result.
class ScanBeep {
public:
    static void play(bool ok = true);
};
