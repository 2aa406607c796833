/*
 * Lists the store's team accounts and lets the user add members, switch their sign-in off and on,
 * give them a new password and delete them. Impl builds a paged list whose fetch calls
 * TeamService::list and whose row factory, memberTile, receives three callbacks that route back
 * through a QPointer into Impl's coroutines. The "new member" command opens MemberForm in a sheet
 * and reloads the list when the sheet closes with true. Every coroutine rechecks its QPointer
 * after each await, because the screen can be destroyed while a dialog or request is pending. Each
 * confirmation dialog is turned into a bool by ask.
 */
#include "screens/channels/team_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/attempt.h"
#include "models/channel_rules.h"
#include "models/store_records.h"
#include "screens/channels/channels_style.h"
#include "screens/common/utf8.h"
#include "services/domain_service.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/paged_list.h"
#include "kit/reload.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "ui/overlay_route.h"
#include "widgets/app_switch.h"
#include "widgets/card_frame.h"
#include "widgets/desktop_narrow.h"
#include "widgets/empty_state.h"
#include "widgets/list_skeleton.h"
#include "widgets/status_chip.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;
namespace pal = channels_palette;

namespace {

// Builds a flat, fixed-size square icon button with a pointing-hand cursor; it has no parent until
// the caller adds it to a layout.
QToolButton* teamIconButton(const QString& objectName, const QString& icon, const QString& tip, const QColor& color) {
    auto* b = new QToolButton;
    b->setObjectName(objectName);
    b->setIcon(app_icon::icon(icon, color, AppTheme::size::iconSm));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    return b;
}

// Builds one member row: avatar, name, role chip and email, followed by actions for non-owners.
// The card's memberId property carries the member's id.
QWidget* memberTile(const TeamUser& m, std::function<void(AppSwitch*)> wireSwitch, std::function<void()> onDelete,
                    std::function<void()> onPassword) {
    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("member"));
    card->setProperty("memberId", m.id);
    card->setRadius(AppTheme::radiusCard);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(space::md, space::sm, space::md, space::sm);
    row->setSpacing(space::md);
    row->addWidget(kit::initialAvatar(m.name, channels_style::avatar, QStringLiteral("memberAvatar")));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(space::xxs);
    auto* head = new QHBoxLayout;
    head->setSpacing(space::sm);
    kit::Label* name = kit::label(m.name, TextRole::BodyStrong);
    name->setObjectName(QStringLiteral("memberName"));
    head->addWidget(name);
    auto* chip = new StatusChip(team_rules::roleLabel(m.role), m.isOwner() ? pal::owner : pal::indigo);
    chip->setObjectName(QStringLiteral("memberRole"));
    head->addWidget(chip);
    head->addStretch(1);
    texts->addLayout(head);
    kit::Label* email = kit::label(m.email, TextRole::Meta, Tone::Muted);
    email->setObjectName(QStringLiteral("memberEmail"));
    texts->addWidget(email);
    row->addLayout(texts, 1);
    // Owner rows get only a lock icon and return early, so none of the three callbacks is ever
    // wired for the owner.
    if (m.isOwner()) {
        QLabel* shield = kit::icon(QStringLiteral("lock_closed:filled"), AppTheme::size::icon, pal::owner);
        shield->setObjectName(QStringLiteral("ownerShield"));
        row->addWidget(shield);
        return card;
    }
    auto* active = new AppSwitch(m.isActive);
    active->setObjectName(QStringLiteral("memberActive"));
    // The switch is handed to the caller before it joins the row, so the caller decides what a
    // press does.
    wireSwitch(active);
    row->addWidget(active);
    auto* password = teamIconButton(QStringLiteral("memberPassword"), QStringLiteral("key"), u("غيّر كلمة المرور"), AppTheme::muted);
    // The card is the connection context, so the connection ends with the card; the lambda holds
    // its own copy of the callback.
    QObject::connect(password, &QToolButton::clicked, card, [onPassword] { onPassword(); });
    row->addWidget(password);
    auto* remove = teamIconButton(QStringLiteral("memberDelete"), QStringLiteral("delete"), u("حذف العضو"), pal::red);
    QObject::connect(remove, &QToolButton::clicked, card, [onDelete] { onDelete(); });
    row->addWidget(remove);
    return card;
}

