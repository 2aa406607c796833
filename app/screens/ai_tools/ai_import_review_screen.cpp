/*
 * Reviews the suggestions from one AI import job, one card per item, in a paged list that fetches
 * the job's items. refresh() recounts the statuses from the list's current items and decides
 * whether the "run" button may create drafts. decide() updates an item's status locally before
 * sending it to the server. If the send fails, it rereads the server's statuses, and if that also
 * fails it puts back the previous status. reread() stashes the fetched items in Impl and reloads
 * the list, and the list's fetch callback takes that stash once instead of asking the server a
 * second time.
 */
#include "screens/ai_tools/ai_import_review_screen.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/api_client.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "models/ai_tools_rules.h"
#include "screens/ai_tools/ai_tools_parts.h"
#include "screens/ai_tools/ai_tools_style.h"
#include "screens/common/utf8.h"
#include "services/ai_import_service.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "kit/paged_list.h"
#include "kit/reload.h"
#include "widgets/list_skeleton.h"

namespace {

// Empty task returned when the screen is gone, so the submit lambdas always yield something to
// await.
QCoro::Task<> aiImportReviewNothing() { co_return; }

// Only the object entries of "items" count; a missing or non-array field gives an empty list.
std::vector<Json> itemsOf(const Json& answer) {
    std::vector<Json> out;
    const Json items = json::field(answer, "items");
    if (items.is_array())
        for (const Json& i : items)
            if (i.is_object()) out.push_back(i);
    return out;
}

// Not wrapped: a failure of show reaches whoever awaits this task, the list itself or the attempt
// in reread().
QCoro::Task<std::vector<Json>> fetchItems(QString jobId) {
    auto showing = AiImportService::show(jobId);
    const Json answer = co_await std::move(showing);
    co_return itemsOf(answer);
}

// Wraps items already in hand in a task, so the fetch callback returns the same type on both of
// its paths.
QCoro::Task<std::vector<Json>> ready(std::vector<Json> items) { co_return items; }

QString idOf(const Json& item) { return formatters::asString(json::field(item, "id")); }
QString statusOf(const Json& item) { return formatters::asString(json::field(item, "status")); }
// A suggestion the run already turned into a draft product: the server refuses to make it again.
bool madeDraft(const Json& item) { return !json::field(item, "product_id").is_null(); }

}  // namespace

struct AiImportReviewScreen::Impl {
    QString jobId;
    // Approving everything and creating the drafts never overlap.
    kit::SubmitGroup* actions = nullptr;
    // Items read by reread() and waiting for the next list fetch; that fetch moves them out and
    // empties this.
    std::optional<std::vector<Json>> fetched;
    QWidget* summary = nullptr;
    QLabel* counts = nullptr;
    QPushButton* approveAll = nullptr;
    kit::BusyButton* run = nullptr;
    ai_tools::MessageBox* message = nullptr;
    kit::PagedList<Json>* list = nullptr;
};

