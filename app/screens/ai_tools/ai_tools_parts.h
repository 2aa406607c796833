#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

#include "widgets/card_frame.h"

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// Pieces the AI tools' screens and sheets share.
namespace ai_tools {

// The inline box under an AI screen's controls that reports its own actions: green for a
// success, red for a failure; hidden while there is nothing to say.
class MessageBox : public CardFrame {
    Q_OBJECT
public:
    explicit MessageBox(const QString& objectName, QWidget* parent = nullptr);
    void showMessage(const QString& text, bool failure);
    void clearMessage();
    QString text() const;
    bool isFailure() const { return failure_; }

private:
    QLabel* label_;
    bool failure_ = false;
};

// A box in the warning style (amber) holding `content`.
CardFrame* warningBox(QWidget* content, const QString& objectName = {});

// A selectable left-to-right monospaced text (keys, addresses, configurations).
QLabel* monoText(const QString& text, const QString& objectName);

// The inactive Instagram entry row with its coming-soon mark.
QWidget* instagramEntryTile(const QString& subtitle);

// The frame of an AI tool's sheet: `sheet` holds a scroll area whose padded column starts with
// the tool's icon, its title and its lesson button, then `intro` in muted text. Returns the
// column for the sheet's own content; the scroll area is put in `scroll`.
QVBoxLayout* sheetFrame(QWidget* sheet, const QString& icon, const QString& title, const QString& lessonKey,
                        const QString& intro, int spacing, QScrollArea** scroll);

// Runs `work` for `button` through the submit helper (busy, no second press, a red snack for
// a failure the work lets through), then `after` while the button still exists: the screen
// sets its buttons from its own state again.
void press(QAbstractButton* button, std::function<QCoro::Task<>()> work, std::function<void()> after);

}  // namespace ai_tools