// The new-member form of the sheet; closes it with true once the account exists.
class MemberForm : public QWidget {
public:
    // Stacks name, email and password fields, each with a caption above and an error line below,
    // then the role combo and the submit button that runs the create coroutine.
    MemberForm() {
        setObjectName(QStringLiteral("memberForm"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(channels_style::sheetPad, channels_style::sheetPad, channels_style::sheetPad,
                                channels_style::sheetPad);
        col->setSpacing(space::sm);
        col->addWidget(kit::label(u("مستخدم جديد"), TextRole::Heading));
        name_ = field(QStringLiteral("memberNameField"), u("الاسم"), col, &nameError_);
        email_ = field(QStringLiteral("memberEmailField"), u("البريد الإلكتروني"), col, &emailError_);
        email_->setLayoutDirection(Qt::LeftToRight);
        email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        password_ = field(QStringLiteral("memberPasswordField"), u("كلمة المرور"), col, &passwordError_);
        password_->setLayoutDirection(Qt::LeftToRight);
        password_->setEchoMode(QLineEdit::Password);
        kit::addPasswordToggle(password_, {}, QStringLiteral("كلمة المرور"));
        col->addWidget(kit::label(u("الدور"), TextRole::Meta, Tone::Muted));
        role_ = new QComboBox;
        role_->setObjectName(QStringLiteral("memberRoleField"));
        role_->addItem(u("كاشير (نقطة بيع فقط)"), QStringLiteral("cashier"));
        role_->addItem(u("موظف"), QStringLiteral("staff"));
        role_->addItem(u("مدير"), QStringLiteral("admin"));
        col->addWidget(role_);
        col->addSpacing(space::sm);
        submit_ = new kit::BusyButton(u("إنشاء الحساب"), QStringLiteral("createMember"));
        // Enter in any field creates the account, as it confirms every dialog.
        submit_->setProperty(OverlayRoute::kDefaultActionProperty, true);
        col->addWidget(submit_);
        // The form may be destroyed while the create request is awaited, for example if the sheet
        // goes away, so every use after a suspension goes through this guarded pointer.
        QPointer<MemberForm> self(this);
        kit::submit(submit_, [self]() -> QCoro::Task<> {
            // When validation fails, the errors are already shown and no request is sent.
            if (!self || !self->validate()) co_return;
            const QString email = self->email_->text().trimmed();
            const QString name = self->name_->text().trimmed();
            // The password goes as typed: blanks are part of it.
            const QString password = self->password_->text();
            const QString role = self->role_->currentData().toString();
            // If the combo's current data is empty, as with no current item, the service's default
            // role is sent instead.
            auto call = TeamService::create(email, name, password, role.isEmpty() ? TeamService::kDefaultRole : role);
            co_await std::move(call);
            // The sheet closes only after the awaited create call has returned. Closing with true
            // is what tells create() in Impl to reload the list.
            if (self) app_sheet::close(self, true);
        });
    }

private:
    // Adds the caption, the edit and its error line to the column. It returns the edit and stores
    // the error label through the out-parameter. The error line's name is the field's name plus
    // "Error", for example "memberNameFieldError".
    QLineEdit* field(const QString& objectName, const QString& caption, QVBoxLayout* col, kit::Label** error) {
        col->addWidget(kit::label(caption, TextRole::Meta, Tone::Muted));
        auto* f = new QLineEdit;
        f->setObjectName(objectName);
        f->setMinimumHeight(AppTheme::size::fieldHeight);
        col->addWidget(f);
        *error = kit::errorLine(objectName + QStringLiteral("Error"));
        col->addWidget(*error);
        return f;
    }
    // All three checks run before anything returns, so every faulty field shows its message at
    // once. The name is trimmed, but the email is only checked for an '@' ("a@" passes). The
    // password is measured untrimmed, so spaces count toward the minimum. The result is true only
    // when no message was set.
    bool validate() {
        std::optional<QString> n, e, p;
        if (name_->text().trimmed().isEmpty()) n = u("أدخل الاسم");
        if (!email_->text().contains(QLatin1Char('@'))) e = u("بريد غير صالح");
        if (password_->text().size() < channels_style::minPassword) p = u("٦ أحرف على الأقل");
        kit::setError(nameError_, n);
        kit::setError(emailError_, e);
        kit::setError(passwordError_, p);
        return !n && !e && !p;
    }

    QLineEdit *name_, *email_, *password_;
    QComboBox* role_;
    kit::Label *nameError_, *emailError_, *passwordError_;
    kit::BusyButton* submit_;
};

}  // namespace

// q is the owning screen. list is created in build() and then handed to the page as its body.
struct TeamScreen::Impl {
    TeamScreen* q;
    kit::PagedList<TeamUser>* list = nullptr;

    explicit Impl(TeamScreen* screen) : q(screen) {}

