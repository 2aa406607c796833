/*
 * Sets how one product is delivered: as a file, codes, a manual service or a membership. The
 * stored set-up is loaded from DigitalSetupService, and hydrate copies it into an editable form.
 * draw rebuilds the whole body from that form. Field edits write straight into the form, so a
 * redraw caused by switching kinds or toggles keeps what was typed. Every server action runs
 * through run under one SubmitGroup, so only one runs at a time, and each then hydrates or reloads
 * from the server's answer.
 */
#include "screens/digital/digital_product_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QScrollArea>
#include <algorithm>
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "core/api_client.h"
#include "core/attempt.h"
#include "core/bidi_text.h"
#include "core/formatters.h"
#include "platform/platform.h"
#include "screens/digital/digital_style.h"
#include "services/digital_service.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "kit/reload.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "widgets/app_switch.h"
#include "widgets/card_frame.h"
#include "widgets/flow_layout.h"
#include "widgets/help_tip.h"
#include "widgets/list_skeleton.h"

namespace {

// `value` is the kind word kept in the form and compared with the stored kind; title, subtitle and
// icon only label its card.
struct Kind {
    const char* value;
    const char* title;
    const char* subtitle;
    const char* icon;
};

// Card order on screen follows this array.
constexpr Kind kDigitalProductKinds[] = {
    {"file", "ملف", "كتاب، دورة، قالب — تنزيل أو قراءة", "document_text"},
    {"codes", "أكواد / بطاقات", "كل طلب يأخذ كودًا خاصًا به", "lock_closed"},
    {"manual", "خدمة يدوية", "شحن بالـID، حسابات — تسلّمها أنت", "person"},
    {"membership", "عضوية", "اشتراك بمدّة يفتح الكتب", "ribbon"},
};

QString u8(const char* s) { return QString::fromUtf8(s); }

// Cuts at titleElide characters and adds an ellipsis. Example: with a limit of 20, a 25-character
// name becomes its first 20 characters plus "…".
QString elided(const QString& name) {
    if (name.size() <= digital_style::titleElide) return name;
    return name.left(digital_style::titleElide) + QStringLiteral("…");
}

// The platform's secure random source, one byte at a time.
quint32 secureByte() { return QRandomGenerator::system()->bounded(256u); }

}  // namespace

struct DigitalProductScreen::Impl {
    DigitalProductScreen* q = nullptr;
    QString productId;
    // Used only when the stored set-up has no kind, to preselect a card.
    std::optional<QString> suggestedKind;
    kit::LoadView* view = nullptr;
    QVBoxLayout* body = nullptr;

    std::optional<ProductDigitalSetup> setup;
    digital_setup::SetupForm form;
    // Pasted codes survive redraws here and are cleared only after a successful add.
    QString codesText;
    // "shared" means no variant is sent with the codes; otherwise it holds a variant id from the
    // set-up.
    QString codeTarget = QStringLiteral("shared");
    // Save, back-order, codes, uploads and deletions: one runs at a time.
    kit::SubmitGroup* actions = nullptr;
    // A guarded pointer to the button of the latest draw; draw sets it to null before clearing the
    // body.
    QPointer<kit::BusyButton> saveButton;

    // Empty before the first load or when nothing is stored. Sections compare it with form.kind to
    // decide whether files or codes can be managed yet.
    QString savedKind() const { return setup ? setup->kind().value_or(QString()) : QString(); }

    void load() {
        const QString id = productId;
        view->load([id] { return DigitalSetupService::load(id); },
                   [this](const ProductDigitalSetup& s) {
                       hydrate(s);
                       return true;
                   });
    }

