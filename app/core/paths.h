#pragma once

#include <QString>

// Where the app keeps its files. The application-support directory can be replaced
// (tests give every case a fresh one; KAVREL_APP_SUPPORT_DIR does the same for runs).
namespace paths {

QString appSupportDir();
void setAppSupportDir(const QString& dir);
QString tempDir();

// dir + "/" + name, with no doubled separator.
QString join(const QString& dir, const QString& name);

}  // namespace paths
