#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace gridhawk {

// The welcome-mail route of the maker's site below `site.baseUrl`; empty when no site is set up.
GRIDHAWK_APP_EXPORT QUrl welcomeMailUrl();

// POSTs {"email": email} to `endpoint` and prints how it went. Never throws: a failed welcome
// mail must not stop the sign-up.
GRIDHAWK_APP_EXPORT QCoro::Task<> sendWelcomeEmail(QNetworkAccessManager& network, QUrl endpoint, QString email);

}  // namespace gridhawk
