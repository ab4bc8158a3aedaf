#pragma once

// The contract every cloud back end passes: written against the interfaces only, so the local
// back end runs it today and a REST client of the hosted service runs the same suite later. A
// back end joins by giving a factory of CloudTarget.

#include "platform/cloud/cloud.h"
#include "tests/support/manual_clock.h"

#include <QObject>

#include <functional>
#include <memory>

namespace gridhawk::cloud::contract {

// One fresh, empty, initialised back end whose clock (sign-in age, server timestamps) is `clock`.
class CloudTarget {
public:
    virtual ~CloudTarget() = default;
    virtual CloudAuth& auth() = 0;
    virtual CloudDocuments& documents() = 0;
    virtual CloudStorage& storage() = 0;
    // Writes a document as the back end's administrator would, past the access rules.
    virtual void seed(const QString& documentPath, const QVariantMap& data) = 0;
};

using CloudTargetFactory = std::function<std::unique_ptr<CloudTarget>(testing::ManualClock& clock)>;

class CloudContractTest : public QObject {
    Q_OBJECT
public:
    explicit CloudContractTest(CloudTargetFactory factory) : m_factory(std::move(factory)) {}

private Q_SLOTS:
    void init();
    void cleanup();

    void authStateStreamAndSignInCycle();
    void authFailures_data();
    void authFailures();
    void recentLoginRule_data();
    void recentLoginRule();
    void passwordChangeAndDeletion();
    void passwordResetMail();

    void documentLifecycle();
    void writeFailures_data();
    void writeFailures();
    void incrementStaysInRange_data();
    void incrementStaysInRange();
    void valueKindsRoundTrip_data();
    void valueKindsRoundTrip();
    void fieldValues();
    void documentSizeIsBounded_data();
    void documentSizeIsBounded();

    void queries_data();
    void queries();
    void liveQueryFollowsChanges();
    void liveQueryIgnoresChangesOutsideItsResult();
    void liveDocument();
    void streamEventsComeAfterTheCommit();

    void accessRefused_data();
    void accessRefused();
    void accessAllowed_data();
    void accessAllowed();
    void othersSeeOnlyThePublicProfile();
    void textLimits_data();
    void textLimits();
    void pictureAddresses_data();
    void pictureAddresses();
    void pictureListsAreBounded();

    void storage();
    void uploadsAreChecked_data();
    void uploadsAreChecked();
    void storagePathsAreChecked_data();
    void storagePathsAreChecked();

private:
    CloudUser signUp(const QString& email);
    void prepareCommunity();

    CloudTargetFactory m_factory;
    std::unique_ptr<testing::ManualClock> m_clock;
    std::unique_ptr<CloudTarget> m_target;
    QString m_alice;
    QString m_bob;
};

}  // namespace gridhawk::cloud::contract