    // The screen takes the service's values; edits not yet saved are replaced.
    void hydrate(const ProductDigitalSetup& s) {
        setup = s;
        form.kind = s.kind().value_or(suggestedKind.value_or(QString()));
        form.accessMode = s.accessMode();
        form.downloadLimit = s.downloadLimit() ? QString::number(*s.downloadLimit()) : QString();
        form.accessDays = s.accessDays() ? QString::number(*s.accessDays()) : QString();
        form.pageLimit = s.pageLimit() ? QString::number(*s.pageLimit()) : QString();
        form.deliveryNote = s.deliveryNote();
        form.deliveryEta = s.deliveryEta();
        form.membershipDays = QString::number(s.membershipDays());
        // The merchant's figure as stored (12.5 stays 12.5): a rounded one would be saved back.
        form.membershipDiscount = s.membershipDiscount() ? Fmt::trimNum(*s.membershipDiscount()) : QString();
        form.scopeAll = s.membershipAll();
        form.supplierEnabled = s.supplierEnabled();
        form.supplierUrl = s.supplierUrl();
        form.secret.clear();
        const std::vector<DigitalVariantRow> variants = s.variants();
        if (!variants.empty()) {
            const bool known = std::any_of(variants.begin(), variants.end(),
                                           [&](const DigitalVariantRow& v) { return v.id == codeTarget; });
            if (!known) codeTarget = variants.front().id;
        }
        draw();
    }

    bool busy() const { return actions->isRunning(); }

    // Registers the widget with the SubmitGroup and returns it, so that group can handle it while
    // an action runs.
    QWidget* locked(QWidget* w) { return actions->add(w); }

    // One routine for every action, under the screen's one lock: its success text, and for a
    // failure a red snack with the server's message, or what failed for any other failure.
    QCoro::Task<> run(QAbstractButton* pressed, std::function<QCoro::Task<>()> action, QString success) {
        QPointer<DigitalProductScreen> self(q);
        kit::SubmitWork work = [action]() -> QCoro::Task<> {
            auto acting = async::attempt(action());
            auto result = co_await std::move(acting);
            if (result) co_return;
            const async::Failure& f = result.failure();
            if (f.fromServer || f.forUser) std::rethrow_exception(f.error);
            throw UserFacingError(QStringLiteral("لم ينجح: ") + f.detail);
        };
        auto running = actions->run(pressed, std::move(work));
        const bool done = co_await std::move(running);
        if (self && done && !success.isEmpty()) common::showAppSnack(q, success);
    }

    // The pointer targets a member of form, which lives as long as the Impl. textEdited fires only
    // on user edits, so setText here does not write back.
    QLineEdit* numberField(const char* name, QString* value, const QString& hint) {
        auto* field = kit::ltrField(QString::fromLatin1(name), hint);
        field->setText(*value);
        QObject::connect(field, &QLineEdit::textEdited, q, [value](const QString& t) { *value = t; });
        return field;
    }

    QWidget* labelled(const QString& label, QWidget* field) {
        auto* box = new QWidget;
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(AppTheme::space::xs);
        col->addWidget(kit::label(label, AppTheme::TextRole::Label));
        col->addWidget(field);
        return box;
    }

