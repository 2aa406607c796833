#pragma once

#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace form_group {
// Group titles: ink, 15, weight 800.
QFont titleFont();
}  // namespace form_group

// A titled section of a form in a tinted rounded box; the title carries a HelpTip when it
// has an explanation.
class FormGroup : public QWidget {
    Q_OBJECT
public:
    FormGroup(const QString& title, QList<QWidget*> children = {}, const QString& explanation = {},
              QWidget* parent = nullptr);

    void addWidget(QWidget* child);
    class TipLabel* titleLabel() const {
        return title_;
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* column_;
    class TipLabel* title_;
};

// The same box folded shut, for the less-used options at the end of a form. Its
// children are built when it opens and dropped (with their own state) when it closes.
class FoldGroup : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QList<QWidget*>()>;

    FoldGroup(const QString& title, Builder children, bool openAtStart = false,
              QWidget* parent = nullptr);

    bool isOpen() const { return open_; }
    void toggle();
    // A muted line under the title, in the header (so shown while shut too); none when empty.
    void setSubtitle(const QString& text);
    // The tappable header row.
    QWidget* header() const { return header_; }
    QWidget* body() const { return body_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();

    Builder builder_;
    bool open_;
    QWidget* header_;
    class FoldChevron* chevron_;
    class QLabel* subtitle_;
    QWidget* body_ = nullptr;
    QVBoxLayout* column_;
};
