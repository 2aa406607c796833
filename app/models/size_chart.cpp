/*
 * Recognises size charts in product description tables and builds empty ones. Text or HTML pasted
 * by the merchant becomes a DescTable through fromCells, which drops blank lines and caps the
 * columns, lines and cell lengths. chartMeasures reads a table two ways: sizes down the first
 * column with one measure per column, and sizes across the heading with one measure per row. For
 * each reading it normalises headings, converts inch and pound values, and names each line's
 * measure through measureOf, then keeps the better of the two readings. statusOf turns that into
 * the merchant's message, and buildSizeTable makes a blank chart from catalogue keys.
 */
#include "models/size_chart.h"

#include <QRegularExpression>
#include <algorithm>
#include <map>

namespace size_chart {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// The cache is keyed by the pattern pointer, not its text, so callers pass the file's constant
// patterns. std::map nodes never move, so a returned reference stays valid after later insertions.
const QRegularExpression& rx(const char* pattern, bool caseless = false) {
    // Patterns are few and fixed; each is compiled once.
    static std::map<std::pair<const char*, bool>, QRegularExpression> cache;
    const auto key = std::make_pair(pattern, caseless);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (caseless) options |= QRegularExpression::CaseInsensitiveOption;
    return cache.emplace(key, QRegularExpression(QString::fromUtf8(pattern), options)).first->second;
}

bool has(const QString& text, const char* pattern, bool caseless = false) {
    return rx(pattern, caseless).match(text).hasMatch();
}

bool hasVisible(const QString& s) {
    for (const QChar c : s)
        if (!c.isSpace()) return true;
    return false;
}

constexpr const char* kSizeHead = "مقاس|قياس|size|نمر|حجم|المقاسات";
constexpr const char* kSizeOption = "مقاس|قياس|size|نمر|حجم";
constexpr const char* kInch = "inch|انش|إنش|\\bin\\b|\"";
constexpr const char* kPound = "\\blbs?\\b|رطل|باوند";
constexpr const char* kPlainHeight = "^ال?طول(\\s*\\(.*\\))?$";
constexpr const char* kNumber = "\\d+(?:\\.\\d+)?";

constexpr int kMaxColumns = 12;
constexpr int kMaxPastedLines = 61;  // a header and 60 body rows
constexpr int kMaxCell = 200;

// Headings are compared without vowel signs, tatweel or hamza forms of alef.
QString norm(const QString& text) {
    // Digits are normalised first, then Arabic vowel signs (U+064B to U+0652) and tatweel are
    // dropped, and alef with hamza or madda becomes bare alef. For example, "الصَّدر" becomes
    // "الصدر" and "Chest" becomes "chest".
    QString s = normDigits(text).toLower();
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        const char16_t code = c.unicode();
        if ((code >= 0x064B && code <= 0x0652) || code == 0x0640) continue;
        if (code == 0x0623 || code == 0x0625 || code == 0x0622) c = QChar(0x0627);
        out += c;
    }
    return out.trimmed();
}

double unitFactor(const QString& normHeading) {
    // Inches are checked first, so a heading naming both units counts as inches. For example,
    // "chest (inch)" with a cell of 38 gives 38 × 2.54 = 96.52 cm.
    if (has(normHeading, kInch)) return 2.54;
    if (has(normHeading, kPound)) return 0.4536;
    return 1.0;
}

struct MeasureLine {
    QString heading;
    QStringList cells;
};

// Each line is a heading with its cells, and each cell becomes a range scaled to cm or kg. A line
// needs at least two readable cells. Each measure is kept once, in order of first appearance.
QStringList evaluate(const std::vector<MeasureLine>& lines, const QStringList& sizeLabels) {
    QStringList found;
    bool heightCandidate = false;
    for (const MeasureLine& line : lines) {
        const QString n = norm(line.heading);
        const double factor = unitFactor(n);
        std::vector<std::optional<Range>> ranges;
        int usable = 0;
        for (const QString& cell : line.cells) {
            std::optional<Range> r = parseRange(cell);
            if (r) {
                r->low *= factor;
                r->high *= factor;
                ++usable;
            }
            ranges.push_back(r);
        }
        if (usable < 2) continue;
        const std::optional<QString> measure = measureOf(line.heading, ranges);
        if (measure) {
            if (!found.contains(*measure)) found << *measure;
        } else if (!heightCandidate && has(n, kPlainHeight)) {
            heightCandidate = true;
        }
    }
    if (heightCandidate && found.contains(QStringLiteral("age")) && !found.contains(QStringLiteral("height")))
        found << QStringLiteral("height");
    // The result is dropped unless at least two size labels have a visible character. Labels "S",
    // " " and "M" give 2 and pass, while a single named size gives nothing.
    const auto labelled = std::count_if(sizeLabels.begin(), sizeLabels.end(), hasVisible);
    if (labelled < 2) return {};
    return found;
}

