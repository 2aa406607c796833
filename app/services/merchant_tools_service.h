#pragma once

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <optional>
#include <vector>

#include "core/json.h"
#include "core/text_fields.h"
#include "models/customer_records.h"

// The customer list's chip filters, with the search text carried beside them.
struct CustomerFilters {
    QString search;
    QString city;
    std::optional<int> ordersMin;
    QString sort = QStringLiteral("newest");

    // A city, a minimum order count or a sort other than the newest first; the search
    // text does not count.
    [[nodiscard]] bool active() const;
    // Only the keys that narrow or reorder the list.
    [[nodiscard]] TextFields query() const;

    struct Change {
        std::optional<QString> search;
        std::optional<QString> city;
        std::optional<int> ordersMin;
        bool clearOrdersMin = false;  // wins over ordersMin
        std::optional<QString> sort;
    };
    [[nodiscard]] CustomerFilters copyWith(const Change& change) const;
};

// One page of the customers screen.
struct CustomerScreenPage {
    QMap<QString, QString> cityOf;  // customer id -> city, non-empty cities only
    std::vector<Customer> items;
    int lastPage = 1;
    int total = 0;

    static CustomerScreenPage fromJson(const Json& answer);
};

struct CityEntry {
    QString city;
    int customers = 0;
};

class CustomerToolsService {
public:
    static QCoro::Task<CustomerScreenPage> listForScreen(CustomerFilters filters, int page);
    static QCoro::Task<std::vector<CityEntry>> cities();
    // Downloads the spreadsheet of exactly these filters and hands it to the share facility.
    static QCoro::Task<> exportSheet(CustomerFilters filters);
    // The file goes up as it is; the server reads its columns.
    static QCoro::Task<Json> importCsv(QString filePath);
};

namespace merchant_tools_service {

// "\ / : * ? \" < > |" become "_".
QString cleanFileName(const QString& name);

// Downloads path (with query), writes it to the temporary folder under the server's file
// name or defaultName, and offers that file to the share facility with its name as subject.
QCoro::Task<> exportAndShare(QString path, QString defaultName, std::optional<TextFields> query = std::nullopt);

}  // namespace merchant_tools_service
