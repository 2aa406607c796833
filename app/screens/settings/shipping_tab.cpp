// The shipping tab of the store settings: how the store delivers (its own zones and fees, or
// couriers), the two couriers' setups, pickup from the shop and the way to payment methods.

#include <QApplication>
#include <QUrl>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTimer>
#include <QScrollArea>

#include "core/async.h"
#include "screens/common/courier_area_picker.h"
#include "screens/common/setup_guide.h"
#include "screens/screen_registry.h"
#include "screens/settings/babel_setup_card.h"
#include "screens/settings/courier_parts.h"
#include "screens/settings/pickup_settings_card.h"
#include "screens/settings/settings_parts.h"
#include "screens/settings/settings_routes.h"
#include "screens/settings/settings_style.h"
#include "services/shipping_service.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "kit/reveal.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "widgets/app_switch.h"
#include "widgets/card_frame.h"
#include "widgets/help_tip.h"

namespace settings_ui {

using settings_form::Values;
namespace cp = courier_parts;

namespace {

// The store currency's code at the end of an amount field, inside it (a suffix, not a hint
// that goes once typing starts); the text keeps clear of it.
void setCurrencySuffix(QLineEdit* field, const QString& code) {
    // The suffix label is made once per field and found again later by its object name. The layout
    // placed on the field uses a stretch to push the label to the field's end.
    auto* suffix = field->findChild<kit::Label*>(QStringLiteral("currencySuffix"));
    if (!suffix) {
        suffix = kit::label(QString(), AppTheme::TextRole::Label, AppTheme::Tone::Muted);
        suffix->setObjectName(QStringLiteral("currencySuffix"));
        // Clicks pass through the label to the field underneath.
        suffix->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* row = new QHBoxLayout(field);
        row->setContentsMargins(AppTheme::space::md, 0, AppTheme::space::md, 0);
        row->addStretch(1);
        row->addWidget(suffix);
    }
    // If the code is unchanged, the margins are already right.
    if (suffix->text() == code) return;
    suffix->setText(code);
    // The room is the code's text width plus md and sm of spacing, so typed text stops short of
    // the suffix.
    const int room = suffix->fontMetrics().horizontalAdvance(code) + AppTheme::space::md + AppTheme::space::sm;
    QMargins margins = field->textMargins();
    // The end of the field: its left edge in a right-to-left form.
    if (field->layoutDirection() == Qt::RightToLeft) margins.setLeft(room);
    else margins.setRight(room);
    field->setTextMargins(margins);
}

// Takes the widgets out of a box that is about to be rebuilt: the fields keep what was typed.
void rescue(const QList<QWidget*>& keep, QWidget* home) {
    // Moves each widget under home and hides it, taking it out of the box whose layout is about to
    // be cleared.
    for (QWidget* w : keep) {
        w->setParent(home);
        w->hide();
    }
}

// Hides the widget, blanks its name and its children's names, then schedules its deletion. Until
// the deletion runs, lookups by name, such as findChildren in returnFocusLater or the banner
// lookup, cannot pick up the dying widget. The caller's pointer is set to null.
void shippingTabDropLater(QWidget*& w) {
    if (!w) return;
    w->hide();
    w->setObjectName(QString());
    for (QObject* o : w->findChildren<QObject*>()) o->setObjectName(QString());
    w->deleteLater();
    w = nullptr;
}

// Radio-style option card of the delivery mode.
QWidget* modeCard(bool selected, const QString& title, const QString& text, const QString& name,
                  std::function<void()> onTap) {
    // When selected, the card gets a tinted fill, an accent border and an accent dot. Otherwise it
    // gets the surface fill and the step border.
    auto* card = new kit::TapCard;
    card->setObjectName(name);
    card->setFill(selected ? settings_style::selectedFill : AppTheme::surface);
    card->setBorder(selected ? settings_style::accent : settings_style::stepBorder);
    // The selection is also exposed as the accessible description.
    card->setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
    h->setSpacing(AppTheme::space::md);
    auto* dot = new CardFrame;
    dot->setFixedSize(settings_style::stepIcon, settings_style::stepIcon);
    dot->setRound();
    dot->setFill(selected ? settings_style::accent : AppTheme::surface);
    dot->setBorder(selected ? settings_style::accent : AppTheme::hint);
    h->addWidget(dot, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(AppTheme::space::xxs);
    texts->addWidget(kit::paragraph(title, AppTheme::TextRole::BodyStrong));
    texts->addWidget(kit::paragraph(text, AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
    h->addLayout(texts, 1);
    // The card is the connection's context, so the handler goes away with the card when the
    // chooser is cleared.
    QObject::connect(card, &kit::TapCard::tapped, card, std::move(onTap));
    return card;
}

// The shipping tab's only part. It builds the delivery section once, then refresh redraws its
// pieces from s_->v: the mode chooser, the own-delivery fields and zones, and the courier tabs
// with the chosen courier's block. The mirsal fields outlive every redraw, and the account check
// runs through a SubmitGroup.
class DeliveryPart : public SettingsPart {
public:
    using SettingsPart::SettingsPart;

protected:
    // Order matters. The mirsal fields and checks_ must exist before refresh draws any courier
    // block. The pickup card is recorded in s_ so the screen's save can save it first.
    void build(QVBoxLayout* col) override {
        col->addWidget(sectionHeader(QStringLiteral("أجور التوصيل"), QStringLiteral("حدّد تكلفة الشحن ومناطقه ومتى يكون مجانياً."),
                                     QStringLiteral("shipping"), QString::fromLatin1(kDeliverySection)));
        modeBox_ = new QWidget;
        modeLayout_ = new QVBoxLayout(modeBox_);
        modeLayout_->setContentsMargins(0, 0, 0, settings_style::modeAfter);
        modeLayout_->setSpacing(settings_style::modeGap);
        col->addWidget(modeBox_);

        col->addWidget(ownDelivery());
        col->addWidget(couriers());
        makeMirsalFields();
        // The account check's button is drawn again with the courier block, also while the
        // check runs; the lock and the busy text follow whichever is drawn.
        checks_ = new kit::SubmitGroup(this);
        // Each redraw makes a new check button, so the label change goes to verify_, the button
        // drawn last.
        connect(checks_, &kit::SubmitGroup::runningChanged, this, [this] {
            if (verify_) verify_->setLabel(verifyLabel());
        });

        auto* pickup = new PickupSettingsCard;
        // The screen's runSave reads this card from the shared state and saves it before the
        // form's body.
        s_->pickupCard = pickup;
        col->addWidget(pickup);

        QPointer<DeliveryPart> self(this);
        auto* pay = kit::navTile(QStringLiteral("paymentMethodsRow"), QStringLiteral("payment"),
                                 QStringLiteral("الدفع عند الاستلام والعربون"),
                                 QStringLiteral("صاروا بـ«طرق الدفع» مع شام كاش وسيرياتيل"), [self] {
                                     // The part may be gone by the time the tile is tapped.
                                     // Navigator::of finds the navigator above the part, and the
                                     // push is spawned rather than awaited.
                                     if (!self) return;
                                     if (Navigator* nav = Navigator::of(self))
                                         async::spawn(nav->push(screens::open(routes::PaymentMethods{})));
                                 });
        col->addWidget(kit::card({pay}));
    }

    // Own delivery.
    QWidget* ownDelivery() {
    // Shown only when the mode is not carrier; refresh switches between this block and the courier
    // block.
    self_ = new QWidget;
    auto* sc = new QVBoxLayout(self_);
    sc->setContentsMargins(0, 0, 0, 0);
    sc->setSpacing(settings_style::fieldGap);
    cost_ = textField(QStringLiteral("shippingCost"), &Values::shippingCost);
    cost_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    sc->addWidget(kit::captioned(QStringLiteral("تكلفة الشحن الافتراضية"), cost_));
    // The switch writes the flag straight into the values. refresh then shows or hides the
    // threshold box to match.
    free_ = new AppSwitchListTile(QStringLiteral("شحن مجاني فوق مبلغ معيّن"), s_->v.freeShipping, [this](bool on) {
        s_->v.freeShipping = on;
        s_->touch();
    });
    free_->setObjectName(QStringLiteral("freeShipping"));
    free_->setActiveColor(settings_style::accent);
    sc->addWidget(free_);
    threshold_ = textField(QStringLiteral("freeShippingThreshold"), &Values::freeShippingThreshold);
    threshold_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    thresholdBox_ = kit::captioned(QStringLiteral("حد الشحن المجاني"), threshold_);
    sc->addWidget(thresholdBox_);
    auto* head = new QHBoxLayout;
    head->addWidget(kit::label(QStringLiteral("مناطق الشحن"), AppTheme::TextRole::BodyStrong));
    head->addStretch(1);
    auto* add = kit::link(QStringLiteral("إضافة منطقة"), QStringLiteral("addZone"));
    add->setIcon(app_icon::icon(QStringLiteral("add"), settings_style::accent, settings_style::stepIcon));
    // Adds an empty zone to the values. refreshZones then finds more zones than rows and rebuilds
    // the rows.
    connect(add, &QPushButton::clicked, this, [this] {
        s_->v.zones.push_back({});
        s_->touch();
    });
    head->addWidget(add);
    sc->addLayout(head);
    zonesBox_ = new QWidget;
    zonesLayout_ = new QVBoxLayout(zonesBox_);
    zonesLayout_->setContentsMargins(0, 0, 0, 0);
    zonesLayout_->setSpacing(settings_style::modeGap);
    sc->addWidget(zonesBox_);
    // refreshZones shows this hint only while the zone list is empty.
    noZones_ = kit::paragraph(QStringLiteral("أضِف مناطق (مثل: دمشق، حلب…) برسوم شحن مختلفة لكل منطقة."),
                              AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
    noZones_->setObjectName(QStringLiteral("noZonesHint"));
    sc->addWidget(noZones_);
        return self_;
    }

    // Couriers.
    QWidget* couriers() {
    // Shown only in carrier mode. It holds the courier tabs above the chosen courier's block.
    carrier_ = new QWidget;
    carrier_->setObjectName(QStringLiteral("carrierBlock"));
    auto* cc = new QVBoxLayout(carrier_);
    cc->setContentsMargins(0, 0, 0, 0);
    cc->setSpacing(settings_style::courierBlockGap);
    cc->addWidget(kit::paragraph(QStringLiteral("فيك تشغّل بابل ومرسال سوا: الزبون بيختار الشركة وقت الطلب وبيشوف سعرها."),
                                 AppTheme::TextRole::Label));
    tabsBox_ = new QWidget;
    tabsLayout_ = new QHBoxLayout(tabsBox_);
    tabsLayout_->setContentsMargins(0, 0, 0, 0);
    tabsLayout_->setSpacing(settings_style::courierGap);
    cc->addWidget(tabsBox_);
    courierBox_ = new QWidget;
    courierLayout_ = new QVBoxLayout(courierBox_);
    courierLayout_->setContentsMargins(0, 0, 0, 0);
    cc->addWidget(courierBox_);
        return carrier_;
    }

    // The Mirsal fields live as long as the tab: the block around them is redrawn.
    void makeMirsalFields() {
    // Made once, parented to the part and hidden. Each redraw of the mirsal block places them
    // again, so typed text survives redraws.
    mEmail_ = textField(QStringLiteral("mirsalEmail"), &Values::mirsalEmail);
    mEmail_->setLayoutDirection(Qt::LeftToRight);
    mEmail_->setPlaceholderText(QStringLiteral("مثلًا 0934xxxxxx"));
    mPassword_ = textField(QStringLiteral("mirsalPassword"), &Values::mirsalPassword);
    mPassword_->setEchoMode(QLineEdit::Password);
    mPassword_->setLayoutDirection(Qt::LeftToRight);
    mBusiness_ = textField(QStringLiteral("mirsalPickupBusiness"), &Values::mirsalPickupBusiness);
    mContact_ = textField(QStringLiteral("mirsalPickupContact"), &Values::mirsalPickupContact);
    mPhone_ = textField(QStringLiteral("mirsalPickupPhone"), &Values::mirsalPickupPhone);
    mPhone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    mAddress_ = textField(QStringLiteral("mirsalPickupAddress"), &Values::mirsalPickupAddress);
    for (QLineEdit* f : mirsalFields()) {
        f->setParent(this);
        f->hide();
    }
    }

    void refresh() override {
        const Values& v = s_->v;
        // Any mode other than carrier, empty included, shows the own-delivery block.
        const bool carrier = v.shippingMode == QLatin1String("carrier");
        // The mode chooser.
        const QString modeKey = v.shippingModeSupported ? v.shippingMode : QString();
        // shownMode_ starts at a value no mode key takes, so the first refresh always draws or
        // hides the chooser.
        if (modeKey != shownMode_) {
            shownMode_ = modeKey;
            kit::clearLayout(modeLayout_);
            modeBox_->setVisible(v.shippingModeSupported);
            if (v.shippingModeSupported) {
                // Returns a handler that writes the key into the values and touches the state.
                auto choose = [this](const char* key) {
                    return [this, key] {
                        s_->v.shippingMode = QString::fromLatin1(key);
                        s_->touch();
                    };
                };
                modeLayout_->addWidget(modeCard(!carrier, QStringLiteral("أوصّل بنفسي"),
                                                QStringLiteral("أنت تحدّد المناطق وتكاليفها، وتوصّل طرودك بنفسك."),
                                                QStringLiteral("modeSelf"), choose("self")));
                modeLayout_->addWidget(modeCard(carrier, QStringLiteral("شحن عبر شركة"),
                                                QStringLiteral("مناطق الشركة وأسعارها هي التي تظهر للزبون. لا تحتاج إلى تحديد شيء."),
                                                QStringLiteral("modeCarrier"), choose("carrier")));
            }
        }
        // Exactly one of the own-delivery and carrier blocks shows, even when the mode chooser is
        // hidden.
        self_->setVisible(!carrier);
        carrier_->setVisible(carrier);
        free_->setValue(v.freeShipping);
        thresholdBox_->setVisible(v.freeShipping);
        // The amount fields, and each zone fee below, end with the store's currency code.
        setCurrencySuffix(cost_, v.currency);
        setCurrencySuffix(threshold_, v.currency);
        refreshZones();
        // The courier block is worked out only in carrier mode.
        if (carrier) refreshCouriers();
    }

private:
    // The six mirsal fields, which are rescued together before each courier redraw.
    QList<QLineEdit*> mirsalFields() const { return {mEmail_, mPassword_, mBusiness_, mContact_, mPhone_, mAddress_}; }

    void refreshZones() {
        const auto& zones = s_->v.zones;
        // Rows are rebuilt whenever their count differs from the zone count. This happens after an
        // add, after a delete (which empties zoneFields_), or on a new record with a different
        // count. For example, three rows and two zones give two fresh rows numbered 0 and 1.
        if (int(zones.size()) != int(zoneFields_.size())) {
            for (auto& row : zoneRows_) shippingTabDropLater(row);
            zoneRows_.clear();
            zoneFields_.clear();
            for (size_t i = 0; i < zones.size(); ++i) addZoneRow(int(i));
        }
        // Text is set only when it differs, so a field being typed in keeps its cursor.
        for (size_t i = 0; i < zones.size(); ++i) {
            auto [name, fee] = zoneFields_[i];
            if (name->text() != zones[i].name) name->setText(zones[i].name);
            if (fee->text() != zones[i].fee) fee->setText(zones[i].fee);
            setCurrencySuffix(fee, s_->v.currency);
        }
        noZones_->setVisible(zones.empty());
    }

    // Row i's handlers capture i by value. Every delete rebuilds all the rows, so each index keeps
    // matching the zone's position.
    void addZoneRow(int i) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("zoneRow%1").arg(i));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(settings_style::modeGap);
        auto* name = new QLineEdit;
        name->setObjectName(QStringLiteral("zoneName%1").arg(i));
        name->setPlaceholderText(QStringLiteral("دمشق"));
        auto* fee = new QLineEdit;
        fee->setObjectName(QStringLiteral("zoneFee%1").arg(i));
        fee->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(name, &QLineEdit::textEdited, this, [this, i](const QString& t) {
            // A stale row whose index is past the end writes nothing but still touches the state.
            if (i < int(s_->v.zones.size())) s_->v.zones[size_t(i)].name = t;
            s_->touch();
        });
        connect(fee, &QLineEdit::textEdited, this, [this, i](const QString& t) {
            if (i < int(s_->v.zones.size())) s_->v.zones[size_t(i)].fee = t;
            s_->touch();
        });
        h->addWidget(kit::captioned(QStringLiteral("المنطقة"), name), 3);
        h->addWidget(kit::captioned(QStringLiteral("الرسوم"), fee), 2);
        auto* del = new QPushButton;
        del->setObjectName(QStringLiteral("zoneDelete%1").arg(i));
        del->setFlat(true);
        del->setToolTip(QStringLiteral("حذف المنطقة"));
        del->setIcon(app_icon::icon(QStringLiteral("delete"), AppTheme::danger, settings_style::bannerIcon));
        connect(del, &QPushButton::clicked, this, [this, i] {
            // A second tap on a row that was already dropped does nothing.
            if (i >= int(s_->v.zones.size())) return;
            s_->v.zones.erase(s_->v.zones.begin() + i);
            // Rows are numbered by place: the list is drawn again.
            for (auto& r : zoneRows_) shippingTabDropLater(r);
            zoneRows_.clear();
            zoneFields_.clear();
            s_->touch();
        });
        h->addWidget(del, 0, Qt::AlignBottom);
        zonesLayout_->addWidget(row);
        zoneRows_.push_back(row);
        zoneFields_.emplace_back(name, fee);
    }

    // What the courier block shows; it is drawn again only when this changes.
    QString courierKey() const {
        // The fields are joined with a 0x1 character, and the first field is the chosen courier,
        // which refreshCouriers compares on its own. The check's state and message, or a dash when
        // there is no check, make the block redraw when a check starts or ends.
        const Values& v = s_->v;
        const auto& c = s_->mirsalCheck;
        return QStringList{v.courierPanel,
                           QString::number(v.babelActive),
                           QString::number(v.mirsalEnabled),
                           QString::number(v.mirsalPasswordSet),
                           v.mirsalSetup.account,
                           QString::number(v.mirsalSetup.pickup),
                           QString::number(v.mirsalSetup.carrierMode),
                           QString::number(v.mirsalSetup.ready),
                           c ? c->state + c->message : QStringLiteral("-"),
                           v.mirsalAreaLabel,
                           QString::number(v.mirsalVillageId.value_or(-1))}
            .join(QChar(0x1));
    }

    void refreshCouriers() {
        const QString key = courierKey();
        const bool babelTab = s_->v.courierPanel == QLatin1String("babel");
        // A change in the first field, or the very first draw, counts as a tab change. For
        // example, moving from the mirsal tab to the babel tab sets this and makes a new Babel
        // card. A change of babelActive while staying on babel leaves it false, so the card is
        // kept.
        const bool tabChanged = key.section(QChar(0x1), 0, 0) != shownCourier_.section(QChar(0x1), 0, 0) ||
                                shownCourier_.isEmpty();
        // Nothing the block shows has changed.
        if (key == shownCourier_) return;
        shownCourier_ = key;
        kit::clearLayout(tabsLayout_);
        // The tab row is redrawn on every key change, so each tab's active pill follows
        // babelActive and mirsalEnabled.
        tabsLayout_->addWidget(courierTab(QStringLiteral("babel"), QStringLiteral("بابل إكسبرس"),
                                          QStringLiteral("كل المحافظات · سعر لكل حي"), s_->v.babelActive),
                               1);
        tabsLayout_->addWidget(courierTab(QStringLiteral("mirsal"), QStringLiteral("مرسال"),
                                          QStringLiteral("دمشق وريفها والمحافظات"), s_->v.mirsalEnabled),
                               1);
        // The Babel card keeps its own state: it is made again only when its tab is chosen again.
        if (babelTab && babel_ && !tabChanged) return;
        // The mirsal fields are moved out before the layout is cleared, and the part holds the
        // keyboard in the meantime.
        QList<QWidget*> keep;
        for (QLineEdit* f : mirsalFields()) keep << f;
        const QString focused = holdFocus();
        rescue(keep, this);
        kit::clearLayout(courierLayout_);
        // Reset here; a Babel card is made again only for the babel tab.
        babel_ = nullptr;
        if (babelTab) {
            QPointer<DeliveryPart> self(this);
            // The card reports activation, and turning it on also switches the store to carrier
            // mode.
            babel_ = new BabelSetupCard([self](bool active) {
                if (!self) return;
                self->s_->v.babelActive = active;
                if (active) self->s_->v.shippingMode = QStringLiteral("carrier");
                self->s_->touch();
            });
            courierLayout_->addWidget(babel_);
        } else {
            courierLayout_->addWidget(mirsalBlock());
        }
        returnFocusLater(focused);
    }

    // Redrawing the courier block takes away the control that has the keyboard (the check's
    // button, or its column where the button parks it while the check runs): Qt would pass
    // the keyboard on to the next control and scroll the page to that one, away from the
    // button. The part holds the keyboard meanwhile; the name of the control to give it back
    // to, empty when it was elsewhere.
    QString holdFocus() {
        // Only a widget inside this part counts. Focus on the part itself, or outside it, returns
        // an empty name.
        QWidget* focused = QApplication::focusWidget();
        if (!focused || focused == this || !isAncestorOf(focused)) return {};
        QString name = focused->objectName();
        // A nameless focus holder that contains the check button stands in for that button.
        if (name.isEmpty() && verify_ && focused->isAncestorOf(verify_)) name = verify_->objectName();
        // The part takes the keyboard, so Qt has nothing to pass on when the old block goes.
        setFocus(Qt::OtherFocusReason);
        return name;
    }
    // The control of that name in the new block takes the keyboard back once it is shown,
    // unless the user has moved on meanwhile.
    void returnFocusLater(const QString& name) {
        if (name.isEmpty()) return;
        QPointer<DeliveryPart> self(this);
        QTimer::singleShot(0, this, [self, name] {
            // Skipped if the part is gone or the keyboard has left the part, which means the user
            // has moved on.
            if (!self || QApplication::focusWidget() != self) return;
            // Old widgets with the same name may still exist, so the first one that is visible,
            // enabled and focusable takes the keyboard.
            for (QWidget* w : self->findChildren<QWidget*>(name)) {
                if (w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
                    w->setFocus(Qt::OtherFocusReason);
                    return;
                }
            }
        });
    }

    QWidget* courierTab(const QString& key, const QString& title, const QString& subtitle, bool active) {
        // The tab is selected when courierPanel equals this key; its object name is the key with
        // "Tab" appended.
        const bool selected = s_->v.courierPanel == key;
        auto* card = new kit::TapCard;
        card->setObjectName(key + QStringLiteral("Tab"));
        card->setFill(selected ? settings_style::selectedFill : AppTheme::surface);
        card->setBorder(selected ? settings_style::accent : settings_style::stepBorder);
        card->setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        auto* col = new QVBoxLayout(card);
        col->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
        col->setSpacing(AppTheme::space::xxs);
        auto* top = new QHBoxLayout;
        top->addWidget(kit::label(title, AppTheme::TextRole::BodyStrong));
        if (active) top->addWidget(cp::pill(QStringLiteral("المفعّلة"), settings_style::done, key + QStringLiteral("Active")));
        top->addStretch(1);
        col->addLayout(top);
        col->addWidget(kit::label(subtitle, AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
        // Tapping the already chosen tab again changes nothing and does not touch the state.
        connect(card, &kit::TapCard::tapped, this, [this, key] {
            if (s_->v.courierPanel == key) return;
            s_->v.courierPanel = key;
            s_->touch();
        });
        return card;
    }

    // A summary, then the three steps in order, then a note. The whole block is drawn anew on each
    // courier key change.
    QWidget* mirsalBlock() {
        const Values& v = s_->v;
        const MirsalSetup& setup = v.mirsalSetup;
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("mirsalBlock"));
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(settings_style::courierBlockGap);
        // The summary counts setup.done() out of three steps and switches to its ready text when
        // setup.ready is set.
        col->addWidget(cp::summary(setup.ready, QStringLiteral("جاهز — الشحن عبر مرسال مفعّل"),
                                   QStringLiteral("افتح أي طلب واضغط «أرسل للشحن». يأتي المندوب إلى عنوان الاستلام تلقائيًا."),
                                   settings_form::arDigits(setup.done()) + QStringLiteral(" من ٣ خطوات"),
                                   QStringLiteral("أكمل الخطوات بالترتيب. كل خطوة تخبرك عندما تنتهي."),
                                   QStringLiteral("mirsalSummary")));
        col->addWidget(mirsalAccountStep());
        col->addWidget(mirsalPickupStep());
        col->addWidget(mirsalSwitchStep());
        col->addWidget(kit::paragraph(QStringLiteral("أجور مرسال بالدولار وتتحاسب بها معهم مباشرة — نحن لا نتدخّل في المال. يصلك المبلغ المحصّل من الزبون عند الاستلام في كشف مرسال."),
                                      AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
        return box;
    }

    // 1. The account.
    QWidget* mirsalAccountStep() {
        const Values& v = s_->v;
        const MirsalSetup& setup = v.mirsalSetup;
        QList<QWidget*> account;
        account << kit::paragraph(QStringLiteral("لكل تاجر حساب خاص به لدى مرسال، ويتحاسب معهم مباشرة. ليس لديك حساب؟ افتحه من موقعهم — الخطوات أدناه."),
                                  AppTheme::TextRole::Label);
        // The guide's first step carries a link only when mirsalSite returns one; otherwise it has
        // no link.
        Guide guide;
        const QString site = mirsalSite();
        guide.steps = {
            // The link only when a setting names the courier's site: never a guessed address.
            site.isEmpty() ? GuideStep{QStringLiteral("افتح موقع مرسال واضغط «تسجيل حساب»."), std::nullopt, std::nullopt}
                           : GuideStep{QStringLiteral("افتح موقع مرسال واضغط «تسجيل حساب»."), QUrl(site).host(), site},
            {QStringLiteral("املأ «تسجيل العملاء»: الاسم والكنية، والبريد، وكلمة سر (٨ خانات أو أكثر)، ورقم جوالك، ومنطقة عنوانك وتفاصيله — ثم «التالي»."), {}, {}},
            {QStringLiteral("تراجع مرسال الحساب وتفعّله. إذا تأخّر، اتصل بهم وأخبرهم أنك تاجر على كافريل."), {}, {}},
            {QStringLiteral("عُد إلى هنا، واكتب اسم المستخدم (البريد أو الجوال الذي سجّلت به) وكلمة السر، واضغط «تحقّق من الحساب»."), {}, {}},
            {QStringLiteral("اختر عنوان الاستلام (من أين يأخذ المندوب الطلبات)، ثم فعّل الشحن."), {}, {}},
        };
        guide.note = QStringLiteral("التسعير والتحصيل بينك وبين مرسال مباشرة. لا نحفظ إلا بيانات الدخول لنرسل الشحنات باسمك.");
        // The third argument is true only when the setup reports the account as missing.
        auto* how = new SetupGuide(guide, QStringLiteral("كيف أفتح حسابًا لدى مرسال؟"), setup.account == QLatin1String("missing"));
        how->setObjectName(QStringLiteral("mirsalGuide"));
        account << how;
        account << kit::captioned(QStringLiteral("اسم المستخدم لدى مرسال"), mEmail_);
        account << kit::captioned(QStringLiteral("كلمة السر"), mPassword_);
        // The fields were hidden when made or rescued, so they are shown again as they are placed.
        mEmail_->show();
        mPassword_->show();
        // With a stored password the field may be left empty; verifyMirsal then checks the stored
        // one.
        if (v.mirsalPasswordSet) {
            auto* stored = kit::label(QStringLiteral("هناك كلمة محفوظة. اتركها فارغة لفحص المحفوظة."), AppTheme::TextRole::Caption,
                                      AppTheme::Tone::Muted);
            stored->setObjectName(QStringLiteral("mirsalPasswordStored"));
            account << stored;
        }
        // A new button is made on each draw and verify_ follows it. checks_ runs verifyMirsal
        // through this button, so its busy state and its label follow the group's running state.
        auto* check = new kit::BusyButton(verifyLabel(), QStringLiteral("mirsalVerify"));
        check->setIcon(app_icon::icon(QStringLiteral("lock_closed"), AppTheme::onPrimary, settings_style::stepIcon));
        check->setMinimumHeight(settings_style::checkButtonHeight);
        verify_ = check;
        QPointer<DeliveryPart> self(this);
        checks_->submit(check, [self] { return verifyMirsal(self); });
        account << check;
        // The banner shows only while a check result is held. revealCheckLater looks for it by its
        // object name.
        if (const auto& r = s_->mirsalCheck)
            account << cp::toneBox(cp::kindColor(r->state), cp::kindIcon(r->state), r->message,
                                   QStringLiteral("mirsalCheckBanner"));
        std::optional<QString> badge;
        // The badge reads verified, or saved-but-unchecked when the account is unverified;
        // otherwise there is no badge.
        if (setup.accountVerified()) badge = QStringLiteral("متحقَّق");
        else if (setup.account == QLatin1String("unverified")) badge = QStringLiteral("محفوظ — لم يُفحص");
        return cp::step(1, QStringLiteral("حسابك عند مرسال"), setup.accountVerified(), badge, account,
                        QStringLiteral("mirsalStep1"));
    }

    // 2. Where the courier collects.
    QWidget* mirsalPickupStep() {
        const Values& v = s_->v;
        const MirsalSetup& setup = v.mirsalSetup;
        QPointer<DeliveryPart> self(this);
        QList<QWidget*> pickup;
        pickup << kit::paragraph(QStringLiteral("من هنا يأخذ المندوب الطرود. فور إرسال أول شحنة يأتي إليه تلقائيًا — فاجعل الرقم رقمًا يُجاب عليه، والعنوان مكانًا فيه من يسلّم فعلًا."),
                                 AppTheme::TextRole::Label);
        pickup << kit::captioned(QStringLiteral("اسم المتجر (يظهر على البوليصة)"), mBusiness_);
        pickup << kit::captioned(QStringLiteral("اسم المسؤول"), mContact_);
        pickup << kit::captioned(QStringLiteral("رقم الموبايل"), mPhone_);
        pickup << kit::captioned(QStringLiteral("العنوان التفصيلي"), mAddress_, QStringLiteral("الشارع والحي ورقم البناء."));
        for (QLineEdit* f : {mBusiness_, mContact_, mPhone_, mAddress_}) f->show();
        auto* area = new kit::TapCard;
        area->setObjectName(QStringLiteral("mirsalArea"));
        auto* ah = new QHBoxLayout(area);
        ah->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
        ah->addWidget(kit::icon(QStringLiteral("location"), AppTheme::size::iconSm, AppTheme::muted));
        // The area text shows the saved label if there is one. Otherwise it shows a generic
        // saved-area text when only the village id is known, or else a prompt in the muted tone.
        const bool hasLabel = !v.mirsalAreaLabel.isEmpty();
        auto* areaText = kit::label(hasLabel ? v.mirsalAreaLabel
                                             : (v.mirsalVillageId ? QStringLiteral("منطقة محفوظة") : QStringLiteral("اختر منطقة الاستلام")),
                                    AppTheme::TextRole::Body,
                                    hasLabel || v.mirsalVillageId ? AppTheme::Tone::Ink : AppTheme::Tone::Muted);
        areaText->setObjectName(QStringLiteral("mirsalAreaText"));
        ah->addWidget(areaText, 1);
        ah->addWidget(kit::icon(QStringLiteral("chevron_down"), AppTheme::size::iconSm, AppTheme::muted));
        // The picker runs as its own task, and the part may close before it returns.
        connect(area, &kit::TapCard::tapped, this, [self] { async::spawn(pickArea(self)); });
        pickup << area;
        // The step's tick comes from the server's setup, so the hint shows until a save updates
        // it.
        if (!setup.pickup) pickup << saveHint();
        return cp::step(2, QStringLiteral("عنوان الاستلام"), setup.pickup,
                        setup.pickup ? std::optional<QString>(QStringLiteral("كامل")) : std::nullopt, pickup,
                        QStringLiteral("mirsalStep2"));
    }

    // 3. Switching Mirsal on.
    QWidget* mirsalSwitchStep() {
        const Values& v = s_->v;
        const MirsalSetup& setup = v.mirsalSetup;
        QList<QWidget*> on;
        // The switch edits mirsalEnabled in the values. The step is marked done only by
        // setup.carrierMode, which the screen's refreshMirsal updates after a save.
        auto* sw = new AppSwitchListTile(
            QStringLiteral("شغّل"), v.mirsalEnabled,
            [this](bool value) {
                s_->v.mirsalEnabled = value;
                s_->touch();
            },
            QStringLiteral("من الآن فصاعدًا يختار الزبون منطقته من مناطق مرسال في صفحة الدفع، ويدفع سعرها محوّلًا إلى عملة متجرك تلقائيًا. لن تُستخدم مناطقك الخاصة بعد ذلك."));
        sw->setObjectName(QStringLiteral("mirsalEnabled"));
        sw->setActiveColor(settings_style::accent);
        on << sw;
        if (!setup.carrierMode) on << saveHint();
        return cp::step(3, QStringLiteral("فعّل الشحن عبر مرسال"), setup.carrierMode,
                        setup.carrierMode ? std::optional<QString>(QStringLiteral("شغّال")) : std::nullopt, on,
                        QStringLiteral("mirsalStep3"));
    }

    // Placed under any step whose tick is waiting for a save.
    static QWidget* saveHint() {
        auto* hint = kit::label(QStringLiteral("تُعلَّم ✓ بعد الضغط على «حفظ»."), AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
        hint->setContentsMargins(0, AppTheme::space::sm, 0, 0);
        return hint;
    }

    // The courier's website, when the installation names one; empty otherwise.
    static QString mirsalSite() { return qEnvironmentVariable("KAVREL_MIRSAL_SITE").trimmed(); }

    // The check's answer stands under the button, often below the fold: brought into view,
    // clear of the save bar, once the redrawn block has its place.
    // The block may be drawn again meanwhile (a field losing the keyboard writes its value), so
    // the banner is followed by name rather than held.
    static void revealCheckLater(QPointer<DeliveryPart> self) {
        // Does nothing once the part is gone. Otherwise the banner is found by name and kept
        // revealMargin clear of the edge.
        if (self) kit::reveal(self, QStringLiteral("mirsalCheckBanner"), settings_style::revealMargin);
    }

    // The account check: the name and password are sent only to be checked here; they reach
    // the settings with the form's save.
    QString verifyLabel() const {
        // Shows the busy text while the check group is running.
        return checks_ && checks_->isRunning() ? QStringLiteral("نتحقّق من مرسال…") : QStringLiteral("تحقّق من الحساب");
    }

    static QCoro::Task<> verifyMirsal(QPointer<DeliveryPart> self) {
        if (!self) co_return;
        SettingsState* s = self->s_;
        // The username is trimmed. An empty one stops here with an invalid result and no request.
        const QString email = s->v.mirsalEmail.trimmed();
        if (email.isEmpty()) {
            s->mirsalCheck = MirsalAccountCheck{QStringLiteral("invalid"), QStringLiteral("اكتب اسم المستخدم الذي أعطتك إياه مرسال.")};
            s->touch();
            revealCheckLater(self);
            co_return;
        }
        QString password = s->v.mirsalPassword.trimmed();
        // An empty password is allowed only when one is stored, so that the stored one can be
        // checked.
        if (password.isEmpty() && !s->v.mirsalPasswordSet) {
            s->mirsalCheck = MirsalAccountCheck{QStringLiteral("invalid"), QStringLiteral("اكتب كلمة السر الخاصة بحسابك لدى مرسال.")};
            s->touch();
            revealCheckLater(self);
            co_return;
        }
        // The old result is dropped before the request, so the block redraws without a banner
        // while the check runs.
        s->mirsalCheck.reset();
        s->touch();
        auto checking = ShippingService::verifyAccount(email, password);
        // The local password string is overwritten and emptied once verifyAccount has been called.
        password.fill(QChar(0));
        password.clear();
        const MirsalAccountCheck r = co_await std::move(checking);
        // The part may have closed during the request, in which case the result is dropped.
        if (!self) co_return;
        s = self->s_;
        s->mirsalCheck = r;
        // A valid result clears the typed password, marks a password as stored, and replaces the
        // setup with its copyWith("verified"). An unreachable result replaces it with
        // copyWith("unverified"). Any other state only shows its banner.
        if (r.state == QLatin1String("valid")) {
            s->v.mirsalPassword.clear();
            s->v.mirsalPasswordSet = true;
            s->v.mirsalSetup = s->v.mirsalSetup.copyWith(QStringLiteral("verified"));
        } else if (r.state == QLatin1String("unreachable")) {
            s->v.mirsalSetup = s->v.mirsalSetup.copyWith(QStringLiteral("unverified"));
        }
        s->touch();
        revealCheckLater(self);
    }

    static QCoro::Task<> pickArea(QPointer<DeliveryPart> self) {
        // With no picker hook set, the tap does nothing.
        if (!self || !common::courierAreaPicker) co_return;
        auto picking = common::courierAreaPicker(self, QStringLiteral("mirsal"));
        const std::optional<ShippingArea> area = co_await std::move(picking);
        // If the part has closed or the picker was dismissed, nothing changes.
        if (!self || !area) co_return;
        Values& v = self->s_->v;
        v.mirsalVillageId = area->villageId;
        v.mirsalCityId = area->cityId;
        v.mirsalRegionId = area->regionId;
        v.mirsalAreaLabel = area->label;
        // The area's city fills the address only when the address is blank, so a typed address is
        // kept.
        if (v.mirsalPickupAddress.trimmed().isEmpty()) v.mirsalPickupAddress = area->city;
        self->s_->touch();
    }

    QWidget* modeBox_ = nullptr;
    QVBoxLayout* modeLayout_ = nullptr;
    QString shownMode_ = QStringLiteral("<none>");
    QWidget* self_ = nullptr;
    QLineEdit* cost_ = nullptr;
    AppSwitchListTile* free_ = nullptr;
    QLineEdit* threshold_ = nullptr;
    QWidget* thresholdBox_ = nullptr;
    QWidget* zonesBox_ = nullptr;
    QVBoxLayout* zonesLayout_ = nullptr;
    QWidget* noZones_ = nullptr;
    std::vector<QWidget*> zoneRows_;
    // The name and fee fields of each row, index-aligned with zoneRows_ and with the zones they
    // show.
    std::vector<std::pair<QLineEdit*, QLineEdit*>> zoneFields_;
    QWidget* carrier_ = nullptr;
    QWidget* tabsBox_ = nullptr;
    QHBoxLayout* tabsLayout_ = nullptr;
    QWidget* courierBox_ = nullptr;
    QVBoxLayout* courierLayout_ = nullptr;
    // Empty until the first courier draw, which makes that first refreshCouriers count as a tab
    // change.
    QString shownCourier_;
    // Guarded, because the card goes away when the courier block is cleared.
    QPointer<BabelSetupCard> babel_;
    kit::SubmitGroup* checks_ = nullptr;
    // Guarded, because each redraw replaces the check button.
    QPointer<kit::BusyButton> verify_;
    QLineEdit* mEmail_ = nullptr;
    QLineEdit* mPassword_ = nullptr;
    QLineEdit* mBusiness_ = nullptr;
    QLineEdit* mContact_ = nullptr;
    QLineEdit* mPhone_ = nullptr;
    QLineEdit* mAddress_ = nullptr;
};

}  // namespace

// The shipping tab has a single part, tagged with the Shipping tab id.
std::vector<SettingsPart*> shippingTabParts(SettingsState* s) { return {new DeliveryPart(s, settings_form::Shipping)}; }

}  // namespace settings_ui
