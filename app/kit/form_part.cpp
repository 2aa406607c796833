#include "kit/form_part.h"

#include <QAbstractButton>

#include "core/api_exception.h"
#include "core/attempt.h"
#include "core/http_transport.h"
#include "kit/page.h"
#include "widgets/unsaved_guard.h"

namespace kit {

namespace {

// The page that holds `w`, if any.
Page* pageHolding(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* page = qobject_cast<Page*>(w)) return page;
    return nullptr;
}

// True when `page` was taken off its navigator (or off one around it), or is gone.
bool hasLeft(const QPointer<Page>& page) {
    if (!page) return true;
    for (QWidget* w = page.data(); w;) {
        Navigator* nav = Navigator::of(w);
        if (!nav || nav == w) return false;
        QWidget* route = w;
        while (route->parentWidget() && route->parentWidget() != nav) route = route->parentWidget();
        if (!nav->pages().contains(route)) return true;
        w = nav;
    }
    return false;
}

// The failure of a save whose page has gone, in the words of the program's other snacks.
QString notSaved(const QString& title, const QString& reason) {
    if (title.isEmpty()) return QStringLiteral("لم تُحفظ التعديلات: ") + reason;
    return QStringLiteral("لم يُحفظ «") + title + QStringLiteral("»: ") + reason;
}

}  // namespace

FormPart::FormPart(QWidget* parent) : QWidget(parent) {}

Form::Form(QObject* parent) : QObject(parent) {}

void Form::add(FormPart* part) {
    parts_.emplace_back(part);
    // Until a record is loaded the saved state is the blank form as its parts came.
    if (!loaded_) saved_ = signature();
    connect(part, &FormPart::changed, this, [this] {
        Q_EMIT changed();
        recheck();
    });
}

void Form::load(const Json& stored) {
    for (const QPointer<FormPart>& p : parts_)
        if (p) p->load(stored);
    loaded_ = true;
    markSaved();
}

std::optional<QString> Form::validate() const {
    for (const QPointer<FormPart>& p : parts_) {
        if (!p) continue;
        if (std::optional<QString> message = p->validate()) return message;
    }
    return std::nullopt;
}

Json Form::payload() const {
    Json out = Json::object();
    for (const QPointer<FormPart>& p : parts_) {
        if (!p) continue;
        const Json keys = p->payload();
        for (auto it = keys.begin(); it != keys.end(); ++it) out[it.key()] = it.value();
    }
    return out;
}

QString Form::signature() const {
    QString sig;
    for (const QPointer<FormPart>& p : parts_)
        if (p) sig += p->signature() + QChar(0x1);
    return sig;
}

bool Form::isDirty() const { return saved_ && signature() != *saved_; }

bool Form::wouldLoseEdits() const {
    if (!isDirty()) return false;
    // What is on its way is not lost by leaving: the save goes on without the page.
    return !sending_ || signature() != *sending_;
}

void Form::markSaved() {
    loaded_ = true;
    saved_ = signature();
    recheck();
}

void Form::recheck() {
    const bool dirty = isDirty();
    if (dirty == lastDirty_) return;
    lastDirty_ = dirty;
    Q_EMIT dirtyChanged(dirty);
}

UnsavedGuard* Form::guard(QWidget* content) {
    QPointer<Form> self(this);
    auto* g = new UnsavedGuard([self] { return self && self->wouldLoseEdits(); }, content);
    g->listenTo(this, &Form::dirtyChanged);
    return g;
}

QCoro::Task<bool> Form::mayPop() {
    if (!guarded_ || !wouldLoseEdits()) co_return true;
    QPointer<Form> self(this);
    auto* context = qobject_cast<QWidget*>(parent());
    auto asking = unsaved_guard::confirmDiscardChanges(context);
    const bool leave = co_await std::move(asking);
    co_return leave && self;
}

QCoro::Task<bool> Form::runChecked(QAbstractButton* button, SubmitWork send, SubmitOptions options) {
    QPointer<Form> self(this);
    QPointer<Page> page = pageHolding(qobject_cast<QWidget*>(parent()));
    const bool onPage = page;
    const QString title = onPage ? page->title() : QString();
    const QString failureText = options.failureText;
    // Checked inside the submit, so a second press while the first checks is ignored too.
    SubmitWork work = [self, send, onPage, page, title, failureText]() -> QCoro::Task<> {
        if (!self) co_return;
        if (std::optional<QString> message = self->validate()) throw UserFacingError(*message);
        const QString sending = self->signature();
        self->sending_ = sending;
        auto sent = send();
        auto attempting = async::attempt(std::move(sent));
        auto outcome = co_await std::move(attempting);
        // What was sent becomes saved: an edit made while it ran stays dirty.
        if (self) {
            self->sending_.reset();
            if (outcome) self->saved_ = sending;
            self->recheck();
        }
        if (outcome) co_return;
        const async::Failure& failure = outcome.failure();
        if (onPage && !failure.as<http::Abandoned>() && hasLeft(page)) {
            // Nobody is left on the page to see the edits are still there: say which were lost.
            const bool general = !failure.fromServer && !failure.forUser;
            throw UserFacingError(notSaved(title, general && !failureText.isEmpty() ? failureText : failure.message));
        }
        std::rethrow_exception(failure.error);
    };
    QPointer<QAbstractButton> target(button);
    if (group_) {
        auto running = group_->run(button, std::move(work), std::move(options));
        const bool ok = co_await std::move(running);
        co_return ok;
    }
    auto running = runSubmit(target, std::move(work), std::move(options));
    const bool ok = co_await std::move(running);
    co_return ok;
}

QCoro::Task<bool> Form::save(QAbstractButton* button, Send send, SubmitOptions options) {
    QPointer<Form> self(this);
    SubmitWork work = [self, send]() -> QCoro::Task<> {
        if (!self) co_return;
        auto sent = send(self->payload());
        co_await std::move(sent);
    };
    auto running = runChecked(button, std::move(work), std::move(options));
    const bool ok = co_await std::move(running);
    co_return ok;
}

}  // namespace kit