    QWidget* pair(QWidget* a, QWidget* b) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(AppTheme::space::md);
        h->addWidget(a, 1);
        h->addWidget(b, 1);
        return row;
    }

    // Rebuilds from scratch in this order: the heading, the four kind cards, the server's
    // warnings, the section for the chosen kind, the instructions box and the save button. With no
    // kind chosen only the cards and warnings remain, and there is nothing to save.
    void draw() {
        saveButton = nullptr;
        kit::clearLayout(body);
        body->addWidget(kit::label(QStringLiteral("كيف يصل إلى الزبون؟"), AppTheme::TextRole::Heading));
        auto* cards = new QWidget;
        auto* grid = new QHBoxLayout(cards);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(AppTheme::space::sm);
        for (const Kind& k : kDigitalProductKinds) grid->addWidget(kindCard(k), 1);
        body->addWidget(cards);
        if (setup)
            for (const QString& w : setup->warnings()) {
                auto* line = kit::paragraph(QStringLiteral("⚠️ ") + w, AppTheme::TextRole::Label, AppTheme::Tone::Warning);
                line->setObjectName(QStringLiteral("digitalWarning"));
                body->addWidget(line);
            }
        if (form.kind.isEmpty()) {
            body->addStretch(1);
            return;
        }
        if (form.kind == QLatin1String("file")) fileSection();
        else if (form.kind == QLatin1String("codes")) codesSection();
        else if (form.kind == QLatin1String("manual")) manualSection();
        else if (form.kind == QLatin1String("membership")) membershipSection();

        auto* note = new QPlainTextEdit(form.deliveryNote);
        note->setObjectName(QStringLiteral("deliveryNote"));
        note->setFixedHeight(digital_style::lineHeight * digital_style::noteLines + AppTheme::space::md);
        QObject::connect(note, &QPlainTextEdit::textChanged, q, [this, note] { form.deliveryNote = note->toPlainText(); });
        body->addWidget(labelled(form.kind == QLatin1String("codes") ? QStringLiteral("تعليمات التفعيل (تظهر بجانب الكود)")
                                                                     : QStringLiteral("تعليمات بعد الشراء (اختياري)"),
                                 note));
        // The label shows whether saving also changes the stored delivery kind.
        saveButton = new kit::BusyButton(form.kind == savedKind() ? QStringLiteral("احفظ") : QStringLiteral("احفظ نوع التسليم"),
                                         QStringLiteral("saveDigital"));
        locked(saveButton);
        QPointer<DigitalProductScreen> self(q);
        QObject::connect(saveButton, &QPushButton::clicked, q, [this, self] {
            // Clicks while an action runs, or after the screen is gone, do nothing.
            if (self && !busy()) async::spawn(save());
        });
        body->addWidget(saveButton);
        body->addStretch(1);
    }

    QWidget* kindCard(const Kind& k) {
        auto* card = new kit::TapCard;
        card->setObjectName(QStringLiteral("kind_") + QString::fromLatin1(k.value));
        // The "chosen" property mirrors the highlight for styling and lookup; choosing a card only
        // changes the form and redraws, and nothing is stored until save.
        const bool chosen = form.kind == QLatin1String(k.value);
        if (chosen) {
            card->setBorder(digital_style::indigo);
            card->setFill(digital_style::indigoFill);
        }
        card->setProperty("chosen", chosen);
        auto* col = new QVBoxLayout(card);
        col->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
        col->addWidget(kit::icon(QString::fromLatin1(k.icon), AppTheme::size::icon, digital_style::indigo));
        col->addWidget(kit::label(u8(k.title), AppTheme::TextRole::BodyStrong));
        col->addWidget(kit::paragraph(u8(k.subtitle), AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
        const QString value = QString::fromLatin1(k.value);
        QObject::connect(card, &kit::TapCard::tapped, q, [this, value] {
            form.kind = value;
            draw();
        });
        return card;
    }

    // Access mode, limits and page limit are editable before saving. The file list and upload
    // buttons appear only once the stored kind is "file".
    void fileSection() {
        auto* modes = new kit::Segmented(QStringLiteral("accessMode"), QStringLiteral("mode_"));
        const std::pair<const char*, const char*> choices[] = {{"download", "تنزيل"}, {"read", "قراءة فقط"}, {"both", "كلاهما"}};
        for (const auto& [value, label] : choices) modes->add(QString::fromLatin1(value), u8(label));
        modes->setCurrent(form.accessMode);
        QObject::connect(modes, &kit::Segmented::chosen, q, [this](const QString& v) { form.accessMode = v; });
        body->addWidget(modes);
        body->addWidget(pair(labelled(QStringLiteral("مرّات التنزيل"), numberField("downloadLimit", &form.downloadLimit, QStringLiteral("بلا حدّ"))),
                             labelled(QStringLiteral("صالح (يوم)"), numberField("accessDays", &form.accessDays, QStringLiteral("للأبد")))));
        auto* pages = new QWidget;
        auto* pc = new QVBoxLayout(pages);
        pc->setContentsMargins(0, 0, 0, 0);
        pc->addWidget(new TipLabel(QStringLiteral("قراءة أول عدد من الصفحات فقط؟ (PDF وEPUB)"),
                                   QStringLiteral("في EPUB الصفحة ≈ ١٥٠٠ حرف. يقصّ الخادم الكتاب.")));
        pc->addWidget(numberField("pageLimit", &form.pageLimit, QStringLiteral("الكتاب كامل")));
        body->addWidget(pages);
        if (savedKind() != QLatin1String("file")) {
            auto* first = kit::paragraph(QStringLiteral("احفظ نوع التسليم أولًا، ثم ارفع الملفات."), AppTheme::TextRole::Label,
                                         AppTheme::Tone::Muted);
            first->setObjectName(QStringLiteral("saveKindFirst"));
            body->addWidget(first);
            return;
        }
        body->addWidget(kit::label(QStringLiteral("الملفات"), AppTheme::TextRole::BodyStrong));
        QPointer<DigitalProductScreen> self(q);
        for (const DigitalFileRow& f : setup->files()) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("digitalFileRow"));
            auto* rh = new QHBoxLayout(row);
            rh->setContentsMargins(0, AppTheme::space::xs, 0, AppTheme::space::xs);
            rh->addWidget(kit::icon(f.isSample ? QStringLiteral("book") : QStringLiteral("document_text"), digital_style::rowIcon,
                                    f.isSample ? digital_style::amber : digital_style::indigo));
            auto* texts = new QVBoxLayout;
            auto* name = kit::label(f.name, AppTheme::TextRole::BodyStrong);
            name->setObjectName(QStringLiteral("digitalFileName"));
            texts->addWidget(name);
            auto* size = kit::label((f.isSample ? QStringLiteral("عيّنة مجانية · ") : QString()) + digital_setup::sizeText(f.size),
                                    AppTheme::TextRole::Meta, AppTheme::Tone::Muted);
            size->setObjectName(QStringLiteral("digitalFileSize"));
            texts->addWidget(size);
            rh->addLayout(texts, 1);
            auto* remove = kit::link(QStringLiteral("احذف"), QStringLiteral("deleteDigitalFile"));
            remove->setProperty("danger", true);
            locked(remove);
            // Copies the row, since a later hydrate replaces setup and its rows before the button
            // is clicked; the guarded button pointer turns null if a redraw destroys it.
            const DigitalFileRow file = f;
            QPointer<QAbstractButton> pressed(remove);
            QObject::connect(remove, &QPushButton::clicked, q, [this, self, file, pressed] {
                if (self && !busy()) async::spawn(deleteFile(file, pressed));
            });
            rh->addWidget(remove);
            body->addWidget(row);
        }
        auto* uploads = new QHBoxLayout;
        auto* upload = new QPushButton(QStringLiteral("ارفع ملفًا"));
        upload->setObjectName(QStringLiteral("uploadDigitalFile"));
        auto* sample = new QPushButton(QStringLiteral("عيّنة مجانية (PDF)"));
        sample->setObjectName(QStringLiteral("uploadDigitalSample"));
        locked(upload);
        locked(sample);
        QObject::connect(upload, &QPushButton::clicked, q, [this, self, upload] {
            if (self && !busy()) async::spawn(uploadFile(false, upload));
        });
        QObject::connect(sample, &QPushButton::clicked, q, [this, self, sample] {
            if (self && !busy()) async::spawn(uploadFile(true, sample));
        });
        uploads->addWidget(upload, 1);
        uploads->addWidget(sample, 1);
        body->addLayout(uploads);
        body->addWidget(kit::label(QStringLiteral("حتى ٥٠ ميغابايت للملف."), AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
    }

    QWidget* figure(const char* name, const QString& value, const QString& label, const QColor& colour) {
        auto* box = new CardFrame;
        box->setObjectName(QString::fromLatin1(name));
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(AppTheme::space::sm, AppTheme::space::sm, AppTheme::space::sm, AppTheme::space::sm);
        auto* number = kit::label(value, AppTheme::TextRole::Heading);
        number->setObjectName(QString::fromLatin1(name) + QStringLiteral("Number"));
        number->setToneColor(colour);
        number->setAlignment(Qt::AlignCenter);
        col->addWidget(number);
        auto* caption = kit::label(label, AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
        caption->setAlignment(Qt::AlignCenter);
        col->addWidget(caption);
        return box;
    }

    void codesSection() {
        if (savedKind() != QLatin1String("codes")) {
            auto* first = kit::paragraph(QStringLiteral("احفظ نوع التسليم أولًا، ثم الصق الأكواد."), AppTheme::TextRole::Label,
                                         AppTheme::Tone::Muted);
            first->setObjectName(QStringLiteral("saveKindFirst"));
            body->addWidget(first);
            return;
        }
        // A set-up without code counts shows zeros in all three figures.
        const DigitalCodeCounts counts =
            setup->codes().value_or(DigitalCodeCounts{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});
        auto* figures = new QWidget;
        auto* fh = new QHBoxLayout(figures);
        fh->setContentsMargins(0, 0, 0, 0);
        fh->addWidget(figure("codesAvailable", counts.available, QStringLiteral("متوفّر"), digital_style::green), 1);
        fh->addWidget(figure("codesAssigned", counts.assigned, QStringLiteral("بِيع"), digital_style::ink), 1);
        fh->addWidget(figure("codesVoid", counts.voided, QStringLiteral("ملغى"), digital_style::grey), 1);
        body->addWidget(figures);
        const std::vector<DigitalVariantRow> variants = setup->variants();
        if (!variants.empty()) {
            auto* chips = new QWidget;
            auto* flow = new FlowLayout(AppTheme::space::sm, chips);
            for (const DigitalVariantRow& v : variants) {
                auto* chip = kit::label(v.name + QStringLiteral(": ") + QString::number(v.available.value_or(0)),
                                        AppTheme::TextRole::Meta);
                chip->setObjectName(QStringLiteral("variantCodesChip"));
                flow->addWidget(chip);
            }
            body->addWidget(chips);
            auto* target = new QComboBox;
            target->setObjectName(QStringLiteral("codesTarget"));
            for (const DigitalVariantRow& v : variants) target->addItem(v.name, v.id);
            target->addItem(QStringLiteral("مشتركة لكل الفئات"), QStringLiteral("shared"));
            // findData returns −1 for an id not in the list, which max turns into the first entry.
            target->setCurrentIndex(std::max(0, target->findData(codeTarget)));
            QObject::connect(target, &QComboBox::currentIndexChanged, q, [this, target](int) {
                codeTarget = target->currentData().toString();
            });
            body->addWidget(labelled(QStringLiteral("الأكواد لأي فئة؟"), target));
        }
        auto* codes = new QPlainTextEdit(codesText);
        codes->setObjectName(QStringLiteral("codesText"));
        codes->setLayoutDirection(Qt::LeftToRight);
        codes->setMinimumHeight(digital_style::lineHeight * digital_style::codesMinLines);
        codes->setMaximumHeight(digital_style::lineHeight * digital_style::codesMaxLines);
        QObject::connect(codes, &QPlainTextEdit::textChanged, q, [this, codes] { codesText = codes->toPlainText(); });
        body->addWidget(labelled(QStringLiteral("الصق الأكواد — كل كود في سطر"), codes));
        auto* add = new QPushButton(QStringLiteral("أضف الأكواد"));
        add->setObjectName(QStringLiteral("addCodes"));
        locked(add);
        QPointer<DigitalProductScreen> self(q);
        QObject::connect(add, &QPushButton::clicked, q, [this, self, add] {
            if (self && !busy()) async::spawn(addCodes(add));
        });
        body->addWidget(add);
        // Unlike the other fields, this switch saves at once through setBackorder instead of
        // waiting for the save button.
        auto* backorder = new AppSwitchListTile(QStringLiteral("تابع البيع عندما تنفد الأكواد"), setup->allowBackorder(), {},
                                                QStringLiteral("ينتظر الطلب ويُسلَّم تلقائيًا فور إضافتها."));
        backorder->setObjectName(QStringLiteral("allowBackorder"));
        backorder->setOnChanged([this, self](bool on) {
            if (self && !busy()) async::spawn(setBackorder(on));
        });
        locked(backorder);
        body->addWidget(backorder);
    }

    void manualSection() {
        // The immediately invoked lambda builds the time field inline so it can be wrapped in its
        // label.
        body->addWidget(labelled(QStringLiteral("وقت التسليم (يظهر للزبون)"),
                                 [&] {
                                     auto* eta = new QLineEdit(form.deliveryEta);
                                     eta->setObjectName(QStringLiteral("deliveryEta"));
                                     eta->setPlaceholderText(QStringLiteral("مثلاً: خلال ساعة"));
                                     QObject::connect(eta, &QLineEdit::textEdited, q, [this](const QString& t) { form.deliveryEta = t; });
                                     return eta;
                                 }()));
        body->addWidget(labelled(QStringLiteral("صالح (يوم)"), numberField("accessDays", &form.accessDays, QStringLiteral("للأبد"))));
        // The waiting deliveries are listed in the digital hub's first tab (a store that is not
        // digital has no such tab: its orders list holds them).
        const QString where = ApiClient::isDigitalOrService() ? QStringLiteral("«الرقمي والنقاط» ← «التسليمات»")
                                                              : QStringLiteral("«الطلبات»");
        auto* manualNote = kit::paragraph(
            bidi_text::isolateLatinRuns(QStringLiteral("بعد التأكيد يظهر الطلب في ") + where +
                                        QStringLiteral(". لشحن الألعاب أضف حقل «ID اللاعب» في حقول الزبون.")),
            AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
        manualNote->setObjectName(QStringLiteral("manualDeliveryNote"));
        body->addWidget(manualNote);
        auto* supplier = new AppSwitchListTile(QStringLiteral("سلّم عبر مزوّد (تلقائي)"), form.supplierEnabled, {},
                                               QStringLiteral("نرسل إلى المزوّد طلبًا موقّعًا فيه ID اللاعب، ويردّ هو بالتسليم."));
        supplier->setObjectName(QStringLiteral("supplierSwitch"));
        // Only the form changes, and the redraw shows or hides the address and secret fields; the
        // server learns of it on save.
        supplier->setOnChanged([this](bool on) {
            form.supplierEnabled = on;
            draw();
        });
        body->addWidget(supplier);
        if (!form.supplierEnabled) return;
        auto* url = kit::ltrField(QStringLiteral("supplierUrl"), QString());
        url->setText(form.supplierUrl);
        QObject::connect(url, &QLineEdit::textEdited, q, [this](const QString& t) { form.supplierUrl = t; });
        body->addWidget(labelled(QStringLiteral("رابط المزوّد (https)"), url));
        // The server reports only whether a secret is stored, never the secret, so the label
        // changes while the field starts empty.
        const bool stored = setup && setup->supplierHasSecret();
        auto* secret = kit::ltrField(QStringLiteral("supplierSecret"), QString());
        secret->setText(form.secret);
        QObject::connect(secret, &QLineEdit::textEdited, q, [this](const QString& t) { form.secret = t; });
        auto* generate = kit::link(QStringLiteral("ولّد"), QStringLiteral("generateSecret"));
        QPointer<QLineEdit> field(secret);
        // Fills both the form and the field, since setText does not fire textEdited.
        QObject::connect(generate, &QPushButton::clicked, q, [this, field] {
            form.secret = digital_setup::signingSecret(secureByte);
            if (field) field->setText(form.secret);
        });
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(secret, 1);
        h->addWidget(generate);
        auto* secretLabel = labelled(stored ? QStringLiteral("السرّ محفوظ — اكتب سرًّا جديدًا لتغييره") : QStringLiteral("سرّ التوقيع"), row);
        secretLabel->setObjectName(QStringLiteral("supplierSecretBox"));
        body->addWidget(secretLabel);
    }

    void membershipSection() {
        QLineEdit* days = numberField("membershipDays", &form.membershipDays, QString());
        body->addWidget(pair(labelled(QStringLiteral("المدّة (يوم)"), days),
                             labelled(QStringLiteral("خصم للأعضاء ٪"), numberField("membershipDiscount", &form.membershipDiscount, QStringLiteral("بلا")))));
        auto* chips = new QHBoxLayout;
        const std::pair<const char*, int> quick[] = {{"شهر", 30}, {"٣ أشهر", 90}, {"سنة", 365}};
        QPointer<QLineEdit> field(days);
        for (const auto& [label, n] : quick) {
            auto* chip = kit::link(u8(label), QStringLiteral("daysChip_") + QString::number(n));
            const QString text = QString::number(n);
            // The form is set directly for the same reason: setText on the field does not fire
            // textEdited.
            QObject::connect(chip, &QPushButton::clicked, q, [this, field, text] {
                form.membershipDays = text;
                if (field) field->setText(text);
            });
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        body->addLayout(chips);
        auto* scope = new AppSwitchListTile(QStringLiteral("تفتح كل المنتجات الرقمية (الملفات)"), form.scopeAll, {},
                                            form.scopeAll ? QStringLiteral("كل كتاب تضيفه يدخل تلقائيًا.")
                                                          : QStringLiteral("اختيار تصنيفات/منتجات بعينها من لوحة الويب."));
        scope->setObjectName(QStringLiteral("membershipScope"));
        scope->setOnChanged([this](bool on) {
            form.scopeAll = on;
            draw();
        });
        body->addWidget(scope);
        // Shown only when the set-up carries a count.
        if (setup && setup->includedCount()) {
            auto* included = kit::label(QStringLiteral("تشمل حاليًا ") + QString::number(*setup->includedCount()) + QStringLiteral(" منتجًا."),
                                        AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
            included->setObjectName(QStringLiteral("membershipIncluded"));
            body->addWidget(included);
        }
    }

    // A number field that holds text but no number is refused, never sent as "none".
    QCoro::Task<> save() {
        // Checked before any request; only the first field that holds text but no number is named.
        const QStringList unreadable = digital_setup::unreadableFields(form);
        if (!unreadable.isEmpty()) {
            common::showAppSnack(q, QStringLiteral("اكتب رقمًا في «") + unreadable.first() + QStringLiteral("»."), true);
            co_return;
        }
        // The body is built from the form as it is when save starts; later edits are not in it,
        // and hydrate then replaces the form with the server's answer.
        const Json body = digital_setup::saveBody(form);
        const QString id = productId;
        QPointer<DigitalProductScreen> self(q);
        std::function<QCoro::Task<>()> action = [this, self, id, body]() -> QCoro::Task<> {
            auto saving = DigitalSetupService::save(id, body);
            const ProductDigitalSetup saved = co_await std::move(saving);
            if (self) hydrate(saved);
        };
        auto running = run(saveButton, std::move(action), QStringLiteral("حُفظ ✓"));
        co_await std::move(running);
    }

    QCoro::Task<> setBackorder(bool on) {
        // Sends only the kind, the flag and the trimmed instructions, not the rest of the form. It
        // passes no button and no success text, so only a failure is shown.
        Json body = Json::object();
        body["digital_kind"] = "codes";
        body["allow_backorder"] = on;
        body["delivery_note"] = form.deliveryNote.trimmed().toStdString();
        const QString id = productId;
        QPointer<DigitalProductScreen> self(q);
        std::function<QCoro::Task<>()> action = [this, self, id, body]() -> QCoro::Task<> {
            auto saving = DigitalSetupService::save(id, body);
            const ProductDigitalSetup saved = co_await std::move(saving);
            if (self) hydrate(saved);
        };
        auto running = run(nullptr, std::move(action), QString());
        co_await std::move(running);
    }

    QCoro::Task<> reloadSetup() {
        QPointer<DigitalProductScreen> self(q);
        const QString id = productId;
        // Unlike load, goes through the view's run, and then hydrates and redraws in the same way.
        auto reading = view->run([id] { return DigitalSetupService::load(id); },
                                 [this](const ProductDigitalSetup& s) {
                                     hydrate(s);
                                     return true;
                                 });
        co_await std::move(reading);
    }

    QCoro::Task<> addCodes(QPointer<QAbstractButton> pressed) {
        const bool hasVariants = setup && !setup->variants().empty();
        // A variant id is sent only when the product has variants and the target is not "shared".
        const std::optional<QString> variant =
            hasVariants && codeTarget != QLatin1String("shared") ? std::optional<QString>(codeTarget) : std::nullopt;
        const QString id = productId;
        const QString text = codesText;
        QPointer<DigitalProductScreen> self(q);
        std::function<QCoro::Task<>()> action = [this, self, id, text, variant]() -> QCoro::Task<> {
            auto adding = DigitalSetupService::addCodes(id, text, variant);
            const QString message = co_await std::move(adding);
            if (!self) co_return;
            // Cleared before the reload so the redraw shows an empty box; the server's message
            // shows after the reload.
            codesText.clear();
            auto reloading = reloadSetup();
            co_await std::move(reloading);
            if (self) common::showAppSnack(q, message);
        };
        auto running = run(pressed, std::move(action), QString());
        co_await std::move(running);
    }

    QCoro::Task<> uploadFile(bool sample, QPointer<QAbstractButton> pressed) {
        QPointer<DigitalProductScreen> self(q);
        const QString title = sample ? QStringLiteral("اختر العيّنة (PDF)") : QStringLiteral("اختر الملف");
        const QStringList filters = sample ? QStringList{QStringLiteral("PDF (*.pdf)")} : QStringList{};
        // The picker runs before run() takes the lock, so the other actions stay usable while the
        // file is chosen. A cancelled or empty pick returns with nothing sent.
        auto picking = platform::filePicker().pickFiles(title, filters, false);
        const QStringList picked = co_await std::move(picking);
        if (!self || picked.isEmpty() || picked.first().isEmpty()) co_return;
        const QString path = picked.first();
        const QString id = productId;
        std::function<QCoro::Task<>()> action = [this, self, id, path, sample]() -> QCoro::Task<> {
            auto uploading = DigitalSetupService::upload(id, path, sample);
            co_await std::move(uploading);
            if (!self) co_return;
            auto reloading = reloadSetup();
            co_await std::move(reloading);
        };
        auto running = run(pressed, std::move(action), sample ? QStringLiteral("رُفعت العيّنة") : QStringLiteral("رُفع الملف"));
        co_await std::move(running);
    }

    QCoro::Task<> deleteFile(DigitalFileRow file, QPointer<QAbstractButton> pressed) {
        QPointer<DigitalProductScreen> self(q);
        // The undo window comes before the lock too; if it is cancelled, or the screen closes, no
        // request is made.
        auto waiting = common::undoWindow(q, QStringLiteral("عم ينحذف «") + file.name + QStringLiteral("»…"));
        const bool goAhead = co_await std::move(waiting);
        if (!self || !goAhead) co_return;
        const QString id = productId;
        const QString fileId = file.id;
        std::function<QCoro::Task<>()> action = [this, self, id, fileId]() -> QCoro::Task<> {
            auto deleting = DigitalSetupService::deleteFile(id, fileId);
            co_await std::move(deleting);
            if (!self) co_return;
            auto reloading = reloadSetup();
            co_await std::move(reloading);
        };
        auto running = run(pressed, std::move(action), QString());
        co_await std::move(running);
    }
};

DigitalProductScreen::DigitalProductScreen(QString productId, QString productName, std::optional<QString> suggestedKind,
                                           QWidget* parent)
    : kit::Page(QStringLiteral("التسليم الرقمي — ") + elided(productName), Body::Fill, parent), d(new Impl) {
    setObjectName(QStringLiteral("digitalProductScreen"));
    setPageKey(QStringLiteral("digital_product"), Aid::Lesson);
    // q and actions must be set before load, since hydrate's draw uses q for connections and
    // actions to register buttons.
    d->q = this;
    d->actions = new kit::SubmitGroup(this);
    d->productId = std::move(productId);
    d->suggestedKind = std::move(suggestedKind);
    auto* content = new QWidget;
    d->body = new QVBoxLayout(content);
    d->body->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter, AppTheme::space::lg);
    d->body->setSpacing(AppTheme::space::md);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("digitalSetupScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    // A failed first load shows the error with a retry and nothing to save: no defaults can
    // overwrite the stored set-up.
    d->view = new kit::LoadView(scroll, new FormSkeleton(digital_style::setupSkeletonRows));
    d->view->setErrorName(QStringLiteral("digitalSetupError"));
    setBody(d->view);
    Impl* impl = d.get();
    // The page's reload repeats the first load through the load view.
    kit::setReload(this, [impl] { impl->load(); }, kit::RefreshAction::None);
    d->load();
}

DigitalProductScreen::~DigitalProductScreen() = default;
