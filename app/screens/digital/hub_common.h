#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/attempt.h"
#include "models/customer_records.h"
#include "kit/load_view.h"

class QLabel;
class QVBoxLayout;

// What the tabs of the digital hub share: one error text, one loading body, one copy and one
// export action, the customer picker, and the common life of a tab.
namespace digital_hub_ui {

inline const QString kHubError = QStringLiteral("حدث خطأ، حاول مرة أخرى.");

// The text to show for a failure: the server's message, else the hub's general text.
QString handle(const async::Failure& failure);
// Puts the text on the clipboard and says so while `place` is shown.
void copy(QWidget* place, const QString& text);
// Runs an export; a failure shows the server's message or "لم يُنزَّل الملف.".
QCoro::Task<> runExport(QPointer<QWidget> place, std::function<QCoro::Task<>()> operation);
// Runs an action whose answer is the text to show: the answer, or the failure in red, is shown
// while `place` exists. True when the action succeeded and `place` is still there (the tab then
// reads its data again).
QCoro::Task<bool> announce(QPointer<QWidget> place, QCoro::Task<QString> action);
// Lets the user pick one of the store's customers; none when the sheet is closed.
QCoro::Task<std::optional<Customer>> pickCustomer(QWidget* place);

// A tab of the hub: loads once when it is first built, shows a skeleton of cards while it has
// no data, the error with a retry after a failed first load, and keeps what it showed when a
// reload fails. `body()` is the column the tab fills.
class HubTab : public QWidget {
    Q_OBJECT
public:
    explicit HubTab(const QString& objectName, QWidget* parent = nullptr);
    // Loads again (the page's refresh and F5 reach the shown tab through this).
    virtual void reload() = 0;

protected:
    // Starts the load; `fetch` gives the task, `apply` shows the answer.
    template <typename Fetch, typename Apply>
    void load(Fetch fetch, Apply apply) {
        view_->load(
            [fetch]() mutable { return guarded(fetch()); },
            [apply](const auto& value) mutable {
                apply(value);
                return true;
            });
    }
    // The same, awaited (after an action, the list is read again before the buttons return).
    template <typename Fetch, typename Apply>
    QCoro::Task<> loadNow(Fetch fetch, Apply apply) {
        auto running = view_->run(
            [fetch]() mutable { return guarded(fetch()); },
            [apply](const auto& value) mutable {
                apply(value);
                return true;
            });
        co_await std::move(running);
    }
    QVBoxLayout* body() const { return body_; }
    // Removes every widget of the body.
    void clearBody();
    // The next load starts as a first one (the skeleton until its answer).
    void forget();

private:
    // Failures that are not the server's answer read as the hub's general text.
    template <typename T>
    static QCoro::Task<T> guarded(QCoro::Task<T> task) {
        auto running = async::attempt(std::move(task));
        auto result = co_await std::move(running);
        if (!result) {
            if (result.failure().fromServer) std::rethrow_exception(result.failure().error);
            throw UserFacingError(kHubError);
        }
        co_return std::move(*result);
    }

    kit::LoadView* view_;
    QVBoxLayout* body_;
};

// A card of the hub: a title, an optional trailing control, and a column of content.
QWidget* hubCard(const QString& objectName, const QString& title, QVBoxLayout** content, QWidget* trailing = nullptr);
// A row of a hub list: a title, a subtitle (hidden when empty) and an optional trailing widget.
QWidget* hubRow(const QString& objectName, const QString& title, const QString& subtitle, QWidget* trailing = nullptr,
                bool subtitleLtr = false);
// A bold text at the end of a row in a colour.
QLabel* endText(const QString& objectName, const QString& text, const QColor& color);

}  // namespace digital_hub_ui