struct Shape {
    QStringList heading;
    std::vector<QStringList> body;
};

// An explicit header heads the rows. Without one, the first row serves as heading and the rest as
// body. An empty table gives an empty shape.
Shape shapeOf(const DescTable& table) {
    Shape s;
    if (table.header) {
        s.heading = *table.header;
        s.body = table.rows;
    } else if (!table.rows.empty()) {
        s.heading = table.rows.front();
        s.body.assign(table.rows.begin() + 1, table.rows.end());
    }
    return s;
}

std::optional<DescTable> fromCells(std::vector<QStringList> lines) {
    // Lines whose cells are all empty go first. The two-line and two-column minimums are then
    // checked before the caps of 12 columns, 61 lines and 200 characters per cell. Each line is
    // padded or cut to the same width, and the first line becomes the header.
    std::erase_if(lines, [](const QStringList& cells) {
        return std::none_of(cells.begin(), cells.end(), [](const QString& c) { return !c.isEmpty(); });
    });
    if (lines.size() < 2) return std::nullopt;
    int cols = 0;
    for (const QStringList& l : lines) cols = std::max(cols, static_cast<int>(l.size()));
    if (cols < 2) return std::nullopt;
    cols = std::min(cols, kMaxColumns);
    if (lines.size() > static_cast<size_t>(kMaxPastedLines)) lines.resize(kMaxPastedLines);
    for (QStringList& l : lines) {
        QStringList fitted;
        for (int i = 0; i < cols; ++i) fitted << (i < l.size() ? l[i].left(kMaxCell) : QString());
        l = fitted;
    }
    DescTable t;
    t.header = lines.front();
    t.rows.assign(lines.begin() + 1, lines.end());
    return t;
}

}  // namespace

// This order sets the column order of buildSizeTable, whatever order its keys come in.
const std::vector<ChartColumn>& catalogue() {
    static const std::vector<ChartColumn> columns = {
        {QStringLiteral("chest"), u("الصدر"), u("الصدر (سم)"), true},
        {QStringLiteral("waist"), u("الخصر"), u("الخصر (سم)"), true},
        {QStringLiteral("hips"), u("الورك"), u("الورك (سم)"), true},
        {QStringLiteral("shoulder"), u("الكتف"), u("الكتف (سم)"), true},
        {QStringLiteral("height"), u("طول الشخص"), u("طول الجسم (سم)"), true},
        {QStringLiteral("weight"), u("الوزن"), u("الوزن (كغ)"), true},
        {QStringLiteral("foot"), u("طول القدم"), u("طول القدم (سم)"), true},
        {QStringLiteral("age"), u("العمر"), u("العمر (سنة)"), true},
        {QStringLiteral("length"), u("طول القطعة"), u("طول القطعة (سم)"), false},
        {QStringLiteral("sleeve"), u("طول الكم"), u("طول الكم (سم)"), false},
    };
    return columns;
}

QString normDigits(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Arabic-Indic and extended Arabic-Indic digits become ASCII, and the Arabic decimal
        // separator becomes ".".
        if (code >= 0x0660 && code <= 0x0669) out += QChar(u'0' + (code - 0x0660));
        else if (code >= 0x06F0 && code <= 0x06F9) out += QChar(u'0' + (code - 0x06F0));
        else if (code == 0x066B) out += QLatin1Char('.');
        else out += c;
    }
    // A comma becomes a decimal point only between a digit and a single following digit. So "96,5"
    // becomes "96.5", while "1,000" is unchanged.
    static const QRegularExpression decimalComma(QStringLiteral("(\\d),(\\d)(?!\\d)"));
    return out.replace(decimalComma, QStringLiteral("\\1.\\2"));
}

std::optional<Range> parseRange(const QString& cell) {
    std::vector<double> numbers;
    // Only the first two numbers count, and "-" is never part of a number. For example, "100-96"
    // gives 96 to 100, "96-100-104" gives 96 to 100, "38" gives 38 to 38, and "XL" gives none.
    auto it = rx(kNumber).globalMatch(normDigits(cell));
    while (it.hasNext() && numbers.size() < 2) numbers.push_back(it.next().captured(0).toDouble());
    if (numbers.empty()) return std::nullopt;
    if (numbers.size() == 1) return Range{numbers[0], numbers[0]};
    return Range{std::min(numbers[0], numbers[1]), std::max(numbers[0], numbers[1])};
}