AiImportReviewScreen::AiImportReviewScreen(QString jobId, QWidget* parent)
    : kit::Page(u("مراجعة المقترحات"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("aiImportReviewScreen"));
    d->jobId = std::move(jobId);
    QPointer<AiImportReviewScreen> self(this);
    QVBoxLayout* col = column();
    col->setSpacing(ai_tools_style::cardGap);

    auto* summary = new CardFrame;
    summary->setObjectName(QStringLiteral("reviewSummary"));
    auto* sc = new QVBoxLayout(summary);
    sc->setContentsMargins(AppTheme::space::gutter, AppTheme::space::gutter, AppTheme::space::gutter,
                           AppTheme::space::gutter);
    sc->setSpacing(AppTheme::space::sm);
    d->counts = kit::paragraph(QString(), kit::TextRole::BodyStrong);
    d->counts->setObjectName(QStringLiteral("reviewCounts"));
    sc->addWidget(d->counts);
    d->actions = new kit::SubmitGroup(this);
    // The lock hands the buttons back as they were; what they allow now is asked again.
    connect(d->actions, &kit::SubmitGroup::runningChanged, this, [self](bool running) {
        if (self && !running) self->refresh();
    });
    d->approveAll = new QPushButton(u("موافقة على الكل"));
    d->approveAll->setObjectName(QStringLiteral("approveAll"));
    d->actions->submit(d->approveAll,
                       [self]() -> QCoro::Task<> { return self ? self->approveAll() : aiImportReviewNothing(); });
    sc->addWidget(d->approveAll);
    d->run = new kit::BusyButton(QString(), QStringLiteral("runImport"));
    d->run->setIcon(app_icon::icon(QStringLiteral("checkmark"), AppTheme::onPrimary));
    d->actions->submit(d->run, [self]() -> QCoro::Task<> { return self ? self->run() : aiImportReviewNothing(); });
    sc->addWidget(d->run);
    d->summary = summary;
    // No counts before the suggestions came: a failed first read shows its error alone.
    summary->hide();
    col->addWidget(summary);
    d->message = new ai_tools::MessageBox(QStringLiteral("reviewMessage"));
    col->addWidget(d->message);

    ListSkeletonOptions skeleton;
    skeleton.count = ai_tools_style::reviewSkeletonRows;
    skeleton.fixed = true;
    d->list = new kit::PagedList<Json>(new ListSkeleton(skeleton));
    d->list->setObjectName(QStringLiteral("reviewItems"));
    d->list->useOuterScroll();
    d->list->rowsLayout()->setSpacing(ai_tools_style::cardGap);
    const QString id = d->jobId;
    // The page number is ignored: every fetch returns the job's whole item list, either taken from
    // the stash or read from the server.
    d->list->setFetch(
        [self, id](int) -> QCoro::Task<std::vector<Json>> {
            if (self && self->d->fetched) {
                std::vector<Json> items = std::move(*self->d->fetched);
                // Reset right after the move, so the next reload, such as a user refresh, goes
                // back to the server.
                self->d->fetched.reset();
                return ready(std::move(items));
            }
            return fetchItems(id);
        },
        [self](const std::vector<Json>&, int) {
            if (self) self->d->summary->show();
        });
    d->list->setRow([self](const Json& item) { return self ? self->card(item) : new QWidget; });
    // Any change to the rows, including the local update in decide(), recalculates the counts and
    // the run button.
    connect(d->list, &kit::PagedListBase::rowsChanged, this, [self] {
        if (self) self->refresh();
    });
    col->addWidget(d->list);
    col->addStretch(1);
    kit::setReload(this, [self] {
        if (self) self->d->list->reload();
    }, kit::RefreshAction::None);
    // Runs before the first fetch: counts are zero and run is disabled until items arrive.
    refresh();
    d->list->restart();
}

AiImportReviewScreen::~AiImportReviewScreen() = default;

void AiImportReviewScreen::refresh() {
    // For items that are approved without a product_id, approved with one, pending and rejected,
    // this gives total 4, approved 2, waiting 1, toCreate 1, so run is enabled.
    int total = 0, approved = 0, waiting = 0, toCreate = 0;
    for (const Json& item : d->list->items()) {
        ++total;
        const QString status = statusOf(item);
        if (status == QLatin1String("approved")) {
            ++approved;
            if (!madeDraft(item)) ++toCreate;
        }
        if (status == QLatin1String("pending")) ++waiting;
    }
    d->counts->setText(u("المقترحات: ") + QString::number(total) + u(" · وافقت على: ") + QString::number(approved) +
                       u(" · بانتظارك: ") + QString::number(waiting));
    // Only what is approved and not yet a draft can be created.
    d->run->setLabel(ai_import_rules::runLabel(toCreate));
    // While the group is running, its buttons are left alone; the runningChanged handler calls
    // this again when it stops.
    if (d->actions->isRunning()) return;
    d->approveAll->setEnabled(true);
    d->run->setEnabled(toCreate > 0);
}

