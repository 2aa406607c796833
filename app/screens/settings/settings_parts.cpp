/*
 * Binds the settings form's shared SettingsState to the widgets of its tabs. RecordPart reads the
 * stored record into the state, checks the contact phone and builds the signature that the
 * unsaved-changes guard compares. Each SettingsPart is one group of a tab: it builds its controls
 * the first time its tab is shown, then redraws from the state on every changed signal. Controls
 * write the state directly and call touch, which emits changed, so an edit in any group redraws
 * every built group. The contact tab's groups are defined here and returned by contactTabParts.
 */
#include "screens/settings/settings_parts.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/async.h"
#include "screens/guidance/guidance_exports.h"
#include "screens/screen_registry.h"
#include "screens/settings/settings_routes.h"
#include "screens/settings/settings_style.h"
#include "kit/controls.h"
#include "ui/navigator.h"
#include "ui/app_icon.h"
#include "widgets/app_switch.h"
#include "widgets/help_tip.h"
#include "ui/tap_surface.h"

namespace settings_ui {

using settings_form::Values;

// ---------------------------------------------------------------- parts

RecordPart::RecordPart(SettingsState* state, QWidget* parent) : kit::FormPart(parent), s_(state) {
    // The record part has no controls of its own; it stays hidden and only carries load, validate
    // and signature for the whole form.
    setObjectName(QStringLiteral("settingsRecord"));
    hide();
    // Every touch is forwarded as the form part's own changed signal, so the form re-checks for
    // unsaved edits.
    connect(s_, &SettingsState::changed, this, &kit::FormPart::changed);
}

void RecordPart::load(const Json& stored) {
    // When no subdomain is known, an empty string is passed.
    s_->v = settings_form::read(stored, ApiClient::subdomain.value_or(QString()));
}

std::optional<QString> RecordPart::validate() const {
    // Only the contact phone is checked; every other value passes.
    if (settings_form::phoneOk(s_->v.contactPhone)) return std::nullopt;
    return QStringLiteral("رقم هاتف غير صالح — تأكّد من إدخال الرقم كاملاً.");
}

QString RecordPart::signature() const {
    // The U+0001 character marks where the core half ends, so text moving from the end of one half
    // to the start of the other still changes the signature.
    return settings_form::coreSignature(s_->v) + QChar(0x1) + settings_form::extraSignature(s_->v);
}

SettingsPart::SettingsPart(SettingsState* state, int tab, QWidget* parent)
    : kit::FormPart(parent), s_(state), tab_(tab) {
    // Connected at construction, but sync returns at once until the part is built, so an unbuilt
    // group does no work on each edit.
    connect(s_, &SettingsState::changed, this, [this] { sync(); });
}

void SettingsPart::ensureBuilt() {
    // built_ is set before build, so a build that reaches ensureBuilt again cannot build twice.
    // The sync afterwards fills the new fields and runs refresh once.
    if (built_) return;
    built_ = true;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, settings_style::sectionGap);
    column->setSpacing(settings_style::fieldGap);
    build(column);
    sync();
}

// RecordPart reads the values into the state; a group only redraws them.
void SettingsPart::load(const Json&) { sync(); }

void SettingsPart::sync() {
    if (!built_) return;
    // Fields show the state's texts; a field is written only when it differs, so the caret
    // of the field being typed in stays where it is.
    for (auto& [field, member] : lines_)
        if (field->text() != s_->v.*member) field->setText(s_->v.*member);
    for (auto& [area, member] : areas_)
        if (area->toPlainText() != s_->v.*member) area->setPlainText(s_->v.*member);
    // refresh runs after the texts are written, so a part's own logic sees fields that already
    // match the state.
    refresh();
}

QLineEdit* SettingsPart::textField(const QString& name, QString Values::*member) {
    // The field is filled now and recorded in lines_, so later syncs keep it current.
    auto* field = new QLineEdit;
    field->setObjectName(name);
    field->setText(s_->v.*member);
    // textEdited fires only for user typing, not for setText, so sync writing the field does not
    // loop back into the state.
    connect(field, &QLineEdit::textEdited, this, [this, member](const QString& text) {
        s_->v.*member = text;
        s_->touch();
    });
    lines_.emplace_back(field, member);
    return field;
}

