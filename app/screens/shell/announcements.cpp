/*
 * Shows, in a fixed order, what the announcement service returns at start-up. First comes an
 * update prompt when the running version is older than the latest. Next, each announcement appears
 * as a dialog, marked read once it closes. Last comes a community invitation, only when neither of
 * those showed anything. Each step awaits the previous sheet or dialog, and the context is checked
 * through a QPointer between steps so nothing opens once it is gone.
 */
#include "screens/shell/announcements.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/attempt.h"
#include "core/platform_env.h"
#include "core/prefs.h"
#include "services/announcement_service.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "ui/theme.h"
#include "widgets/fade_image.h"

namespace announcements {

namespace {

const QColor kUpdateAccent = AppTheme::orderBlue;
const QColor kWhatsappGreen = AppTheme::whatsapp;

QList<qint64> versionNumbers(const QString& version) {
    QList<qint64> out;
    // Anything after '+' is dropped, and each dot-separated segment keeps only its digits.
    // "2.10.3-beta+45" gives [2, 10, 3]. A segment with no digits counts as 0.
    const QString core = version.section(QLatin1Char('+'), 0, 0);
    for (const QString& segment : core.split(QLatin1Char('.'))) {
        QString digits;
        for (QChar c : segment) {
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
        }
        // Reading at most 18 digits keeps each value below 10^18, within qint64.
        out << (digits.isEmpty() ? 0 : digits.left(18).toLongLong());
    }
    return out;
}

QWidget* iconTile(const QString& icon, const QColor& accent, int size) {
    // The glyph is half the tile and the corner radius a quarter. A 52 tile gets a 26 icon and
    // radius 13.
    return kit::iconBox(icon, size / 2, accent, AppTheme::tileBg(accent), size, size / 4);
}

QLabel* plain(const QString& text, kit::TextRole role, kit::Tone tone = kit::Tone::Ink) {
    return kit::paragraph(text, role, tone);
}

// `kind`: the theme's button style of the accent ("info" for updates, "whatsapp").
QPushButton* filledButton(const QString& text, const char* kind, const QString& icon) {
    auto* b = new QPushButton(text);
    b->setMinimumHeight(44);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("kind", kind);
    if (!icon.isEmpty()) b->setIcon(app_icon::icon(icon, AppTheme::onPrimary, AppTheme::size::iconSm));
    return b;
}

}  // namespace

bool isOutdated(const QString& running, const QString& latest) {
    const QList<qint64> a = versionNumbers(running);
    const QList<qint64> b = versionNumbers(latest);
    // Missing segments count as 0, so "1.2" equals "1.2.0". The first differing segment decides:
    // "1.9" against "1.10" compares 9 < 10, so it is outdated. Equal versions are not outdated.
    const int n = qMax(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        const qint64 x = i < a.size() ? a[i] : 0;
        const qint64 y = i < b.size() ? b[i] : 0;
        if (x != y) return x < y;
    }
    return false;
}

QCoro::Task<> showUpdateSheet(QWidget* context, QString latestVersion, QString updateUrl, bool shownBefore) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("updateSheet"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(AppTheme::space::lg + AppTheme::space::xs, AppTheme::space::lg + AppTheme::space::xs, AppTheme::space::lg + AppTheme::space::xs, AppTheme::space::lg + AppTheme::space::xs);
    col->setSpacing(AppTheme::space::md);
    col->addWidget(iconTile(QStringLiteral("arrow_sync:filled"), kUpdateAccent, 52), 0, Qt::AlignHCenter);
    col->addWidget(plain(QStringLiteral("تحديث جديد متوفّر"), kit::TextRole::Title));
    col->addWidget(plain(QStringLiteral("صدرت نسخة أحدث من البرنامج (") + latestVersion +
                             QStringLiteral("). نزّل المثبّت الجديد وشغّلو فوق النسخة الحالية — بيسكّر البرنامج لحالو وبتضل بياناتك وإعداداتك كما هي."),
                         kit::TextRole::Body, kit::Tone::Muted));
    auto* button = filledButton(QStringLiteral("نزّل التحديث"), "info", QStringLiteral("arrow_sync:filled"));
    button->setObjectName(QStringLiteral("updateDownload"));
    col->addWidget(button);
    QPointer<QWidget> sheet(content);
    // The click starts its own task through async::run. The QPointer guards the close that follows
    // the awaited launch.
    QObject::connect(button, &QPushButton::clicked, content, [sheet, updateUrl, shownBefore] {
        async::run([sheet, updateUrl, shownBefore]() -> QCoro::Task<> {
            (void)co_await platform_env::launchExternalSafe(updateUrl);
            // From the second prompt on the sheet stays until the installer closes the program.
            if (sheet && !shownBefore) app_sheet::close(sheet);
        });
    });
    app_sheet::SheetOptions options;
    // The first prompt for a version can be dismissed. Once the pref says it was shown before, the
    // sheet cannot be, and the download button leaves it open.
    options.isDismissible = !shownBefore;
    (void)co_await app_sheet::showAppSheet(context, content, options);
}

QCoro::Task<> showOne(QWidget* context, Announcement a) {
    // Only kind "update" gets the update accent and icon. Every other kind uses the primary colour
    // and the alert icon.
    const bool update = a.kind == QStringLiteral("update");
    const QColor accent = update ? kUpdateAccent : AppTheme::primary;
    const QString icon = update ? QStringLiteral("arrow_sync:filled") : QStringLiteral("alert");
    auto* dialog = new AlertDialog(QString());
    dialog->setObjectName(QStringLiteral("announcementDialog"));
    dialog->setProperty("announcementId", a.id);
    dialog->titleLabel()->hide();
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(AppTheme::space::sm + AppTheme::space::xxs);
    if (a.imageUrl) {
        FadeImage::Options options;
        options.fit = ImageFit::Cover;
        options.height = 160;
        // A failed image collapses to zero height, so the dialog leaves no gap.
        options.errorBuilder = [] {
            auto* w = new QWidget;
            w->setFixedHeight(0);
            return w;
        };
        col->addWidget(FadeImage::network(*a.imageUrl, options));
    }
    auto* head = new QWidget;
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AppTheme::space::sm + AppTheme::space::xxs);
    row->addWidget(iconTile(icon, accent, 38));
    auto* title = plain(a.title, kit::TextRole::Heading);
    title->setObjectName(QStringLiteral("announcementTitle"));
    row->addWidget(title, 1);
    col->addWidget(head);
    auto* text = plain(a.body, kit::TextRole::Body, kit::Tone::Muted);
    text->setObjectName(QStringLiteral("announcementBody"));
    col->addWidget(text);
    dialog->setContent(body);
    // With an action URL the dialog has two buttons: open, labelled by actionLabel or a default,
    // and later. Without one there is a single close button.
    if (a.actionUrl) {
        dialog->addAction(a.actionLabel.value_or(QStringLiteral("فتح")), QStringLiteral("action"),
                          AlertDialog::ActionKind::Filled)
            ->setObjectName(QStringLiteral("announcementAction"));
    }
    dialog->addAction(a.actionUrl ? QStringLiteral("لاحقاً") : QStringLiteral("حسناً"), QStringLiteral("close"),
                      AlertDialog::ActionKind::Outlined)
        ->setObjectName(QStringLiteral("announcementClose"));
    const app_sheet::Result result = co_await app_sheet::showAppDialog(context, dialog);
    // Only the "action" result opens the URL. A close, or no result, does nothing more.
    if (result && result->toString() == QStringLiteral("action")) {
        (void)co_await platform_env::launchExternalSafe(a.actionUrl);
    }
}

