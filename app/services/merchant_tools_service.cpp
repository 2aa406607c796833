/*
 * Client calls behind the merchant dashboard's tools: customer lists, filters, import and export,
 * order notes and extras, manual orders with their pickers, catalogue switches, reports and pickup
 * settings. Each service method builds a path plus a query or JSON body, awaits one ApiClient
 * request and decodes the answer with a fromJson helper. These helpers skip items that are not
 * objects and fall back to defaults for missing fields. Every spreadsheet export goes through
 * exportAndShare, which downloads bytes, writes a file and hands it to the platform share
 * facility. importCsv and createManual bump change notices after their request succeeds, so lists
 * elsewhere can reload.
 */
#include "services/merchant_tools_service.h"

#include <QFile>

#include "core/api_client.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "core/export_files.h"
#include "core/paths.h"
#include "models/model_util.h"
#include "platform/platform.h"
#include "services/change_notices.h"
#include "services/service_common.h"

// Default filters with only a search text, such as "ali", count as inactive.
bool CustomerFilters::active() const {
    return !city.isEmpty() || ordersMin.has_value() || sort != QLatin1String("newest");
}

// Empty texts and the "newest" sort are never sent. Default filters with an empty search therefore
// give an empty query.
TextFields CustomerFilters::query() const {
    TextFields q;
    if (!search.isEmpty()) q.set(QStringLiteral("search"), search);
    if (!city.isEmpty()) q.set(QStringLiteral("city"), city);
    if (ordersMin) q.set(QStringLiteral("orders_min"), QString::number(*ordersMin));
    if (sort != QLatin1String("newest")) q.set(QStringLiteral("sort"), sort);
    return q;
}

// The clear flag is applied after ordersMin, so a Change holding both ordersMin 5 and
// clearOrdersMin leaves no minimum. A search or city set to an empty text drops that key from
// query().
CustomerFilters CustomerFilters::copyWith(const Change& change) const {
    CustomerFilters f = *this;
    if (change.search) f.search = *change.search;
    if (change.city) f.city = *change.city;
    if (change.ordersMin) f.ordersMin = change.ordersMin;
    if (change.clearOrdersMin) f.ordersMin.reset();
    if (change.sort) f.sort = *change.sort;
    return f;
}

