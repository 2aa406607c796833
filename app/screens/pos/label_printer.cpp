/*
 * Turns label jobs into printed or shared price labels. build expands each job into one shared
 * Label per copy, paintDocument lays the labels out in millimetres page by page, and that drawing
 * feeds either a PDF in memory (pdf, share) or a printer (print). Text lines are rendered ahead of
 * time into images by LabelPrinter::text. The bars come as vector rectangles from the desktop
 * barcode plugin. When that plugin is absent, or refuses the code, the label shows the code as a
 * text line in the barcode's place.
 */
#include "screens/pos/label_printer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "core/async.h"
#include "core/formatters.h"
#include "platform/desktop_plugins.h"
#include "services/label_prefs.h"
#include "ui/theme.h"

namespace {

// Points per millimetre, 72 / 25.4 ≈ 2.835. It converts sizes both ways: an 8 pt line is about
// 2.82 mm tall, and a 50 mm page is about 141.7 pt wide.
constexpr double kPtPerMm = 72.0 / 25.4;
// Raster density of the text images. A 3 mm font becomes 36 px and is drawn back at 1/12 mm per
// pixel.
constexpr double kPxPerMm = 12;
// Line pitch as a multiple of the font size. It is used both for image rows and for the code-line
// heights reserved in drawLabel.
constexpr double kLineHeight = 1.15;
// Unicode isolate marks wrapped around each detail part. A left-to-right price or variant then
// keeps its own order inside the right-to-left label line.
const QChar kIsolateOpen(0x2068);
const QChar kIsolateClose(0x2069);

using Bars = desktop_plugins::EncodedSymbol;

// Maps the app's symbology to the plugin's kind. Any value not handled in the switch falls back to
// Code128.
desktop_plugins::SymbolKind symbolKind(Symbology s) {
    switch (s) {
    case Symbology::ean13: return desktop_plugins::SymbolKind::Ean13;
    case Symbology::ean8: return desktop_plugins::SymbolKind::Ean8;
    case Symbology::upcA: return desktop_plugins::SymbolKind::UpcA;
    case Symbology::code128: return desktop_plugins::SymbolKind::Code128;
    }
    return desktop_plugins::SymbolKind::Code128;
}

// The bars as rectangles; none when the encoder refuses the code, or is missing (the label
// then shows the code as text).
std::optional<Bars> labelPrinterEncode(Symbology symbology, const QString& code) {
    auto* barcodes = desktop_plugins::get<desktop_plugins::Barcodes>(desktop_plugins::kBarcodes);
    if (!barcodes) return std::nullopt;
    return barcodes->encode(symbolKind(symbology), code.toLatin1());
}

// One finished label, repeated for its copies.
struct Label {
    // Every copy of a label shares these rendered images, so they are laid out once per job.
    std::vector<LabelText> texts;  // store line (when there is one), name, detail
    QString code;
    std::optional<Bars> bars;
    // Set only when the label has a code. It is the whole block under the texts: bars plus their
    // code line.
    double barcodeHeightMm = 0;
};

struct Document {
    LabelSize size;
    // Copies repeat the same pointer, so a job with 5 copies adds five entries but one Label.
    std::vector<std::shared_ptr<const Label>> labels;  // one entry per printed label
};

// The code line in points of the device, drawn without the painter's millimetre scale so
// the font size means what it says whatever the device's resolution.
void drawCode(QPainter& painter, const QRectF& rectMm, const QString& code, double pt) {
    // The millimetre rectangle is mapped to device coordinates first, because the transform is
    // cleared right after. save/restore puts the millimetre scale back for the next label.
    const QRectF rect = painter.transform().mapRect(rectMm);
    painter.save();
    painter.resetTransform();
    QFont font(QStringLiteral("Cairo"));
    font.setWeight(QFont::Medium);
    font.setPointSizeF(pt);
    painter.setFont(font);
    painter.setPen(Qt::black);
    QTextOption centred(Qt::AlignHCenter | Qt::AlignVCenter);
    centred.setTextDirection(Qt::LeftToRight);
    centred.setWrapMode(QTextOption::NoWrap);
    painter.drawText(rect, code, centred);
    painter.restore();
}

// Stacks the texts from the top of the inner area and spreads any spare height evenly between the
// children. For example, innerH 30 with texts of 20 and a code block of 6 over 3 children gives a
// gap of (30-20-6)/2 = 2 mm. A negative spare height is clamped to no gap.
void drawLabel(QPainter& painter, const Label& label, const LabelSize& size,
               double left, double top) {
    const double margin = label_layout::marginMm(size);
    const double scale = label_layout::scaleOf(size);
    const double innerW = label_layout::labelWidthMm(size) - 2 * margin;
    const double innerH = label_layout::labelHeightMm(size) - 2 * margin;
    const bool hasCodeChild = !label.code.isEmpty();

    double used = 0;
    for (const LabelText& t : label.texts) used += t.heightMm;
    double codeBlock = 0;
    if (label.bars) codeBlock = label.barcodeHeightMm;
    else if (hasCodeChild) codeBlock = 8 * scale / kPtPerMm * kLineHeight;
    const int children = int(label.texts.size()) + (hasCodeChild ? 1 : 0);
    // With one child there is nothing to spread between, so the gap is zero and the child sits at
    // the top.
    const double gap = children > 1 ? std::max(0.0, (innerH - used - codeBlock) / (children - 1)) : 0;

    double y = top + margin;
    const double x = left + margin;
    for (const LabelText& t : label.texts) {
        painter.drawImage(QRectF(x, y, innerW, t.heightMm), t.image);
        y += t.heightMm + gap;
    }
    if (!hasCodeChild) return;
    if (!label.bars) {
        drawCode(painter, QRectF(x, y, innerW, codeBlock), label.code, 8 * scale);
        return;
    }
    // The bars take what is left of the code block after the 6.5·scale pt code line. At least 1 mm
    // is kept even when the block is smaller.
    const double textH = 6.5 * scale / kPtPerMm * kLineHeight;
    const double barsH = std::max(1.0, codeBlock - textH);
    const Bars& b = *label.bars;
    // The encoded symbol is stretched to the inner width and the bar height. Each dark rectangle
    // is scaled by the same sx and sy from the symbol's own units.
    const double sx = innerW / b.width;
    const double sy = barsH / b.height;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QRectF& r : b.dark) painter.drawRect(QRectF(x + r.x() * sx, y + r.y() * sy, r.width() * sx, r.height() * sy));
    painter.setBrush(Qt::NoBrush);
    drawCode(painter, QRectF(x, y + barsH, innerW, textH), label.code, 6.5 * scale);
}