QCoro::Task<> showCommunity(QWidget* context, QString communityUrl) {
    // A blank URL shows nothing.
    if (communityUrl.trimmed().isEmpty()) co_return;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("communitySheet"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(AppTheme::space::lg + AppTheme::space::xs, AppTheme::space::lg + AppTheme::space::xs, AppTheme::space::lg + AppTheme::space::xs, AppTheme::space::lg + AppTheme::space::xs);
    col->setSpacing(AppTheme::space::md);
    col->addWidget(iconTile(QStringLiteral("people"), kWhatsappGreen, 52), 0, Qt::AlignHCenter);
    col->addWidget(plain(QStringLiteral("انضمّ لمجتمع تجّار كافريل"), kit::TextRole::Title));
    col->addWidget(plain(QStringLiteral("مجتمع على واتساب لتجّار المنصّة: نصايح بيع، أخبار الميزات الجديدة أوّل بأوّل، وتسأل وتستفيد من تجارب غيرك."),
                         kit::TextRole::Body, kit::Tone::Muted));
    auto* join = filledButton(QStringLiteral("انضمّ للمجتمع"), "whatsapp", QStringLiteral("chat"));
    join->setObjectName(QStringLiteral("communityJoin"));
    auto* notNow = new QPushButton(QStringLiteral("مو هلق"));
    notNow->setObjectName(QStringLiteral("communityNotNow"));
    notNow->setFlat(true);
    col->addWidget(join);
    col->addWidget(notNow);
    QPointer<QWidget> sheet(content);
    QObject::connect(notNow, &QPushButton::clicked, content, [sheet] {
        if (sheet) app_sheet::close(sheet);
    });
    QObject::connect(join, &QPushButton::clicked, content, [sheet, communityUrl] {
        async::run([sheet, communityUrl]() -> QCoro::Task<> {
            (void)co_await platform_env::launchExternalSafe(communityUrl);
            if (sheet) app_sheet::close(sheet);
        });
    });
    (void)co_await app_sheet::showAppSheet(context, content);
}

namespace {

// updateStep outcomes. Not shown lets the rest run. Shown suppresses the community invitation.
// Stop ends everything because the context is gone.
constexpr int kUpdateNotShown = 0;
constexpr int kUpdateShown = 1;
constexpr int kUpdateStop = 2;

QCoro::Task<int> updateStep(QPointer<QWidget> ctx, QString latest, QString updateUrl) {
    const std::optional<QString> running = co_await AnnouncementService::runningVersion();
    // No running version, an up-to-date one, or a gone context all count as not shown.
    if (!running || !isOutdated(*running, latest) || !ctx) co_return kUpdateNotShown;
    auto& prefs = Prefs::instance();
    co_await prefs.load();
    // The key holds the latest version, so each new release gets its first, dismissible prompt.
    // The flag is written before the sheet opens.
    const QString key = QStringLiteral("update_prompt_shown_") + latest;
    const bool shownBefore = prefs.getBool(key).value_or(false);
    const bool stored = co_await prefs.setBool(key, true);
    (void)stored;
    // The context went away during the pref calls, so the announcements are skipped too.
    if (!ctx) co_return kUpdateStop;
    auto sheet = showUpdateSheet(ctx, latest, updateUrl, shownBefore);
    co_await std::move(sheet);
    co_return kUpdateShown;
}

}  // namespace

QCoro::Task<> showPendingAnnouncements(QWidget* context) {
    QPointer<QWidget> ctx(context);
    const AnnouncementsPayload payload = co_await AnnouncementService::fetch();
    bool shown = false;

    // 1. The update prompt.
    if (payload.latestVersion && payload.updateUrl && !payload.updateUrl->trimmed().isEmpty() && ctx) {
        auto step = updateStep(ctx, *payload.latestVersion, *payload.updateUrl);
        auto stepping = async::attempt(std::move(step));
        const auto stepped = co_await std::move(stepping);
        // A failure skips only this prompt.
        const int outcome = stepped ? *stepped : kUpdateNotShown;
        if (outcome == kUpdateStop) co_return;
        if (outcome == kUpdateShown) shown = true;
    }

    // 2. Every announcement, one after the other; each is marked read once its dialog closed.
    for (const Announcement& a : payload.items) {
        if (!ctx) co_return;
        co_await showOne(ctx, a);
        co_await AnnouncementService::markRead(a.id);
        shown = true;
    }

    // 3. The community invitation, only when nothing else was shown.
    if (!shown && payload.communityDue && ctx) {
        co_await showCommunity(ctx, payload.communityUrl.value_or(QString()));
    }
}

}  // namespace announcements
