/*
 * Edits a product's brand, supplier and dated sale, and offers the store's earlier brand and
 * supplier names as suggestions. BrandSaleController holds the typed values: it reads them from a
 * stored product or a template, checks the sale, and builds the JSON body where each key group
 * appears only when its addon is on. The brand_suggestions cache asks the server for earlier names
 * at most once per signed-in token and store, and gives the answer to every caller that asked
 * while the request was running. Two form sections wrap the controller and are registered with the
 * product form when the program starts.
 */
#include "screens/products/section_brand_sale.h"

#include <QCalendarWidget>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "screens/common/utf8.h"
#include "screens/products/form_section.h"
#include "screens/products/product_form.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "ui/theme.h"
#include "widgets/app_switch.h"
#include "widgets/card_frame.h"

namespace {

// Addon keys checked on each use through ApiClient::addonOn. They decide whether each section is
// visible and whether its keys go into the body.
const QString kBrandAddon = QStringLiteral("brand_supplier");
const QString kSaleAddon = QStringLiteral("sale_schedule");

// Reads a stored timestamp. Only a JSON string is accepted. ISO text with milliseconds is tried
// first, then plain ISO, and the result is converted to local time to match the controller's
// fields. A non-string or unparseable value gives nullopt, which the form treats as no date.
std::optional<QDateTime> storedMoment(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    const QString text = QString::fromStdString(v.get<std::string>());
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid()) at = QDateTime::fromString(text, Qt::ISODate);
    if (!at.isValid()) return std::nullopt;
    return at.toLocalTime();
}

}  // namespace

// ------------------------------------------------------------------ controller

void BrandSaleController::load(const Json& product) {
    // Overwrites every field from the product. Missing keys become empty strings or nullopt, so
    // earlier values never survive a load.
    brand = formatters::asString(json::field(product, "brand"));
    supplier = formatters::asString(json::field(product, "supplier"));
    const Json& price = json::field(product, "sale_price");
    // The switch starts on only when a sale price is stored, meaning it is not null and its text
    // is not empty. The price is then shown in trimmed number form.
    saleOn = !price.is_null() && !formatters::asString(price).isEmpty();
    salePrice = saleOn ? Fmt::trimNum(formatters::asDouble(price)) : QString();
    saleStart = storedMoment(json::field(product, "sale_starts_at"));
    saleEnd = storedMoment(json::field(product, "sale_ends_at"));
    const Json& live = json::field(product, "sale_live");
    // Only a real JSON true counts. A missing key, a string or a number all leave the live banner
    // off.
    saleLive = live.is_boolean() && live.get<bool>();
}

// Unlike load, a key that is missing or null keeps the current value. A template with only "brand"
// changes the brand and leaves the supplier as typed.
void BrandSaleController::loadTemplate(const Json& tmpl) {
    if (tmpl.is_object() && tmpl.contains("brand") && !tmpl["brand"].is_null())
        brand = formatters::asString(tmpl["brand"]);
    if (tmpl.is_object() && tmpl.contains("supplier") && !tmpl["supplier"].is_null())
        supplier = formatters::asString(tmpl["supplier"]);
}

// Parses the typed price after trimming. Blank text is nullopt. Any other text goes to
// product_form::number, which can also reject it.
std::optional<double> BrandSaleController::salePriceValue() const {
    const QString text = salePrice.trimmed();
    if (text.isEmpty()) return std::nullopt;
    return product_form::number(text);
}

// A sale counts only when the switch is on and the price parses to more than zero. A price of "0"
// with the switch on is inactive, and payload then clears the sale.
bool BrandSaleController::saleActive() const {
    const std::optional<double> price = salePriceValue();
    return saleOn && price && *price > 0;
}

