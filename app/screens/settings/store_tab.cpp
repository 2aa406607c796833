// The store tab: identity (logo, name, description, favicon), the store link, and what search
// engines read.

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "core/picked_files.h"
#include "platform/platform.h"
#include "screens/settings/varnu_card.h"
#include "screens/settings/settings_parts.h"
#include "screens/settings/settings_style.h"
#include "services/settings_service.h"
#include "widgets/danger_link.h"
#include "kit/ask.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "ui/app_icon.h"
#include "widgets/elided_label.h"
#include "widgets/fade_image.h"
#include "widgets/form_group.h"
#include "widgets/help_tip.h"

namespace settings_ui {

using settings_form::Values;

namespace {

// An outlined button whose icon gives way to the busy pulse while its action runs.
kit::BusyButton* outlinedAction(const QString& text, const QString& icon, const QString& name) {
    auto* button = new kit::BusyButton(text, name);
    button->setKind(QStringLiteral("outlined"));
    button->setIcon(app_icon::icon(icon, AppTheme::primary));
    return button;
}

// The pressed button is disabled while its action runs: its keyboard focus goes to its row
// first, or Qt would hand it to the next field (the store's name, selected whole), where the
// next key typed would replace it. The focus comes back to the button when the action ends.
// Connected before the lock's own press handler, so the focus leaves before the button locks.
void holdFocus(kit::SubmitGroup* actions, QWidget* row, QAbstractButton* button) {
    auto parked = std::make_shared<QString>();
    QObject::connect(button, &QAbstractButton::clicked, row, [row, parked] {
        // parkFocus gets the row both as the widget to search and as the one to take focus. Only a
        // non-empty returned name replaces the parked one, so a press that parks nothing leaves an
        // earlier name in place.
        const QString name = kit::parkFocus(row, row);
        if (!name.isEmpty()) *parked = name;
    });
    // Each holdFocus call keeps its own parked name, so when two buttons share one group only the
    // pressed button's connection restores focus. The name is cleared after use, so focus is
    // restored once per run, on the change to not running.
    QObject::connect(actions, &kit::SubmitGroup::runningChanged, row, [row, parked](bool running) {
        if (running || parked->isEmpty()) return;
        kit::restoreFocus(row, *parked);
        parked->clear();
    });
}

// A grey icon on a light tile, in place of a picture.
QWidget* iconTile(const QString& icon, int box, double radius, int iconPx) {
    return kit::iconBox(icon, iconPx, AppTheme::muted, settings_style::tileFill, box, radius);
}

// ---------------------------------------------------------------- the images

enum class Image { Logo, Favicon };

const QString kNotAPicture = QStringLiteral("تعذّرت قراءة الملف كصورة — اختر صورة PNG أو JPG.");

// Picks a picture, keeps a private copy of it (the picked file may go; `kept` names it until
// it is released) and uploads it: the logo scaled and re-encoded by the picker, the favicon
// as it is. Nothing happens when nothing was picked.
QCoro::Task<> uploadPicked(QPointer<SettingsState> s, Image which, std::shared_ptr<QStringList> kept) {
    // Logo: width 1024 and quality 80 go to the picker. Favicon: 0 and 0.
    const int width = which == Image::Logo ? 1024 : 0;
    const int quality = which == Image::Logo ? 80 : 0;
    std::optional<QString> picked;
    {
        // The file dialog is a question, not the upload yet: the button stays locked, unpulsed.
        kit::QuietBusy choosing;
        auto picking = platform::filePicker().pickImage(width, quality);
        picked = co_await std::move(picking);
    }
    // Both a cancelled dialog and a state that went away while the dialog was open end here,
    // before any copy is made, so there is nothing to release.
    if (!picked || !s) co_return;
    const QStringList one{*picked};
    auto keeping = PickedFiles::keep(one);
    *kept = co_await std::move(keeping);
    if (!s) co_return;
    // Falls back to the picked path itself when keep returned no entry at index 0.
    const QString path = kept->value(0, *picked);
    std::optional<QString> url;
    if (which == Image::Logo) {
        auto uploading = SettingsService::uploadLogo(path);
        url = co_await std::move(uploading);
    } else {
        auto uploading = SettingsService::uploadFavicon(path);
        url = co_await std::move(uploading);
    }
    // Reached only when the upload returned. Here the copy is released and the list emptied. If
    // the upload threw, the list is still full and pickImage releases it instead.
    auto releasing = PickedFiles::release(*kept);
    co_await std::move(releasing);
    kept->clear();
    // Checked again because the upload and the release were awaited. The returned URL is written
    // only into a state that still exists.
    if (!s) co_return;
    (which == Image::Logo ? s->v.logoUrl : s->v.faviconUrl) = url;
    s->touch();
    // Only the logo is also passed to ApiClient::setStoreLogo. The favicon has no such step.
    if (which == Image::Logo) {
        auto storing = ApiClient::setStoreLogo(url);
        co_await std::move(storing);
    }
    // The state is checked once more after setStoreLogo was awaited. The snack's text names the
    // image that changed.
    if (s) common::showAppSnack(s->screen, which == Image::Logo ? QStringLiteral("تم رفع الشعار") : QStringLiteral("تم حفظ الأيقونة"));
}

// The upload button's work; its row's lock shows a failure. The private copy goes in every
// outcome.
QCoro::Task<> pickImage(QPointer<SettingsState> s, Image which) {
    if (!s) co_return;
    // Created for each press and shared with uploadPicked, so copies still held when the upload
    // fails midway can be released here.
    auto kept = std::make_shared<QStringList>();
    auto uploading = uploadPicked(s, which, kept);
    // attempt turns a thrown failure into a value, so the release below runs before the error is
    // thrown on.
    auto trying = async::attempt(std::move(uploading));
    const async::Attempt<void> done = co_await std::move(trying);
    // Non-empty only when uploadPicked failed between keeping the copy and its own release.
    if (!kept->isEmpty()) {
        auto releasing = PickedFiles::release(*kept);
        co_await std::move(releasing);
    }
    if (done) co_return;
    // A picked file that is not a picture the program can read is said in its own words.
    if (done.failure().as<platform::Unavailable>()) throw UserFacingError(kNotAPicture);
    std::rethrow_exception(done.failure().error);
}

// Mirrors the upload: the service removes the file, then the matching field is reset, and for the
// logo setStoreLogo is sent an empty optional. No snack is shown. A failure is not caught here, so
// it reaches the button's lock.
QCoro::Task<> removeImage(QPointer<SettingsState> s, Image which) {
    if (!s) co_return;
    if (which == Image::Logo) {
        auto removing = SettingsService::removeLogo();
        co_await std::move(removing);
    } else {
        auto removing = SettingsService::removeFavicon();
        co_await std::move(removing);
    }
    // The state is checked again after the awaited removal, before it is changed.
    if (!s) co_return;
    (which == Image::Logo ? s->v.logoUrl : s->v.faviconUrl).reset();
    s->touch();
    if (which == Image::Logo) {
        const std::optional<QString> none;
        auto storing = ApiClient::setStoreLogo(none);
        co_await std::move(storing);
    }
}

// A picture from `url` covering a square, or `fallback` when there is none or it fails.
QWidget* squarePicture(const std::optional<QString>& url, int side, double radius, const QString& fallbackIcon,
                       const QString& failedIcon, int iconPx) {
    // Without an address no network image is made. The fallback tile takes its place at the same
    // side and radius.
    if (!url) return iconTile(fallbackIcon, side, radius, iconPx);
    FadeImageOptions options;
    options.width = side;
    options.height = side;
    options.fit = ImageFit::Cover;
    options.radius = radius;
    options.headers = ApiClient::imageAuthHeaders(QUrl(*url));
    // failedIcon is used only when loading fails. So the logo shows building_shop for no picture
    // and image for a failed one, while the favicon passes globe for both.
    options.errorBuilder = [failedIcon, side, radius, iconPx] { return iconTile(failedIcon, side, radius, iconPx); };
    auto* image = FadeImage::network(*url, options);
    image->setFixedSize(side, side);
    return image;
}

// Swaps the picture of a holder when the address it shows changed.
class PictureSlot : public QWidget {
public:
    using Make = std::function<QWidget*(const std::optional<QString>&)>;
    // make_ builds the picture for an address. The slot holds nothing until the first showUrl.
    PictureSlot(int side, Make make) : make_(std::move(make)) {
        setFixedSize(side, side);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
    }
    void showUrl(const std::optional<QString>& url) {
        // The first call always builds, even for an empty address. Later calls with the same
        // address return here, so a refresh does not rebuild a network image. Example: empty then
        // empty builds once; a later "a.png" rebuilds.
        if (shown_ && url == url_) return;
        shown_ = true;
        url_ = url;
        // The old picture is deleted later, not at once. current_ is a QPointer, so it reads null
        // if that picture is already gone.
        if (current_) current_->deleteLater();
        current_ = make_(url);
        // The object name tells a real picture ("picture") from a fallback tile ("noPicture").
        current_->setObjectName(url ? QStringLiteral("picture") : QStringLiteral("noPicture"));
        layout()->addWidget(current_);
    }

private:
    Make make_;
    // False until the first showUrl, so an initial empty address, though equal to url_, is still
    // built.
    bool shown_ = false;
    std::optional<QString> url_;
    QPointer<QWidget> current_;
};

// The logo: preview, "رفع شعار"/"تغيير" and "حذف".
class LogoRow : public QWidget {
public:
    // Keeps the state pointer without owning it. refresh reads s_ directly, so the row must not
    // outlive the state.
    explicit LogoRow(SettingsState* s) : s_(s) {
        setObjectName(QStringLiteral("logoRow"));
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(AppTheme::space::md);
        preview_ = new PictureSlot(settings_style::logoPreview, [](const std::optional<QString>& url) {
            return squarePicture(url, settings_style::logoPreview, settings_style::logoRadius,
                                 QStringLiteral("building_shop"), QStringLiteral("image"), AppTheme::size::icon);
        });
        preview_->setObjectName(QStringLiteral("logoPreview"));
        h->addWidget(preview_);
        auto* col = new QVBoxLayout;
        col->addWidget(kit::label(QStringLiteral("شعار المتجر"), AppTheme::TextRole::BodyStrong));
        auto* buttons = new QHBoxLayout;
        // The label starts empty. refresh, at the end of the constructor, sets it from whether a
        // logo exists.
        upload_ = outlinedAction(QString(), QStringLiteral("image"), QStringLiteral("uploadLogo"));
        remove_ = dangerLink(QStringLiteral("حذف"), QStringLiteral("removeLogo"));
        // Upload and removal never overlap.
        auto* actions = new kit::SubmitGroup(this);
        // The actions capture a QPointer rather than s_. A press after the state is gone then ends
        // at the first check in pickImage or removeImage.
        QPointer<SettingsState> state(s);
        // holdFocus is wired before submit, as its own comment requires, so focus leaves each
        // button before the group locks it.
        holdFocus(actions, this, upload_);
        holdFocus(actions, this, remove_);
        actions->submit(upload_, [state] { return pickImage(state, Image::Logo); });
        actions->submit(remove_, [state] { return removeImage(state, Image::Logo); });
        buttons->addWidget(upload_);
        buttons->addWidget(remove_);
        buttons->addStretch(1);
        col->addLayout(buttons);
        h->addLayout(col, 1);
        // Builds the first preview and sets the button label and the removal's visibility. Without
        // this call the slot would stay empty.
        refresh();
    }
    void refresh() {
        // The preview is rebuilt only when logoUrl changed, because PictureSlot ignores a repeated
        // address.
        preview_->showUrl(s_->v.logoUrl);
        upload_->setLabel(s_->v.logoUrl ? QStringLiteral("تغيير") : QStringLiteral("رفع شعار"));
        // Removal is offered only when a logo exists.
        remove_->setVisible(s_->v.logoUrl.has_value());
    }

private:
    SettingsState* s_;
    PictureSlot* preview_;
    kit::BusyButton* upload_;
    QPushButton* remove_;
};

// The favicon: a browser tab drawn small, and its buttons.
class FaviconRow : public QWidget {
public:
    // Same wiring as LogoRow. The preview, though, is a mock browser tab whose title follows the
    // store's name.
    explicit FaviconRow(SettingsState* s) : s_(s) {
        setObjectName(QStringLiteral("faviconRow"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(AppTheme::space::sm);
        col->addWidget(kit::label(QStringLiteral("أيقونة المتجر (favicon)"), AppTheme::TextRole::BodyStrong));

        // The browser is drawn as browsers are: left to right whatever the page's direction.
        auto* frame = new QFrame;
        frame->setObjectName(QStringLiteral("browserTabMock"));
        frame->setLayoutDirection(Qt::LeftToRight);
        frame->setAutoFillBackground(true);
        QPalette framePalette = frame->palette();
        framePalette.setColor(QPalette::Window, settings_style::tileFill);
        frame->setPalette(framePalette);
        auto* fh = new QHBoxLayout(frame);
        fh->setContentsMargins(AppTheme::space::sm, AppTheme::space::sm, AppTheme::space::sm, 0);
        auto* tab = new QWidget;
        tab->setAutoFillBackground(true);
        QPalette tabPalette = tab->palette();
        tabPalette.setColor(QPalette::Window, AppTheme::surface);
        tab->setPalette(tabPalette);
        auto* th = new QHBoxLayout(tab);
        th->setContentsMargins(AppTheme::space::sm, AppTheme::space::xs, AppTheme::space::sm, AppTheme::space::xs);
        th->setSpacing(AppTheme::space::sm);
        // The tab icon uses globe both for no picture and for a failed one, at the slot's own
        // size.
        icon_ = new PictureSlot(settings_style::tabIcon, [](const std::optional<QString>& url) {
            return squarePicture(url, settings_style::tabIcon, settings_style::tabIconRadius, QStringLiteral("globe"),
                                 QStringLiteral("globe"), settings_style::tabIcon);
        });
        icon_->setObjectName(QStringLiteral("tabIcon"));
        th->addWidget(icon_);
        title_ = new ElidedLabel;
        title_->setObjectName(QStringLiteral("tabTitle"));
        // The title keeps right-to-left direction inside the left-to-right frame, so the name
        // reads in its own direction.
        title_->setLayoutDirection(Qt::RightToLeft);
        th->addWidget(title_, 1);
        th->addWidget(kit::label(QStringLiteral("×"), AppTheme::TextRole::Meta, AppTheme::Tone::Muted));
        // The tab keeps settings_style::browserTabWidth whatever the title's length. The stretch
        // after it holds the tab at the frame's start.
        tab->setFixedWidth(settings_style::browserTabWidth);
        fh->addWidget(tab);
        fh->addStretch(1);
        col->addWidget(frame);

        auto* buttons = new QHBoxLayout;
        upload_ = outlinedAction(QString(), QStringLiteral("image"), QStringLiteral("uploadFavicon"));
        remove_ = dangerLink(QStringLiteral("حذف"), QStringLiteral("removeFavicon"));
        // This group is separate from LogoRow's, so favicon and logo actions are grouped apart.
        auto* actions = new kit::SubmitGroup(this);
        QPointer<SettingsState> state(s);
        holdFocus(actions, this, upload_);
        holdFocus(actions, this, remove_);
        actions->submit(upload_, [state] { return pickImage(state, Image::Favicon); });
        actions->submit(remove_, [state] { return removeImage(state, Image::Favicon); });
        buttons->addWidget(upload_);
        buttons->addWidget(remove_);
        buttons->addStretch(1);
        col->addLayout(buttons);
        col->addWidget(kit::paragraph(QStringLiteral("الصورة الصغيرة التي تظهر في تبويب المتصفح. الأفضل صورة مربعة بسيطة (حرف أو رمز من شعارك). إن لم ترفع أيقونة نستخدم شعارك."),
                                      AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
        refresh();
    }
    void refresh() {
        // The logo stands in for a missing favicon in the picture only.
        icon_->showUrl(s_->v.faviconUrl ? s_->v.faviconUrl : s_->v.logoUrl);
        // A name that is empty or only whitespace shows a fixed placeholder title.
        const QString name = s_->v.storeName.trimmed();
        title_->setText(name.isEmpty() ? QStringLiteral("كافريل") : name);
        // The label and the removal below follow faviconUrl alone. With a logo but no favicon, the
        // tab shows the logo, the button still offers an upload, and removal stays hidden.
        upload_->setLabel(s_->v.faviconUrl ? QStringLiteral("تغيير") : QStringLiteral("رفع أيقونة"));
        remove_->setVisible(s_->v.faviconUrl.has_value());
    }

private:
    SettingsState* s_;
    PictureSlot* icon_;
    ElidedLabel* title_;
    kit::BusyButton* upload_;
    QPushButton* remove_;
};

// Holds the logo row, the name and description fields, and a fold whose callback builds the
// favicon row.
class IdentityPart : public SettingsPart {
public:
    using SettingsPart::SettingsPart;

protected:
    void build(QVBoxLayout* col) override {
        col->addWidget(sectionHeader(QStringLiteral("هوية المتجر"),
                                     QStringLiteral("اسم متجرك وشعاره ووصفه — هيك بيشوفوه الزبائن بالمتجر وبنتائج البحث."),
                                     QStringLiteral("settings.logo"), QString::fromLatin1(kIdentitySection)));
        logo_ = new LogoRow(s_);
        col->addWidget(logo_);
        col->addWidget(kit::captioned(QStringLiteral("اسم المتجر"), textField(QStringLiteral("storeName"), &Values::storeName)));
        col->addWidget(kit::captioned(QStringLiteral("وصف المتجر"),
                                textArea(QStringLiteral("storeDescription"), &Values::storeDescription, 2)));
        // The fold's callback may run after this part is gone, hence the QPointer. In that case
        // the callback returns an empty list.
        QPointer<IdentityPart> self(this);
        auto* fold = new FoldGroup(QStringLiteral("أيقونة المتجر بالمتصفّح (اختياري)"), [self]() -> QList<QWidget*> {
            if (!self) return {};
            auto* row = new FaviconRow(self->s_);
            // Kept so refresh can reach the row. favicon_ stays null until the callback has built
            // it.
            self->favicon_ = row;
            return {row};
        });
        fold->setSubtitle(QStringLiteral("فاضية = الشعار"));
        fold->setObjectName(QStringLiteral("faviconTile"));
        fold->header()->setObjectName(QStringLiteral("faviconTileHeader"));
        col->addWidget(fold);
    }
    void refresh() override {
        logo_->refresh();
        // The favicon row is refreshed only once it exists.
        if (favicon_) favicon_->refresh();
    }

private:
    // Set in build. refresh assumes build has already run.
    LogoRow* logo_ = nullptr;
    QPointer<FaviconRow> favicon_;
};

// ---------------------------------------------------------------- the store link

// The store's new subdomain, and the session moved onto what the store gave.
QCoro::Task<> applySubdomain(QString wanted) {
    // The server's reply decides the final name: a non-empty "subdomain" field wins, otherwise the
    // requested one is used. Example: asking for "my-store" with a reply lacking the field passes
    // "my-store" along with the reply's storefront_url.
    auto changing = SettingsService::changeSubdomain(wanted);
    const Json data = co_await std::move(changing);
    const QString given = formatters::asString(json::field(data, "subdomain"));
    const QString storefront = formatters::asString(json::field(data, "storefront_url"));
    // Only one DNS label becomes the API host; anything else is refused here.
    auto updating = ApiClient::updateSubdomain(given.isEmpty() ? wanted : given, storefront);
    co_await std::move(updating);
}

// The change button's work: asked first, then sent; its lock shows a failure in the server's
// words or the general ones (the preferences store refusing to write, say).
QCoro::Task<> changeSubdomain(QPointer<SettingsState> s) {
    if (!s) co_return;
    // Trimmed and lowercased first, so "  My-Store " is sent as "my-store". An empty value, or one
    // equal to the current subdomain, ends here with no dialog and no request.
    const QString wanted = s->v.subdomain.trimmed().toLower();
    if (wanted.isEmpty() || wanted == ApiClient::subdomain.value_or(QString())) co_return;
    QWidget* context = s->screen;
    // The screen is the dialog's parent. Without one, the change is neither asked nor sent.
    if (!context) co_return;
    bool confirmed = false;
    {
        // As in uploadPicked, only the question runs without the busy pulse. The request after the
        // block pulses as usual.
        kit::QuietBusy asking;
        kit::ConfirmOptions named;
        named.objectName = QStringLiteral("changeSubdomainDialog");
        auto confirming =
            kit::confirm(context, QStringLiteral("تغيير رابط المتجر"),
                         QStringLiteral("سيصبح رابط متجرك: ") + wanted + QLatin1Char('.') + ApiClient::serviceDomain() +
                             QStringLiteral(" — انتبه: ستتوقف كل الروابط القديمة التي شاركتها عن العمل. هل أنت متأكد؟"),
                         QStringLiteral("تأكيد"), false, named);
        confirmed = co_await std::move(confirming);
    }
    // A closed state or a refusal ends without a request. An error from applySubdomain is not
    // caught here and reaches the button's lock.
    if (!s || !confirmed) co_return;
    auto changing = applySubdomain(wanted);
    co_await std::move(changing);
    if (s) common::showAppSnack(s->screen, QStringLiteral("تم تغيير رابط متجرك ✅"));
}

class LinkPart : public SettingsPart {
public:
    using SettingsPart::SettingsPart;

protected:
    void build(QVBoxLayout* col) override {
        col->addWidget(sectionHeader(QStringLiteral("رابط المتجر"),
                                     QStringLiteral("هذا عنوان متجرك الذي تشاركه مع زبائنك. تغييره يوقف الروابط القديمة.")));
        auto* row = new QWidget;
        // Field and suffix run left to right, so the address reads as typed text followed by "."
        // and the service domain.
        row->setLayoutDirection(Qt::LeftToRight);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(AppTheme::space::xs);
        auto* field = textField(QStringLiteral("subdomainField"), &Values::subdomain);
        field->setLayoutDirection(Qt::LeftToRight);
        field->setPlaceholderText(QStringLiteral("my-store"));
        // These hints ask an on-screen keyboard for URL characters without capitals. They do not
        // restrict typing, and changeSubdomain lowercases the value anyway.
        field->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
        h->addWidget(field, 1);
        auto* suffix = kit::label(QLatin1Char('.') + ApiClient::serviceDomain(), AppTheme::TextRole::Body,
                                  AppTheme::Tone::Muted);
        suffix->setObjectName(QStringLiteral("subdomainSuffix"));
        h->addWidget(suffix);
        col->addWidget(kit::captioned(QStringLiteral("الرابط"), row));
        col->addWidget(kit::label(QStringLiteral("حروف إنجليزية صغيرة وأرقام وشرطات فقط."), AppTheme::TextRole::Caption,
                                  AppTheme::Tone::Muted));
        auto* button = outlinedAction(QStringLiteral("تغيير الرابط"), QStringLiteral("link"), QStringLiteral("changeSubdomain"));
        // Same focus and lock wiring as the picture rows, with a single button.
        QPointer<SettingsState> state(s_);
        auto* actions = new kit::SubmitGroup(this);
        holdFocus(actions, this, button);
        actions->submit(button, [state] { return changeSubdomain(state); });
        auto* line = new QHBoxLayout;
        line->addWidget(button);
        line->addStretch(1);
        col->addLayout(line);
    }
};

// ---------------------------------------------------------------- search engines

QString feedAddress(QString storefront) {
    while (storefront.endsWith(QLatin1Char('/'))) storefront.chop(1);
    // The loop above drops every trailing slash first, so a storefront ending in "/" or "//" still
    // gets exactly one slash before google-feed.xml.
    return storefront + QStringLiteral("/google-feed.xml");
}

QWidget* feedCard() {
    auto* card = new kit::TapCard;
    card->setObjectName(QStringLiteral("googleFeedCard"));
    card->setFill(settings_style::feedFill);
    card->setBorder(AppTheme::outline);
    card->setFocusPolicy(Qt::NoFocus);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
    col->addWidget(kit::label(QStringLiteral("اعرض منتجاتك بـ«التسوّق» على جوجل"), AppTheme::TextRole::BodyStrong));
    col->addWidget(kit::paragraph(QStringLiteral("من Google Merchant Center: الإعدادات ← مصادر البيانات ← إضافة منتجات من ملف ← أدخل رابط ملفك، والصق هذا الرابط واجعل السحب يوميًا."),
                                  AppTheme::TextRole::Meta, AppTheme::Tone::Muted));
    // An empty storefront URL would give only the path. SearchPart adds this card only when the
    // URL is not empty.
    const QString address = feedAddress(ApiClient::storefrontUrl.value_or(QString()));
    auto* row = new QWidget;
    row->setLayoutDirection(Qt::LeftToRight);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* text = kit::label(address, AppTheme::TextRole::Meta);
    text->setObjectName(QStringLiteral("feedAddress"));
    // Selectable, so the address can be copied by hand as well as by the button.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = text->font();
    mono.setStyleHint(QFont::Monospace);
    // The style hint and the family list both ask for a monospace face, so a system without the
    // first family still falls back to one.
    mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    text->setFont(mono);
    h->addWidget(text, 1);
    auto* copy = new QPushButton;
    copy->setObjectName(QStringLiteral("copyFeed"));
    copy->setProperty("kind", "text");
    copy->setIcon(app_icon::icon(QStringLiteral("copy"), AppTheme::primary));
    copy->setToolTip(QStringLiteral("انسخ الرابط"));
    // The address is captured when the card is built, so a later change of storefrontUrl does not
    // reach an existing card.
    QObject::connect(copy, &QPushButton::clicked, copy, [copy, address] {
        platform::clipboard().setText(address);
        common::showAppSnack(copy, QStringLiteral("نسخنا الرابط"));
    });
    h->addWidget(copy);
    col->addWidget(row);
    return card;
}

class SearchPart : public SettingsPart {
public:
    using SettingsPart::SettingsPart;

protected:
    void build(QVBoxLayout* col) override {
        col->addWidget(sectionHeader(QStringLiteral("الظهور بجوجل والذكاء الاصطناعي"),
                                     QStringLiteral("جوجل وChatGPT وأمثالهم بيقرؤوا بيانات متجرك ليعرضوه بالنتائج. كل خانة فاضية هون بتقلّل فرصتك.")));
        auto* title = textField(QStringLiteral("seoTitle"), &Values::seoTitle);
        // 70 is the same limit the counter shows in refresh.
        title->setMaxLength(70);
        titleCount_ = kit::label(QString(), AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
        titleCount_->setObjectName(QStringLiteral("seoTitleCount"));
        col->addWidget(kit::captioned(QStringLiteral("عنوان البحث"), title, QStringLiteral("50–60 حرف فيها اسم محلّك وشو بتبيع")));
        col->addWidget(titleCount_);
        description_ = textArea(QStringLiteral("seoDescription"), &Values::seoDescription, 3);
        // QPlainTextEdit has no maximum length, so the limit is enforced after each change: longer
        // text is cut to its first 170 characters and the cursor moved to the end. setPlainText
        // fires textChanged again, and that second call sees 170 and returns.
        connect(description_, &QPlainTextEdit::textChanged, this, [this] {
            // At most 170 characters, as a counted field refuses more.
            const QString text = description_->toPlainText();
            if (text.size() <= 170) return;
            description_->setPlainText(text.left(170));
            description_->moveCursor(QTextCursor::End);
        });
        descriptionCount_ = kit::label(QString(), AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
        descriptionCount_->setObjectName(QStringLiteral("seoDescriptionCount"));
        col->addWidget(kit::captioned(QStringLiteral("وصف البحث"), description_,
                                QStringLiteral("150–160 حرف بتظهر تحت العنوان بنتيجة جوجل")));
        col->addWidget(descriptionCount_);
        auto* google = textField(QStringLiteral("googleVerification"), &Values::googleVerification);
        google->setLayoutDirection(Qt::LeftToRight);
        col->addWidget(kit::captioned(QStringLiteral("رمز التحقق من Google Search Console"), google,
                                QStringLiteral("الصق الرمز أو وسم meta كامل — منطلّع الرمز لحالنا")));
        // The feed card appears only when a storefront URL is known at build time.
        if (!ApiClient::storefrontUrl.value_or(QString()).isEmpty()) col->addWidget(feedCard());
        // The card fetches its own status and stays hidden until that status has loaded.
        col->addWidget(new VarnuCard);
        auto* bing = textField(QStringLiteral("bingVerification"), &Values::bingVerification);
        bing->setLayoutDirection(Qt::LeftToRight);
        col->addWidget(kit::captioned(QStringLiteral("رمز التحقق من Bing Webmaster"), bing));
    }
    void refresh() override {
        // Counts are QString sizes in UTF-16 code units. A 55-character title shows "55/70".
        titleCount_->setText(QString::number(s_->v.seoTitle.size()) + QStringLiteral("/70"));
        descriptionCount_->setText(QString::number(s_->v.seoDescription.size()) + QStringLiteral("/170"));
    }

private:
    QLabel* titleCount_ = nullptr;
    QLabel* descriptionCount_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
};

}  // namespace

// Every tab gets the identity part. When posOnly is set, the link and search parts are left out,
// giving one part instead of three.
std::vector<SettingsPart*> storeTabParts(SettingsState* s) {
    std::vector<SettingsPart*> parts = {new IdentityPart(s, settings_form::Store)};
    if (!s->posOnly) {
        parts.push_back(new LinkPart(s, settings_form::Store));
        parts.push_back(new SearchPart(s, settings_form::Store));
    }
    return parts;
}

}  // namespace settings_ui