std::optional<QString> measureOf(const QString& heading, const std::vector<std::optional<Range>>& ranges) {
    const QString h = norm(heading);
    if (h.isEmpty()) return std::nullopt;
    static const std::vector<std::pair<const char*, const char*>> rules = {
        {"صدر|chest|bust", "chest"},
        {"خصر|وسط|waist", "waist"},
        {"ورك|اوراك|ارداف|hip", "hips"},
        {"كتف|اكتاف|shoulder", "shoulder"},
        {"رقب|ياق|neck|collar", "neck"},
        {"قدم|foot|feet", "foot"},
        {"وزن|weight|كغ|kg|كيلو", "weight"},
        {"عمر|العمر|age|سنه|سنة|سنين|years", "age"},
    };
    // Rules are tried in order and the first match wins. So "طول القدم" is foot and never reaches
    // the length checks below.
    for (const auto& [pattern, key] : rules)
        if (has(h, pattern)) return QString::fromLatin1(key);
    // Length-like headings are then split three ways. Words for the body or person mean height,
    // and garment words mean no measure. A bare length is decided by its values.
    if (!has(h, "طول|height|tall|القامه|القامة|length")) return std::nullopt;
    if (has(h, "جسم|شخص|طولك|القام|height|tall")) return QStringLiteral("height");
    if (has(h, "قطع|كم|بنطال|بنطلون|فستان|تنور|قميص|ساق|sleeve|length")) return std::nullopt;
    // A bare "length" is the person's height only when its values are a grown body's.
    std::vector<double> mids;
    for (const auto& r : ranges)
        if (r) mids.push_back((r->low + r->high) / 2);
    // Midpoints are already in cm after evaluate's conversion. Cells "150-160" and "165" give
    // midpoints 155 and 165, whose minimum of at least 120 means height. Cells "60" and "70" give
    // none.
    if (mids.size() >= 2 && *std::min_element(mids.begin(), mids.end()) >= 120) return QStringLiteral("height");
    return std::nullopt;
}

QStringList chartMeasures(const DescTable& table) {
    const Shape s = shapeOf(table);
    // A table needs a heading of at least two cells and at least one body row.
    if (s.heading.size() < 2 || s.body.empty()) return {};

    // Sizes down the first column, a measure per column.
    QStringList columnSizes;
    for (const QStringList& row : s.body) columnSizes << (row.isEmpty() ? QString() : row.front());
    std::vector<MeasureLine> columns;
    for (qsizetype c = 1; c < s.heading.size(); ++c) {
        MeasureLine line{s.heading[c], {}};
        for (const QStringList& row : s.body) line.cells << (c < row.size() ? row[c] : QString());
        columns.push_back(line);
    }
    const QStringList byColumns = evaluate(columns, columnSizes);

    // Sizes across the heading row, a measure per row.
    const QStringList rowSizes = s.heading.mid(1);
    std::vector<MeasureLine> rows;
    for (const QStringList& row : s.body)
        rows.push_back({row.isEmpty() ? QString() : row.front(), row.mid(1)});
    const QStringList byRows = evaluate(rows, rowSizes);

    if (!byColumns.isEmpty() && !byRows.isEmpty()) {
        // When both readings find measures, the rows win only when the first heading cell is not a
        // size word and they found more measures. For example, an "المقاس" corner always keeps the
        // columns.
        const bool sizeHeading = has(norm(s.heading.front()), kSizeHead);
        return !sizeHeading && byRows.size() > byColumns.size() ? byRows : byColumns;
    }
    return byColumns.isEmpty() ? byRows : byColumns;
}

bool looksLikeSizeTable(const DescTable& table) {
    const Shape s = shapeOf(table);
    // The test is whether the first heading cell names a size, such as "المقاس" or "Size".
    if (s.heading.isEmpty()) return false;
    return has(norm(s.heading.front()), kSizeHead);
}

QStringList sizesFromOptions(const std::vector<std::pair<QString, QStringList>>& options) {
    // The first option whose name matches decides, even when its values are all blank. Later
    // options are then not looked at.
    for (const auto& [name, values] : options) {
        if (!has(name, kSizeOption, true)) continue;
        QStringList sizes;
        for (const QString& v : values)
            if (!v.trimmed().isEmpty()) sizes << v.trimmed();
        return sizes;
    }
    return {};
}

std::optional<DescTable> tableFromPastedText(const QString& text) {
    QString t = text;
    // One trailing line break is dropped. Lines split on "\n" or "\r\n", and cells split on tabs
    // and are trimmed.
    if (t.endsWith(QStringLiteral("\r\n"))) t.chop(2);
    else if (t.endsWith(QLatin1Char('\n'))) t.chop(1);
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    std::vector<QStringList> lines;
    for (const QString& line : t.split(lineBreak)) {
        QStringList cells = line.split(QLatin1Char('\t'));
        for (QString& c : cells) c = c.trimmed();
        lines.push_back(cells);
    }
    return fromCells(std::move(lines));
}