void paintDocument(QPagedPaintDevice& device, const Document& doc) {
    QPainter painter;
    if (!painter.begin(&device)) throw std::runtime_error("the page cannot be drawn");
    painter.setRenderHint(QPainter::Antialiasing, false);  // bars keep hard edges
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // From here on one painter unit is one millimetre, whatever the device's dots per inch.
    painter.scale(device.logicalDpiX() / 25.4, device.logicalDpiY() / 25.4);
    int page = 0;
    for (size_t i = 0; i < doc.labels.size(); ++i) {
        // Labels are placed in index order. A new page is started only when a label's page differs
        // from the current one, so the first page needs no newPage call.
        const label_layout::Place place = label_layout::placeOf(int(i), doc.size);
        if (place.page != page) {
            if (!device.newPage()) throw std::runtime_error("a new page cannot be started");
            page = place.page;
        }
        const double left = place.column * label_layout::labelWidthMm(doc.size);
        // Rows advance by the sheet's row pitch, not by the label height. Columns advance by the
        // label width.
        const double top = place.row * label_layout::kSheetRowMm;
        drawLabel(painter, *doc.labels[i], doc.size, left, top);
    }
    painter.end();
}

// Errors raised while laying out text are not caught here; they pass to the caller, which print
// turns into a failed result.
Document build(const QString& currency, const std::vector<LabelJob>& jobs, const LabelSize& size,
               const std::optional<QString>& storeName) {
    Document doc{size, {}};
    const double margin = label_layout::marginMm(size);
    const double innerW = label_layout::labelWidthMm(size) - 2 * margin;
    const double innerH = label_layout::labelHeightMm(size) - 2 * margin;
    const double scale = label_layout::scaleOf(size);

    std::optional<LabelText> store;
    // A store name that is empty after trimming gives no store line at all. The trimmed name is
    // laid out once and copied onto every label.
    if (storeName && !storeName->trimmed().isEmpty())
        store = LabelPrinter::text(storeName->trimmed(), 2.2 * scale, innerW, false, 1);

    for (const LabelJob& job : jobs) {
        auto label = std::make_shared<Label>();
        if (store) label->texts.push_back(*store);
        label->texts.push_back(LabelPrinter::text(job.item.productName, 3 * scale, innerW, true, 2));
        QStringList detail;
        if (job.item.variantName) detail << kIsolateOpen + *job.item.variantName + kIsolateClose;
        detail << kIsolateOpen + Fmt::money(job.item.price, currency) + kIsolateClose;
        label->texts.push_back(LabelPrinter::text(detail.join(QStringLiteral("  ·  ")), 3.1 * scale, innerW, true, 1));
        // An empty barcode is treated like none: no code child and no reserved barcode height.
        if (job.item.barcode && !job.item.barcode->isEmpty()) {
            label->code = *job.item.barcode;
            // barcodeFor decides the symbology from the code. When it finds none, or the encoder
            // refuses, bars stay empty and drawLabel shows the code as text.
            if (const auto symbology = barcodeFor(label->code)) label->bars = labelPrinterEncode(*symbology, label->code.trimmed());
            double texts = 0;
            for (const LabelText& t : label->texts) texts += t.heightMm;
            // The height left for the code block depends on this label's own text heights, so
            // labels with two-line names get less barcode.
            label->barcodeHeightMm = label_layout::barcodeHeightMm(innerH, texts);
        }
        std::shared_ptr<const Label> shared = std::move(label);
        for (int c = 0; c < job.copies; ++c) doc.labels.push_back(shared);
    }
    return doc;
}