QWidget* AiImportReviewScreen::card(const Json& item) {
    QPointer<AiImportReviewScreen> self(this);
    const QString id = idOf(item);
    const QString status = statusOf(item);
    const bool approved = status == QLatin1String("approved");
    const bool rejected = status == QLatin1String("rejected");
    const Json& price = json::field(item, "price");
    const bool noPrice = price.is_null();
    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("suggestion"));
    card->setProperty("itemId", id);
    // Approval takes precedence: an approved item with no price gets the green border, not the
    // amber one.
    if (approved)
        card->setBorder(ai_tools_palette::approvedGreen);
    else if (noPrice)
        card->setBorder(ai_tools_palette::amber);
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(AppTheme::space::xs);
    const Json& name = json::field(item, "name");
    col->addWidget(kit::label(name.is_null() ? u("بلا اسم") : formatters::asString(name), kit::TextRole::BodyStrong));
    if (noPrice) {
        auto* warn = kit::paragraph(u("لم يُعثر على سعر — حدّده من الويب قبل الموافقة"), kit::TextRole::LabelStrong,
                                    kit::Tone::Warning);
        warn->setObjectName(QStringLiteral("suggestionNoPrice"));
        col->addWidget(warn);
    } else {
        // A numeric price is formatted as money in the client's currency; any other value is shown
        // as text.
        auto* p = kit::label(price.is_number() ? Fmt::money(price.get<double>(), ApiClient::currency) : formatters::asString(price),
                             kit::TextRole::Label);
        p->setObjectName(QStringLiteral("suggestionPrice"));
        col->addWidget(p);
    }
    const QString description = formatters::asString(json::field(item, "description"));
    if (!description.isEmpty()) {
        auto* text = kit::paragraph(description, kit::TextRole::Meta, kit::Tone::Muted);
        // Limits the description to the height of two lines.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2);
        col->addWidget(text);
    }
    if (madeDraft(item)) {
        auto* made = kit::label(u("أُنشئ كمسودّة في منتجاتك"), kit::TextRole::LabelStrong, kit::Tone::Success);
        made->setObjectName(QStringLiteral("suggestionMade"));
        col->addWidget(made);
    }
    auto* buttons = new QHBoxLayout;
    auto* approve = new QPushButton(approved ? u("موافَق") : u("وافق"));
    approve->setObjectName(QStringLiteral("approveItem"));
    approve->setProperty("kind", approved ? QStringLiteral("filled") : QStringLiteral("tonal"));
    approve->setIcon(app_icon::icon(QStringLiteral("checkmark"), approved ? AppTheme::onPrimary : AppTheme::muted));
    auto* reject = new QPushButton(rejected ? u("مرفوض") : u("ارفض"));
    reject->setObjectName(QStringLiteral("rejectItem"));
    reject->setIcon(app_icon::icon(QStringLiteral("dismiss"), AppTheme::muted));
    // Each button toggles: pressing "approve" on an approved item sends it back to pending, and
    // "reject" does the same on a rejected one.
    connect(approve, &QPushButton::clicked, card, [self, id, approved] {
        if (self) async::spawn(self->decide(id, approved ? QStringLiteral("pending") : QStringLiteral("approved")));
    });
    connect(reject, &QPushButton::clicked, card, [self, id, rejected] {
        if (self) async::spawn(self->decide(id, rejected ? QStringLiteral("pending") : QStringLiteral("rejected")));
    });
    buttons->addWidget(approve, 1);
    buttons->addWidget(reject, 1);
    col->addLayout(buttons);
    if (rejected) {
        // Rejected items stay listed but faded.
        auto* fade = new QGraphicsOpacityEffect(inner);
        fade->setOpacity(ai_tools_style::rejectedOpacity);
        inner->setGraphicsEffect(fade);
    }
    auto* outer = new QVBoxLayout(card);
    outer->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter, AppTheme::space::md);
    outer->addWidget(inner);
    return card;
}

