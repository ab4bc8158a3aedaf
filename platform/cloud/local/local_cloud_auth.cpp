/*
 * Implements the local back end's e-mail and password accounts on its SQL database: accounts, a
 * single-row session table and hashed password-reset codes. Password hashing runs through the
 * deriveKey coroutine on a worker thread, and each coroutine that awaits it checks through a
 * QPointer that the service still exists before it touches the database again. A successful
 * sign-up, sign-in or re-authentication goes through startSession, which persists the session,
 * sets m_user, tells the back end the caller changed and emits authStateChanged; signing out and
 * deleting go through endSession. Reset codes are mailed as .eml files into the back end's outbox,
 * stored only as SHA-256 digests, and spent by confirmPasswordReset, which then stores the new
 * password through the same path as updatePassword.
 */
#include "platform/cloud/local/local_cloud_auth.h"

#include "platform/cloud/local/local_cloud_backend.h"
#include "platform/core/text_length.h"
#include "platform/cloud/local/local_reset_page.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPasswordDigestor>
#include <QPointer>
#include <QPromise>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadPool>

namespace gridhawk::cloud::local {

namespace {

// One hour in milliseconds (60 × 60 × 1000 = 3,600,000), the lifetime the reset mail promises; it
// is added to the time of sending and stored as expires_ms.
constexpr qint64 kResetValidityMs = 60 * 60 * 1000;

// Every database error surfaces as an "unavailable: " CloudError carrying the driver's error text.
[[noreturn]] void databaseFailure(const QSqlQuery& query)
{
    throw CloudError(QStringLiteral("unavailable: the local database failed: %1").arg(query.lastError().text()));
}

// Runs a prepared query and turns a failed exec into that CloudError, so callers only test the
// result rows.
void exec(QSqlQuery& query)
{
    if (!query.exec())
        databaseFailure(query);
}

// Fills the buffer as count / 4 32-bit words from the system generator; the callers here pass 16,
// which gives four words and 16 salt bytes.
QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), count / 4);
    return bytes;
}

QString randomText(int length)
{
    // 62 letters and digits; sizeof counts the terminating NUL, hence the - 1 in the bound so it
    // is never picked.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString text;
    for (int i = 0; i < length; ++i)
        text.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]));
    return text;
}

// PBKDF2 with hundreds of thousands of rounds takes a noticeable time: it runs on a worker so the
// event loop (overlays, feeds) keeps going. The back end may be shut down meanwhile, so every
// coroutine checks that its service still exists when the hash comes back. Coroutines here
// await tasks held in variables: GCC 12 mishandles temporaries inside a co_await expression.
QCoro::Task<QByteArray> deriveKey(QString password, QByteArray salt, int iterations)
{
    // The promise is shared so the worker lambda and this coroutine both keep it alive until the
    // result has been handed over.
    auto promise = std::make_shared<QPromise<QByteArray>>();
    QFuture<QByteArray> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, password = std::move(password), salt = std::move(salt), iterations] {
        // PBKDF2-HMAC-SHA256 over the UTF-8 password, giving a 32-byte key that is compared byte
        // for byte against the stored hash.
        promise->addResult(QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                                              iterations, 32));
        promise->finish();
    });
    co_return co_await future;
}

// Only differing lengths return early; for equal lengths every byte pair is XORed and ORed
// together, so the loop takes the same time wherever the first difference lies.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

QString normalisedEmail(const QString& email)
{
    const QString trimmed = email.trimmed().toLower();
    static const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!shape.match(trimmed).hasMatch())
        throw CloudError(QStringLiteral("invalid-email: \"%1\" is not an e-mail address").arg(email.trimmed()));
    return trimmed;
}

void checkPasswordStrength(const QString& password)
{
    // Length is counted in code points, not UTF-16 units, so a character outside the basic plane
    // counts once.
    if (codePointCount(password) < LocalCloudAuth::kMinimumPasswordLength)
        throw CloudError(QStringLiteral("weak-password: a password needs at least %1 characters")
                             .arg(LocalCloudAuth::kMinimumPasswordLength));
}