// Missing or non-array "data" gives no items. A missing "meta" keeps lastPage 1 and total 0.
CustomerScreenPage CustomerScreenPage::fromJson(const Json& answer) {
    CustomerScreenPage page;
    const Json& data = json::field(answer, "data");
    if (data.is_array()) {
        for (const Json& item : data) {
            if (!item.is_object()) continue;
            page.items.push_back(Customer::fromJson(item));
            const QString city = formatters::asString(json::field(item, "city"));
            // Only customers with a non-empty city get an entry, keyed by the id read as text.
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
    // The page size is fixed at 20 here; the caller picks only the page number.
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
            // Each non-object entry is skipped; each other entry gives a city name and its
            // customer count, read as int.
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
    // exportAndShare takes the query as an optional, so it is wrapped here.
    std::optional<TextFields> q = query;
    auto call = merchant_tools_service::exportAndShare(path, name, q);
    co_await std::move(call);
}

QCoro::Task<Json> CustomerToolsService::importCsv(QString filePath) {
    const QString path = QStringLiteral("/dashboard/customers/import");
    const QString field = QStringLiteral("file");
    const QStringList files{filePath};
    const TextFields none;
    // No text fields go with the upload; the single file travels under the "file" field.
    auto call = ApiClient::postMultipart(path, none, files, field);
    Json answer = co_await std::move(call);
    // Customers were added or filled in: every list of them follows.
    services::changes::customers().bump();
    co_return answer;
}

namespace merchant_tools_service {

QString cleanFileName(const QString& name) {
    QString out = name;
    // Each reserved character is replaced on its own, so "a/b:c" becomes "a_b_c".
    for (QChar& c : out) {
        if (QStringLiteral("\\/:*?\"<>|").contains(c)) c = QLatin1Char('_');
    }
    return out;
}

QCoro::Task<> exportAndShare(QString path, QString defaultName, std::optional<TextFields> query) {
    auto call = ApiClient::getBytes(path, query);
    const ByteDownload download = co_await std::move(call);
    // The server's file name wins when present. The fallback passed to safeName is defaultName,
    // itself sanitised with "export" as its own fallback.
    const QString name =
        export_files::safeName(download.filename.value_or(defaultName), export_files::safeName(defaultName, QStringLiteral("export")));
    const QString filePath = export_files::write(download.bytes, name);
    auto sharing = platform::share().shareFile(filePath, name);
    // Awaiting the share makes the export task finish only after the share step.
    co_await std::move(sharing);
}

}  // namespace merchant_tools_service

// ---- orders

namespace {
QString orderPath(const QString& id) { return QStringLiteral("/dashboard/orders/") + ApiClient::pathSegment(id); }

// A null field gives nullopt; any other value is read as text, so a number becomes its text form.
std::optional<QString> textIfPresent(const Json& obj, const char* key) {
    const Json& v = json::field(obj, key);
    if (v.is_null()) return std::nullopt;
    return formatters::asString(v);
}

// Gives the four-digit-year, two-digit month and day form the order export expects.
QString ymd(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
}  // namespace

OrderNote OrderNote::fromJson(const Json& j) {
    OrderNote n;
    n.id = formatters::asString(json::field(j, "id"));
    n.body = formatters::asString(json::field(j, "body"));
    n.authorName = formatters::asString(json::field(j, "author_name"));
    const Json& at = json::field(j, "created_at");
    if (at.is_string() && !at.get<std::string>().empty()) {
        // createdAt stays empty when the text does not parse, and a parsed time is shifted to
        // local time.
        if (auto t = Fmt::tryDate(at)) n.createdAt = t->toLocalTime();
    }
    return n;
}

OrderExtras OrderExtras::fromJson(const Json& j) {
    OrderExtras e;
    if (!j.is_object()) return e;
    // Null values leave the struct's defaults, "delivery" and "online", in place.
    if (auto t = textIfPresent(j, "fulfillment_type")) e.fulfillmentType = *t;
    if (auto t = textIfPresent(j, "source")) e.source = *t;
    e.createdBy = textIfPresent(j, "created_by");
    const Json& pickup = json::field(j, "pickup");
    if (pickup.is_object()) {
        // Pickup details are read only when "pickup" is an object; otherwise both stay empty.
        e.pickupAddress = textIfPresent(pickup, "address");
        e.pickupHours = textIfPresent(pickup, "hours");
    }
    const Json& notes = json::field(j, "internal_notes");
    if (notes.is_array()) {
        for (const Json& n : notes)
            if (n.is_object()) e.notes.push_back(OrderNote::fromJson(n));
    }
    return e;
}

QCoro::Task<OrderExtras> OrderToolsService::extras(QString orderId) {
    const QString path = orderPath(orderId);
    auto call = ApiClient::get(path);
    const Json answer = co_await std::move(call);
    // Whatever dataObjectOrEmpty yields is decoded; a non-object falls back to every default.
    co_return OrderExtras::fromJson(services::dataObjectOrEmpty(answer));
}

QCoro::Task<OrderNote> OrderToolsService::addNote(QString orderId, QString body) {
    const QString path = orderPath(orderId) + QStringLiteral("/notes");
    Json request = Json::object();
    // The note text is sent as given, without trimming.
    request["body"] = body.toStdString();
    auto call = ApiClient::post(path, request);
    const Json answer = co_await std::move(call);
    co_return OrderNote::fromJson(services::dataObject(answer));
}

QCoro::Task<> OrderToolsService::deleteNote(QString orderId, QString noteId) {
    const QString path = orderPath(orderId) + QStringLiteral("/notes/") + ApiClient::pathSegment(noteId);
    auto call = ApiClient::del(path);
    (void)co_await std::move(call);
}

std::pair<QString, QString> ExportService::orderRange(int days, const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    // The start date is days - 1 whole days back, so days 7 spans six earlier days plus today, and
    // days 1 gives today for both ends.
    const QDateTime from = local.addSecs(-static_cast<qint64>(days - 1) * 24 * 3600);
    return {ymd(from.date()), ymd(local.date())};
}

QCoro::Task<> ExportService::orders(int days, QString status) {
    // The range uses app_clock::now rather than the system clock directly.
    const auto [from, to] = orderRange(days, app_clock::now());
    TextFields query{{QStringLiteral("format"), QStringLiteral("xlsx")},
                     {QStringLiteral("from"), from},
                     {QStringLiteral("to"), to}};
    // An empty status exports orders of every status.
    if (!status.isEmpty()) query.set(QStringLiteral("status"), status);
    const QString path = QStringLiteral("/dashboard/orders/export");
    const QString name = QStringLiteral("orders.xlsx");
    const std::optional<TextFields> q = query;
    auto call = merchant_tools_service::exportAndShare(path, name, q);
    co_await std::move(call);
}

QCoro::Task<> ExportService::products(std::optional<QString> status) {
    TextFields query{{QStringLiteral("format"), QStringLiteral("xlsx")}};
    // Both a missing status and an empty one mean every status.
    if (status && !status->isEmpty()) query.set(QStringLiteral("status"), *status);
    const QString path = QStringLiteral("/dashboard/products/export");
    const QString name = QStringLiteral("products.xlsx");
    const std::optional<TextFields> q = query;
    auto call = merchant_tools_service::exportAndShare(path, name, q);
    co_await std::move(call);
}

// ---- manual orders, pickers, catalogue switches, reports, pickup

namespace {

std::vector<ManualOrderOptions::Choice> choices(const Json& list, const char* keyName) {
    std::vector<ManualOrderOptions::Choice> out;
    if (!list.is_array()) return out;
    for (const Json& item : list) {
        if (!item.is_object()) continue;
        // keyName picks the id field: "key" for carriers and "value" for payment methods and
        // statuses.
        out.push_back({formatters::asString(json::field(item, keyName)), formatters::asString(json::field(item, "label"))});
    }
    return out;
}

// A JSON number, or a text read as a decimal number; 0 otherwise.
double priceOf(const Json& v) {
    // For example, " 12.5 " gives 12.5 and "abc" gives 0.
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
        bool ok = false;
        const double d = QString::fromStdString(v.get<std::string>()).trimmed().toDouble(&ok);
        return ok ? d : 0;
    }
    return 0;
}

// Only the JSON boolean true counts; 1 or "true" give false.
bool isTrue(const Json& obj, const char* key) { return json::field(obj, key) == Json(true); }

Json trimmedOrNull(const QString& text) {
    const QString t = text.trimmed();
    // Blank or whitespace-only text becomes JSON null.
    return t.isEmpty() ? Json(nullptr) : Json(t.toStdString());
}

}  // namespace

ManualOrderOptions ManualOrderOptions::fromJson(const Json& j) {
    ManualOrderOptions o;
    const Json& zones = json::field(j, "shipping_zones");
    if (zones.is_array()) {
        for (const Json& z : zones)
            if (z.is_object()) o.shippingZones.push_back({formatters::asDouble(json::field(z, "fee")), formatters::asString(json::field(z, "name"))});
    }
    // Carrier shipping is on only when shipping_mode is exactly "carrier".
    o.carrierShipping = formatters::asString(json::field(j, "shipping_mode")) == QLatin1String("carrier");
    o.carriers = choices(json::field(j, "shipping_carriers"), "key");
    o.shippingCost = formatters::asDouble(json::field(j, "shipping_cost"));
    o.freeShippingThreshold = formatters::asDouble(json::field(j, "free_shipping_threshold"));
    o.pickupEnabled = isTrue(j, "pickup_enabled");
    // pickupAddress stays empty only when the field is null; any other value is kept as text.
    if (!json::field(j, "pickup_address").is_null()) o.pickupAddress = formatters::asString(json::field(j, "pickup_address"));
    o.paymentMethods = choices(json::field(j, "payment_methods"), "value");
    o.statuses = choices(json::field(j, "statuses"), "value");
    return o;
}

ToolCustomer ToolCustomer::fromJson(const Json& j) {
    ToolCustomer c;
    c.id = formatters::asString(json::field(j, "id"));
    c.name = formatters::asString(json::field(j, "name"));
    // A null phone stays empty instead of becoming an empty text.
    if (!json::field(j, "phone").is_null()) c.phone = formatters::asString(json::field(j, "phone"));
    c.ordersCount = formatters::asInt(json::field(j, "orders_count"));
    return c;
}

std::vector<ProductPick> ProductPick::listFromJson(const Json& answer) {
    std::vector<ProductPick> picks;
    const Json& data = json::field(answer, "data");
    if (!data.is_array()) return picks;
    for (const Json& p : data) {
        if (!p.is_object()) continue;
        // Stock counts matter only when inventory is tracked and the product is neither
        // backordered nor digital. Only then is stockQuantity filled.
        const bool limited = isTrue(p, "track_inventory") && !isTrue(p, "allow_backorder") && !isTrue(p, "is_digital");
        const double base = priceOf(json::field(p, "base_price"));
        std::optional<QString> image;
        const Json& images = json::field(p, "images");
        if (images.is_array()) {
            // The first primary image wins; without one, the first image object is used, and no
            // image objects leave imageUrl empty.
            const Json* chosen = nullptr;
            for (const Json& i : images) {
                if (!i.is_object()) continue;
                if (!chosen) chosen = &i;
                if (isTrue(i, "is_primary")) {
                    chosen = &i;
                    break;
                }
            }
            if (chosen) image = formatters::asString(json::field(*chosen, "url"));
        }
        const QString productCode = formatters::asString(json::field(p, "sku")).trimmed();
        const QString productName = formatters::asString(json::field(p, "name"));
        const Json& variants = json::field(p, "variants");
        // A product without a variants array adds no picks at all.
        if (!variants.is_array()) continue;
        for (const Json& v : variants) {
            // Only an explicit false hides a variant, so a missing is_active counts as active.
            if (!v.is_object() || json::field(v, "is_active") == Json(false)) continue;
            ProductPick pick;
            const QString variantName = formatters::asString(json::field(v, "name")).trimmed();
            const QString variantCode = formatters::asString(json::field(v, "sku")).trimmed();
            const bool named = !variantName.isEmpty() && variantName != QLatin1String("Default") &&
                               variantName != QString::fromUtf8("افتراضي");
            // For example, product "Shirt" with variant "Red" becomes "Shirt (Red)". A blank
            // variant name, or either of the two default names checked above, leaves just "Shirt".
            pick.name = named ? productName + QStringLiteral(" (") + variantName + QLatin1Char(')') : productName;
            const Json& price = json::field(v, "price");
            // A null variant price falls back to the product's base price.
            pick.price = price.is_null() ? base : priceOf(price);
            if (limited) pick.stockQuantity = formatters::asInt(json::field(v, "stock_quantity"));
            // The variant's code is preferred, then the product's; with both blank, sku stays
            // empty.
            if (!variantCode.isEmpty())
                pick.sku = variantCode;
            else if (!productCode.isEmpty())
                pick.sku = productCode;
            pick.imageUrl = image;
            pick.comingSoon = isTrue(p, "is_coming_soon");
            pick.variantId = formatters::asString(json::field(v, "id"));
            picks.push_back(std::move(pick));
        }
    }
    return picks;
}

PickupSettings PickupSettings::fromJson(const Json& answer) {
    const Json& data = json::field(answer, "data");
    // Both answer shapes are accepted: settings wrapped in an object under "data", or the settings
    // at top level.
    const Json& from = data.is_object() ? data : answer;
    PickupSettings s;
    s.pickupEnabled = isTrue(from, "pickup_enabled");
    s.pickupAddress = formatters::asString(json::field(from, "pickup_address"));
    s.pickupHours = formatters::asString(json::field(from, "pickup_hours"));
    return s;
}

QCoro::Task<ManualOrderOptions> OrderToolsService::manualOptions() {
    const QString path = QStringLiteral("/dashboard/orders/manual/options");
    auto call = ApiClient::get(path);
    const Json answer = co_await std::move(call);
    co_return ManualOrderOptions::fromJson(answer);
}

QCoro::Task<CreatedManualOrder> OrderToolsService::createManual(Json body) {
    const QString path = QStringLiteral("/dashboard/orders");
    auto call = ApiClient::post(path, body);
    const Json answer = co_await std::move(call);
    // A new order lowers stock, and counts for its customer (who may be new).
    services::changes::orders().bump();
    services::changes::stock().bump();
    services::changes::customers().bump();
    const Json& d = services::dataObject(answer);
    co_return CreatedManualOrder{formatters::asString(json::field(d, "fulfillment_type")),
                                 formatters::asString(json::field(d, "id")), formatters::asString(json::field(d, "number")),
                                 formatters::asDouble(json::field(d, "shipping_amount")),
                                 formatters::asDouble(json::field(d, "total"))};
}

QCoro::Task<ToolCustomerPage> CustomerToolsService::list(CustomerFilters filters) {
    TextFields query = filters.query();
    query.set(QStringLiteral("page"), QStringLiteral("1"));
    // The page number is fixed at 1 here; the page size comes from services::kPageSize20.
    query.set(QStringLiteral("per_page"), services::kPageSize20);
    const QString path = QStringLiteral("/dashboard/customers");
    const std::optional<TextFields> q = query;
    auto call = ApiClient::get(path, q);
    const Json answer = co_await std::move(call);
    ToolCustomerPage page;
    const Json& data = json::field(answer, "data");
    if (data.is_array())
        for (const Json& c : data)
            if (c.is_object()) page.items.push_back(ToolCustomer::fromJson(c));
    const Json& meta = json::field(answer, "meta");
    // Without a meta object, the page counts as the only one, with total 0.
    page.lastPage = meta.is_object() ? static_cast<int>(formatters::asInt(json::field(meta, "last_page"))) : 1;
    page.total = meta.is_object() ? static_cast<int>(formatters::asInt(json::field(meta, "total"))) : 0;
    co_return page;
}

QCoro::Task<std::vector<ProductPick>> CatalogToolsService::searchPicks(QString search) {
    const QString path = QStringLiteral("/dashboard/products");
    // The search text is sent even when empty.
    const std::optional<TextFields> q = TextFields{{QStringLiteral("search"), search}, {QStringLiteral("per_page"), services::kPageSize20}};
    auto call = ApiClient::get(path, q);
    const Json answer = co_await std::move(call);
    co_return ProductPick::listFromJson(answer);
}

QCoro::Task<int64_t> CatalogToolsService::moveProduct(QString productId, bool up) {
    const QString path = QStringLiteral("/dashboard/products/") + ApiClient::pathSegment(productId) + QStringLiteral("/move");
    Json body = Json::object();
    body["direction"] = up ? "up" : "down";
    auto call = ApiClient::post(path, body);
    const Json answer = co_await std::move(call);
    // Returns the server's "changed" count as an integer.
    co_return formatters::asInt(json::field(answer, "changed"));
}

QCoro::Task<bool> CatalogToolsService::setComingSoon(QString productId, bool comingSoon) {
    const QString path = QStringLiteral("/dashboard/products/") + ApiClient::pathSegment(productId) + QStringLiteral("/coming-soon");
    Json body = Json::object();
    body["is_coming_soon"] = comingSoon;
    auto call = ApiClient::patch(path, body);
    const Json answer = co_await std::move(call);
    // Returns the state the server reports, true only when it answers with the boolean true.
    co_return json::field(answer, "is_coming_soon") == Json(true);
}

QString ReportsService::d(const QDate& date) {
    // Each part is zero-padded, so month 3 and day 7 become "03" and "07".
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

TextFields ReportsService::range(const QDate& from, const QDate& to) {
    return TextFields{{QStringLiteral("from"), d(from)}, {QStringLiteral("to"), d(to)}};
}

namespace {
// Path and query are taken by value, so their copies live in this coroutine's frame.
QCoro::Task<Json> report(QString path, TextFields query) {
    const std::optional<TextFields> q = query;
    auto call = ApiClient::get(path, q);
    Json answer = co_await std::move(call);
    co_return answer;
}
}  // namespace

QCoro::Task<Json> ReportsService::sales(QDate from, QDate to) {
    const QString path = QStringLiteral("/dashboard/reports/sales");
    const TextFields q = range(from, to);
    // sales is not a coroutine and its locals end at return. The task it returns still works
    // because report holds its own copies of path and query.
    return report(path, q);
}

QCoro::Task<Json> ReportsService::orders(QDate from, QDate to) {
    const QString path = QStringLiteral("/dashboard/reports/orders");
    const TextFields q = range(from, to);
    return report(path, q);
}

QCoro::Task<Json> ReportsService::productViews(QDate from, QDate to) {
    const QString path = QStringLiteral("/dashboard/reports/product-views");
    const TextFields q = range(from, to);
    return report(path, q);
}

QCoro::Task<Json> ReportsService::bySource(QDate from, QDate to, QString by) {
    const QString path = QStringLiteral("/dashboard/reports/by-source");
    TextFields q = range(from, to);
    // The "by" grouping is added on top of the date range and sent as given.
    q.set(QStringLiteral("by"), by);
    return report(path, q);
}

QCoro::Task<PickupSettings> PickupService::load() {
    const QString path = QStringLiteral("/dashboard/settings");
    auto call = ApiClient::get(path);
    const Json answer = co_await std::move(call);
    co_return PickupSettings::fromJson(answer);
}

QCoro::Task<> PickupService::save(PickupSettings settings) {
    const QString path = QStringLiteral("/dashboard/settings");
    Json body = Json::object();
    body["pickup_enabled"] = settings.pickupEnabled;
    // Blank address or hours go as null rather than as empty text.
    body["pickup_address"] = trimmedOrNull(settings.pickupAddress);
    body["pickup_hours"] = trimmedOrNull(settings.pickupHours);
    // The settings are sent with a PUT carrying only these three keys; the answer is not read.
    auto call = ApiClient::put(path, body);
    (void)co_await std::move(call);
}
