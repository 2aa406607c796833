#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

#include "models/label_layout.h"
#include "platform/platform.h"
#include "screens/pos/print_result.h"

class QPagedPaintDevice;
struct LabelPrefs;

struct LabelPdf {
    QByteArray bytes;
    platform::PageFormat format;
};

// A text laid out by the user-interface engine at 12 pixels per millimetre.
struct LabelText {
    double heightMm = 0;
    QImage image;
};

// Price and barcode labels: one per page on a label roll, 24 per A4 sheet. Texts are
// pictures from the engine's own layout, so Arabic shapes the same on every printer;
// the bars are vectors, so they stay sharp at any resolution.
class LabelPrinter {
public:
    static inline const QString kJobName = QStringLiteral("ملصقات الباركود");
    static inline const QString kShareName = QStringLiteral("barcode-labels.pdf");

    static QCoro::Task<LabelPdf> pdf(QString currency, std::vector<LabelJob> jobs, LabelSize size,
                                     std::optional<QString> storeName);
    // Sent, cancelled in the system dialog, or failed with the Arabic text to show.
    static QCoro::Task<PrintResult> print(QString currency, std::vector<LabelJob> jobs,
                                                     LabelPrefs prefs, std::optional<QString> storeName);
    // Failures reach the caller.
    static QCoro::Task<> share(QString currency, std::vector<LabelJob> jobs, LabelPrefs prefs,
                               std::optional<QString> storeName);

    [[nodiscard]] static LabelText text(const QString& text, double sizeMm, double widthMm, bool bold = false,
                                        int maxLines = 1);
    [[nodiscard]] static platform::PageFormat format(const LabelSize& size);
};
