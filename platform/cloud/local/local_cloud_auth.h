#pragma once

#include "platform/cloud/cloud.h"
#include "platform/core/export.h"

namespace gridhawk::cloud::local {

class LocalCloudBackend;

// E-mail and password accounts. Passwords are kept only as salted PBKDF2-SHA256 hashes; the
// signed-in session survives a restart of the program, as a hosted sign-in does.
class GRIDHAWK_PLATFORM_EXPORT LocalCloudAuth : public CloudAuth {
    Q_OBJECT
public:
    static constexpr qint64 kRecentLoginMs = 5 * 60 * 1000;
    static constexpr int kMinimumPasswordLength = 6;

    explicit LocalCloudAuth(LocalCloudBackend& backend);

    std::optional<CloudUser> currentUser() const override;
    QCoro::Task<CloudUser> createUser(const QString& email, const QString& password) override;
    QCoro::Task<CloudUser> signIn(const QString& email, const QString& password) override;
    QCoro::Task<> signOut() override;
    QCoro::Task<> sendPasswordResetEmail(const QString& email) override;
    QCoro::Task<> updatePassword(const QString& newPassword) override;
    QCoro::Task<> deleteUser() override;
    QCoro::Task<> checkRecentLogin() override;
    QCoro::Task<> reauthenticate(const QString& password) override;

    // Sets a new password with the code of a password-reset mail (one use, one hour). A signed-in
    // session of that account ends, as it does on a hosted back end.
    QCoro::Task<> confirmPasswordReset(const QString& code, const QString& newPassword);
    // The e-mail address of the account a reset code is for, while the code can still be used.
    std::optional<QString> emailForResetCode(const QString& code) const;
    // Whether any reset code can still be used (its mail's link must keep working).
    bool hasOutstandingResetCodes() const;

Q_SIGNALS:
    // A reset mail was written to `mailFile`; its link opens the reset page at `page`.
    void passwordResetMailWritten(const QString& mailFile, const QUrl& page);

public:

    // Called by the back end when it opens: the session kept in the database.
    void restoreSession();

private:
    struct Account {
        QString uid;
        QString email;
        QByteArray salt;
        QByteArray hash;
        int iterations = 0;
    };
    std::optional<Account> accountByEmail(const QString& email) const;
    std::optional<Account> accountByUid(const QString& uid) const;
    QCoro::Task<bool> passwordMatches(const std::optional<Account>& account, const QString& password) const;
    QCoro::Task<> storePassword(const QString& uid, const QString& password);
    void startSession(const QString& uid, const QString& email);
    void endSession();
    const CloudUser& requireRecentUser(const char* operation) const;

    LocalCloudBackend& m_backend;
    std::optional<CloudUser> m_user;
};

}  // namespace gridhawk::cloud::local