// No checks are made while the switch is off or the sale addon is off, so hidden fields never
// block a save. Otherwise the first failing rule returns its message and nullopt means valid.
std::optional<QString> BrandSaleController::validate(std::optional<double> basePrice, bool saleAddonOn) const {
    if (!saleOn || !saleAddonOn) return std::nullopt;
    const std::optional<double> price = salePriceValue();
    if (!price || *price <= 0) return u("اكتب سعر التخفيض.");
    // The base price is compared only when the form has one. With a base of 100, a sale price of
    // 100 fails and 99.5 passes.
    if (basePrice && *price >= *basePrice) return u("سعر التخفيض لازم يكون أقل من السعر.");
    // Runs only when both days are set, and equal moments fail. Because picked ends sit at 23:59
    // and starts at 00:00, a one-day sale with the same day for both passes.
    if (saleStart && saleEnd && !(*saleEnd > *saleStart)) return u("تاريخ نهاية التخفيض لازم يكون بعد البداية.");
    return std::nullopt;
}

// Builds only the keys of addons that are on. BrandSupplierSection passes false for the sale and
// SaleScheduleSection passes false for the brand, so each section's body holds only its own keys.
Json BrandSaleController::payload(bool brandAddonOn, bool saleAddonOn) const {
    Json out = Json::object();
    if (brandAddonOn) {
        out["brand"] = brand.trimmed().toStdString();
        out["supplier"] = supplier.trimmed().toStdString();
    }
    if (saleAddonOn) {
        const bool active = saleActive();
        // An inactive sale still sends explicit nulls for price and both dates, so switching the
        // sale off clears what is stored. The dates are also sent as null whenever the sale is
        // inactive, even if days were picked.
        out["sale_price"] = active ? Json(*salePriceValue()) : Json(nullptr);
        out["sale_starts_at"] = active && saleStart ? Json(utcText(*saleStart).toStdString()) : Json(nullptr);
        out["sale_ends_at"] = active && saleEnd ? Json(utcText(*saleEnd).toStdString()) : Json(nullptr);
    }
    return out;
}

// Both use the local zone. An end day means its last minute, 23:59, not midnight, so the sale
// stays on through that whole day.
QDateTime BrandSaleController::dayStart(const QDate& day) { return QDateTime(day, QTime(0, 0), Qt::LocalTime); }
QDateTime BrandSaleController::dayEnd(const QDate& day) { return QDateTime(day, QTime(23, 59), Qt::LocalTime); }

