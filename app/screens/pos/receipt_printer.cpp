/*
 * Lays out a sale as one column of pieces and draws it as a PDF and on printers, on 58 mm or 80 mm
 * roll paper or on A4. receiptPrinterBuild turns ReceiptData into text lines, label–value rows,
 * dashed rules and blank space. Metrics measures each piece in points at the content width, and
 * paint() draws the pieces top to bottom with those same measures, so contentHeight() and paint()
 * agree. pdf() measures a roll receipt first so its page is exactly as tall as its content.
 * print() reuses that page format for every job, whether it goes directly to the chosen printer or
 * through the print dialog.
 */
#include "screens/pos/receipt_printer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>
#include <vector>

#include "core/async.h"
#include "core/formatters.h"
#include "services/printer_prefs.h"

namespace {

// Points per millimetre: 72 points per inch over 25.4 mm per inch, so 80 mm is about 226.8 pt.
constexpr double kMm = 72.0 / 25.4;

// Every paper name other than "a4" counts as a roll, including names that normalPaper turns into
// "80".
bool isRoll(const QString& paper) { return paper != QLatin1String("a4"); }

// Unknown or empty paper names fall back to "80", so format() and baseFontSize() both settle on
// one of the same three sizes.
QString normalPaper(const QString& paper) {
    if (paper == QLatin1String("58") || paper == QLatin1String("a4")) return paper;
    return QStringLiteral("80");
}

// One piece of the receipt's single column.
struct Piece {
    // kind decides which fields matter: text uses text, bold and scale; row adds value; space uses
    // only space; rule uses none.
    enum class Kind { text, row, rule, space } kind = Kind::text;
    QString text;   // the text, or a row's label
    QString value;  // a row's value
    bool bold = false;
    double scale = 1;
    double space = 0;
};

// Each call appends one Piece, and pieces are drawn in the order they were appended.
class Builder {
public:
    std::vector<Piece> pieces;

