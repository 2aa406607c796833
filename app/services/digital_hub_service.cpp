#include "services/digital_hub_service.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "core/api_client.h"
#include "core/export_files.h"
#include "platform/platform.h"

namespace digital_hub {

QString exportFileName(const QString& serverName, const QString& fallback) {
    return export_files::safeName(serverName, fallback);
}

}  // namespace digital_hub

QCoro::Task<> DigitalHubService::exportAll() {
    const ByteDownload file = co_await ApiClient::getBytes(QStringLiteral("/dashboard/exports/all"));
    const QString name =
        digital_hub::exportFileName(file.filename.value_or(QString()), QStringLiteral("store-data.xlsx"));
    const QString path = export_files::write(file.bytes, name);
    co_await platform::share().shareFile(path, name);
}