    void build() {
        ListSkeleton::Options skeleton;
        // Four placeholder rows are shown while the list loads.
        skeleton.count = 4;
        list = new kit::PagedList<TeamUser>(new ListSkeleton(skeleton));
        list->setObjectName(QStringLiteral("teamList"));
        list->loadView()->setObjectName(QStringLiteral("teamLoad"));
        list->rowsLayout()->setSpacing(space::sm);
        auto* empty = new EmptyState(u("لا يوجد مستخدمون"));
        empty->setObjectName(QStringLiteral("teamEmpty"));
        list->setEmpty(empty);
        // The page argument is ignored, so every fetch asks the service for the whole team.
        list->setFetch([](int) { return TeamService::list(); });
        QPointer<TeamScreen> self(q);
        // Each callback captures the member by value, so it acts on the row's data as it was when
        // the row was drawn.
        list->setRow([self](const TeamUser& m) {
            return memberTile(
                m,
                [self, m](AppSwitch* active) {
                    if (self) self->d->wireSwitch(active, m);
                },
                [self, m] {
                    if (self) async::spawn(self->d->remove(m));
                },
                [self, m] {
                    if (self) async::spawn(self->d->changePassword(m));
                });
        });
        q->setBody(list);

        auto* create = new QPushButton(u("مستخدم جديد"));
        create->setObjectName(QStringLiteral("newMember"));
        create->setProperty("kind", QStringLiteral("filled"));
        create->setCursor(Qt::PointingHandCursor);
        create->setIcon(app_icon::icon(QStringLiteral("person"), AppTheme::onPrimary, AppTheme::size::iconSm));
        QObject::connect(create, &QPushButton::clicked, q, [self] {
            if (self) async::spawn(self->d->create());
        });
        // The button is offered to the page as a desktop command rather than placed in the body.
        q->addAction(new DesktopCommand(create));
    }

    // The list is reloaded only when the sheet returns a value that is true; dismissing the sheet
    // leaves the list untouched.
    QCoro::Task<> create() {
        QPointer<TeamScreen> self(q);
        auto showing = app_sheet::showAppSheet(q, new MemberForm);
        const app_sheet::Result made = co_await std::move(showing);
        if (self && made && made->toBool()) self->reload();
    }

    // A dialog that is dismissed returns no value and counts as false, the same as pressing the
    // false action.
    static QCoro::Task<bool> ask(QWidget* context, AlertDialog* dialog) {
        auto asking = app_sheet::showAppDialog(context, dialog);
        const app_sheet::Result answer = co_await std::move(asking);
        co_return answer && answer->toBool();
    }

    // The store flips the member, whatever the switch wished: the switch takes no second
    // press until the answer (two quick presses would flip it back), and the list shows the
    // store's answer. A refusal puts the switch back; a lost answer reads the list again.
    void wireSwitch(AppSwitch* active, const TeamUser& m) {
        QPointer<TeamScreen> self(q);
        kit::SubmitOptions options;
        options.refresh = [self]() -> QCoro::Task<> {
            if (!self) co_return;
            auto reading = self->d->list->reloaded();
            co_await std::move(reading);
        };
        const TeamUser member = m;
        // The switch's wished state is ignored; toggle decides from the member's last known
        // isActive.
        kit::submitSwitch(active, [self, member](bool) -> QCoro::Task<> {
            if (!self) co_return;
            auto toggling = self->d->toggle(member);
            co_await std::move(toggling);
        }, options);
    }

    // The member is taken by value so it survives suspension. Only disabling asks for
    // confirmation; enabling goes straight to the service.
    QCoro::Task<> toggle(TeamUser m) {
        QPointer<TeamScreen> self(q);
        if (m.isActive) {
            auto* dialog = new AlertDialog(u("تعطيل «") + m.name + u("»؟"), u("ما رح يقدر يسجّل دخول لحتى ترجع تفعّله."));
            dialog->setObjectName(QStringLiteral("disableMemberDialog"));
            dialog->addAction(u("تراجع"), false)->setObjectName(QStringLiteral("disableMemberNo"));
            dialog->addAction(u("عطّله"), true, AlertDialog::ActionKind::Filled)->setObjectName(QStringLiteral("disableMemberYes"));
            auto asking = ask(q, dialog);
            const bool sure = co_await std::move(asking);
            if (!self) co_return;
            // Kept on: the rows are drawn again from what the store last said.
            if (!sure) {
                list->refreshRows();
                co_return;
            }
        }
        // The reload is awaited so that the switch stays blocked until the rows show the store's
        // new state.
        auto call = TeamService::toggle(m.id);
        co_await std::move(call);
        if (!self) co_return;
        auto reading = list->reloaded();
        co_await std::move(reading);
    }

