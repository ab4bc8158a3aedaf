#pragma once

#include "platform/cloud/cloud.h"

#include <QStringList>

namespace gridhawk::testing {

// A cloud initialisation that records its options and can be made to fail.
class RecordingCloudCore : public cloud::CloudCore {
    Q_OBJECT
public:
    using CloudCore::CloudCore;
    QStringList* journal = nullptr;
    bool fail = false;
    QVariantMap options;
    bool initialized = false;

    QCoro::Task<> initialize(const QVariantMap& givenOptions) override
    {
        if (journal)
            journal->append(QStringLiteral("cloud.initialize"));
        if (fail)
            throw cloud::CloudError(QStringLiteral("project options rejected"));
        options = givenOptions;
        initialized = true;
        co_return;
    }
    bool isInitialized() const override { return initialized; }
};

}  // namespace gridhawk::testing
