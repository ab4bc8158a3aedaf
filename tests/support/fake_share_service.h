#pragma once

#include "platform/share/share_service.h"

#include <QStringList>

namespace gridhawk::testing {

// Records every text handed to the share sheet and answers with `notice`.
class FakeShareService : public ShareService {
    Q_OBJECT
public:
    using ShareService::ShareService;
    QStringList shared;
    QString notice = QStringLiteral("Shared.");

    QString shareText(const QString& text) override
    {
        shared.append(text);
        return notice;
    }
};

}  // namespace gridhawk::testing