QCoro::Task<> AiImportReviewScreen::decide(QString id, QString status) {
    QPointer<AiImportReviewScreen> self(this);
    // Records the status before the change, from the first item with this id. An id not in the
    // list does nothing.
    QString before;
    bool found = false;
    for (const Json& item : d->list->items())
        if (!found && idOf(item) == id) {
            before = statusOf(item);
            found = true;
        }
    if (!found) co_return;
    // The card, the counts and the run button follow at once; the server is told after.
    bool first = true;
    // Changes only the first match, the same item whose previous status was just recorded.
    auto matches = [id, &first](const Json& item) {
        if (!first || idOf(item) != id) return false;
        first = false;
        return true;
    };
    d->list->update(matches, [status](Json& item) { item["status"] = status.toStdString(); });
    refresh();
    auto sending = async::attempt(AiImportService::decideItem(id, status));
    auto sent = co_await std::move(sending);
    // Success, or a screen that is already gone, ends here with the local status kept.
    if (!self || sent) co_return;
    // The server's statuses come back; when even that fails, the card goes back as it was.
    auto rereading = reread();
    const std::optional<QString> failed = co_await std::move(rereading);
    if (!self || !failed) co_return;
    bool once = true;
    auto same = [id, &once](const Json& item) {
        if (!once || idOf(item) != id) return false;
        once = false;
        return true;
    };
    // An empty previous status is restored by removing the field rather than writing an empty
    // string.
    d->list->update(same, [before](Json& item) {
        if (before.isEmpty())
            item.erase("status");
        else
            item["status"] = before.toStdString();
    });
    refresh();
    d->message->showMessage(*failed, true);
}

// Returns the error text on failure, or nullopt both on success and when the screen disappears.
QCoro::Task<std::optional<QString>> AiImportReviewScreen::reread() {
    QPointer<AiImportReviewScreen> self(this);
    const QString id = d->jobId;
    auto fetching = async::attempt(fetchItems(id));
    auto answer = co_await std::move(fetching);
    if (!self) co_return std::nullopt;
    if (!answer) co_return answer.error();
    // Stashed before the reload, so the fetch it triggers uses these items instead of sending a
    // second request.
    d->fetched = std::move(*answer);
    auto landing = d->list->reloaded();
    co_await std::move(landing);
    co_return std::nullopt;
}

// Not wrapped in attempt: a failure of decideAll leaves this task as an exception and skips the
// reread.
QCoro::Task<> AiImportReviewScreen::approveAll() {
    QPointer<AiImportReviewScreen> self(this);
    const QString id = d->jobId;
    auto deciding = AiImportService::decideAll(id);
    (void)co_await std::move(deciding);
    if (!self) co_return;
    auto rereading = reread();
    const std::optional<QString> failed = co_await std::move(rereading);
    // A failed reread is raised as a UserFacingError rather than shown here.
    if (failed) throw UserFacingError(*failed);
}

QCoro::Task<> AiImportReviewScreen::run() {
    QPointer<AiImportReviewScreen> self(this);
    d->message->clearMessage();
    const QString id = d->jobId;
    auto running = async::attempt(AiImportService::run(id));
    auto answer = co_await std::move(running);
    if (!self) co_return;
    std::optional<QString> failure;
    // The run's own message is shown first; if the reread then fails, its error replaces that
    // message.
    if (answer) {
        d->message->showMessage(formatters::asString(json::field(*answer, "message")), false);
        auto rereading = reread();
        failure = co_await std::move(rereading);
        if (!self) co_return;
    } else {
        // When the run itself fails, there is no reread, and the list keeps its current statuses.
        failure = answer.error();
    }
    if (failure) d->message->showMessage(*failure, true);
}