    void text(QString t, bool bold, double scale = 1) {
        pieces.push_back(Piece{Piece::Kind::text, std::move(t), {}, bold, scale, 0});
    }
    void row(QString label, QString value, bool bold = false, double scale = 1) {
        pieces.push_back(Piece{Piece::Kind::row, std::move(label), std::move(value), bold, scale, 0});
    }
    void rule() { pieces.push_back(Piece{Piece::Kind::rule, {}, {}, false, 1, 0}); }
    void space(double pt) { pieces.push_back(Piece{Piece::Kind::space, {}, {}, false, 1, pt}); }
};

// Called by both contentHeight() and paint(); the measured page height matches the drawing only
// while both calls get the same data, footer and paper.
std::vector<Piece> receiptPrinterBuild(const ReceiptData& d, const QString& footer, const QString& paper) {
    Builder b;
    const QString& cur = d.currency;
    // The store header: each line only when it has a text.
    if (!d.header.name.isEmpty()) b.text(d.header.name, true, 1.5);
    if (!d.header.phone.isEmpty()) b.text(d.header.phone, false);
    if (!d.header.address.isEmpty()) b.text(d.header.address, false, 0.9);
    if (!d.header.taxNumber.isEmpty()) b.text(QStringLiteral("الرقم الضريبي: ") + d.header.taxNumber, false, 0.9);
    b.rule();

    // The invoice-number row is bold, and an offline sale gets a different label for it.
    b.row(d.offline ? QStringLiteral("فاتورة (بلا اتصال)") : QStringLiteral("فاتورة رقم"), d.number, true);
    b.row(QStringLiteral("التاريخ"), Fmt::dateTime(d.date));
    if (!d.cashier.isEmpty()) b.row(QStringLiteral("الكاشير"), d.cashier);
    if (!d.customer.isEmpty()) b.row(QStringLiteral("الزبون"), d.customer);
    // A status row appears only for a sale whose status is not "completed", worded through
    // statusLabel.
    if (d.status != QLatin1String("completed"))
        b.row(QStringLiteral("الحالة"), ReceiptData::statusLabel(d.status), true);
    b.rule();

    // Each line prints its name centred and bold, then a row of quantity × unit price against the
    // line total, then 2 pt of space.
    for (const ReceiptLine& l : d.lines) {
        b.text(ReceiptData::lineName(l), true);
        b.row(Fmt::number(l.qty) + QStringLiteral(" × ") + Fmt::money(l.unitPrice, cur), Fmt::money(l.total, cur));
        b.space(2);
    }
    b.rule();

    // The subtotal row appears only when a discount or tax is present. The total row is always
    // printed, bold and at 1.3 times the base size.
    if (d.discount > 0 || d.tax > 0) b.row(QStringLiteral("المجموع"), Fmt::money(d.subtotal, cur));
    if (d.discount > 0) b.row(QStringLiteral("الخصم"), QStringLiteral("- ") + Fmt::money(d.discount, cur));
    if (d.tax > 0) b.row(QStringLiteral("الضريبة"), Fmt::money(d.tax, cur));
    b.row(QStringLiteral("الإجمالي"), Fmt::money(d.total, cur), true, 1.3);
    // When fxTotal() returns a value, fxCurrency and fxRate are dereferenced too. The row names
    // that currency and its rate per dollar, and shows the converted amount.
    if (const auto fx = d.fxTotal()) {
        b.row(QStringLiteral("بـ") + Fmt::currencySymbol(*d.fxCurrency) + QStringLiteral(" (1$ = ") +
                  Fmt::trimNum(*d.fxRate) + QStringLiteral(")"),
              Fmt::money(*fx, *d.fxCurrency));
    }

    // A reprint after a return says what came back and what the sale now comes to.
    if (!d.returns.empty()) {
        b.rule();
        for (const ReceiptReturn& r : d.returns) {
            b.row(QStringLiteral("مرتجع ") + r.number, QStringLiteral("- ") + Fmt::money(r.refund, cur), true);
            // Returned lines are rows with an empty value, so the label gets nearly the full
            // width; rowHeight still gives each at least one line.
            for (const ReceiptLine& l : r.lines)
                b.row(ReceiptData::lineName(l) + QStringLiteral(" ×") + Fmt::number(l.qty), QString());
        }
        b.row(QStringLiteral("الصافي بعد المرتجع"), Fmt::money(d.netTotal(), cur), true, 1.3);
    }

    // The whole payment block appears only when a payment method is recorded.
    if (!d.method.isEmpty()) {
        b.rule();
        b.row(QStringLiteral("الدفع"), d.methodLabel());
        // Zero and negative tendered amounts are skipped. When more than one amount is positive,
        // or any positive one is in a currency other than the receipt's, each positive entry gets
        // its own row. Otherwise a single paid row from d.paid is used. For example, 10 in the
        // receipt currency plus 0 in dollars counts as one positive home amount, so only the
        // single row prints.
        int positive = 0;
        bool foreign = false;
        for (const TenderedAmount& t : d.tendered) {
            if (!(t.amount > 0)) continue;
            ++positive;
            if (t.currency != cur) foreign = true;
        }
        if (positive > 1 || foreign) {
            for (const TenderedAmount& t : d.tendered) {
                if (!(t.amount > 0)) continue;
                b.row(QStringLiteral("المدفوع ") + Fmt::currencySymbol(t.currency), Fmt::money(t.amount, t.currency));
            }
        } else if (d.paid > 0) {
            b.row(QStringLiteral("المدفوع"), Fmt::money(d.paid, cur));
        }
        if (d.change > 0) b.row(QStringLiteral("الباقي للزبون"), d.changeLabel(), true);
        if (d.creditAmount > 0) b.row(QStringLiteral("على الحساب"), Fmt::money(d.creditAmount, cur), true);
        if (d.balance) b.row(QStringLiteral("الرصيد الكلّي"), Fmt::money(*d.balance, cur));
    }

    // Trimmed first, so a footer of spaces adds neither a rule nor text.
    const QString foot = footer.trimmed();
    if (!foot.isEmpty()) {
        b.rule();
        b.text(foot, false);
    }
    // Roll paper gets 10 pt of blank space after the last piece; A4 does not.
    if (isRoll(paper)) b.space(10);
    return std::move(b.pieces);
}

// Heights are in points: a rule takes 3 + 1 + 3 = 7 pt, with its dashed line drawn through the
// middle of the 1 pt band.
constexpr double kRuleBand = 1;
constexpr double kRuleGap = 3;
constexpr double kRowGap = 4;  // between a row's label and its value

// Fonts sized in points of the drawing, whatever the device's resolution: the painter
// is scaled to points, so the font is shrunk back by the same factor.
class Metrics {
public:
    // fix_ undoes the painter's dpi/72 scale. On the 1200 dpi PDF writer it is 0.06, so an 8.5 pt
    // font is set to 0.51 pt and scaled back up to 8.5 pt of the drawing. Building one can throw,
    // since fonts() throws when a font cannot be loaded.
    Metrics(QPaintDevice& device, const QString& paper)
        : device_(device), base_(ReceiptPrinter::baseFontSize(paper)),
          fix_(72.0 / double(device.logicalDpiY())), fonts_(ReceiptPrinter::fonts()) {}