QPlainTextEdit* SettingsPart::textArea(const QString& name, QString Values::*member, int lines) {
    auto* area = new QPlainTextEdit;
    area->setObjectName(name);
    area->setTabChangesFocus(true);
    area->setPlainText(s_->v.*member);
    const int line = area->fontMetrics().lineSpacing();
    // The height fits the requested number of lines plus md padding above and below. For example,
    // a line spacing of 18 and md of 12 give 3 lines a height of 18*3 + 24 = 78 pixels.
    area->setFixedHeight(line * lines + 2 * AppTheme::space::md);
    // textChanged also fires for setPlainText from sync, so the handler returns early when the
    // text already matches the state. This avoids an extra touch and a redraw loop.
    connect(area, &QPlainTextEdit::textChanged, this, [this, area, member] {
        if (s_->v.*member == area->toPlainText()) return;
        s_->v.*member = area->toPlainText();
        s_->touch();
    });
    areas_.emplace_back(area, member);
    return area;
}

// The top margin of sectionGap spaces the groups apart. A non-empty objectName lets the header
// serve as a focus target, and the lesson button is added only for a non-empty key.
QWidget* sectionHeader(const QString& title, const QString& help, const QString& lessonKey, const QString& objectName) {
    auto* row = new QWidget;
    if (!objectName.isEmpty()) row->setObjectName(objectName);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, settings_style::sectionGap, 0, 0);
    h->setSpacing(AppTheme::space::xs);
    auto* label = new TipLabel(title, help, AppTheme::font(AppTheme::TextRole::LabelStrong));
    h->addWidget(label);
    h->addStretch(1);
    if (!lessonKey.isEmpty()) h->addWidget(new LessonButton(lessonKey));
    return row;
}

