#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "screens/route_list.h"

// The counter and its paper. The screens of this area that other areas open.
namespace routes {

struct Pos {
    static constexpr const char* kName = "PosScreen";
    static constexpr const char* kTitle = "البيع";
};
struct PosInvoices {
    static constexpr const char* kName = "PosInvoicesScreen";
    static constexpr const char* kTitle = "فواتير نقطة البيع";
};
struct Debts {
    static constexpr const char* kName = "DebtsScreen";
    static constexpr const char* kTitle = "دفتر الدين";
};
struct PrinterSettings {
    static constexpr const char* kName = "PrinterSettingsScreen";
    static constexpr const char* kTitle = "الطابعة";
};
struct BarcodeLabels {
    static constexpr const char* kName = "BarcodeLabelsScreen";
    static constexpr const char* kTitle = "ملصقات الباركود";
};
// The camera barcode reader. Without a scan action the first code read is the page's answer;
// with one every code goes to it, and its message ("!" first for a failure) shows over the picture.
struct Scanner {
    static constexpr const char* kName = "ScannerScreen";
    static constexpr const char* kTitle = "امسح الباركود";
    QString title;
    std::function<QCoro::Task<std::optional<QString>>(QString code)> onScan;
    std::optional<QString> lessonKey;
};

using PosRoutes = List<Pos, PosInvoices, Debts, PrinterSettings, BarcodeLabels, Scanner>;

}  // namespace routes