QPageSize pageSizeOf(const platform::PageFormat& f) {
    // ExactMatch keeps the label page at its own size instead of letting Qt match it to a similar
    // standard paper.
    return QPageSize(QSizeF(f.width, f.height), QPageSize::Point, QString(), QPageSize::ExactMatch);
}

QByteArray writePdf(const Document& doc, const platform::PageFormat& f) {
    // The whole PDF is written into memory; no file is involved.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        writer.setTitle(LabelPrinter::kJobName);
        writer.setPageSize(pageSizeOf(f));
        // Zero margins let the millimetre layout start at the page's very corner.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        paintDocument(writer, doc);
    }
    return buffer.data();
}

std::optional<QString> storeFor(const LabelPrefs& prefs, const std::optional<QString>& storeName) {
    // With the store name turned off in the preferences, the name is dropped even when one is
    // known.
    return prefs.showStoreName ? storeName : std::nullopt;
}

}  // namespace

// The page size in points for the chosen label size. For example, 50 mm gives about 141.7 pt.
platform::PageFormat LabelPrinter::format(const LabelSize& size) {
    platform::PageFormat f;
    f.width = label_layout::pageWidthMm(size) * kPtPerMm;
    f.height = label_layout::pageHeightMm(size) * kPtPerMm;
    return f;
}

