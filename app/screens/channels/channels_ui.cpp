/*
 * Builds the small widgets the channel pages share: an input field that filters what the user
 * edits, a tinted box of text and a rounded pill label. The filter is connected only when the
 * field's rules ask for digits or Latin letters and digits. On each edit it turns digits into
 * Latin ones with formatters::toLatinDigits and drops each character that allowed() refuses. It
 * then writes the result back and moves the caret back by one for each dropped character that
 * stood before it.
 */
#include "screens/channels/channels_ui.h"
#include "ui/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/formatters.h"
#include "screens/channels/channels_style.h"
#include "kit/controls.h"
#include "widgets/tinted_label.h"
#include "widgets/card_frame.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace channels_ui {

namespace {
// When both flags are set, digits mode wins and only digits and '+' pass. With neither flag every
// character passes, but field() never installs the filter in that case.
bool allowed(QChar ch, const FieldRules& rules) {
    const char16_t c = ch.unicode();
    const bool digit = c >= u'0' && c <= u'9';
    if (rules.digits) return digit || c == u'+';
    if (rules.alnum) return digit || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return true;
}
}  // namespace

QLineEdit* field(const QString& objectName, const QString& placeholder, FieldRules rules) {
    auto* f = new QLineEdit;
    f->setObjectName(objectName);
    f->setPlaceholderText(placeholder);
    f->setMinimumHeight(AppTheme::size::fieldHeight);
    if (rules.ltr) f->setLayoutDirection(Qt::LeftToRight);
    if (rules.maxLen > 0) f->setMaxLength(rules.maxLen);
    if (rules.digits) f->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    if (rules.alnum || rules.digits) {
        // Filtered rather than refused: a pasted number with blanks keeps its digits, and
        // Arabic-Indic digits (an Arabic keyboard's) become the Latin ones the store reads.
        QObject::connect(f, &QLineEdit::textEdited, f, [f, rules](const QString& text) {
            const QString latin = formatters::toLatinDigits(text);
            QString kept;
            // The caret starts where the user left it and loses one place for each dropped
            // character to its left. Example under digits: edited text "1a2" with the caret at 3;
            // 'a' at index 1 is dropped, so the caret moves to 2, right after "12".
            int cursor = f->cursorPosition();
            for (int i = 0; i < latin.size(); ++i) {
                // A plus only leads an international number; anywhere after it is a slip.
                const bool slip = rules.digits && latin[i] == u'+' && !kept.isEmpty();
                if (allowed(latin[i], rules) && !slip) kept += latin[i];
                else if (i < f->cursorPosition()) --cursor;
            }
            // Unchanged text returns early, because setText would otherwise move the caret to the
            // end on every keystroke. setText does not emit textEdited, so writing back does not
            // fire this handler again.
            if (kept == text) return;
            f->setText(kept);
            // The count was taken against the unfiltered text, so it is clamped to the range 0 to
            // kept.size().
            f->setCursorPosition(std::max(0, std::min(cursor, int(kept.size()))));
        });
    }
    return f;
}

QWidget* tintedBox(const QString& objectName, const QString& text, const QColor& fill, const QColor& ink, bool bold) {
    auto* box = new CardFrame;
    box->setObjectName(objectName);
    box->setFill(fill);
    box->setBorderless();
    box->setRadius(channels_style::boxRadius);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(space::md, space::sm + space::xxs, space::md, space::sm + space::xxs);
    // The inner label is named objectName plus "Text", so a box named "domainSeen" holds a label
    // "domainSeenText".
    kit::Label* l = kit::paragraph(text, bold ? TextRole::LabelStrong : TextRole::Label);
    l->setObjectName(objectName + QStringLiteral("Text"));
    l->setToneColor(ink);
    v->addWidget(l);
    return box;
}

QLabel* pill(const QString& objectName, const QString& text, const QColor& ink, const QColor& fill) {
    kit::TintedLabelOptions look;
    look.role = TextRole::CaptionStrong;
    look.color = ink;
    look.fill = fill;
    look.radius = channels_style::pillRadius;
    look.padding = space::sm;
    QLabel* l = kit::tintedLabel(text, look);
    l->setObjectName(objectName);
    // A pill keeps its own height in a taller row rather than growing into a slab.
    l->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return l;
}

}  // namespace channels_ui