QString resetCodeHash(const QString& code)
{
    // Only this hex digest is ever stored or looked up; the plain code exists only in the mail and
    // in what the user types back.
    return QString::fromLatin1(QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString fileSafe(const QString& text)
{
    QString out;
    for (QChar c : text)
        out.append(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('@') ? c : QLatin1Char('_'));
    return out;
}

}  // namespace

// m_backend is held by reference, so the back end must outlive this object.
LocalCloudAuth::LocalCloudAuth(LocalCloudBackend& backend) : CloudAuth(&backend), m_backend(backend) {}

std::optional<CloudUser> LocalCloudAuth::currentUser() const
{
    return m_user;
}

// Addresses are matched exactly, so callers pass the normalised form; the column order fixes the
// fields of Account.
std::optional<LocalCloudAuth::Account> LocalCloudAuth::accountByEmail(const QString& email) const
{
    QSqlQuery query(m_backend.database());
    query.prepare(QStringLiteral("SELECT uid, email, salt, hash, iterations FROM accounts WHERE email = ?"));
    query.addBindValue(email);
    exec(query);
    if (!query.next())
        return std::nullopt;
    return Account{query.value(0).toString(), query.value(1).toString(), query.value(2).toByteArray(),
                   query.value(3).toByteArray(), query.value(4).toInt()};
}

// Looks the e-mail up by uid and then reuses accountByEmail, which costs two queries but keeps a
// single place that builds Account.
std::optional<LocalCloudAuth::Account> LocalCloudAuth::accountByUid(const QString& uid) const
{
    QSqlQuery query(m_backend.database());
    query.prepare(QStringLiteral("SELECT email FROM accounts WHERE uid = ?"));
    query.addBindValue(uid);
    exec(query);
    if (!query.next())
        return std::nullopt;
    return accountByEmail(query.value(0).toString());
}

QCoro::Task<bool> LocalCloudAuth::passwordMatches(const std::optional<Account>& account, const QString& password) const
{
    // A missing account still pays for one full derivation at the back end's current iteration
    // count.
    if (!account) {
        // Spend the same time as for a real account, so timing does not tell which e-mails exist.
        QCoro::Task<QByteArray> decoy = deriveKey(password, QByteArray(16, '\0'), m_backend.passwordIterations());
        co_await std::move(decoy);
        co_return false;
    }
    // The account's own salt and stored iteration count are used, so hashes made under an older
    // count still verify.
    QCoro::Task<QByteArray> derivation = deriveKey(password, account->salt, account->iterations);
    const QByteArray hash = co_await std::move(derivation);
    co_return constantTimeEquals(hash, account->hash);
}

QCoro::Task<> LocalCloudAuth::storePassword(const QString& uid, const QString& password)
{
    // A fresh salt each time, so two accounts with one password get different hashes.
    const QByteArray salt = randomBytes(16);
    const int iterations = m_backend.passwordIterations();
    const QPointer<LocalCloudAuth> alive(this);
    QCoro::Task<QByteArray> derivation = deriveKey(password, salt, iterations);
    const QByteArray hash = co_await std::move(derivation);
    // The hash came back after a suspension; if the service is gone its m_backend reference may
    // dangle, so nothing below may run.
    if (!alive)
        throw CloudError(QStringLiteral("unavailable: the cloud back end has been shut down"));
    m_backend.inTransaction([&] {
        QSqlQuery query(m_backend.database());
        query.prepare(QStringLiteral("UPDATE accounts SET salt = ?, hash = ?, iterations = ? WHERE uid = ?"));
        query.addBindValue(salt);
        query.addBindValue(hash);
        query.addBindValue(iterations);
        query.addBindValue(uid);
        exec(query);
        // No affected row means the uid was deleted while the hash was being computed.
        if (query.numRowsAffected() != 1)
            throw CloudError(QStringLiteral("user-not-found: the account no longer exists"));
        // A new password voids every reset code still out: a code mailed before a change (or
        // before another code was used) must not undo it.
        QSqlQuery resets(m_backend.database());
        resets.prepare(QStringLiteral("DELETE FROM password_resets WHERE uid = ?"));
        resets.addBindValue(uid);
        exec(resets);
    });
}

void LocalCloudAuth::startSession(const QString& uid, const QString& email)
{
    // The database row is written before m_user changes, so a restored session and the in-memory
    // user carry the same sign-in time.
    const qint64 nowMs = m_backend.clock().nowMs();
    m_backend.inTransaction([&] {
        QSqlQuery query(m_backend.database());
        // id is always 1, so the table holds at most one session and a new sign-in replaces the
        // old one.
        query.prepare(QStringLiteral("INSERT OR REPLACE INTO session (id, uid, signed_in_ms) VALUES (1, ?, ?)"));
        query.addBindValue(uid);
        query.addBindValue(nowMs);
        exec(query);
    });
    m_user = CloudUser{uid, email, QDateTime::fromMSecsSinceEpoch(nowMs)};
    // The back end learns of the new caller before listeners of authStateChanged react.
    m_backend.callerChanged();
    Q_EMIT authStateChanged(m_user);
}

void LocalCloudAuth::endSession()
{
    m_backend.inTransaction([&] {
        QSqlQuery query(m_backend.database());
        // Deletes unconditionally, which also clears a stored session that was never restored into
        // m_user.
        query.prepare(QStringLiteral("DELETE FROM session"));
        exec(query);
    });
    const bool wasSignedIn = m_user.has_value();
    m_user.reset();
    // Signals fire only on a real change, so signing out twice notifies once.
    if (wasSignedIn) {
        m_backend.callerChanged();
        Q_EMIT authStateChanged(m_user);
    }
}

void LocalCloudAuth::restoreSession()
{
    QSqlQuery query(m_backend.database());
    // The join drops a session whose account has since been deleted; with no row, m_user is left
    // as it was.
    query.prepare(QStringLiteral("SELECT s.uid, a.email, s.signed_in_ms FROM session s JOIN accounts a ON a.uid = s.uid"));
    exec(query);
    if (query.next())
        m_user = CloudUser{query.value(0).toString(), query.value(1).toString(),
                           QDateTime::fromMSecsSinceEpoch(query.value(2).toLongLong())};
}

const CloudUser& LocalCloudAuth::requireRecentUser(const char* operation) const
{
    if (!m_user)
        throw CloudError(QStringLiteral("no-current-user: sign in before %1").arg(QLatin1String(operation)));
    // Age is measured from the sign-in time, which only startSession sets; an age equal to
    // kRecentLoginMs still passes.
    const qint64 age = m_backend.clock().nowMs() - m_user->signedInAt.toMSecsSinceEpoch();
    if (age > kRecentLoginMs)
        throw CloudError(QStringLiteral("requires-recent-login: sign in again before %1").arg(QLatin1String(operation)));
    return *m_user;
}

QCoro::Task<CloudUser> LocalCloudAuth::createUser(const QString& email, const QString& password)
{
    // Every input check happens before the costly hash, so a malformed address or weak password
    // fails fast.
    m_backend.requireOpen();
    const QString address = normalisedEmail(email);
    checkPasswordStrength(password);
    if (accountByEmail(address))
        throw CloudError(QStringLiteral("email-already-in-use: an account with this e-mail address exists"));
    const QByteArray salt = randomBytes(16);
    const int iterations = m_backend.passwordIterations();
    const QPointer<LocalCloudAuth> alive(this);
    QCoro::Task<QByteArray> derivation = deriveKey(password, salt, iterations);
    const QByteArray hash = co_await std::move(derivation);
    if (!alive)
        throw CloudError(QStringLiteral("unavailable: the cloud back end has been shut down"));
    // The uid is drawn only after hashing and existence is not checked; the INSERT below decides.
    const QString uid = randomText(28);
    m_backend.inTransaction([&] {
        QSqlQuery query(m_backend.database());
        query.prepare(QStringLiteral("INSERT INTO accounts (uid, email, salt, hash, iterations, created_ms) VALUES (?, ?, ?, ?, ?, ?)"));
        query.addBindValue(uid);
        query.addBindValue(address);
        query.addBindValue(salt);
        query.addBindValue(hash);
        query.addBindValue(iterations);
        query.addBindValue(m_backend.clock().nowMs());
        // Two sign-ups of one address can both pass the check above while hashing.
        if (!query.exec())
            throw CloudError(QStringLiteral("email-already-in-use: an account with this e-mail address exists"));
    });
    startSession(uid, address);
    co_return CloudUser(*m_user);  // a copy: the task moves from what it is given
}

QCoro::Task<CloudUser> LocalCloudAuth::signIn(const QString& email, const QString& password)
{
    m_backend.requireOpen();
    const QString address = normalisedEmail(email);
    // Looked up before the await; the result is used afterwards even if the row changed meanwhile.
    const std::optional<Account> account = accountByEmail(address);
    const QPointer<LocalCloudAuth> alive(this);
    QCoro::Task<bool> check = passwordMatches(account, password);
    const bool matches = co_await std::move(check);
    if (!alive)
        throw CloudError(QStringLiteral("unavailable: the cloud back end has been shut down"));
    if (!matches)
        throw CloudError(QStringLiteral("invalid-credential: the e-mail address or the password is wrong"));
    // matches is only true when passwordMatches got an account, so dereferencing account is sound
    // here.
    startSession(account->uid, account->email);
    co_return CloudUser(*m_user);  // a copy: the task moves from what it is given
}

QCoro::Task<> LocalCloudAuth::signOut()
{
    m_backend.requireOpen();
    endSession();
    co_return;
}

QCoro::Task<> LocalCloudAuth::reauthenticate(const QString& password)
{
    m_backend.requireOpen();
    if (!m_user)
        throw CloudError(QStringLiteral("no-current-user: nobody is signed in"));
    // Copied before the await so the check below can tell whether the signed-in user changed
    // meanwhile.
    const QString uid = m_user->uid;
    const std::optional<Account> account = accountByUid(uid);
    const QPointer<LocalCloudAuth> alive(this);
    QCoro::Task<bool> check = passwordMatches(account, password);
    const bool matches = co_await std::move(check);
    if (!alive)
        throw CloudError(QStringLiteral("unavailable: the cloud back end has been shut down"));
    if (!matches)
        throw CloudError(QStringLiteral("invalid-credential: the password is wrong"));
    // Between the await and here the user may have signed out or another user signed in; their
    // session must not be renewed.
    if (!m_user || m_user->uid != uid)
        throw CloudError(QStringLiteral("no-current-user: the user signed out meanwhile"));
    // Restarting the session resets signedInAt, which is what makes requireRecentUser pass again
    // afterwards.
    startSession(account->uid, account->email);
}

QCoro::Task<> LocalCloudAuth::updatePassword(const QString& newPassword)
{
    m_backend.requireOpen();
    // Requires a recent sign-in; the current session survives the change, while storePassword
    // voids outstanding reset codes.
    const QString uid = requireRecentUser("changing the password").uid;
    checkPasswordStrength(newPassword);
    QCoro::Task<> store = storePassword(uid, newPassword);
    co_await std::move(store);
}

QCoro::Task<> LocalCloudAuth::deleteUser()
{
    m_backend.requireOpen();
    const QString uid = requireRecentUser("deleting the account").uid;
    // Account and reset codes go in one transaction; the session row is cleared afterwards by
    // endSession.
    m_backend.inTransaction([&] {
        QSqlQuery query(m_backend.database());
        query.prepare(QStringLiteral("DELETE FROM accounts WHERE uid = ?"));
        query.addBindValue(uid);
        exec(query);
        QSqlQuery resets(m_backend.database());
        resets.prepare(QStringLiteral("DELETE FROM password_resets WHERE uid = ?"));
        resets.addBindValue(uid);
        exec(resets);
    });
    endSession();
    co_return;
}

QCoro::Task<> LocalCloudAuth::checkRecentLogin()
{
    m_backend.requireOpen();
    requireRecentUser("this operation");
    co_return;
}

QCoro::Task<> LocalCloudAuth::sendPasswordResetEmail(const QString& email)
{
    m_backend.requireOpen();
    const QString address = normalisedEmail(email);
    // An unknown address returns silently before anything is written or started.
    const std::optional<Account> account = accountByEmail(address);
    // Like a hosted service, say nothing about whether the address has an account.
    if (!account)
        co_return;
    // The mail's link leads to the reset page, which must be listening first.
    m_backend.resetPage().start();
    // 32 random characters form the code; only its digest reaches the table.
    const QString code = randomText(32);
    const QUrl link = m_backend.resetPage().linkFor(code);
    const qint64 nowMs = m_backend.clock().nowMs();
    m_backend.inTransaction([&] {
        QSqlQuery query(m_backend.database());
        query.prepare(QStringLiteral("INSERT INTO password_resets (code_hash, uid, expires_ms) VALUES (?, ?, ?)"));
        query.addBindValue(resetCodeHash(code));
        query.addBindValue(account->uid);
        // The code expires one hour after it was issued, measured by the back end's clock.
        query.addBindValue(nowMs + kResetValidityMs);
        exec(query);
    });
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs).toUTC();
    // Named by time and address so a user finds it; a second mail in the same millisecond gets
    // a number instead of replacing the first.
    const QDir outbox(m_backend.outboxDir());
    // Stem is the UTC time to the millisecond, "_password-reset_" and the file-safe address.
    const QString stem = QStringLiteral("%1_password-reset_%2").arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")), fileSafe(address));
    QString name = stem + QStringLiteral(".eml");
    // The first clash gives stem_2.eml, the next stem_3.eml, and so on until a free name is found.
    for (int n = 2; outbox.exists(name); ++n)
        name = QStringLiteral("%1_%2.eml").arg(stem).arg(n);
    // QSaveFile writes to a temporary file and only renames it on commit, so a failed write leaves
    // no half-written mail in the outbox.
    QSaveFile file(outbox.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        throw CloudError(QStringLiteral("unavailable: cannot write the reset mail: %1").arg(file.errorString()));
    const QString mail = QStringLiteral(
                             "To: %1\r\nSubject: Reset your Gridhawk password\r\nDate: %2\r\n"
                             "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
                             "Someone asked to reset the password of the Gridhawk account %1.\r\n\r\n"
                             "To choose a new password, open this link while Gridhawk is running on this computer:\r\n"
                             "%3\r\n\r\n"
                             "It works once, within one hour. If you did not ask for it, ignore this mail; your password "
                             "stays as it is.\r\n")
                             .arg(address, now.toString(Qt::RFC2822Date), link.toString(QUrl::FullyEncoded));
    file.write(mail.toUtf8());
    if (!file.commit())
        throw CloudError(QStringLiteral("unavailable: cannot write the reset mail: %1").arg(file.errorString()));
    // Listeners receive the mail's full path and the address the reset page listens on.
    Q_EMIT passwordResetMailWritten(outbox.filePath(name), m_backend.resetPage().address());
}

QCoro::Task<> LocalCloudAuth::confirmPasswordReset(const QString& code, const QString& newPassword)
{
    m_backend.requireOpen();
    checkPasswordStrength(newPassword);
    QString uid;
    bool valid = false;
    // The code is spent whether it still worked or not; the refusal comes after the commit, so
    // that it does not roll the spending back.
    m_backend.inTransaction([&] {
        QSqlQuery query(m_backend.database());
        query.prepare(QStringLiteral("SELECT uid, expires_ms FROM password_resets WHERE code_hash = ?"));
        // The code is trimmed here, in the deletion below and in emailForResetCode, so a pasted
        // code with surrounding spaces still matches.
        query.addBindValue(resetCodeHash(code.trimmed()));
        exec(query);
        const bool found = query.next();
        // A code is valid up to and including its expiry millisecond; an unknown code leaves uid
        // empty.
        valid = found && query.value(1).toLongLong() >= m_backend.clock().nowMs();
        if (found)
            uid = query.value(0).toString();
        // The select is closed before the delete runs on the same connection.
        query.finish();
        QSqlQuery spend(m_backend.database());
        spend.prepare(QStringLiteral("DELETE FROM password_resets WHERE code_hash = ?"));
        spend.addBindValue(resetCodeHash(code.trimmed()));
        exec(spend);
    });
    if (!valid)
        throw CloudError(QStringLiteral("invalid-action-code: the reset code is wrong, used or expired"));
    const QPointer<LocalCloudAuth> alive(this);
    QCoro::Task<> store = storePassword(uid, newPassword);
    // storePassword throws if the back end shut down while hashing; the code is already spent by
    // then.
    co_await std::move(store);
    // Whoever was signed in with the old password is not any longer.
    if (alive && m_user && m_user->uid == uid)
        endSession();
}

std::optional<QString> LocalCloudAuth::emailForResetCode(const QString& code) const
{
    m_backend.requireOpen();
    QSqlQuery query(m_backend.database());
    // Unlike confirmPasswordReset this only reads and never spends the code; expired codes and
    // codes of deleted accounts give no address.
    query.prepare(QStringLiteral("SELECT a.email FROM password_resets r JOIN accounts a ON a.uid = r.uid"
                                 " WHERE r.code_hash = ? AND r.expires_ms >= ?"));
    query.addBindValue(resetCodeHash(code.trimmed()));
    query.addBindValue(m_backend.clock().nowMs());
    exec(query);
    if (!query.next())
        return std::nullopt;
    return query.value(0).toString();
}

bool LocalCloudAuth::hasOutstandingResetCodes() const
{
    QSqlQuery query(m_backend.database());
    // True while any unexpired code exists for any account; unlike the public operations it does
    // not call requireOpen.
    query.prepare(QStringLiteral("SELECT 1 FROM password_resets WHERE expires_ms >= ? LIMIT 1"));
    query.addBindValue(m_backend.clock().nowMs());
    exec(query);
    return query.next();
}

}  // namespace gridhawk::cloud::local
