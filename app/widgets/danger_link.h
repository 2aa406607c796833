#pragma once

#include <QString>

class QPushButton;

// A flat text button in red, for an action that removes something (a reply, a request).
QPushButton* dangerLink(const QString& text, const QString& objectName);
