#pragma once

#include <QCoroTask>
#include <QString>

// The digital hub's endpoints; so far the store's full data export.
class DigitalHubService {
public:
    // Downloads the store's whole data workbook, writes it to the temporary folder and hands
    // it to the share facility. Server failures throw ApiException; file and share failures
    // throw other errors.
    static QCoro::Task<> exportAll();
};

namespace digital_hub {
// The file name for a download: the server's, else the fallback, with the characters
// that Windows forbids in file names replaced by "_".
QString exportFileName(const QString& serverName, const QString& fallback);
}  // namespace digital_hub
