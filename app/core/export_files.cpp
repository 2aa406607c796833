#include "core/export_files.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "core/paths.h"

namespace export_files {

namespace {
constexpr int kMaxLength = 120;
}  // namespace

QString folder() { return paths::join(paths::appSupportDir(), QStringLiteral("exports")); }

QString safeName(const QString& proposed, const QString& fallback) {
    static const QString kForbidden = QStringLiteral("\\/:*?\"<>|");
    QString out;
    out.reserve(proposed.size());
    for (const char32_t c : proposed.toUcs4()) {
        const QChar::Category cat = QChar::category(c);
        // Controls, format characters (bidirectional overrides, isolates and marks among
        // them), separators of lines and paragraphs, unpaired halves and unassigned code
        // points are dropped.
        if (cat == QChar::Other_Control || cat == QChar::Other_Format || cat == QChar::Separator_Line ||
            cat == QChar::Separator_Paragraph || cat == QChar::Other_Surrogate || cat == QChar::Other_NotAssigned)
            continue;
        if (c < 0x10000 && kForbidden.contains(QChar(static_cast<char16_t>(c)))) {
            out += QLatin1Char('_');
        } else {
            out += QString::fromUcs4(&c, 1);
        }
    }
    // A name that starts with a dot is hidden and may be a shell's or a tool's own file;
    // blanks and dots at the end are dropped by Windows.
    qsizetype start = 0;
    while (start < out.size() && (out[start] == QLatin1Char('.') || out[start].isSpace())) ++start;
    qsizetype end = out.size();
    while (end > start && (out[end - 1] == QLatin1Char('.') || out[end - 1].isSpace())) --end;
    out = out.mid(start, end - start);
    if (out.size() > kMaxLength) out = out.right(kMaxLength);
    if (out.isEmpty() || out == QStringLiteral("_")) return fallback;
    return out;
}

QString write(const QByteArray& bytes, const QString& name) {
    const QString dir = folder();
    if (!paths::ensurePrivateDir(dir)) throw std::runtime_error("cannot create the export folder");
    const QString path = paths::join(dir, name);
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the export file: " + file.errorString().toStdString());
    paths::makePrivateFile(path);
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error("cannot write the export file: " + file.errorString().toStdString());
    file.close();
    return path;
}

void removeOld() {
    QDir dir(folder());
    if (!dir.exists()) return;
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) dir.remove(entry);
}

}  // namespace export_files
