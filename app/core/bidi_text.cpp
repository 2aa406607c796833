#include "core/bidi_text.h"

#include <QRegularExpression>
#include <algorithm>

namespace bidi_text {
namespace {

constexpr QChar kLri(0x2066);
constexpr QChar kPdi(0x2069);

const QRegularExpression& marks() {
    static const QRegularExpression re(
        QStringLiteral("[\\x{200E}\\x{200F}\\x{061C}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    return re;
}

bool isLatinCore(QChar c) {
    if (c.isDigit()) return c.unicode() < 0x0660 || c.unicode() > 0x06F9;  // not Arabic-Indic
    return c.isLetter() && c.script() == QChar::Script_Latin;
}

// Signs that belong to the run they stand in front of: "-3", "+963", "#ORD", "@name", "/path".
bool isLeadingSign(QChar c) {
    static const QString signs = QStringLiteral("+-\u2212#@/$%.(");
    return signs.contains(c);
}

// Characters that stay inside a run when more of the run follows them.
bool isInner(QChar c) {
    if (isLatinCore(c)) return true;
    static const QString inner = QStringLiteral(" +-\u2212#@/:._,%?=&~*()[]'\"|\\");
    return inner.contains(c);
}

}  // namespace

QString ltr(const QString& text) {
    QString s = text;
    s.remove(marks());
    s = s.trimmed();
    if (s.isEmpty()) return {};
    return kLri + s + kPdi;
}

QString isolateLatinRuns(const QString& line) {
    QString out;
    out.reserve(line.size() + 8);
    const qsizetype n = line.size();
    qsizetype i = 0;
    int depth = 0;  // inside an island the line already had
    while (i < n) {
        const QChar c = line.at(i);
        if (c == kLri || c == QChar(0x2067) || c == QChar(0x2068)) {
            ++depth;
            out += c;
            ++i;
            continue;
        }
        if (c == kPdi) {
            if (depth > 0) --depth;
            out += c;
            ++i;
            continue;
        }
        if (depth > 0 || !isLatinCore(c)) {
            out += c;
            ++i;
            continue;
        }
        // A run starts here; take back the signs written just before it.
        qsizetype start = i;
        while (start > 0 && isLeadingSign(line.at(start - 1)) && out.endsWith(line.at(start - 1))) {
            --start;
            out.chop(1);
        }
        qsizetype end = i;  // one past the last Latin core character of the run
        qsizetype j = i;
        while (j < n) {
            const QChar d = line.at(j);
            if (isLatinCore(d)) {
                end = ++j;
            } else if (isInner(d)) {
                ++j;
            } else {
                break;
            }
        }
        // A percent sign right after a number belongs to it ("-30%"), and so does a closing
        // bracket whose opening one is in the run ("(https://a.b/c)").
        while (end < n) {
            const QChar d = line.at(end);
            const QStringView run = QStringView(line).mid(start, end - start);
            const bool percent = d == QLatin1Char('%') && line.at(end - 1).isDigit();
            const bool closing = d == QLatin1Char(')') && run.count(QLatin1Char('(')) > run.count(QLatin1Char(')'));
            if (!percent && !closing) break;
            ++end;
        }
        // An opening bracket whose closing one lies beyond the run encloses Arabic text too
        // ("(300 ل.س)"): it stays in the line, where the pair is drawn mirrored around both.
        QString island = line.mid(start, end - start);
        while (island.startsWith(QLatin1Char('(')) && island.count(QLatin1Char('(')) > island.count(QLatin1Char(')'))) {
            out += QLatin1Char('(');
            island.remove(0, 1);
        }
        out += kLri;
        out += island;
        out += kPdi;
        i = end;
    }
    return out;
}

QString rtl(const QString& line) {
    if (line.isRightToLeft()) return line;
    const bool arabic = std::any_of(line.begin(), line.end(), [](QChar c) {
        return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
    });
    // A right-to-left mark is a strong right-to-left letter of no width: the paragraph takes
    // its direction from it.
    return arabic ? QChar(0x200F) + line : line;
}

QString plain(const QString& text) {
    QString s = text;
    s.remove(marks());
    return s;
}

}  // namespace bidi_text
