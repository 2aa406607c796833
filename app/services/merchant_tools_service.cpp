#include "services/merchant_tools_service.h"

#include <QFile>

#include "core/api_client.h"
#include "core/formatters.h"
#include "core/paths.h"
#include "models/model_util.h"
#include "platform/platform.h"

bool CustomerFilters::active() const {
    return !city.isEmpty() || ordersMin.has_value() || sort != QLatin1String("newest");
}

TextFields CustomerFilters::query() const {
    TextFields q;
    if (!search.isEmpty()) q.set(QStringLiteral("search"), search);
    if (!city.isEmpty()) q.set(QStringLiteral("city"), city);
    if (ordersMin) q.set(QStringLiteral("orders_min"), QString::number(*ordersMin));
    if (sort != QLatin1String("newest")) q.set(QStringLiteral("sort"), sort);
    return q;
}

CustomerFilters CustomerFilters::copyWith(const Change& change) const {
    CustomerFilters f = *this;
    if (change.search) f.search = *change.search;
    if (change.city) f.city = *change.city;
    if (change.ordersMin) f.ordersMin = change.ordersMin;
    if (change.clearOrdersMin) f.ordersMin.reset();
    if (change.sort) f.sort = *change.sort;
    return f;
}

CustomerScreenPage CustomerScreenPage::fromJson(const Json& answer) {
    CustomerScreenPage page;
    const Json& data = json::field(answer, "data");
    if (data.is_array()) {
        for (const Json& item : data) {
            if (!item.is_object()) continue;
            page.items.push_back(Customer::fromJson(item));
            const QString city = formatters::asString(json::field(item, "city"));
            if (!city.isEmpty()) page.cityOf.insert(formatters::asString(json::field(item, "id")), city);
        }
    }
    const Json& meta = json::field(answer, "meta");
    if (meta.is_object()) {
        page.lastPage = static_cast<int>(formatters::asInt(json::field(meta, "last_page")));
        page.total = static_cast<int>(formatters::asInt(json::field(meta, "total")));
    }
    return page;
}

QCoro::Task<CustomerScreenPage> CustomerToolsService::listForScreen(CustomerFilters filters, int page) {
    TextFields query = filters.query();
    query.set(QStringLiteral("page"), QString::number(page));
    query.set(QStringLiteral("per_page"), QStringLiteral("20"));
    const QString path = QStringLiteral("/dashboard/customers");
    auto call = ApiClient::get(path, query);
    const Json answer = co_await std::move(call);
    co_return CustomerScreenPage::fromJson(answer);
}

QCoro::Task<std::vector<CityEntry>> CustomerToolsService::cities() {
    const QString path = QStringLiteral("/dashboard/customers/cities");
    auto call = ApiClient::get(path);
    const Json answer = co_await std::move(call);
    std::vector<CityEntry> out;
    const Json& data = json::field(answer, "data");
    if (data.is_array()) {
        for (const Json& item : data) {
            if (!item.is_object()) continue;
            out.push_back({formatters::asString(json::field(item, "city")),
                           static_cast<int>(formatters::asInt(json::field(item, "customers")))});
        }
    }
    co_return out;
}

QCoro::Task<> CustomerToolsService::exportSheet(CustomerFilters filters) {
    TextFields query = filters.query();
    query.set(QStringLiteral("format"), QStringLiteral("xlsx"));
    const QString path = QStringLiteral("/dashboard/customers/export");
    const QString name = QStringLiteral("customers.xlsx");
    std::optional<TextFields> q = query;
    auto call = merchant_tools_service::exportAndShare(path, name, q);
    co_await std::move(call);
}

QCoro::Task<Json> CustomerToolsService::importCsv(QString filePath) {
    const QString path = QStringLiteral("/dashboard/customers/import");
    const QString field = QStringLiteral("file");
    const QStringList files{filePath};
    const TextFields none;
    auto call = ApiClient::postMultipart(path, none, files, field);
    Json answer = co_await std::move(call);
    co_return answer;
}

namespace merchant_tools_service {

QString cleanFileName(const QString& name) {
    QString out = name;
    for (QChar& c : out) {
        if (QStringLiteral("\\/:*?\"<>|").contains(c)) c = QLatin1Char('_');
    }
    return out;
}

QCoro::Task<> exportAndShare(QString path, QString defaultName, std::optional<TextFields> query) {
    auto call = ApiClient::getBytes(path, query);
    const ByteDownload download = co_await std::move(call);
    const QString name = cleanFileName(download.filename.value_or(defaultName));
    const QString dir = paths::tempDir();
    if (dir.isEmpty()) throw std::runtime_error("no temporary folder");
    const QString filePath = dir + QLatin1Char('/') + name;
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error(file.errorString().toStdString());
    if (file.write(download.bytes) != download.bytes.size() || !file.flush())
        throw std::runtime_error(file.errorString().toStdString());
    file.close();
    auto sharing = platform::share().shareFile(filePath, name);
    co_await std::move(sharing);
}

}  // namespace merchant_tools_service
