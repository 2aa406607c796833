#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class BusyPulse;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace kit {
class Label;
}

// The body of a sheet that searches a list: a field with a search icon and a busy mark at
// its end, an optional count line, a divider, and either rows or a centred grey message.
// It takes a share of the window's height so a long list scrolls inside it.
class PickerSheet : public QWidget {
    Q_OBJECT
public:
    PickerSheet(const QString& objectName, const QString& hint, double heightShare, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    void setBusy(bool busy);
    // Hidden while empty.
    void setCountLine(const QString& text);
    // Replaces whatever the list showed.
    void setRows(const QList<QWidget*>& rows);
    void setMessage(const QString& line, const QString& second = {});

    // A tappable row: `lines` stacked (the first strong), `trailing` at the end.
    static QWidget* row(const QString& objectName, const QStringList& lines, std::function<void()> onTap,
                        QWidget* leading = nullptr, QWidget* trailing = nullptr);

    QSize sizeHint() const override;

private:
    void clearList();

    double share_;
    QLineEdit* field_;
    BusyPulse* busy_;
    kit::Label* count_;
    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* rows_;
    kit::Label* message_;
};
