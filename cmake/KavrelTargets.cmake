# Shared helpers for the project's targets.

# Precompiled headers: the Qt and JSON headers that nearly every file includes.
set(KAVREL_PCH_HEADERS
  <QtCore/QtCore>
  <QtGui/QtGui>
  <QtWidgets/QtWidgets>
  <QtNetwork/QtNetwork>
  <nlohmann/json.hpp>
  <QCoroTask>
  <memory>
  <optional>
  <string>
  <vector>
  <functional>
)
