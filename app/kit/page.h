#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;
class QScrollArea;
class Navigator;

namespace kit {

class Label;

// The scaffold of every page: one app bar (a back control when there is somewhere to go
// back to, the title, actions at the far end), the body in a centred scroll of the page
// width, and an optional sticky action bar under it. Esc, Alt+Left and the mouse's back
// button go back like the app bar's arrow.
class Page : public QWidget {
    Q_OBJECT
public:
    enum class Body {
        Scroll,  // a column in a centred scroll (column())
        Fill,    // one widget filling the area under the bar (setBody())
    };
    explicit Page(const QString& title, Body body = Body::Scroll, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // A widget in the title's place (the field of a search page).
    void setTitleWidget(QWidget* widget);
    QString title() const;
    // The large title of a destination's first page.
    void setLargeTitle(bool large);
    // Adds a widget at the far end of the app bar.
    void addAction(QWidget* action);
    // The guidance a page carries in its app bar under its page key: the lesson button, the
    // help menu, or both. The guidance area supplies them (aidFactory).
    enum class Aid { Lesson, Help, LessonAndHelp };
    void setPageKey(const QString& key, Aid aid = Aid::Lesson);
    QString pageKey() const { return pageKey_; }
    static inline std::function<QList<QWidget*>(const QString& key, Aid aid)> aidFactory;
    // Hides the app bar (pages whose title is the body's own heading).
    void setAppBarVisible(bool visible);

    // Scroll body: the column to fill, and how it sits.
    QVBoxLayout* column() const { return column_; }
    void setPageWidth(int width);
    void setCentredVertically(bool centred);
    void setBodyFill(const QColor& color);
    // Fill body: the widget under the bar.
    void setBody(QWidget* body);
    // A bar under the body that stays while the body scrolls (a StickyActionBar).
    void setStickyBar(QWidget* bar);

    // What going back does: by default the nearest navigator's maybePop(). A page that
    // sets its own also shows the back control when the navigator could not pop.
    void setOnBack(std::function<void()> onBack);
    // Runs the back action; false when there is nowhere to go.
    bool goBack();
    bool canGoBack() const;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refreshBack();

    QWidget* bar_;
    QPushButton* back_;
    Label* title_;
    QHBoxLayout* actions_;
    QVBoxLayout* outer_;
    QScrollArea* scroll_ = nullptr;
    QWidget* holder_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QHBoxLayout* centreRow_ = nullptr;
    QVBoxLayout* centreColumn_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* sticky_ = nullptr;
    std::function<void()> onBack_;
    QString pageKey_;
    QPointer<Navigator> watched_;
};

}  // namespace kit