namespace {

// The text of a cell: its tags dropped, the common entities and numeric references decoded,
// blanks collapsed (a cell never holds markup in a description table).
QString cellText(QString html) {
    static const QRegularExpression breaks(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9a-fA-F]+);"));
    // Line breaks become blanks before tags are removed, so words on either side stay apart.
    // Numeric references are decoded next. A zero, surrogate or out-of-range code is removed along
    // with its reference.
    html.replace(breaks, QStringLiteral(" "));
    html.remove(tags);
    QString out;
    qsizetype from = 0;
    for (auto it = numeric.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += html.mid(from, m.capturedStart() - from);
        bool ok = false;
        const uint code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
        if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        from = m.capturedEnd();
    }
    out += html.mid(from);
    out.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    out.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    out.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    out.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    out.replace(QStringLiteral("&ndash;"), QString(QChar(0x2013)));
    out.replace(QStringLiteral("&mdash;"), QString(QChar(0x2014)));
    // "&amp;" is replaced last, so "&amp;lt;" gives the text "&lt;" rather than "<".
    out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return out.simplified();
}

}  // namespace

std::optional<DescTable> tableFromPastedHtml(const QString& html) {
    // Only the first table is read, and its lazy match ends at the first closing tag. Rows run up
    // to the next "<tr" or "</table", and cells run up to the next cell, "</tr" or the end. So
    // unclosed row and cell tags still split correctly, and rows without cells are skipped.
    static const QRegularExpression table(QStringLiteral("<table\\b.*?</table\\s*>"),
                                          QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression row(QStringLiteral("<tr\\b.*?(?=<tr\\b|</table)"),
                                        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cell(QStringLiteral("<t[dh]\\b[^>]*>(.*?)(?=<t[dh]\\b|</tr|$)"),
                                         QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch found = table.match(html);
    if (!found.hasMatch()) return std::nullopt;
    const QString body = found.captured(0);
    std::vector<QStringList> lines;
    for (auto rows = row.globalMatch(body); rows.hasNext();) {
        const QString tr = rows.next().captured(0);
        QStringList cells;
        for (auto cs = cell.globalMatch(tr); cs.hasNext();) cells << cellText(cs.next().captured(1));
        if (!cells.isEmpty()) lines.push_back(cells);
    }
    return fromCells(std::move(lines));
}

DescTable buildSizeTable(const QStringList& keys, const QStringList& sizes) {
    DescTable t;
    QStringList header{u("المقاس")};
    int columns = 0;
    // Keys outside the catalogue are ignored. With no sizes given, the rows are S, M, L and XL,
    // each with empty measure cells.
    for (const ChartColumn& c : catalogue()) {
        if (!keys.contains(c.key)) continue;
        header << c.heading;
        ++columns;
    }
    t.header = header;
    const QStringList labels = sizes.isEmpty() ? QStringList{"S", "M", "L", "XL"} : sizes;
    for (const QString& label : labels) {
        QStringList row{label};
        for (int i = 0; i < columns; ++i) row << QString();
        t.rows.push_back(row);
    }
    return t;
}

QString measureName(const QString& key) {
    static const std::vector<std::pair<const char*, const char*>> names = {
        {"chest", "الصدر"}, {"waist", "الخصر"},     {"hips", "الورك"},  {"shoulder", "الكتف"}, {"neck", "الرقبة"},
        {"foot", "طول القدم"}, {"height", "الطول"}, {"weight", "الوزن"}, {"age", "العمر"},
    };
    for (const auto& [k, name] : names)
        if (key == QLatin1String(k)) return u(name);
    // A key outside the list comes back unchanged.
    return key;
}

Status statusOf(const DescTable& table) {
    // The result is "Works" with the measure names listed when chartMeasures finds any. It is
    // "Hint" when only the first heading names a size. Otherwise it is a default Status.
    const QStringList measures = chartMeasures(table);
    if (!measures.isEmpty()) {
        QStringList names;
        for (const QString& m : measures) names << measureName(m);
        return {Status::Kind::Works, u("«احسب قياسي» يعمل في متجرك بهذا الجدول — يُدخل الزبون: ") +
                                         names.join(u("، ")) + u("، ويظهر له مقاسه.")};
    }
    if (!looksLikeSizeTable(table)) return {};
    return {Status::Kind::Hint, u("ليظهر «احسب قياسي» للزبون: عناوين قياسات مثل «الصدر (سم)» أو «الخصر (سم)»، وأرقام في "
                                  "خانتين على الأقل (96 أو 96-100).")};
}

}  // namespace size_chart
