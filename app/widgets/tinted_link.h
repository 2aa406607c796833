#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>

#include "ui/theme.h"

// Text buttons in a colour of their own, for the few places a page's link is not the
// primary colour: a quiet "no thanks", an outside link of a how-to panel, a small quick
// action on a tinted patch.
namespace kit {

struct TintedLinkOptions {
    QColor color = AppTheme::primary;
    AppTheme::TextRole role = AppTheme::TextRole::Body;
    bool underline = false;
    QColor fill;             // a tinted patch behind the text; none when invalid
    bool alignStart = false;  // the text starts where the row's reading starts
};

QPushButton* tintedLink(const QString& text, const QString& objectName, TintedLinkOptions options = {});

}  // namespace kit