namespace {

// Unlike the pricing tab's switch rows, this tile starts at the state's current value;
// ContactNumbersPart's refresh keeps it in step afterwards.
AppSwitchListTile* visibilitySwitch(const QString& name, const QString& title, bool Values::*member,
                                    SettingsState* s) {
    auto* tile = new AppSwitchListTile(title, s->v.*member, [s, member](bool on) {
        s->v.*member = on;
        s->touch();
    });
    tile->setObjectName(name);
    tile->appSwitch()->setActiveColor(settings_style::accent);
    return tile;
}

// ---------------------------------------------------------------- contact tab

class ContactNumbersPart : public SettingsPart {
public:
    using SettingsPart::SettingsPart;

protected:
    // The section header carries the focus-target name kContactSection and the contact lesson key.
    void build(QVBoxLayout* col) override {
        col->addWidget(sectionHeader(QStringLiteral("أرقام التواصل"),
                                     QStringLiteral("رقمك وبريدك — عليهن بتوصلك إشعارات الطلبات، ومنهن بيتواصل معك الزبون إذا خلّيتهن ظاهرين."),
                                     QStringLiteral("settings.contact"), QString::fromLatin1(kContactSection)));
        // The code and the number read left to right, as they are dialled.
        auto* row = new QWidget;
        row->setLayoutDirection(Qt::LeftToRight);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(AppTheme::space::sm);
        dial_ = new QComboBox;
        dial_->setObjectName(QStringLiteral("dialCode"));
        // Each item shows the label and stores the code. refresh selects by code, so a stored code
        // missing from this list leaves no item selected.
        for (const settings_form::DialCode& d : settings_form::dialCodes())
            dial_->addItem(QString::fromUtf8(d.label), QString::fromLatin1(d.code));
        dial_->setFixedWidth(settings_style::dialWidth);
        connect(dial_, &QComboBox::activated, this, [this](int index) {
            const QString code = index < 0 ? QString() : dial_->itemData(index).toString();
            // A negative index or an empty code falls back to 963.
            s_->v.dialCode = code.isEmpty() ? QStringLiteral("963") : code;
            s_->touch();
        });
        h->addWidget(kit::captioned(QStringLiteral("الرمز"), dial_));
        auto* phone = textField(QStringLiteral("contactPhone"), &Values::contactPhone);
        phone->setPlaceholderText(QStringLiteral("0912345678"));
        phone->setMaxLength(15);
        phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        h->addWidget(kit::captioned(QStringLiteral("رقم الهاتف"), phone,
                              QStringLiteral("اختر رمز بلدك واكتب رقمك متل ما بتكتبه محلياً")),
                     1);
        col->addWidget(row);

        auto* wa = textField(QStringLiteral("whatsappNumber"), &Values::whatsappNumber);
        wa->setLayoutDirection(Qt::LeftToRight);
        // A blank WhatsApp number is allowed; the placeholder says the phone number is used in
        // that case.
        wa->setPlaceholderText(QStringLiteral("فاضي = رقم الهاتف"));
        wa->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        col->addWidget(kit::captioned(QStringLiteral("رقم واتساب (إذا غير رقم الهاتف)"), wa,
                                QStringLiteral("عليه بيوصل زرّ «اطلب عبر واتساب» وإشعارات واتساب. فاضي = رقم الهاتف.")));
        auto* mail = textField(QStringLiteral("contactEmail"), &Values::contactEmail);
        mail->setLayoutDirection(Qt::LeftToRight);
        mail->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        col->addWidget(kit::captioned(QStringLiteral("البريد الإلكتروني"), mail));

        // Point-of-sale-only stores stop here, with no visibility switches, so switches_ stays
        // empty.
        if (s_->posOnly) return;
        col->addWidget(kit::label(QStringLiteral("شو بيشوف زوار متجرك"), AppTheme::TextRole::LabelStrong));
        switches_ = {
            visibilitySwitch(QStringLiteral("showContactPhone"), QStringLiteral("إظهار رقم الهاتف"), &Values::showPhone, s_),
            visibilitySwitch(QStringLiteral("showContactEmail"), QStringLiteral("إظهار البريد الإلكتروني"), &Values::showEmail, s_),
            visibilitySwitch(QStringLiteral("whatsappOrdering"), QStringLiteral("زرّ «اطلب عبر واتساب» بصفحة المنتج"),
                             &Values::whatsappOrder, s_),
            visibilitySwitch(QStringLiteral("whatsappContact"), QStringLiteral("«راسلنا على واتساب» وأيقونة واتساب"),
                             &Values::whatsappContact, s_),
        };
        for (auto* sw : switches_) col->addWidget(sw);
        col->addWidget(kit::paragraph(QStringLiteral("أوقف واتساب إذا ما بدّك الزباين يراسلوك عليه — الطلبات بتوصلك من صفحة الدفع."),
                                      AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
    }
    void refresh() override {
        const int at = dial_->findData(s_->v.dialCode);
        if (dial_->currentIndex() != at) dial_->setCurrentIndex(at);
        // Guarded by size because switches_ is empty when posOnly cut the build short; the indexes
        // follow the order in which the list was built above.
        if (switches_.size() == 4) {
            switches_[0]->setValue(s_->v.showPhone);
            switches_[1]->setValue(s_->v.showEmail);
            switches_[2]->setValue(s_->v.whatsappOrder);
            switches_[3]->setValue(s_->v.whatsappContact);
        }
    }

private:
    QComboBox* dial_ = nullptr;
    std::vector<AppSwitchListTile*> switches_;
};

class SocialPart : public SettingsPart {
public:
    using SettingsPart::SettingsPart;

protected:
    // Six link fields, one per network, each bound to its own member through the table. The
    // table's Latin-1 and UTF-8 strings become Qt strings per field.
    void build(QVBoxLayout* col) override {
        col->addWidget(sectionHeader(QStringLiteral("حساباتك على مواقع التواصل"),
                                     QStringLiteral("بتطلع بأسفل متجرك ليتابعك الزباين. الصق الرابط متل ما هو.")));
        struct Net {
            const char* name;
            const char* label;
            const char* hint;
            QString Values::*member;
        };
        const Net nets[] = {
            {"socialInstagram", "إنستغرام", "https://instagram.com/mystore", &Values::instagram},
            {"socialFacebook", "فيسبوك", "https://facebook.com/mystore", &Values::facebook},
            {"socialTiktok", "تيك توك", "https://tiktok.com/@mystore", &Values::tiktok},
            {"socialYoutube", "يوتيوب", "https://youtube.com/@mystore", &Values::youtube},
            {"socialTwitter", "X (تويتر)", "https://x.com/mystore", &Values::twitter},
            {"socialSnapchat", "سناب شات", "https://snapchat.com/add/mystore", &Values::snapchat},
        };
        for (const Net& n : nets) {
            auto* field = textField(QString::fromLatin1(n.name), n.member);
            field->setLayoutDirection(Qt::LeftToRight);
            field->setPlaceholderText(QString::fromLatin1(n.hint));
            field->setInputMethodHints(Qt::ImhUrlCharactersOnly);
            col->addWidget(kit::captioned(QString::fromUtf8(n.label), field));
        }
    }
};

class AddressPart : public SettingsPart {
public:
    using SettingsPart::SettingsPart;

protected:
    // City and address fields plus a tappable row that opens the map page. The row's status text
    // and pin redraw from lat and lng.
    void build(QVBoxLayout* col) override {
        col->addWidget(sectionHeader(QStringLiteral("العنوان والموقع"),
                                     QStringLiteral("وين محلّك — بيطلع للزبون، وبيوصل عليه المندوب وشركات الشحن.")));
        col->addWidget(kit::captioned(QStringLiteral("المدينة"), textField(QStringLiteral("city"), &Values::city)));
        col->addWidget(kit::captioned(QStringLiteral("العنوان"), textField(QStringLiteral("addressLine1"), &Values::address)));

        auto* card = new kit::TapCard;
        card->setObjectName(QStringLiteral("mapLocationRow"));
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
        h->setSpacing(AppTheme::space::md);
        pin_ = new QLabel;
        h->addWidget(pin_);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(AppTheme::space::xxs);
        texts->addWidget(kit::label(QStringLiteral("موقع المتجر على الخريطة"), AppTheme::TextRole::BodyStrong));
        status_ = kit::label(QString(), AppTheme::TextRole::Meta, AppTheme::Tone::Muted);
        status_->setObjectName(QStringLiteral("mapLocationStatus"));
        texts->addWidget(status_);
        h->addLayout(texts, 1);
        // The forward chevron points to the reading direction's end.
        h->addWidget(kit::icon(QStringLiteral("chevron_left"), AppTheme::size::iconSm, AppTheme::muted));
        // The coroutine receives a QPointer to this part, so it can check whether the part still
        // exists after the page closes.
        connect(card, &kit::TapCard::tapped, this, [this] { async::spawn(openMap(this)); });
        col->addWidget(card);
    }
    void refresh() override {
        // The status counts as set only when both coordinates are present, while the pin looks at
        // lat alone.
        const bool set = s_->v.lat && s_->v.lng;
        // Coordinates show four decimals inside left-to-right isolate marks (U+2066 to U+2069), so
        // "33.5138, 36.2765" keeps its order inside the right-to-left text.
        status_->setText(set ? QStringLiteral("محدّد — ") + QChar(0x2066) + QString::number(*s_->v.lat, 'f', 4) +
                                   QStringLiteral(", ") + QString::number(*s_->v.lng, 'f', 4) + QChar(0x2069)
                             : QStringLiteral("حدّده ليعرف المندوب وشركات الشحن أين يصلون"));
        pin_->setPixmap(app_icon::pixmap(s_->v.lat ? QStringLiteral("location:filled") : QStringLiteral("location"),
                                         AppTheme::size::icon, s_->v.lat ? settings_style::accent : AppTheme::muted,
                                         devicePixelRatioF()));
    }

private:
    // The map page saves the place itself; the form only shows what it returned.
    static QCoro::Task<> openMap(QPointer<AddressPart> self) {
        if (!self) co_return;
        // Both this part's focus widget and the application's focus widget are cleared before the
        // map page is pushed.
        if (QWidget* focused = self->focusWidget()) focused->clearFocus();
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        Navigator* nav = Navigator::of(self);
        if (!nav) co_return;
        // The page opens at the current coordinates, which may be unset.
        const routes::StoreLocation route{.lat = self->s_->v.lat, .lng = self->s_->v.lng};
        QWidget* page = screens::open(route);
        auto pushing = nav->push(page);
        // Suspends until the pushed page pops. The part may be destroyed meanwhile, hence the
        // check of self on the next line.
        const Navigator::Result result = co_await std::move(pushing);
        // An empty result leaves the stored location as it was.
        if (!self || !result) co_return;
        const QVariantList list = result->toList();
        // A two-item list sets both coordinates and any other list clears both, so this path
        // always leaves lat and lng set or unset together.
        if (list.size() == 2) {
            self->s_->v.lat = list[0].toDouble();
            self->s_->v.lng = list[1].toDouble();
        } else {
            self->s_->v.lat.reset();
            self->s_->v.lng.reset();
        }
        // One touch redraws the status row and marks the form as changed.
        self->s_->touch();
    }

    QLabel* pin_ = nullptr;
    QLabel* status_ = nullptr;
};

}  // namespace

// Groups in tab order. The social links group is left out for point-of-sale-only stores, so their
// contact tab has two groups.
std::vector<SettingsPart*> contactTabParts(SettingsState* s) {
    std::vector<SettingsPart*> parts = {new ContactNumbersPart(s, settings_form::Contact)};
    if (!s->posOnly) parts.push_back(new SocialPart(s, settings_form::Contact));
    parts.push_back(new AddressPart(s, settings_form::Contact));
    return parts;
}

}  // namespace settings_ui
