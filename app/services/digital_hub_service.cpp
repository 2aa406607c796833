#include "services/digital_hub_service.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "core/api_client.h"
#include "platform/platform.h"

namespace digital_hub {

QString exportFileName(const QString& serverName, const QString& fallback) {
    QString name = serverName.isEmpty() ? fallback : serverName;
    static const QString kForbidden = QStringLiteral("\\/:*?\"<>|");
    for (QChar& c : name) {
        if (kForbidden.contains(c)) c = QLatin1Char('_');
    }
    // Never a folder of its own: "." and ".." would point at the temporary folder itself.
    if (name == QStringLiteral(".") || name == QStringLiteral("..") || name.isEmpty()) name = fallback;
    return name;
}

}  // namespace digital_hub

QCoro::Task<> DigitalHubService::exportAll() {
    const ByteDownload file = co_await ApiClient::getBytes(QStringLiteral("/dashboard/exports/all"));
    const QString name =
        digital_hub::exportFileName(file.filename.value_or(QString()), QStringLiteral("store-data.xlsx"));
    const QString path = QDir(QDir::tempPath()).filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the export file: " + out.errorString().toStdString());
    if (out.write(file.bytes) != file.bytes.size() || !out.flush())
        throw std::runtime_error("cannot write the export file: " + out.errorString().toStdString());
    out.close();
    co_await platform::share().shareFile(path, name);
}
