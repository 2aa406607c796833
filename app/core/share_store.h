#pragma once

#include <QCoroTask>
#include <QString>

namespace share_store {

// The text shared for the storefront link with a referral channel; empty without a link.
QString shareText(const QString& channel);

// Shares the storefront link through the system share facility; failures are ignored.
QCoro::Task<> shareStoreLink(QString channel = QStringLiteral("app"));

}  // namespace share_store