    QFont font(bool bold, double scale) const {
        QFont f = bold ? fonts_.bold : fonts_.regular;
        f.setPointSizeF(base_ * scale * fix_);
        return f;
    }
    QFontMetricsF metrics(const QFont& f) const { return QFontMetricsF(f, &device_); }

    // Measures wrapped, centred text in a box of the content width and an effectively unlimited
    // height (1e6), so the returned height covers every wrapped line.
    double textHeight(const Piece& p, double width) const {
        const QFontMetricsF fm = metrics(font(p.bold, p.scale));
        return fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::AlignHCenter | Qt::TextWordWrap, p.text).height();
    }
    // The label takes the width the value leaves.
    double labelWidth(const Piece& p, double width) const {
        const QFontMetricsF fm = metrics(font(p.bold, p.scale));
        // The label keeps at least 35% of the width. With 220 pt and a 60 pt value it gets 220 −
        // 60 − 4 = 156 pt. With a 180 pt value, the 36 pt left over is raised to 77 pt.
        return std::max(width * 0.35, width - fm.horizontalAdvance(p.value) - kRowGap);
    }
    double rowHeight(const Piece& p, double width) const {
        const QFontMetricsF fm = metrics(font(p.bold, p.scale));
        const double label =
            fm.boundingRect(QRectF(0, 0, labelWidth(p, width), 1e6), Qt::AlignRight | Qt::TextWordWrap, p.text).height();
        // Never less than one line of the font, so a row whose label is empty still takes a line.
        return std::max(label, fm.height());
    }
    double height(const Piece& p, double width) const {
        switch (p.kind) {
        case Piece::Kind::text: return textHeight(p, width);
        case Piece::Kind::row: return rowHeight(p, width);
        case Piece::Kind::rule: return kRuleGap + kRuleBand + kRuleGap;
        case Piece::Kind::space: return p.space;
        }
        // Only reached for a kind value outside the enum.
        return 0;
    }

private:
    QPaintDevice& device_;
    double base_;
    double fix_;
    ReceiptPrinter::Fonts fonts_;
};

// AlignAbsolute keeps AlignLeft and AlignRight on those physical sides although the text runs
// right to left, so a row's label stays on the right and its value on the left.
QTextOption option(Qt::Alignment align, bool wrap) {
    QTextOption o(align | Qt::AlignAbsolute | Qt::AlignVCenter);
    o.setTextDirection(Qt::RightToLeft);
    o.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    return o;
}

// Tries each system font file in the Windows fonts folder (from WINDIR, or C:\Windows when it is
// unset), then the bundled resource font, and the first file that opens and yields a family wins.
// System fonts get systemWeight and the bundled one gets ownWeight. Each attempt adds its data to
// the application font database.
std::optional<QFont> loadFont(const QStringList& systemNames, QFont::Weight systemWeight, const QString& ownFile,
                             int ownWeight) {
    const QString windir = qEnvironmentVariable("WINDIR", QStringLiteral("C:\\Windows"));
    QStringList candidates;
    for (const QString& n : systemNames) candidates << windir + QStringLiteral("\\Fonts\\") + n;
    candidates << QStringLiteral(":/assets/fonts/") + ownFile;
    for (const QString& path : candidates) {
        QFile file(QDir::fromNativeSeparators(path));
        if (!file.exists() || !file.open(QIODevice::ReadOnly)) continue;
        const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // A failed registration yields no families, so the next candidate is tried.
        if (families.isEmpty()) continue;
        QFont f(families.front());
        const bool own = path.startsWith(QLatin1Char(':'));
        f.setWeight(own ? QFont::Weight(ownWeight) : systemWeight);
        f.setStyleStrategy(QFont::PreferAntialias);
        f.setKerning(true);
        return f;
    }
    return std::nullopt;
}