    // Asks first, then deletes. It reports failure or success in a snack and drops the row locally
    // instead of refetching.
    QCoro::Task<> remove(TeamUser m) {
        QPointer<TeamScreen> self(q);
        auto* dialog = new AlertDialog(u("حذف الحساب؟"), u("سيُحذف حساب «") + m.name + u("» نهائياً."));
        dialog->setObjectName(QStringLiteral("deleteMemberDialog"));
        dialog->addAction(u("تراجع"), false)->setObjectName(QStringLiteral("deleteMemberNo"));
        dialog->addAction(u("حذف"), true, AlertDialog::ActionKind::Danger)->setObjectName(QStringLiteral("deleteMemberYes"));
        auto asking = ask(q, dialog);
        const bool sure = co_await std::move(asking);
        if (!self || !sure) co_return;
        auto call = TeamService::del(m.id);
        // attempt turns a failed request into an error value, which is shown as a snack instead of
        // ending the coroutine with an exception.
        auto deleting = async::attempt(std::move(call));
        auto result = co_await std::move(deleting);
        if (!self) co_return;
        if (!result) {
            common::showAppSnack(self, result.error(), true);
            co_return;
        }
        common::showAppSnack(self, u("تم حذف «") + m.name + u("»"));
        const QString id = m.id;
        // remove is called again until it reports no match, so every row carrying this id is
        // dropped, duplicates included.
        while (self->d->list->remove([&id](const TeamUser& x) { return x.id == id; })) {
        }
    }

    QCoro::Task<> changePassword(TeamUser m) {
        QPointer<TeamScreen> self(q);
        auto* dialog = new AlertDialog(u("كلمة مرور جديدة لـ«") + m.name + u("»"));
        dialog->setObjectName(QStringLiteral("memberPasswordDialog"));
        auto* box = new QWidget;
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(kit::label(u("كلمة المرور (٦ أحرف أو أكتر)"), TextRole::Meta, Tone::Muted));
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("newPasswordField"));
        field->setLayoutDirection(Qt::LeftToRight);
        field->setEchoMode(QLineEdit::Password);
        field->setMinimumHeight(AppTheme::size::fieldHeight);
        v->addWidget(field);
        dialog->setContent(box);
        // The typed text is held here only until the request is made; it is never logged.
        auto typed = std::make_shared<QString>();
        // The shared string outlives the dialog and its field, which may already be destroyed when
        // the await below returns.
        QObject::connect(field, &QLineEdit::textChanged, field, [typed](const QString& t) { *typed = t; });
        dialog->addAction(u("تراجع"), false)->setObjectName(QStringLiteral("newPasswordNo"));
        dialog->addAction(u("غيّرها"), true, AlertDialog::ActionKind::Filled)->setObjectName(QStringLiteral("newPasswordYes"));
        // Deferring the focus call by one event-loop turn lets it take effect once the dialog is
        // shown.
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
        auto asking = ask(q, dialog);
        const bool change = co_await std::move(asking);
        if (!self || !change) co_return;
        // Unlike the new-member form, this trims the password before the length check. So "  abc
        // " is measured as 3 characters, and the spaces are not sent. The buffer is cleared right
        // away.
        const QString password = typed->trimmed();
        typed->clear();
        if (password.size() < channels_style::minPassword) {
            common::showAppSnack(self, u("كلمة المرور لازم تكون ٦ أحرف أو أكتر"), true);
            co_return;
        }
        auto call = TeamService::setPassword(m.id, password);
        auto setting = async::attempt(std::move(call));
        auto result = co_await std::move(setting);
        if (!self) co_return;
        if (!result) {
            common::showAppSnack(self, result.error(), true);
            co_return;
        }
        common::showAppSnack(self, u("تغيّرت — «") + m.name + u("» بيدخل هلّق بإيميله وبالكلمة الجديدة"));
    }
};

// build() must run before the reload hook and restart, because both use d->list. restart then
// starts the first fetch.
TeamScreen::TeamScreen(QWidget* parent)
    : kit::Page(QString::fromUtf8("الفريق"), Body::Fill, parent), d(std::make_unique<Impl>(this)) {
    setObjectName(QStringLiteral("teamScreen"));
    d->build();
    setPageKey(QStringLiteral("team"), Aid::Lesson);
    kit::setReload(this, [this] { reload(); });
    d->list->restart();
}

TeamScreen::~TeamScreen() = default;

// Restarts the list from its first page, refetching the whole team.
void TeamScreen::reload() { d->list->restart(); }
