// The orders-and-customers and customer-assistant tabs of the store settings, with the
// questions editor and the featured-products picker.

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <set>

#include "core/async.h"
#include "core/attempt.h"
#include "screens/settings/courier_parts.h"
#include "screens/settings/settings_parts.h"
#include "screens/settings/settings_style.h"
#include "services/products_service.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/latest.h"
#include "widgets/app_switch.h"
#include "widgets/card_frame.h"
#include "widgets/flow_layout.h"
#include "widgets/help_tip.h"
#include "widgets/list_skeleton.h"

namespace settings_ui {

using settings_form::Values;

namespace {

// Name shown for a featured product id whose name is not known, both on the chips and in the names
// the picker returns.
const QString kUnnamed = QStringLiteral("منتج مميّز");

// Builds a switch tile that starts off and reports each flip to onChanged; its shown state is set
// later by the part's refresh from the form values.
AppSwitchListTile* boolSwitch(const QString& name, const QString& title, SettingsState* s,
                              std::function<void(bool)> onChanged, const QString& subtitle = {}) {
    auto* tile = new AppSwitchListTile(title, false, std::move(onChanged), subtitle);
    tile->setObjectName(name);
    tile->setActiveColor(settings_style::accent);
    (void)s;
    return tile;
}

// Retires a row without deleting it at once: it is hidden now and freed by the event loop later.
// Its own and its children's object names are cleared first, so a lookup by name finds only the
// replacement rows built in the same pass.
void dropLater(QWidget* w) {
    if (!w) return;
    w->hide();
    w->setObjectName(QString());
    for (QObject* o : w->findChildren<QObject*>()) o->setObjectName(QString());
    w->deleteLater();
}

// ---------------------------------------------------------------- orders and customers

class OrdersPart : public SettingsPart {
public:
    using SettingsPart::SettingsPart;

protected:
    // Builds each widget once; the switches start off and take their real state from refresh,
    // which reads the shared values.
    void build(QVBoxLayout* col) override {
        col->addWidget(sectionHeader(QStringLiteral("إشعارات الطلبات"),
                                     QStringLiteral("بيوصلك بريد بكل طلب جديد على بريدك اللي بتبويب «التواصل». وعلى واتساب: الإعدادات ← التكاملات.")));
        // Each switch handler writes one field of the shared values and then calls touch so the
        // form sees the change.
        emails_ = boolSwitch(QStringLiteral("orderEmails"), QStringLiteral("إشعارات الطلبات بالبريد"), s_, [this](bool on) {
            s_->v.orderEmails = on;
            s_->touch();
        });
        col->addWidget(emails_);
        col->addWidget(sectionHeader(QStringLiteral("سياسة الإرجاع"),
                                     QStringLiteral("بتطلع للزبون، وجوجل بيطلبها ليعرض منتجاتك بالتسوّق.")));
        // Bound to Values::returnDays through textField; the digits-only hint affects only the
        // on-screen keyboard, and an empty text is a valid value meaning no period is set.
        auto* days = textField(QStringLiteral("returnDays"), &Values::returnDays);
        days->setPlaceholderText(QStringLiteral("مثلاً 7"));
        days->setInputMethodHints(Qt::ImhDigitsOnly);
        col->addWidget(kit::captioned(QStringLiteral("مدّة الإرجاع (بالأيام)"), days,
                                 QStringLiteral("اكتب 0 إذا ما بتقبل إرجاع، واتركها فاضية إذا ما بدّك تحدّد")));
        col->addWidget(sectionHeader(QStringLiteral("حسابات الزبائن والمحفظة"),
                                     QStringLiteral("مناسب لمتاجر الخدمات وشحن الألعاب: يسجّل الزبون حساباً ويشحن رصيداً (يطلب الشحن ويرفق الإيصال، وأنت توافق) ثم يشتري من رصيده."),
                                     QStringLiteral("wallet")));
        accounts_ = boolSwitch(QStringLiteral("customerAccounts"), QStringLiteral("تفعيل حسابات الزبائن (تسجيل دخول)"), s_,
                               [this](bool on) {
                                   // While the wallet is on, the accounts stay on.
                                   if (!on && s_->v.wallet) {
                                       // The value is left true without being written; the next
                                       // refresh reads it back into the switch, which then shows
                                       // on again.
                                       s_->touch();
                                       return;
                                   }
                                   s_->v.customerAccounts = on;
                                   s_->touch();
                               });
        col->addWidget(accounts_);
        wallet_ = boolSwitch(QStringLiteral("walletEnabled"), QStringLiteral("تفعيل المحفظة (شحن رصيد يُدفع منه)"), s_,
                             [this](bool on) {
                                 s_->v.wallet = on;
                                 // Turning the wallet on also turns accounts on, keeping the rule
                                 // that the wallet never runs without accounts; turning it off
                                 // leaves accounts as they are.
                                 if (on) s_->v.customerAccounts = true;
                                 s_->touch();
                             });
        col->addWidget(wallet_);
        col->addWidget(kit::paragraph(QStringLiteral("تفعيل المحفظة يفعّل الحسابات تلقائياً. فعّل طريقة دفع إلكترونية وحدة على الأقل من «الإعدادات ← طرق الدفع» ليشحن الزبون رصيده عبرها."),
                                      AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
        col->addWidget(sectionHeader(QStringLiteral("حقول صفحة الدفع"),
                                     QStringLiteral("رقم الجوال مطلوب دائمًا — به نعرّف الزبون ونتواصل معه.")));
        checkoutEmail_ = boolSwitch(QStringLiteral("checkoutShowEmail"), QStringLiteral("أظهر خانة البريد الإلكتروني في صفحة الدفع"),
                                    s_, [this](bool on) {
                                        s_->v.checkoutEmail = on;
                                        s_->touch();
                                    });
        col->addWidget(checkoutEmail_);
        col->addWidget(kit::paragraph(QStringLiteral("خانة البريد مخفية افتراضيًا: البضاعة تصل بالهاتف والتأكيد يصل عبر واتساب، وكل خانة زائدة في صفحة الدفع تعني سلّة متروكة. فعّلها فقط إذا كنت تراسل زبائنك فعلًا بالبريد — وعندها تصبح مطلوبة."),
                                      AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
    }
    // Puts the four shared flags back into their switches; this is also how a refused switch-off
    // of accounts is undone on screen.
    void refresh() override {
        emails_->setValue(s_->v.orderEmails);
        accounts_->setValue(s_->v.customerAccounts);
        wallet_->setValue(s_->v.wallet);
        checkoutEmail_->setValue(s_->v.checkoutEmail);
    }

private:
    AppSwitchListTile* emails_ = nullptr;
    AppSwitchListTile* accounts_ = nullptr;
    AppSwitchListTile* wallet_ = nullptr;
    AppSwitchListTile* checkoutEmail_ = nullptr;
};

// ---------------------------------------------------------------- questions

class FaqPart : public SettingsPart {
public:
    using SettingsPart::SettingsPart;

protected:
    // Only the header, the empty row container and the add link are built here; the question rows
    // themselves are made by refresh from the values.
    void build(QVBoxLayout* col) override {
        col->addWidget(sectionHeader(QStringLiteral("الأسئلة الشائعة"),
                                     QStringLiteral("أضف أسئلة زبائنك المتكرّرة وأجوبتها — يستخدمها مساعد المتجر ليجيب زبائنك تلقائيًا بأسلوبك."),
                                     QStringLiteral("store-bot")));
        rows_ = new QWidget;
        rowsLayout_ = new QVBoxLayout(rows_);
        rowsLayout_->setContentsMargins(0, 0, 0, 0);
        rowsLayout_->setSpacing(settings_style::fieldGap);
        col->addWidget(rows_);
        auto* add = kit::link(QStringLiteral("إضافة سؤال"), QStringLiteral("addFaq"));
        add->setIcon(app_icon::icon(QStringLiteral("add"), settings_style::accent, settings_style::stepIcon));
        // Appends an empty question; refresh then sees one more entry than rows and rebuilds every
        // row, including a blank one at the end.
        connect(add, &QPushButton::clicked, this, [this] {
            s_->v.faq.push_back({});
            s_->touch();
        });
        col->addWidget(add, 0, Qt::AlignRight);
    }
    // Rows are matched to the values by index, so any change in count rebuilds all of them;
    // otherwise only text that differs is written back, so typing in a field is not reset under
    // the cursor.
    void refresh() override {
        const auto& faq = s_->v.faq;
        // After a delete, fields_ is already empty, so this rebuild runs unless the list became
        // empty too, in which case there is nothing to draw.
        if (faq.size() != fields_.size()) {
            for (QWidget* r : shown_) dropLater(r);
            shown_.clear();
            fields_.clear();
            for (size_t i = 0; i < faq.size(); ++i) addRow(int(i));
        }
        for (size_t i = 0; i < faq.size(); ++i) {
            auto [q, a] = fields_[i];
            // QLineEdit::textEdited does not fire for setText, so writing a question back here
            // does not report an edit.
            if (q->text() != faq[i].q) q->setText(faq[i].q);
            // setPlainText does fire textChanged; the handler sees the value already equal and
            // returns without calling touch.
            if (a->toPlainText() != faq[i].a) a->setPlainText(faq[i].a);
        }
    }

private:
    // Row i edits faq entry i. Indices stay valid because every change in the number of entries
    // rebuilds all rows from index 0.
    void addRow(int i) {
        auto* row = new QWidget;
        auto* col = new QVBoxLayout(row);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(AppTheme::space::xs);
        auto* top = new QHBoxLayout;
        auto* q = new QLineEdit;
        q->setObjectName(QStringLiteral("faqQ%1").arg(i));
        q->setPlaceholderText(QStringLiteral("مثال: كم يستغرق التوصيل؟"));
        // Captions count from one: the row at index 0 is labelled as question 1.
        auto* qLabel = kit::captioned(QStringLiteral("سؤال ") + QString::number(i + 1), q);
        qLabel->setObjectName(QStringLiteral("faqLabel%1").arg(i));
        top->addWidget(qLabel, 1);
        auto* del = new QPushButton;
        del->setObjectName(QStringLiteral("faqDelete%1").arg(i));
        del->setFlat(true);
        del->setToolTip(QStringLiteral("حذف السؤال"));
        del->setIcon(app_icon::icon(QStringLiteral("delete"), AppTheme::danger, settings_style::bannerIcon));
        top->addWidget(del, 0, Qt::AlignBottom);
        col->addLayout(top);
        auto* a = new QPlainTextEdit;
        a->setObjectName(QStringLiteral("faqA%1").arg(i));
        a->setPlaceholderText(QStringLiteral("مثال: من 2 إلى 4 أيام حسب المحافظة"));
        a->setTabChangesFocus(true);
        // Two text lines plus medium padding above and below; for a line spacing of 20 and a
        // medium space of 12 that is 20*2+24 = 64 pixels.
        a->setFixedHeight(a->fontMetrics().lineSpacing() * 2 + 2 * AppTheme::space::md);
        col->addWidget(kit::captioned(QStringLiteral("الجواب"), a));
        connect(q, &QLineEdit::textEdited, this, [this, i](const QString& t) {
            // The bound check covers a signal from a row whose entry is already gone; touch is
            // still called in that case.
            if (i < int(s_->v.faq.size())) s_->v.faq[size_t(i)].q = t;
            s_->touch();
        });
        connect(a, &QPlainTextEdit::textChanged, this, [this, i, a] {
            // Skips unchanged text, which covers refresh writing the stored answer back, so only
            // real edits reach the values.
            if (i >= int(s_->v.faq.size()) || s_->v.faq[size_t(i)].a == a->toPlainText()) return;
            s_->v.faq[size_t(i)].a = a->toPlainText();
            s_->touch();
        });
        // Erases entry i and retires every row at once, leaving fields_ empty, so the next refresh
        // rebuilds the rows with fresh indices.
        connect(del, &QPushButton::clicked, this, [this, i] {
            if (i >= int(s_->v.faq.size())) return;
            s_->v.faq.erase(s_->v.faq.begin() + i);
            for (QWidget* r : shown_) dropLater(r);
            shown_.clear();
            fields_.clear();
            s_->touch();
        });
        rowsLayout_->addWidget(row);
        shown_.push_back(row);
        fields_.emplace_back(q, a);
    }

    // shown_ and fields_ grow together, one entry per row, in faq order; both are emptied whenever
    // rows are retired.
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<QWidget*> shown_;
    std::vector<std::pair<QLineEdit*, QPlainTextEdit*>> fields_;
};

// ---------------------------------------------------------------- featured products picker

// Searches the catalogue as the merchant types and lets them tick products; confirms with the
// ticked ids in the order they were first ticked and every name known for them.
// A picker row: the whole row's width toggles it, not only the box and its text.
class RowCheck : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Any point inside the row's rectangle counts as a press of the box, so clicking empty space
    // to the right of the text toggles it.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

class FeaturedPickerSheet : public QWidget {
public:
    // names_ starts from the names the form already knows and collects more from each search
    // answer, so confirm can name products ticked in an earlier search.
    FeaturedPickerSheet(const QStringList& selected, const std::map<QString, QString>& names) : names_(names) {
        setObjectName(QStringLiteral("featuredPicker"));
        setMaximumWidth(settings_style::pickerMaxWidth);
        // Duplicate ids keep only their first place: for selected {a, b, a} the picker starts with
        // {a, b}.
        for (const QString& id : selected)
            if (!selected_.contains(id)) selected_.push_back(id);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter, AppTheme::space::md);
        col->setSpacing(AppTheme::space::md);
        search_ = new QLineEdit;
        search_->setObjectName(QStringLiteral("featuredSearch"));
        search_->setPlaceholderText(QStringLiteral("ابحث عن منتج…"));
        search_->addAction(app_icon::icon(QStringLiteral("search"), AppTheme::muted), QLineEdit::LeadingPosition);
        col->addWidget(search_);
        skeleton_ = new ListSkeleton;
        col->addWidget(skeleton_, 1);
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("featuredRows"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // Room for several products: the sheet takes the height its content asks for.
        scroll->setMinimumHeight(AppTheme::size::rowHeight * settings_style::pickerListRows);
        list_ = new QWidget;
        listLayout_ = new QVBoxLayout(list_);
        listLayout_->setContentsMargins(0, 0, 0, 0);
        listLayout_->setSpacing(0);
        listLayout_->addStretch(1);
        scroll->setWidget(list_);
        scroll_ = scroll;
        col->addWidget(scroll, 1);
        done_ = new kit::BusyButton(QString(), QStringLiteral("featuredDone"));
        col->addWidget(done_);
        connect(done_, &QPushButton::clicked, this, [this] { confirm(); });
        // Every change of the search text starts its own load; earlier loads may still finish, but
        // latest_ lets only the newest one replace the rows.
        connect(search_, &QLineEdit::textChanged, this,
                [this](const QString& t) { async::spawn(load(QPointer<FeaturedPickerSheet>(this), t)); });
        redraw();
        // The first load, with an empty query, lists products without a search term.
        async::spawn(load(QPointer<FeaturedPickerSheet>(this), QString()));
    }

private:
    // One product in the current search answer: its id and the name shown on its row.
    struct Row {
        QString id, name;
    };

    // Rebuilds every checkbox from rows_; the skeleton replaces the list while loading_ is true.
    void redraw() {
        skeleton_->setVisible(loading_);
        scroll_->setVisible(!loading_);
        // Clearing also removes the stretch, so one is added back and rows are inserted before it,
        // keeping them packed at the top.
        kit::clearLayout(listLayout_);
        listLayout_->addStretch(1);
        int i = 0;
        for (const Row& r : rows_) {
            auto* box = new RowCheck(r.name);
            box->setObjectName(QStringLiteral("featuredRow_") + r.id);
            box->setChecked(selected_.contains(r.id));
            const QString id = r.id;
            connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
                // Ticking appends, so ids stay in the order first ticked; unticking removes every
                // copy of the id.
                if (on && !selected_.contains(id)) selected_.push_back(id);
                if (!on) selected_.removeAll(id);
                done_->setLabel(QStringLiteral("تم (") + QString::number(selected_.size()) + QStringLiteral(")"));
            });
            listLayout_->insertWidget(i++, box);
        }
        // The done button shows how many ids are ticked, including ids ticked in an earlier search
        // that are not among the rows shown now.
        done_->setLabel(QStringLiteral("تم (") + QString::number(selected_.size()) + QStringLiteral(")"));
    }

    void confirm() {
        QVariantMap names;
        for (const QString& id : selected_) {
            auto it = names_.find(id);
            // An id ticked but never seen with a name gets kUnnamed here.
            names.insert(id, it != names_.end() ? it->second : kUnnamed);
        }
        QVariantMap result;
        result.insert(QStringLiteral("ids"), QVariant(selected_));
        result.insert(QStringLiteral("names"), names);
        // The map's keys "ids" and "names" are the ones openPicker reads back.
        app_sheet::closeWith(this, result);
    }

    // One search; only the newest text's answer is shown, and it alone ends the loading.
    static QCoro::Task<> load(QPointer<FeaturedPickerSheet> self, QString query) {
        // The sheet may have closed before the task ran; the QPointer is then null.
        if (!self) co_return;
        // Each load takes a ticket; a later ask makes every earlier ticket stale.
        const int ticket = self->latest_.ask();
        self->loading_ = true;
        self->redraw();
        const QString text = query.trimmed();
        std::optional<QString> search;
        if (!text.isEmpty()) search = text;
        // On a failure the previous rows stay; typing again retries.
        auto listing = ProductsService::list(search);
        auto trying = async::attempt(std::move(listing));
        const async::Attempt<services::Page<Product>> page = co_await std::move(trying);
        // Checked again after the await, because the sheet can be closed while the request is in
        // flight.
        if (!self) co_return;
        // Names are recorded even from a stale answer, since they can still label ids ticked
        // earlier.
        if (page)
            for (const Product& p : page->items) self->names_[p.id] = p.name;
        // A stale answer stops here and leaves loading_ true, so the newest load alone takes the
        // skeleton away.
        if (!self->latest_.isNewest(ticket)) co_return;
        if (page) {
            self->rows_.clear();
            for (const Product& p : page->items) self->rows_.push_back({p.id, p.name});
        }
        // Reached on failure too, so a failed newest search ends the loading and keeps the
        // previous rows.
        self->loading_ = false;
        self->redraw();
    }

    // Id to name for every product seen in this sheet; used only by confirm.
    std::map<QString, QString> names_;
    // Ticked ids in the order first ticked, without duplicates.
    QStringList selected_;
    std::vector<Row> rows_;
    bool loading_ = false;
    kit::Latest latest_;
    QLineEdit* search_ = nullptr;
    QWidget* skeleton_ = nullptr;
    QWidget* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    kit::BusyButton* done_ = nullptr;
};

// ---------------------------------------------------------------- the assistant

class AssistantPart : public SettingsPart {
public:
    using SettingsPart::SettingsPart;

protected:
    // As with the other parts, the switch and chips get their state from refresh.
    void build(QVBoxLayout* col) override {
        col->addWidget(sectionHeader(QStringLiteral("مساعد المتجر الذكي (للزبائن)"),
                                     QStringLiteral("خصّص المساعد الذكي الذي يتحدّث مع زبائنك في المتجر ويساعدهم على إيجاد منتجهم والطلب."),
                                     QStringLiteral("store-bot")));
        on_ = boolSwitch(QStringLiteral("assistantEnabled"), QStringLiteral("تفعيل مساعد المتجر للزبائن"), s_, [this](bool on) {
            s_->v.assistantOn = on;
            s_->touch();
        });
        col->addWidget(on_);
        body_ = new QWidget;
        auto* bc = new QVBoxLayout(body_);
        bc->setContentsMargins(0, 0, 0, 0);
        bc->setSpacing(settings_style::fieldGap);
        auto* greeting = textField(QStringLiteral("assistantGreeting"), &Values::assistantGreeting);
        greeting->setPlaceholderText(QStringLiteral("مثال: أهلًا بك في متجرنا، كيف يمكنني مساعدتك؟"));
        bc->addWidget(kit::captioned(QStringLiteral("جملة الترحيب"), greeting, QStringLiteral("يبدأ بها المساعد أول محادثة مع الزبون.")));
        auto* promo = textField(QStringLiteral("assistantPromo"), &Values::assistantPromo);
        promo->setPlaceholderText(QStringLiteral("مثال: توصيل مجاني لكل الطلبات هذا الأسبوع!"));
        bc->addWidget(kit::captioned(QStringLiteral("عرض ترويجي حالي (اختياري)"), promo,
                                QStringLiteral("ينوّه به المساعد للزبون بلطف في الوقت المناسب.")));
        bc->addWidget(kit::label(QStringLiteral("منتجات مميّزة يقترحها المساعد أولاً"), AppTheme::TextRole::LabelStrong));
        chips_ = new QWidget;
        chips_->setObjectName(QStringLiteral("featuredChips"));
        chipsLayout_ = new FlowLayout(AppTheme::space::sm, chips_);
        bc->addWidget(chips_);
        auto* pick = new QPushButton(QStringLiteral("اختر منتجات مميّزة"));
        pick->setObjectName(QStringLiteral("pickFeatured"));
        pick->setIcon(app_icon::icon(QStringLiteral("star"), settings_style::accent, settings_style::stepIcon));
        // The handler holds a QPointer, so a click after the part is gone starts a task that
        // returns at once.
        QPointer<AssistantPart> self(this);
        connect(pick, &QPushButton::clicked, this, [self] { async::spawn(openPicker(self)); });
        bc->addWidget(pick, 0, Qt::AlignLeading);
        col->addWidget(body_);
    }
    void refresh() override {
        on_->setValue(s_->v.assistantOn);
        on_->setSubtitle(s_->v.assistantOn ? QStringLiteral("زرّ «اسألنا» ظاهر لزبائنك في المتجر.")
                                           : QStringLiteral("متوقف — زرّ المحادثة مخفي من متجرك، ويتواصل الزبون معك عبر واتساب."));
        // The greeting, promo and featured products are hidden, not cleared, while the assistant
        // is off.
        body_->setVisible(s_->v.assistantOn);
        // One entry per featured id joining the id and its shown name with a 0x1 character, so a
        // change in either the list or a name alters the key.
        QStringList shown;
        for (const QString& id : s_->v.featuredIds) {
            auto it = s_->featuredNames.find(id);
            shown << id + QChar(0x1) + (it != s_->featuredNames.end() ? it->second : kUnnamed);
        }
        // Unchanged ids and names leave the chips alone; the other fields are refreshed on every
        // call.
        if (shown == shownChips_) return;
        shownChips_ = shown;
        kit::clearLayout(chipsLayout_);
        // With no featured ids the empty chip area is hidden.
        chips_->setVisible(!s_->v.featuredIds.isEmpty());
        for (const QString& id : s_->v.featuredIds) {
            auto it = s_->featuredNames.find(id);
            chipsLayout_->addWidget(chip(id, it != s_->featuredNames.end() ? it->second : kUnnamed));
        }
    }

private:
    // Builds one removable chip; its object names carry the id, so a product listed twice yields
    // chips with equal names.
    QWidget* chip(const QString& id, const QString& name) {
        auto* box = new CardFrame;
        box->setObjectName(QStringLiteral("featuredChip_") + id);
        box->setRound();
        box->setFill(settings_style::feedFill);
        box->setBorderless();
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(AppTheme::space::md, AppTheme::space::xs, AppTheme::space::sm, AppTheme::space::xs);
        h->setSpacing(AppTheme::space::xs);
        auto* label = kit::label(name, AppTheme::TextRole::Label);
        label->setObjectName(QStringLiteral("featuredChipName_") + id);
        h->addWidget(label);
        // A bare tool button: the form's push-button padding would leave the × no room.
        auto* x = new QToolButton;
        x->setObjectName(QStringLiteral("featuredChipRemove_") + id);
        x->setAutoRaise(true);
        x->setCursor(Qt::PointingHandCursor);
        x->setToolTip(QStringLiteral("إزالة"));
        x->setAccessibleName(QStringLiteral("إزالة"));
        x->setIcon(app_icon::icon(QStringLiteral("dismiss"), AppTheme::muted, settings_style::stepIcon));
        x->setIconSize(QSize(settings_style::stepIcon, settings_style::stepIcon));
        x->setFixedSize(settings_style::chipRemove, settings_style::chipRemove);
        connect(x, &QToolButton::clicked, this, [this, id] {
            // Only the first occurrence: a product listed twice keeps its other place.
            s_->v.featuredIds.removeOne(id);
            s_->touch();
        });
        h->addWidget(x);
        return box;
    }

    // Opens the picker with the current featured ids and names and waits for it to close.
    static QCoro::Task<> openPicker(QPointer<AssistantPart> self) {
        if (!self) co_return;
        auto* sheet = new FeaturedPickerSheet(self->s_->v.featuredIds, self->s_->featuredNames);
        auto showing = app_sheet::showAppSheet<QVariantMap>(self, sheet);
        const std::optional<QVariantMap> result = co_await std::move(showing);
        // No result leaves the featured list unchanged; the part may also have been destroyed
        // while the sheet was open.
        if (!self || !result) co_return;
        // The picker's list replaces the featured ids whole, in the order it returned.
        self->s_->v.featuredIds = result->value(QStringLiteral("ids")).toStringList();
        const QVariantMap names = result->value(QStringLiteral("names")).toMap();
        // Names are merged rather than replaced, so names known for ids outside this pick are
        // kept.
        for (auto it = names.cbegin(); it != names.cend(); ++it) self->s_->featuredNames[it.key()] = it.value().toString();
        self->s_->touch();
    }

    AppSwitchListTile* on_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* chips_ = nullptr;
    FlowLayout* chipsLayout_ = nullptr;
    // The key built in refresh for the chips currently shown.
    QStringList shownChips_;
};

}  // namespace

// The orders tab has one part; the assistant tab lists the questions part before the assistant
// part.
std::vector<SettingsPart*> ordersTabParts(SettingsState* s) { return {new OrdersPart(s, settings_form::Orders)}; }

std::vector<SettingsPart*> assistantTabParts(SettingsState* s) {
    return {new FaqPart(s, settings_form::Assistant), new AssistantPart(s, settings_form::Assistant)};
}

}  // namespace settings_ui