QPageSize receiptPrinterPageSizeOf(const platform::PageFormat& f) {
    // ExactMatch keeps the measured size instead of letting Qt substitute a nearby standard page
    // size.
    return QPageSize(QSizeF(f.width, f.height), QPageSize::Point, QString(), QPageSize::ExactMatch);
}

}  // namespace

// Roll formats set the width and margins but no height; pdf() treats a height of zero or less as
// one to measure from the content.
platform::PageFormat ReceiptPrinter::format(const QString& paper) {
    const QString p = normalPaper(paper);
    platform::PageFormat f;
    if (p == QLatin1String("58")) {
        f.width = 57 * kMm;
        f.marginTop = f.marginBottom = 5 * kMm;
        f.marginLeft = f.marginRight = 2 * kMm;
    } else if (p == QLatin1String("a4")) {
        f.width = 210 * kMm;
        f.height = 297 * kMm;
        f.marginTop = f.marginBottom = 16 * kMm;
        f.marginLeft = f.marginRight = 18 * kMm;
    } else {
        f.width = 80 * kMm;
        f.marginTop = f.marginBottom = 5 * kMm;
        f.marginLeft = f.marginRight = 3 * kMm;
    }
    return f;
}

// The base size in points, before each piece's scale: the 1.5-scaled store name on 80 mm paper
// comes to 12.75 pt.
double ReceiptPrinter::baseFontSize(const QString& paper) {
    const QString p = normalPaper(paper);
    if (p == QLatin1String("58")) return 7.5;
    if (p == QLatin1String("a4")) return 10.5;
    return 8.5;
}

// Loaded once and cached in statics. A font that failed to load is tried again on the next call,
// and while either font is missing the call throws, which print() turns into a failed result.
ReceiptPrinter::Fonts ReceiptPrinter::fonts() {
    static std::optional<QFont> regular;
    static std::optional<QFont> bold;
    if (!regular)
        regular = loadFont({QStringLiteral("tahoma.ttf"), QStringLiteral("arial.ttf"), QStringLiteral("segoeui.ttf")},
                           QFont::Normal, QStringLiteral("Cairo-Medium.ttf"), 500);
    if (!bold)
        bold = loadFont({QStringLiteral("tahomabd.ttf"), QStringLiteral("arialbd.ttf"), QStringLiteral("segoeuib.ttf")},
                        QFont::Bold, QStringLiteral("Cairo-ExtraBold.ttf"), 800);
    if (!regular || !bold) throw std::runtime_error("receipt fonts are missing");
    return Fonts{*regular, *bold};
}

// Sums the measured pieces at the width between the side margins; the top and bottom margins are
// not included.
double ReceiptPrinter::contentHeight(QPagedPaintDevice& device, const ReceiptData& data, const QString& footer,
                                     const QString& paper) {
    const platform::PageFormat f = format(paper);
    const double width = f.width - f.marginLeft - f.marginRight;
    const Metrics m(device, paper);
    double h = 0;
    for (const Piece& p : receiptPrinterBuild(data, footer, paper)) h += m.height(p, width);
    return h;
}

void ReceiptPrinter::paint(QPagedPaintDevice& device, const ReceiptData& data, const QString& footer,
                           const QString& paper, const platform::PageFormat& f) {
    QPainter painter;
    // Failing to start painting throws, and print() reports that as a failed print.
    if (!painter.begin(&device)) throw std::runtime_error("the page cannot be drawn");
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setLayoutDirection(Qt::RightToLeft);
    // From here on, coordinates and the margins of f are in points, the same unit Metrics measures
    // in.
    painter.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);

    const Metrics m(device, paper);
    const double left = f.marginLeft;
    const double width = f.width - f.marginLeft - f.marginRight;
    double y = f.marginTop;
    QPen dashed(Qt::black, 0.6);
    // Dash lengths are in pen widths: 3 / 0.6 = 5 widths, which gives 3 pt dashes and 3 pt gaps
    // with this 0.6 pt pen.
    dashed.setDashPattern({3 / 0.6, 3 / 0.6});
    dashed.setCapStyle(Qt::FlatCap);
    for (const Piece& p : receiptPrinterBuild(data, footer, paper)) {
        // y advances by the same heights that contentHeight() summed, so on a measured roll page
        // the last piece ends at the bottom margin.
        const double h = m.height(p, width);
        switch (p.kind) {
        case Piece::Kind::text:
            painter.setFont(m.font(p.bold, p.scale));
            painter.drawText(QRectF(left, y, width, h), p.text, option(Qt::AlignHCenter, true));
            break;
        case Piece::Kind::row: {
            painter.setFont(m.font(p.bold, p.scale));
            const double labelWidth = m.labelWidth(p, width);
            // The label box hugs the right edge, and the value box fills the rest minus kRowGap
            // without wrapping.
            painter.drawText(QRectF(left + width - labelWidth, y, labelWidth, h), p.text, option(Qt::AlignRight, true));
            painter.drawText(QRectF(left, y, width - labelWidth - kRowGap, h), p.value,
                             option(Qt::AlignLeft, false));
            break;
        }
        case Piece::Kind::rule: {
            painter.setPen(dashed);
            const double ry = y + kRuleGap + kRuleBand / 2;
            painter.drawLine(QPointF(left, ry), QPointF(left + width, ry));
            // The pen goes back to solid black so the following text is not drawn with the dashed
            // pen.
            painter.setPen(Qt::black);
            break;
        }
        case Piece::Kind::space: break;
        }
        y += h;
    }
    painter.end();
}