LabelText LabelPrinter::text(const QString& text, double sizeMm, double widthMm, bool bold, int maxLines) {
    // The fonts are registered first so the Cairo family resolves before it is used.
    AppTheme::registerFonts();
    QFont font(QStringLiteral("Cairo"));
    font.setPixelSize(std::max(1, int(std::lround(sizeMm * kPxPerMm))));
    font.setWeight(bold ? QFont::ExtraBold : QFont::DemiBold);
    const int width = int(std::ceil(widthMm * kPxPerMm));
    const double lineHeight = font.pixelSize() * kLineHeight;
    // maxLines below 1 is treated as 1. With a single line, the whole text goes through the
    // ellipsis path.
    maxLines = std::max(1, maxLines);

    QTextOption option(Qt::AlignHCenter);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // Lines are laid out at the label width until the last allowed one. That line takes
        // everything from its start to the end, with its whitespace collapsed.
        if (int(lines.size()) == maxLines - 1) {
            // The last line allowed holds the rest, cut with an ellipsis when it overflows.
            const QString rest = text.mid(line.textStart());
            lines << QFontMetricsF(font).elidedText(rest.simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // An empty text still yields one blank line, so the image keeps one line's height.
    if (lines.isEmpty()) lines << QString();

    // Height in pixels, held between 1 and 4000. For example, two lines at 36 px give ceil(2 ×
    // 41.4) = 83 px, which is about 6.92 mm.
    const int height = std::clamp(int(std::ceil(lines.size() * lineHeight)), 1, 4000);
    QImage image(std::max(1, width), height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.setLayoutDirection(Qt::RightToLeft);
    QTextOption centred(Qt::AlignHCenter | Qt::AlignVCenter);
    centred.setTextDirection(Qt::RightToLeft);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QRectF(0, i * lineHeight, width, lineHeight), lines[i], centred);
    painter.end();
    // The height is returned in millimetres (pixels / 12) so drawLabel can stack texts in the
    // page's units.
    return LabelText{height / kPxPerMm, image};
}

QCoro::Task<LabelPdf> LabelPrinter::pdf(QString currency, std::vector<LabelJob> jobs, LabelSize size,
                                        std::optional<QString> storeName) {
    // The store name is used as given here. The preference filter applies only in print and share.
    const Document doc = build(currency, jobs, size, storeName);
    const platform::PageFormat f = format(size);
    co_return LabelPdf{writePdf(doc, f), f};
}

QCoro::Task<PrintResult> LabelPrinter::print(QString currency, std::vector<LabelJob> jobs, LabelPrefs prefs,
                                             std::optional<QString> storeName) {
    try {
        const LabelSize size = LabelSize::byId(prefs.sizeId);
        // The document is built inside the try, so layout errors also end as a failed result
        // rather than an exception.
        auto doc = std::make_shared<const Document>(build(currency, jobs, size, storeFor(prefs, storeName)));
        const platform::PageFormat f = format(size);
        // The callable holds its own reference to the document, so the document stays valid
        // however long the printing service keeps the callable.
        platform::Printers::Paint paintJob = [doc](QPagedPaintDevice& device) { paintDocument(device, *doc); };
        QString jobName = kJobName;
        auto& printers = platform::printers();
        // With a saved printer, the job goes straight to it with no dialog. The printer's name
        // falls back to its URL.
        if (prefs.hasPrinter()) {
            const platform::PrinterInfo target{*prefs.url, prefs.name.value_or(*prefs.url), false, true};
            auto job = printers.printDirect(target, jobName, f, paintJob);
            const bool accepted = co_await std::move(job);
            if (!accepted)
                co_return PrintResult{PrintResult::Outcome::failed,
                                      QStringLiteral("الطابعة «") + prefs.name.value_or(QString()) +
                                          QStringLiteral("» لم تقبل الطباعة — تأكّد أنها تعمل وموصولة.")};
            co_return PrintResult{};
        }
        // With no saved printer, the system dialog decides, and a false answer is reported as
        // cancelled.
        auto dialog = printers.printWithDialog(jobName, f, paintJob);
        const bool printed = co_await std::move(dialog);
        co_return PrintResult{printed ? PrintResult::Outcome::sent : PrintResult::Outcome::cancelled, {}};
    } catch (...) {
        co_return PrintResult{PrintResult::Outcome::failed,
                              QStringLiteral("تعذّرت الطباعة: ") + async::describe(std::current_exception())};
    }
}

QCoro::Task<> LabelPrinter::share(QString currency, std::vector<LabelJob> jobs, LabelPrefs prefs,
                                  std::optional<QString> storeName) {
    // Unlike print, every failure here, from layout to writing the file, is thrown to the caller.
    const LabelSize size = LabelSize::byId(prefs.sizeId);
    const Document doc = build(currency, jobs, size, storeFor(prefs, storeName));
    const QByteArray bytes = writePdf(doc, format(size));
    // The file lives until the share facility is done with it.
    QTemporaryDir dir;
    if (!dir.isValid()) throw std::runtime_error("no temporary folder for the labels");
    QString path = dir.filePath(kShareName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error("the labels file cannot be written");
    file.close();
    QString subject = kJobName;
    auto sharing = platform::share().shareFile(path, subject);
    co_await std::move(sharing);
}