// Converts to UTC before formatting. In a zone three hours ahead of UTC, a local 00:00 becomes
// 21:00 on the previous day, written with milliseconds and a trailing Z.
QString BrandSaleController::utcText(const QDateTime& local) {
    return local.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

// ------------------------------------------------------------------ suggestions

namespace brand_suggestions {

namespace {

// Process-wide state for the suggestions request. It is reached only through cache(), and the
// owner string tells whether it still belongs to the current session.
struct Cache {
    QString owner{};  // token + store the answer belongs to
    // pending means a request is in flight, and done means a successful answer is stored in pair.
    // A failure leaves done false, so the next get asks again.
    bool pending = false;
    bool done = false;
    Pair pair{};
    // Callbacks that asked before the answer arrived. Each is called once, with either the answer
    // or an empty Pair.
    std::vector<std::function<void(const Pair&)>> waiting{};
    // Bumped whenever the cache is replaced. A fetch remembers the value it started with and drops
    // its answer if the value has moved on.
    int generation = 0;
};

Cache& cache() {
    static Cache c;
    return c;
}

// The 0x1 separator keeps the token and subdomain apart, so two different pairs cannot join into
// the same string. Either part is empty when unset.
QString currentOwner() {
    return ApiClient::token.value_or(QString()) + QChar(0x1) + ApiClient::subdomain.value_or(QString());
}

// Turns a JSON array into strings with asString. A non-array, including a missing key, gives an
// empty list.
QStringList textList(const Json& v) {
    QStringList out;
    if (v.is_array())
        for (const Json& item : v) out << formatters::asString(item);
    return out;
}

// Runs one request for the given generation. Any failure, or an answer that is not an object,
// leaves ok false. Waiters then get an empty Pair and nothing is cached.
QCoro::Task<> fetch(int generation) {
    Pair pair;
    bool ok = false;
    const QString path = QStringLiteral("/dashboard/products/brand-suggestions");
    auto asking = ApiClient::get(path);
    auto attempting = async::attempt(std::move(asking));
    const auto answer = co_await std::move(attempting);
    if (answer && answer->is_object()) {
        pair.brands = textList(json::field(*answer, "brands"));
        pair.suppliers = textList(json::field(*answer, "suppliers"));
        ok = true;
    }
    Cache& c = cache();
    if (c.generation != generation) co_return;  // the session changed meanwhile
    c.pending = false;
    // The waiters are moved out before any of them is called. A callback that calls get again then
    // lands in the cache's fresh list and not in the one being walked.
    std::vector<std::function<void(const Pair&)>> waiting;
    waiting.swap(c.waiting);
    if (ok) {
        c.done = true;
        c.pair = pair;
    }
    for (auto& w : waiting) w(ok ? pair : Pair{});
}

}  // namespace

// Serves the cached answer at once when there is one. Otherwise it queues the callback and starts
// a fetch only if none is pending, so several sections asking together share one request.
void get(std::function<void(const Pair&)> done) {
    Cache& c = cache();
    const QString owner = currentOwner();
    if (c.owner != owner) {
        // Supplier names are the merchant's own: never offered to another session.
        std::vector<std::function<void(const Pair&)>> dropped;
        dropped.swap(c.waiting);
        // The whole cache is reset, which clears done, pending and the answer, under the new owner
        // and a higher generation. An older fetch still running then discards its result. Callers
        // dropped from the old session get an empty Pair, so none waits forever.
        c = Cache{.owner = owner, .generation = c.generation + 1};
        for (auto& w : dropped) w(Pair{});
    }
    // When the answer is cached, the callback runs synchronously inside get, before get returns.
    if (c.done) {
        done(c.pair);
        return;
    }
    c.waiting.push_back(std::move(done));
    if (c.pending) return;
    c.pending = true;
    async::spawn(fetch(c.generation));
}

// Filters case-insensitively and keeps list order, stopping at three. With the list Nike, Nikon,
// nike, Adidas and the text "Nike", the result is Nikon and nike: the exact "Nike" is skipped, but
// its lowercase copy differs and stays. Empty text matches every entry, so a focused empty field
// offers the first three names.
QStringList offers(const QStringList& list, const QString& text) {
    const QString t = text.trimmed();
    const QString lower = t.toLower();
    QStringList out;
    for (const QString& s : list) {
        if (out.size() >= 3) break;
        if (s.toLower().contains(lower) && s != t) out << s;
    }
    return out;
}

// Throws away all cached state and waiters. The generation is bumped, so a fetch still in flight
// cannot write back into the fresh cache.
void resetForTests() { cache() = Cache{.generation = cache().generation + 1}; }

}  // namespace brand_suggestions

// ------------------------------------------------------------------ views

namespace {

// A field offering the matching suggestions under it while it has the focus.
class SuggestField : public QLineEdit {
public:
    // The completer shows the model unfiltered, because offers() has already chosen the entries.
    // Each user edit recomputes them and pops the list open.
    SuggestField(const QString& objectName, const QString& hint, QWidget* parent = nullptr) : QLineEdit(parent) {
        setObjectName(objectName);
        setPlaceholderText(hint);
        setMaxLength(80);
        model_ = new QStringListModel(this);
        auto* completer = new QCompleter(model_, this);
        // With UnfilteredPopupCompletion the completer does no prefix filtering of its own. The
        // model always holds exactly what offers() returned, at most three rows.
        completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        completer->setMaxVisibleItems(3);
        completer->popup()->setObjectName(objectName + QStringLiteral("Offers"));
        completer->popup()->setMaximumSize(320, 220);
        setCompleter(completer);
        // textEdited fires only for user typing, so setText during a load never pops the list.
        connect(this, &QLineEdit::textEdited, this, [this] { refresh(true); });
    }
    void setSuggestions(const QStringList& list) {
        list_ = list;
        refresh(false);
    }
    QStringList currentOffers() const { return model_->stringList(); }

protected:
    // Focusing the field offers suggestions straight away, even before anything is typed.
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        refresh(true);
    }

private:
    // Always refreshes the model. The popup opens only when asked, the field has focus and there
    // is at least one offer, and its width is capped at 320.
    void refresh(bool show) {
        const QStringList now = brand_suggestions::offers(list_, text());
        model_->setStringList(now);
        if (show && hasFocus() && !now.isEmpty()) completer()->complete(QRect(0, 0, std::min(width(), 320), height()));
    }
    QStringListModel* model_;
    QStringList list_;
};

bool brandAddon() { return ApiClient::addonOn(kBrandAddon); }
bool saleAddon() { return ApiClient::addonOn(kSaleAddon); }

class BrandSupplierSection : public FormSection {
public:
    // Shows two suggesting fields for brand and supplier. Every edit copies both texts into the
    // controller and signals a change.
    explicit BrandSupplierSection(ProductFormState* state) : FormSection(state) {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(AppTheme::space::sm);
        v->addWidget(product_form::fieldLabel(u("الماركة (اختياري)"),
                                              u("اسم الشركة المصنّعة متل «سامسونج» أو «زارا» — بيبيّن للزبون فوق اسم المنتج.")));
        brand_ = new SuggestField(QStringLiteral("brandField"), u("مثلاً: نايكي"));
        brand_->addAction(app_icon::icon(QStringLiteral("tag"), AppTheme::muted), QLineEdit::LeadingPosition);
        v->addWidget(brand_);
        v->addWidget(product_form::fieldLabel(
            u("المورد (اختياري — ما بيشوفه الزبون)"),
            u("مين بيجيبلك هالمنتج. ما بيطلع بالمتجر أبداً — بس بتقرير «المبيعات حسب المورد» لتعرف مين مورد مبيعاته أحسن.")));
        supplier_ = new SuggestField(QStringLiteral("supplierField"), u("مثلاً: مستودع الأمل"));
        supplier_->addAction(app_icon::icon(QStringLiteral("box"), AppTheme::muted), QLineEdit::LeadingPosition);
        v->addWidget(supplier_);
        // One handler serves both fields and copies both texts, so the controller stays in step
        // whichever field changed.
        for (QLineEdit* e : {static_cast<QLineEdit*>(brand_), static_cast<QLineEdit*>(supplier_)})
            connect(e, &QLineEdit::textChanged, this, [this] {
                // Set during show(), so the setText calls there do not each emit a change; show
                // emits a single one itself.
                if (filling_) return;
                ctrl_.brand = brand_->text();
                ctrl_.supplier = supplier_->text();
                Q_EMIT changed();
            });
        // The section is hidden when the brand addon is off. Suggestions are then not requested
        // either.
        setVisible(brandAddon());
        if (brandAddon()) {
            // The answer may arrive after the section is destroyed. The QPointer turns that
            // callback into a no-op.
            QPointer<BrandSupplierSection> self(this);
            brand_suggestions::get([self](const brand_suggestions::Pair& pair) {
                if (!self) return;
                self->brand_->setSuggestions(pair.brands);
                self->supplier_->setSuggestions(pair.suppliers);
            });
        }
    }
    // Without extras the product's stored brand data is not available, so the fields keep their
    // current text.
    void load(const Json& product, const Json* extras) override {
        if (!extras) return;
        ctrl_.load(product);
        show(ctrl_);
    }
    // Fills only what the template provides, through loadTemplate, and then shows it in the
    // fields.
    void applyTemplate(const Json& tmpl) override {
        ctrl_.loadTemplate(tmpl);
        show(ctrl_);
    }
    // Passes false for the sale so this section's body holds only brand and supplier, and only
    // while the brand addon is on.
    Json payload() const override { return ctrl_.payload(brandAddon(), false); }
    bool fromExtras() const override { return true; }

private:
    // Writes the controller's values into the fields under the filling_ guard, then emits one
    // change for both.
    void show(const BrandSaleController& c) {
        filling_ = true;
        brand_->setText(c.brand);
        supplier_->setText(c.supplier);
        filling_ = false;
        Q_EMIT changed();
    }
    BrandSaleController ctrl_;
    bool filling_ = false;
    SuggestField* brand_;
    SuggestField* supplier_;
};

// A white box with a calendar icon, its label over its value, and a clear mark when set.
class DateBox : public CardFrame {
public:
    // The whole card is the tap target that opens the picker. The separate clear button runs
    // onClear.
    DateBox(const QString& objectName, const QString& label, std::function<void()> onTap, std::function<void()> onClear)
        : onTap_(std::move(onTap)) {
        setObjectName(objectName);
        setFill(AppTheme::surface);
        setBorder(AppTheme::lightDivider);
        setRadius(AppTheme::radiusCard);
        setCursor(Qt::PointingHandCursor);
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
        h->setSpacing(AppTheme::space::sm);
        h->addWidget(kit::icon(QStringLiteral("calendar"), 20, AppTheme::primary));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(kit::label(label, AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
        value_ = kit::label({}, AppTheme::TextRole::BodyStrong);
        value_->setObjectName(objectName + QStringLiteral("Value"));
        texts->addWidget(value_);
        h->addLayout(texts, 1);
        clear_ = new QToolButton;
        clear_->setObjectName(objectName + QStringLiteral("Clear"));
        clear_->setAutoRaise(true);
        clear_->setIcon(app_icon::icon(QStringLiteral("dismiss"), AppTheme::muted, 16));
        // onClear is moved into the connection, so the box itself keeps only onTap.
        connect(clear_, &QToolButton::clicked, this, [f = std::move(onClear)] { f(); });
        h->addWidget(clear_);
    }
    // The clear mark is shown only when a real date is set, not while the fallback text is shown.
    void setValue(const QString& text, bool set) {
        value_->setText(text);
        clear_->setVisible(set);
    }

protected:
    // Calls the base handler first and then the tap callback on every release over the card.
    void mouseReleaseEvent(QMouseEvent* e) override {
        CardFrame::mouseReleaseEvent(e);
        if (onTap_) onTap_();
    }

private:
    std::function<void()> onTap_;
    kit::Label* value_;
    QToolButton* clear_;
};

QString formatDay(const std::optional<QDateTime>& at, const QString& fallback) {
    if (!at) return fallback;
    // The app's Arabic locale, whose digits are Latin like every other number shown.
    return QLocale().toString(at->date(), QStringLiteral("dddd d MMMM"));
}

// The form's own selling price, which the sale must stay under.
std::optional<double> formBasePrice(const QWidget* from) {
    // Walks from this widget up through its ancestors and searches each one's descendants for the
    // form's price field, named "salePrice". That field is different from this section's own
    // "salePriceField". The first ancestor that has one wins. With no such field the result is
    // nullopt, and validate then skips the comparison with the base price.
    for (const QWidget* w = from; w; w = w->parentWidget())
        if (auto* edit = w->findChild<QLineEdit*>(QStringLiteral("salePrice"))) return product_form::number(edit->text());
    return std::nullopt;
}

// A switch shows or hides the sale body, which holds the live banner, the sale price and two date
// boxes. Every change goes into the controller, refresh() redraws from it, and validate and
// payload read it.
class SaleScheduleSection : public FormSection {
public:
    explicit SaleScheduleSection(ProductFormState* state) : FormSection(state) {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(AppTheme::space::sm);
        // Toggling writes saleOn first, so refresh() and listeners of changed() see the new state.
        switch_ = new AppSwitchListTile(u("تخفيض بتاريخ"), false, [this](bool on) {
            ctrl_.saleOn = on;
            refresh();
            Q_EMIT changed();
        }, u("سعر مخفّض من يوم ليوم، وبعدها بيرجع السعر لحاله"));
        switch_->setObjectName(QStringLiteral("saleSwitch"));
        v->addWidget(switch_);
        body_ = new QWidget;
        auto* b = new QVBoxLayout(body_);
        b->setContentsMargins(0, 0, 0, 0);
        b->setSpacing(AppTheme::space::sm);
        banner_ = new CardFrame;
        banner_->setObjectName(QStringLiteral("saleLiveBanner"));
        banner_->setFill(AppTheme::success);
        banner_->setBorderless();
        banner_->setRadius(AppTheme::radiusCard);
        auto* bl = new QHBoxLayout(banner_);
        bl->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
        bannerText_ = kit::paragraph({}, AppTheme::TextRole::BodyStrong, AppTheme::Tone::OnPrimary);
        bl->addWidget(bannerText_);
        b->addWidget(banner_);
        price_ = product_form::field(QStringLiteral("salePriceField"), u("سعر التخفيض"), {}, u("أقل من السعر"), true);
        // Every text change, including the one load makes with setText, updates the controller and
        // emits a change.
        connect(price_.edit, &QLineEdit::textChanged, this, [this](const QString& t) {
            ctrl_.salePrice = t;
            Q_EMIT changed();
        });
        b->addWidget(price_.box);
        auto* dates = new QHBoxLayout;
        dates->setSpacing(AppTheme::space::sm);
        // Each box's tap opens the calendar for its end of the sale, and its clear mark removes
        // that date.
        start_ = new DateBox(QStringLiteral("saleStart"), u("من"), [this] { pick(true); }, [this] { setDate(true, std::nullopt); });
        end_ = new DateBox(QStringLiteral("saleEnd"), u("لحدّ"), [this] { pick(false); }, [this] { setDate(false, std::nullopt); });
        dates->addWidget(start_, 1);
        dates->addWidget(end_, 1);
        b->addLayout(dates);
        b->addWidget(kit::paragraph(u("بالمتجر بيبيّن السعر الأصلي مشطوب جنب سعر التخفيض طول المدّة."),
                                    AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
        v->addWidget(body_);
        // Visibility is decided once, here. refresh() then runs so the body and boxes match the
        // empty controller.
        setVisible(saleAddon());
        refresh();
    }
    // Without extras nothing is read. Otherwise the price field is set before the switch, and
    // refresh() then brings the rest in line with the loaded controller.
    void load(const Json& product, const Json* extras) override {
        if (!extras) return;
        ctrl_.load(product);
        price_.edit->setText(ctrl_.salePrice);
        switch_->setValue(ctrl_.saleOn);
        refresh();
    }
    // The base price is read from the form at validation time, so the latest typed price is
    // compared.
    std::optional<QString> validate() const override { return ctrl_.validate(formBasePrice(this), saleAddon()); }
    // Passes false for brand so this section contributes only the three sale keys.
    Json payload() const override { return ctrl_.payload(false, saleAddon()); }
    bool fromExtras() const override { return true; }

    // Sets a picked day the way the picker does (start of day or its last minute).
    void setDate(bool start, std::optional<QDate> day) {
        // A start day becomes its 00:00 and an end day its 23:59, both local. Passing nullopt
        // clears that end of the sale.
        if (start) ctrl_.saleStart = day ? std::optional(BrandSaleController::dayStart(*day)) : std::nullopt;
        else ctrl_.saleEnd = day ? std::optional(BrandSaleController::dayEnd(*day)) : std::nullopt;
        refresh();
        Q_EMIT changed();
    }

private:
    // Redraws everything from the controller. It reads no widget values, so it is safe to call
    // after any change.
    void refresh() {
        body_->setVisible(ctrl_.saleOn);
        // The banner follows the stored saleLive flag, not the switch, and its text names the end
        // day when one is set.
        banner_->setVisible(ctrl_.saleLive);
        QString live = u("التخفيض شغّال هلّق بالمتجر");
        if (ctrl_.saleEnd) live += u(" لحدّ ") + formatDay(ctrl_.saleEnd, {});
        bannerText_->setText(live + QLatin1Char('.'));
        start_->setValue(formatDay(ctrl_.saleStart, u("من هلّق")), ctrl_.saleStart.has_value());
        end_->setValue(formatDay(ctrl_.saleEnd, u("بلا نهاية")), ctrl_.saleEnd.has_value());
    }
    // A calendar under the box, shown without blocking; a chosen day is taken, closing it
    // changes nothing.
    void pick(bool start) {
        // Chooses the day first selected in the calendar. An unset end defaults to seven days
        // after the start, or after now when there is no start. For example, with no end and a
        // start three days ahead, the calendar opens ten days ahead. A past value is moved to
        // today.
        const QDateTime now = QDateTime::currentDateTime();
        std::optional<QDateTime> current = start ? ctrl_.saleStart : ctrl_.saleEnd;
        if (!current) current = start ? now : ctrl_.saleStart.value_or(now).addDays(7);
        if (*current < now) current = now;
        auto* cal = new QCalendarWidget;
        cal->setObjectName(start ? QStringLiteral("saleStartPicker") : QStringLiteral("saleEndPicker"));
        // The popup deletes itself when closed. Closing it without a choice leaves the dates
        // unchanged.
        cal->setAttribute(Qt::WA_DeleteOnClose);
        cal->setWindowFlags(Qt::Popup);
        cal->setLayoutDirection(Qt::RightToLeft);
        cal->setToolTip(start ? u("أوّل يوم بالتخفيض") : u("آخر يوم بالتخفيض"));
        // Days can be picked from today up to 730 days ahead.
        cal->setMinimumDate(now.date());
        cal->setMaximumDate(now.date().addDays(730));
        cal->setSelectedDate(current->date());
        QPointer<SaleScheduleSection> self(this);
        // Both activation and a single click take the day. The connections use the calendar as
        // context, so they end when it is deleted, and the QPointer skips setDate if the section
        // is already gone.
        connect(cal, &QCalendarWidget::activated, cal, [self, cal, start](const QDate& day) {
            if (self) self->setDate(start, day);
            cal->close();
        });
        connect(cal, &QCalendarWidget::clicked, cal, [self, cal, start](const QDate& day) {
            if (self) self->setDate(start, day);
            cal->close();
        });
        QWidget* box = start ? static_cast<QWidget*>(start_) : end_;
        // Opens just below the tapped box, in global coordinates.
        cal->move(box->mapToGlobal(QPoint(0, box->height())));
        cal->show();
    }

    BrandSaleController ctrl_;
    AppSwitchListTile* switch_;
    QWidget* body_;
    CardFrame* banner_;
    kit::Label* bannerText_;
    product_form::Field price_;
    DateBox* start_;
    DateBox* end_;
};

// Runs during static initialization and registers both section factories under their keys. The
// stored bool exists only so this runs.
const bool sectionBrandSaleRegistered = [] {
    form_sections::registerSection(QString::fromLatin1(form_sections::kBrandSupplier),
                                   [](ProductFormState* s) { return new BrandSupplierSection(s); });
    form_sections::registerSection(QString::fromLatin1(form_sections::kSaleSchedule),
                                   [](ProductFormState* s) { return new SaleScheduleSection(s); });
    return true;
}();

}  // namespace