QCoro::Task<ReceiptPdf> ReceiptPrinter::pdf(ReceiptData data, QString footer, QString paper) {
    // A copy of the format. For a roll it gains the measured height here, and the returned
    // ReceiptPdf carries that height on to print().
    platform::PageFormat f = format(paper);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 1200 dpi the painter's scale in paint() is 1200/72, about 16.7.
        writer.setResolution(1200);
        writer.setTitle(QStringLiteral("فاتورة ") + data.number);
        // Qt writes no author field of its own; the creator field names the store instead.
        writer.setCreator(data.header.name);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        // Measuring with the writer as the device makes the font metrics match the drawing that
        // follows.
        if (f.height <= 0) f.height = contentHeight(writer, data, footer, paper) + f.marginTop + f.marginBottom;
        writer.setPageSize(receiptPrinterPageSizeOf(f));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        paint(writer, data, footer, paper, f);
    }
    co_return ReceiptPdf{buffer.data(), f};
}

QCoro::Task<PrintResult> ReceiptPrinter::print(ReceiptData data, bool silent) {
    try {
        const PrinterPrefs prefs = co_await PrinterPrefs::load();
        // Built even when the receipt goes to a printer, because it fixes the page format,
        // measured height included, that every job below uses.
        const ReceiptPdf doc = co_await pdf(data, prefs.footer, prefs.paper);
        const QString jobName = QStringLiteral("فاتورة ") + data.number;
        const QString footer = prefs.footer;
        const QString paper = prefs.paper;
        const platform::PageFormat f = doc.format;
        // The job captures copies of the data, the settings and the format, so it refers to no
        // locals of this coroutine.
        auto paintJob = [data, footer, paper, f](QPagedPaintDevice& device) { paint(device, data, footer, paper, f); };
        auto& printers = platform::printers();
        if (prefs.hasPrinter()) {
            const platform::PrinterInfo target{*prefs.url, prefs.name.value_or(*prefs.url), false, true};
            // Each copy is its own direct job. The first refused copy ends the loop with a failure
            // naming the printer, and copies already sent stay sent.
            for (int copy = 0; copy < prefs.copies; ++copy) {
                const bool accepted = co_await printers.printDirect(target, jobName, f, paintJob);
                if (!accepted) {
                    co_return PrintResult{PrintResult::Outcome::failed,
                                          QStringLiteral("الطابعة «") + prefs.name.value_or(QString()) +
                                              QStringLiteral("» لم تقبل الطباعة — تأكّد أنها تعمل وموصولة.")};
                }
            }
            co_return PrintResult{};
        }
        // A silent print never opens the dialog, so without a chosen printer it fails with a hint
        // to pick one in the printer settings.
        if (silent) {
            co_return PrintResult{PrintResult::Outcome::failed,
                                  QStringLiteral("لم تُختر طابعة — اخترها من إعدادات الطابعة.")};
        }
        // A false answer from the dialog is reported as cancelled, not as failed.
        const bool printed = co_await printers.printWithDialog(jobName, f, paintJob);
        co_return PrintResult{printed ? PrintResult::Outcome::sent : PrintResult::Outcome::cancelled, {}};
    } catch (...) {
        co_return PrintResult{PrintResult::Outcome::failed,
                              QStringLiteral("تعذّرت الطباعة: ") + async::describe(std::current_exception())};
    }
}
