#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QFont>
#include <QString>

#include "platform/platform.h"
#include "screens/pos/print_result.h"
#include "services/receipt_data.h"

class QPagedPaintDevice;

// A receipt as a PDF: the file and the page format of its first page. For the roll
// papers the height is the content's height plus the top and bottom margins.
struct ReceiptPdf {
    QByteArray bytes;
    platform::PageFormat format;
};

// Lays a receipt out for a 58 or 80 mm roll or an A4 page, and prints it on the chosen
// printer as many times as the settings say. One drawing serves every paged device, so
// the PDF and the printed job are the same picture.
class ReceiptPrinter {
public:
    struct Fonts {
        QFont regular;
        QFont bold;
    };

    static QCoro::Task<ReceiptPdf> pdf(ReceiptData data, QString footer, QString paper);
    // Never throws: a failure comes back as its Arabic text.
    static QCoro::Task<PrintResult> print(ReceiptData data, bool silent = false);

    // The page of the paper key; height 0 on the rolls (as tall as the content). Any
    // unknown key is laid out as "80".
    [[nodiscard]] static platform::PageFormat format(const QString& paper);
    [[nodiscard]] static double baseFontSize(const QString& paper);
    // Loaded once per process: the Windows fonts where they exist, else the app's own.
    static Fonts fonts();

    // Content height in points for the format's printable width, measured on the device.
    [[nodiscard]] static double contentHeight(QPagedPaintDevice& device, const ReceiptData& data,
                                              const QString& footer, const QString& paper);
    // Draws the receipt on the device, whose page is the format's whole page.
    static void paint(QPagedPaintDevice& device, const ReceiptData& data, const QString& footer,
                      const QString& paper, const platform::PageFormat& format);
};
