/*
 * Checks the account page's state object against the in-memory cloud fixture, one scenario per
 * test slot: form checks, sign-up, sign-in with the one-device rule, remember-me storage, account
 * numbers, the profile, password change and reset, deletion, logout, and a page closed while a
 * call is still on its way. Each test drives the page through its `...Task` coroutines, which
 * `run` waits for, then reads what the fixture's auth, documents, storage, settings and credential
 * store hold. It also reads the captured console lines and the page's `notify` emissions. `init`
 * builds the fixture, the console capture and a fresh page before every test, and `cleanup` takes
 * them down in reverse order. Table-driven cases pair each test with a `_data` slot whose rows
 * QFETCH reads back by column name.
 */
#include "tests/account/account_test_fixture.h"
#include "app/shell/global_snackbar.h"
#include "tests/support/closable_object.h"
#include "tests/support/console_capture.h"

#include <QCoro/QCoroTask>
#include <QtTest>

#include <functional>
#include <memory>
#include <utility>

using namespace gridhawk;
using namespace gridhawk::testing;

// Lets `std::optional<QVariant>` be a QTest column type. `changePassword_data` needs it to tell a
// cancelled dialog (no value) apart from an answer.
Q_DECLARE_METATYPE(std::optional<QVariant>)

namespace {

// Starts one piece of the page's work; `scratch` outlives the work.
using PageWork = std::function<void(AccountPageState& page, AccountFixture& f, const QTemporaryDir& scratch)>;
// What the back end and the stores hold once the work is carried through.
using CarriedThrough = std::function<bool(const AccountFixture& f)>;

using ClosablePage = ClosableObject<AccountPageState>;

// Shared by the capture-less lambdas in `pageClosedWhileItsWorkIsOnItsWay_data`, which can read a
// namespace-scope constant without capturing it.
const QString kEmail = QStringLiteral("ada@example.com");

// Looks the account up by address in the fake auth's account map.
QString uidOf(const AccountFixture& f, const QString& email)
{
    // For an unknown address `value()` gives a default-constructed entry. `accountMade` counts an
    // empty uid as "no account yet".
    return f.auth.accounts.value(email).uid;
}

// Every `...Task` the page offers goes through here, so each test line after it sees the work
// fully finished.
template <typename T>
void run(QCoro::Task<T>&& task)
{
    // `waitFor` spins a local event loop until the coroutine ends. Queued signals and fake
    // back-end replies are delivered meanwhile, not after the test goes on.
    QCoro::waitFor(std::move(task));
}

// Order matches the `texts` column of `formValidation_data`, so one QStringList comparison covers
// all five fields.
QStringList fieldErrors(const AccountPageState& state)
{
    // An empty string means the field shows no error.
    return {state.firstNameField()->errorText(), state.lastNameField()->errorText(), state.phoneField()->errorText(),
            state.emailField()->errorText(), state.passwordField()->errorText()};
}

}  // namespace

// Registers the two function types so the closed-page table can carry lambdas as columns.
Q_DECLARE_METATYPE(PageWork)
Q_DECLARE_METATYPE(CarriedThrough)

class TestAccountPageState : public QObject {
    Q_OBJECT
private:
    // The in-memory cloud for the current test; recreated in `init`, so no state leaks between
    // tests.
    std::unique_ptr<AccountFixture> f;
    // Captures console output so tests can assert on the page's log lines, including their order.
    std::unique_ptr<ConsoleCapture> console;
    // The page under test. `newPage` may replace it mid-test to simulate reopening the page.
    std::unique_ptr<AccountPageState> state;
    // Records every `notify` emission of the current page, giving the user-visible notices in
    // order.
    std::unique_ptr<QSignalSpy> notices;

    // The spied notices as plain strings, oldest first, for direct comparison with expected lists.
    QStringList noticeTexts() const { return spiedTexts(*notices); }
    // Simulates opening the page anew: a fresh state object that reads whatever login the
    // fixture's settings and credential store hold.
    void newPage()
    {
        // Replacing the unique_ptr destroys the previous page first, so only one page is alive at
        // a time.
        state = std::make_unique<AccountPageState>();
        // The spy is made before the saved login is loaded, so notices raised while loading are
        // recorded too.
        notices = std::make_unique<QSignalSpy>(state.get(), &AccountPageState::notify);
        // Fills the email, password and Remember Me fields from storage; `rememberMeRoundTrip` and
        // the legacy-password tests rely on this step.
        run(state->loadSavedLogin());
    }

private Q_SLOTS:
    // Runs before every test slot, so each starts with an empty cloud, no captured output and a
    // page that has loaded an empty saved login.
    void init()
    {
        // Clears the app-wide snackbar record, so `shownSnackMessages()` in the deletion tests
        // only holds messages from the current test.
        forgetShownSnackMessagesForTests();
        // The fixture comes before the page, so the page finds the fake back ends in place when it
        // loads its saved login.
        f = std::make_unique<AccountFixture>();
        // Created before `newPage` so the page's loading messages are captured as well.
        console = std::make_unique<ConsoleCapture>();
        newPage();
    }
    // Tears down in reverse order of creation. The spy goes before the page it watches, and the
    // page before the fixture, which restores the process-wide back ends when destroyed.
    void cleanup()
    {
        notices.reset();
        state.reset();
        console.reset();
        f.reset();
    }

    // --- validation ---------------------------------------------------------------------

    void formValidation_data()
    {
        // Chooses which fields are checked: rows with `false` show that sign-in ignores first
        // name, last name and phone.
        QTest::addColumn<bool>("signUp");
        QTest::addColumn<QStringList>("texts");  // first, last, phone, email, password
        QTest::addColumn<QStringList>("errors");
        // Short names for the two error texts the rows expect.
        const QString req = QStringLiteral("Required");
        const QString mail = QStringLiteral("Enter a valid email");
        // An empty email gets the email message, not "Required"; every other empty field gets
        // "Required".
        QTest::newRow("empty sign-up") << true << QStringList{"", "", "", "", ""} << QStringList{req, req, req, mail, req};
        QTest::newRow("empty sign-in ignores sign-up fields")
            << false << QStringList{"", "", "", "", ""} << QStringList{"", "", "", mail, req};
        // Whitespace-only entries count as filled, and "a@b" passes the email check. The required
        // check does not trim, and an address needs little more than an "@".
        QTest::newRow("blanks pass the required check")
            << true << QStringList{"  ", " ", " ", "a@b", " "} << QStringList{"", "", "", "", ""};
        // In sign-in mode only the email and password can fail; here the password "x" passes, so
        // only the email shows an error.
        QTest::newRow("email without @") << false << QStringList{"", "", "", "ada.example.com", "x"}
                                         << QStringList{"", "", "", mail, ""};
    }
    // Fills the form from the row, submits, and compares the field errors, the console warning and
    // that nothing reached the back end.
    void formValidation()
    {
        QFETCH(bool, signUp);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, errors);
        // Mode is set first, so the submit checks the fields of that mode.
        state->setIsSignUpMode(signUp);
        state->firstNameField()->setText(texts[0]);
        state->lastNameField()->setText(texts[1]);
        state->phoneField()->setText(texts[2]);
        state->emailField()->setText(texts[3]);
        state->passwordField()->setText(texts[4]);
        // Terms stay off: a valid sign-up form stops there, before anything is sent.
        run(state->submitFormTask());
        QCOMPARE(fieldErrors(*state), errors);
        // A row with no error texts is a valid form; only then must the warning be absent.
        const bool valid = errors == QStringList{"", "", "", "", ""};
        // The warning is logged exactly when at least one field failed.
        QCOMPARE(console->contains(QStringLiteral("⚠️ Form is not valid.")), !valid);
        // Holds for every row: invalid forms stop at the check, and the one valid row is a sign-up
        // that stops at the unticked terms.
        QVERIFY(f->auth.calls.isEmpty());
        // The loading flag must be back to false even though the submit stopped early.
        QVERIFY(!state->isLoading());
    }

    // A filled sign-up form with terms unticked gets one notice, no back-end call, and no "🚀"
    // start-of-submission line.
    void termsOffShowsOnlyTheTermsNotice()
    {
        fillSignUp(*state);
        run(state->submitFormTask());
        QCOMPARE(noticeTexts(), QStringList{QStringLiteral("⚠️ You must agree to the Terms & Privacy Policy.")});
        QVERIFY(f->auth.calls.isEmpty());
        QVERIFY(!state->isLoading());
        QVERIFY(!console->contains(QStringLiteral("🚀")));
        // `fillSignUp` types the address with blanks around it. Stopping at the terms leaves the
        // field untouched, while the sign-up test below shows the address trimmed before it is
        // sent.
        QCOMPARE(state->emailField()->text(), QStringLiteral(" ada@example.com "));
    }

    // --- sign-up ------------------------------------------------------------------------

    void signUpWritesTheUserDocument()
    {
        // Fills a valid sign-up form and accepts the terms, so the full sign-up path runs.
        fillSignUp(*state);
        state->setTermsAccepted(true);
        run(state->submitFormTask());

        // Sign-up leaves the user signed in through the page.
        QVERIFY(state->signedIn());
        const QString uid = f->auth.user->uid;
        // The blanks typed around the address are gone from the created user.
        QCOMPARE(f->auth.user->email, QStringLiteral("ada@example.com"));

        // The document as written at sign-up: the full set, no merge.
        const auto set = std::find_if(f->documents.writes.cbegin(), f->documents.writes.cend(),
                                      [&](const auto& w) { return w.path == QStringLiteral("users/") + uid; });
        // The user document must have been written at `users/<uid>` at some point during sign-up.
        QVERIFY(set != f->documents.writes.cend());
        // A full "set" rather than a merge, so no older fields could survive in the document.
        QCOMPARE(set->operation, QStringLiteral("set"));
        // Sorted so the comparison ignores key order. Adding or dropping a field at sign-up breaks
        // this comparison.
        QStringList keys = set->data.keys();
        keys.sort();
        QCOMPARE(keys, (QStringList{"accountNumber", "activeDeviceId", "agreedToTerms", "avatar", "createdAt", "email",
                                    "firstName", "lastName", "lastSeen", "phone"}));
        QCOMPARE(set->data.value("firstName").toString(), QStringLiteral("Ada"));
        QCOMPARE(set->data.value("lastName").toString(), QStringLiteral("Racer"));
        QCOMPARE(set->data.value("phone").toString(), QStringLiteral("+1 555 0100"));
        QCOMPARE(set->data.value("email").toString(), QStringLiteral("ada@example.com"));
        QCOMPARE(set->data.value("avatar").toString(), QString());
        // Compared as a QVariant so a string "true" would not pass.
        QCOMPARE(set->data.value("agreedToTerms"), QVariant(true));
        // "machine-a" is the fixture's device id, as the sign-in and logout tables also show.
        QCOMPARE(set->data.value("activeDeviceId").toString(), QStringLiteral("machine-a"));
        // Both stamps must be written as server-timestamp markers, not as local times, so the back
        // end fills in its own time.
        for (const char* stamp : {"createdAt", "lastSeen"}) {
            const auto value = cloud::FieldValue::from(set->data.value(QLatin1String(stamp)));
            QVERIFY2(value && value->kind == cloud::FieldValue::Kind::ServerTimestamp, stamp);
        }
        // The number is written as text, six digits, first digit non-zero: the 100000–999999 range
        // that `accountNumberText` produces.
        const QString number = set->data.value("accountNumber").toString();
        QVERIFY(QRegularExpression(QStringLiteral("^[1-9][0-9]{5}$")).match(number).hasMatch());
        // The number is also claimed in `account_numbers/<number>`, whose first claimant must be
        // the new uid.
        QCOMPARE(f->documents.documents.value(QStringLiteral("account_numbers/") + number).value("claimants").toList().value(0).toString(), uid);

        // The default avatar went up and its address into the document.
        QFile asset(QStringLiteral(GRIDHAWK_SOURCE_DIR "/assets/avatar1.png"));
        // The bundled default picture is the reference for the upload check below.
        QVERIFY(asset.open(QIODevice::ReadOnly));
        // Without a picked picture, the default asset's bytes go to `avatars/<uid>.jpg` byte for
        // byte.
        QCOMPARE(f->storage.files.value(QStringLiteral("avatars/") + uid + QStringLiteral(".jpg")), asset.readAll());
        QCOMPARE(f->userDocument(uid).value("avatar").toString(), QStringLiteral("memory:///avatars/") + uid + QStringLiteral(".jpg"));

        // Keeps only lines starting with these markers, then compares them in order. The sign-up
        // steps must run in this sequence, ending with the login being cleared because Remember Me
        // is off.
        QCOMPARE(console->lines().filter(QRegularExpression(QStringLiteral("^(🚀|🆕|✅|🖼|💾|🧹)"))),
                 (QStringList{QStringLiteral("🚀 Starting form submission..."),
                              QStringLiteral("🆕 Signing up new user: ada@example.com"),
                              QStringLiteral("✅ Firebase Auth user created: ") + uid,
                              QStringLiteral("✅ Firestore user doc created with account number: ") + number,
                              QStringLiteral("🖼 Uploading default avatar..."),
                              QStringLiteral("✅ Avatar uploaded and Firestore updated."),
                              QStringLiteral("🧹 Login cleared (Remember Me unchecked)")}));
        // Exactly one notice: the intermediate steps only log to the console.
        QCOMPARE(noticeTexts(), QStringList{QStringLiteral("🎉 Account created!")});
        QVERIFY(!state->isLoading());
        // Once signed in, the title switches to the account view.
        QCOMPARE(state->title(), QStringLiteral("My Account 🏁🏇"));
    }

    // A picture picked while signed out is only remembered; sign-up uploads it in place of the
    // default avatar.
    void signUpUploadsThePickedPicture()
    {
        QTemporaryDir dir;
        // 40×30 so the upload can be checked for keeping the picture's size.
        const QString picture = writePicture(dir.filePath(QStringLiteral("me.png")), QSize(40, 30));
        // Queues the path the fake file dialog returns on its next request.
        f->files.pick({picture});
        run(state->pickImageTask());
        // The picked path is kept on the page until it can be uploaded.
        QCOMPARE(state->pickedAvatarFile(), picture);
        QVERIFY(f->storage.files.isEmpty());  // nobody signed in: only kept

        fillSignUp(*state);
        state->setTermsAccepted(true);
        run(state->submitFormTask());
        // The picked picture takes the "selected image" path, not the default avatar's.
        QVERIFY(console->contains(QStringLiteral("📷 Uploading selected image...")));
        // The stored file is a JPEG of the same 40×30 size, so a PNG pick is re-encoded rather
        // than copied.
        QVERIFY(isJpegOf(f->storage.files.value(QStringLiteral("avatars/") + f->auth.user->uid + QStringLiteral(".jpg")),
                         QSize(40, 30)));
        // After a successful upload the pick is cleared, so it is not uploaded again.
        QCOMPARE(state->pickedAvatarFile(), QString());
    }

    // An avatar failure is logged and swallowed: the account and its success notice still stand.
    void signUpAvatarFailureStillCompletesTheAccount()
    {
        // Every storage write throws, so the default avatar upload fails.
        f->storage.hook = [](const QString&, const QString&) { throw cloud::CloudError(QStringLiteral("bucket offline")); };
        fillSignUp(*state);
        state->setTermsAccepted(true);
        run(state->submitFormTask());
        QVERIFY(console->contains(QStringLiteral("⚠️ Image upload failed or avatar not found: bucket offline")));
        QCOMPARE(noticeTexts(), QStringList{QStringLiteral("🎉 Account created!")});
        // The document's avatar field is left empty when no picture made it up.
        QCOMPARE(f->userDocument(f->auth.user->uid).value("avatar").toString(), QString());
    }

    // The device id is needed before the account is made: without it no auth user is created.
    void signUpWithoutMachineIdCreatesNoUser()
    {
        // Makes reading the device id fail with this message.
        f->device.failure = QStringLiteral("The machine id is empty.");
        fillSignUp(*state);
        state->setTermsAccepted(true);
        run(state->submitFormTask());
        QVERIFY(!f->auth.calls.contains(QStringLiteral("createUser")));
        // Back-end and device errors reach the user as "❌ " followed by the error text.
        QCOMPARE(noticeTexts(), QStringList{QStringLiteral("❌ The machine id is empty.")});
        // The same error is logged with the submit prefix.
        QVERIFY(console->contains(QStringLiteral("❌ Firebase Error in submitForm: The machine id is empty.")));
        QVERIFY(!state->isLoading());
    }

    // An auth error at sign-up is shown, and the picked picture is kept so a retry can still
    // upload it.
    void backEndErrorIsShownAndThePictureKept()
    {
        // Puts an account under the same address straight into the fake auth, so `createUser`
        // refuses it.
        f->auth.accounts.insert(QStringLiteral("ada@example.com"), {QStringLiteral("someone"), QStringLiteral("x")});
        QTemporaryDir dir;
        const QString picture = writePicture(dir.filePath(QStringLiteral("me.png")));
        f->files.pick({picture});
        run(state->pickImageTask());
        fillSignUp(*state);
        state->setTermsAccepted(true);
        run(state->submitFormTask());
        // The fake's error text, code in brackets, is passed through unchanged in the notice.
        QCOMPARE(noticeTexts(), QStringList{QStringLiteral("❌ [auth/email-already-in-use] The email address is already in use.")});
        // The pick survives the failure.
        QCOMPARE(state->pickedAvatarFile(), picture);
        QVERIFY(!state->signedIn());
    }

    // The document could not be written: the user is signed out and the next sign-in makes it.
    void missingDocumentIsCreatedAtTheNextSignIn()
    {
        // Only the sign-up "set" of the user document fails; other writes still go through.
        f->documents.hook = [](const QString& op, const QString& path) {
            if (op == QStringLiteral("set") && path.startsWith(QStringLiteral("users/")))
                throw cloud::CloudError(QStringLiteral("[firestore/unavailable] offline"));
        };
        fillSignUp(*state);
        state->setTermsAccepted(true);
        run(state->submitFormTask());
        // The document failure is reported like any other back-end error.
        QCOMPARE(noticeTexts(), QStringList{QStringLiteral("❌ [firestore/unavailable] offline")});
        // The auth account exists, but the page does not stay signed in without its document.
        QVERIFY(!state->signedIn());
        // The auth account was created before the document write failed, so its uid can be looked
        // up.
        const QString uid = f->auth.accounts.value(QStringLiteral("ada@example.com")).uid;
        QVERIFY(!f->documents.documents.contains(QStringLiteral("users/") + uid));

        // Lifts the failure so the following sign-in can write the document.
        f->documents.hook = nullptr;
        fillSignIn(*state, QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        // Sign-in finds no user document and creates one with the full set of fields.
        run(state->submitFormTask());
        QVERIFY(state->signedIn());
        const QVariantMap doc = f->userDocument(uid);
        QCOMPARE(doc.value("email").toString(), QStringLiteral("ada@example.com"));
        QCOMPARE(doc.value("activeDeviceId").toString(), QStringLiteral("machine-a"));
        // The recreated document records the terms as agreed.
        QCOMPARE(doc.value("agreedToTerms"), QVariant(true));
        // Checks only the six-digit length: the number is drawn afresh.
        QCOMPARE(doc.value("accountNumber").toString().size(), 6);
        // Read back from the store, the server-timestamp markers have become real times.
        QVERIFY(doc.value("createdAt").toDateTime().isValid());
        QVERIFY(doc.value("lastSeen").toDateTime().isValid());
        // `last()` because the earlier sign-up failure already left a notice.
        QCOMPARE(noticeTexts().last(), QStringLiteral("✅ Logged in!"));
    }

    // --- sign-in and the one-device rule -------------------------------------------------

    void signIn_data()
    {
        // An invalid QVariant means the document has no `activeDeviceId` field at all.
        QTest::addColumn<QVariant>("storedDevice");  // invalid: no field
        QTest::addColumn<QString>("failure");        // "read" or "device"
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("deviceAfter");
        // With no device stored, sign-in succeeds and records this machine.
        QTest::newRow("no stored device") << QVariant() << QString() << true << "✅ Logged in!" << "machine-a";
        // A stored null is treated the same as no field.
        QTest::newRow("null stored device") << QVariant::fromValue(nullptr) << QString() << true << "✅ Logged in!" << "machine-a";
        QTest::newRow("same device") << QVariant(QStringLiteral("machine-a")) << QString() << true << "✅ Logged in!" << "machine-a";
        // Another machine holds the account: sign-in is refused and the stored device is left as
        // it was.
        QTest::newRow("other device") << QVariant(QStringLiteral("machine-b")) << QString() << false
                                      << "⚠️ This account is already logged in on another device." << "machine-b";
        // The document read fails, so the stored device stays and the read error becomes the
        // notice.
        QTest::newRow("document unreadable") << QVariant(QStringLiteral("machine-b")) << "read" << false
                                             << "❌ [firestore/unavailable] read failed" << "machine-b";
        // No field is stored and nothing is written, so `deviceAfter` is "" and the device error
        // is the notice.
        QTest::newRow("machine id unreadable") << QVariant() << "device" << false << "❌ Cannot read the machine id" << "";
    }
    // Signs in through the form under each stored-device and failure case, then checks the
    // outcome, the notice, the stored device and the saved settings.
    void signIn()
    {
        QFETCH(QVariant, storedDevice);
        QFETCH(QString, failure);
        QFETCH(bool, signedIn);
        QFETCH(QString, notice);
        QFETCH(QString, deviceAfter);
        // `addUser` leaves the new user signed in (hence the next line) and gives the uid used for
        // the document path.
        const QString uid = f->addUser(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        // Signs the fake out so the page must sign in through the form.
        f->auth.user.reset();
        // Writes the field only for rows that store one; the other rows leave it missing.
        if (storedDevice.isValid())
            f->documents.documents[QStringLiteral("users/") + uid].insert(QStringLiteral("activeDeviceId"), storedDevice);
        // Every document read throws for this row, including the device check.
        if (failure == QStringLiteral("read"))
            f->documents.hook = [](const QString& op, const QString&) {
                if (op == QStringLiteral("get"))
                    throw cloud::CloudError(QStringLiteral("[firestore/unavailable] read failed"));
            };
        if (failure == QStringLiteral("device"))
            f->device.failure = QStringLiteral("Cannot read the machine id");
        // Turned on so the settings show whether Remember Me was applied; see the check below.
        state->setRememberMe(true);

        fillSignIn(*state, QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        run(state->submitFormTask());

        QCOMPARE(state->signedIn(), signedIn);
        QCOMPARE(noticeTexts(), QStringList{notice});
        // `toString()` of a missing field is "", which is what the "machine id unreadable" row
        // expects.
        QCOMPARE(f->userDocument(uid).value("activeDeviceId").toString(), deviceAfter);
        // `lastSeen` is written only when sign-in succeeds.
        QCOMPARE(f->userDocument(uid).contains("lastSeen"), signedIn);
        QVERIFY(!state->isLoading());
        // Remember-me is applied only to a sign-in that went through.
        QCOMPARE(f->settings.getBool(AccountPageState::rememberMeKey()).has_value(), signedIn);
        // Logged for every row, since the attempt starts before any check can fail.
        QVERIFY(console->contains(QStringLiteral("🔐 Logging in user: ada@example.com")));
    }

    // The fake's wrong-password error reaches both the notice and the console.
    void wrongPasswordIsShown()
    {
        f->addUser(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        f->auth.user.reset();
        fillSignIn(*state, QStringLiteral("ada@example.com"), QStringLiteral("wrong!"));
        run(state->submitFormTask());
        QCOMPARE(noticeTexts(), QStringList{QStringLiteral("❌ [auth/wrong-password] The password is invalid.")});
        QVERIFY(console->contains(QStringLiteral("❌ Firebase Error in submitForm: [auth/wrong-password] The password is invalid.")));
        QVERIFY(!state->signedIn());
    }

    // --- remember-me ---------------------------------------------------------------------

    void rememberMeRoundTrip()
    {
        // Creates the account, then signs out so the page signs in itself.
        f->addUser(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        f->auth.user.reset();
        fillSignIn(*state, QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        state->setRememberMe(true);
        run(state->submitFormTask());
        // The console confirms that the login was saved.
        QVERIFY(console->contains(QStringLiteral("💾 Login saved (Remember Me)")));
        // The password goes to the credential store under the page's own key.
        QCOMPARE(f->credentials.entries.value(AccountPageState::credentialKey()), QStringLiteral("secret1"));
        // The address goes to the plain settings under "saved_email".
        QCOMPARE(f->settings.getString(QStringLiteral("saved_email")), std::optional<QString>(QStringLiteral("ada@example.com")));
        // Walks every settings key: the password must not be stored there under any name.
        for (const QString& key : f->settings.keys())
            QVERIFY2(f->settings.getString(key).value_or(QString()) != QStringLiteral("secret1"), qPrintable(key));

        // A new page reads the saved login back into its fields.
        newPage();
        QCOMPARE(state->emailField()->text(), QStringLiteral("ada@example.com"));
        QCOMPARE(state->passwordField()->text(), QStringLiteral("secret1"));
        // Remember Me is restored from settings as well.
        QVERIFY(state->rememberMe());

        // Signs out, so the next submit is a fresh sign-in.
        run(state->logoutTask());
        fillSignIn(*state, QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        // This sign-in turns Remember Me off, which must remove what was saved.
        state->setRememberMe(false);
        run(state->submitFormTask());
        // The password is removed from the credential store.
        QVERIFY(f->credentials.entries.isEmpty());
        // The saved address is removed rather than blanked.
        QVERIFY(!f->settings.contains(QStringLiteral("saved_email")));
        // "remember_me" is kept and set to false, not removed.
        QCOMPARE(f->settings.getBool(QStringLiteral("remember_me")), std::optional<bool>(false));
        // A page opened now finds no password to fill in.
        newPage();
        QCOMPARE(state->passwordField()->text(), QString());
        QVERIFY(!state->rememberMe());
    }

    // A refused settings write is shown to the user, and the saved-login message is not logged.
    void settingsThatCannotBeWrittenAreReported()
    {
        f->addUser(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        f->auth.user.reset();
        fillSignIn(*state, QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        state->setRememberMe(true);
        // Set just before the submit, so only the writes made while saving the login fail.
        f->settings.failWrites = true;
        run(state->submitFormTask());
        QVERIFY(!console->contains(QStringLiteral("💾 Login saved (Remember Me)")));
        // The fake's refusal text follows the page's own prefix.
        QCOMPARE(noticeTexts(), QStringList{QStringLiteral("❌ Could not save the login settings: write refused")});
        QVERIFY(!state->isLoading());
    }

    // When the credential store cannot be reached, the password is neither loaded nor saved, and
    // the address still is.
    void unreachableCredentialStoreMeansNoRememberedPassword()
    {
        // A password sits in the store, but `unreachable` on the next line keeps the page from
        // reading it.
        f->credentials.entries.insert(AccountPageState::credentialKey(), QStringLiteral("secret1"));
        f->credentials.unreachable = true;
        f->settings.setString(QStringLiteral("saved_email"), QStringLiteral("ada@example.com"));
        f->settings.setBool(QStringLiteral("remember_me"), true);
        newPage();
        // The address comes from settings, which stay readable.
        QCOMPARE(state->emailField()->text(), QStringLiteral("ada@example.com"));
        // The field stays empty rather than falling back to another source.
        QCOMPARE(state->passwordField()->text(), QString());
        QVERIFY(console->contains(QStringLiteral("⚠️ Credential store not available")));

        // Saving with the store away keeps the e-mail only, never the password in the settings.
        f->addUser(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        f->auth.user.reset();
        fillSignIn(*state, QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        // Remember Me was restored as on from the settings above, so this submit tries to save the
        // login without setting it again.
        run(state->submitFormTask());
        // The unsaved password does not stop the sign-in.
        QVERIFY(state->signedIn());
        // The console says the password was not remembered.
        QVERIFY(console->contains(QStringLiteral("⚠️ Password not remembered")));
        // The page must not fall back to keeping the password in the settings.
        for (const QString& key : f->settings.keys())
            QVERIFY2(f->settings.getString(key).value_or(QString()) != QStringLiteral("secret1"), qPrintable(key));
    }

    // Runs the same move with the credential store reachable and unreachable.
    void legacyPasswordMoves_data()
    {
        QTest::addColumn<bool>("storeReachable");
        QTest::newRow("store reachable") << true;
        QTest::newRow("store unreachable") << false;
    }
    // A password left in the settings under "saved_password" is taken out on load. It is moved to
    // the credential store when that store answers and dropped otherwise.
    void legacyPasswordMoves()
    {
        QFETCH(bool, storeReachable);
        // Sets the row's store state before the page loads.
        f->credentials.unreachable = !storeReachable;
        f->settings.setString(QStringLiteral("saved_email"), QStringLiteral("ada@example.com"));
        // The old storage: the password in plain settings.
        f->settings.setString(QStringLiteral("saved_password"), QStringLiteral("old-secret"));
        f->settings.setBool(QStringLiteral("remember_me"), true);
        // Loading the page performs the move.
        newPage();
        // The settings entry is removed whether or not the store took the password.
        QVERIFY(!f->settings.contains(QStringLiteral("saved_password")));
        // The loaded password still fills the field on this first load.
        QCOMPARE(state->passwordField()->text(), QStringLiteral("old-secret"));
        // With the store unreachable nothing is written there, and `value()` gives an empty
        // string.
        QCOMPARE(f->credentials.entries.value(AccountPageState::credentialKey()),
                 storeReachable ? QStringLiteral("old-secret") : QString());
        // A second load shows what the move kept: the password only if the store took it.
        newPage();
        // With the store reachable the password comes back from the store; otherwise the field
        // stays empty.
        QCOMPARE(state->passwordField()->text(), storeReachable ? QStringLiteral("old-secret") : QString());
    }

    // --- account numbers -----------------------------------------------------------------

    void accountNumberText_data()
    {
        // The drawn value goes in and the six-digit text comes out.
        QTest::addColumn<int>("draw");
        QTest::addColumn<QString>("text");
        // The rows fit text = draw + 100000: 0 → "100000", 899999 → "999999", 23456 → "123456".
        QTest::newRow("lowest") << 0 << "100000";
        QTest::newRow("highest") << 899999 << "999999";
        QTest::newRow("middle") << 23456 << "123456";
    }
    // Checks the free function alone, without the page.
    void accountNumberText()
    {
        QFETCH(int, draw);
        QFETCH(QString, text);
        QCOMPARE(gridhawk::accountNumberText(draw), text);
    }

    // Reserving a free number is tested over the real back end, whose rules decide which claims
    // hold (tst_account_local_cloud).

    // --- profile -------------------------------------------------------------------------

    void profileView_data()
    {
        // Empty rows leave the document out entirely.
        QTest::addColumn<QVariantMap>("document");  // empty: no document
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("accountNumber");
        QTest::addColumn<QString>("avatarUrl");
        // True when the profile shows the placeholder person icon instead of a picture.
        QTest::addColumn<bool>("personIcon");
        // The stand-in cloud has no storage of its own: a stored address is shown as no picture.
        QTest::newRow("full, avatar outside the back end's storage")
            << QVariantMap{{"firstName", "Ada"}, {"lastName", "Racer"}, {"accountNumber", "424242"}, {"avatar", "file:///a.jpg"}}
            << "Ada Racer" << "424242" << "" << true;
        // A missing account number shows as empty text, and an empty avatar shows the icon.
        QTest::newRow("no account number, empty avatar")
            << QVariantMap{{"firstName", "Ada"}, {"lastName", "Racer"}, {"avatar", ""}} << "Ada Racer" << "" << "" << true;
        // With no document the name is first and last name joined by a space, so a lone " ".
        QTest::newRow("missing document") << QVariantMap{} << " " << "" << "" << true;
    }
    // Builds the profile for a signed-in user under each document shape and checks every shown
    // field.
    void profileView()
    {
        QFETCH(QVariantMap, document);
        QFETCH(QString, name);
        QFETCH(QString, accountNumber);
        QFETCH(QString, avatarUrl);
        QFETCH(bool, personIcon);
        // A user who is already signed in, so the profile can be read without the form.
        const QString uid = f->auth.addSignedInUser(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        // An empty row map means the document is left out.
        if (!document.isEmpty())
            f->documents.documents.insert(QStringLiteral("users/") + uid, document);
        // Not loaded until the profile is built.
        QVERIFY(!state->profileLoaded());
        run(state->buildProfileViewTask());
        // The flag turns on even when the document is missing.
        QVERIFY(state->profileLoaded());
        QCOMPARE(state->profileName(), name);
        QCOMPARE(state->profileAccountNumber(), accountNumber);
        QCOMPARE(state->profileAvatarUrl(), avatarUrl);
        QCOMPARE(state->profileShowsPersonIcon(), personIcon);
    }

    // A picture picked while signed in is uploaded at once. Its address goes to the page and the
    // document, and an upload error becomes a notice.
    void pickedPictureReplacesTheAvatarAtOnce()
    {
        // Signed in with this machine as the active device.
        const QString uid = f->addUser(QStringLiteral("ada@example.com"), QStringLiteral("secret1"), QStringLiteral("machine-a"));
        QTemporaryDir dir;
        // 64×48 so the upload can be checked for keeping the picture's size.
        const QString picture = writePicture(dir.filePath(QStringLiteral("new.png")), QSize(64, 48));
        f->files.pick({picture});
        run(state->pickImageTask());
        // The address the in-memory storage gives for `avatars/<uid>.jpg`.
        const QString url = QStringLiteral("memory:///avatars/") + uid + QStringLiteral(".jpg");
        // Both the uploaded and the shown avatar take the new address.
        QCOMPARE(state->uploadedAvatarUrl(), url);
        QCOMPARE(state->profileAvatarUrl(), url);
        // The document is updated in the same step.
        QCOMPARE(f->userDocument(uid).value("avatar").toString(), url);
        // The PNG is stored as a JPEG of the same 64×48 size.
        QVERIFY(isJpegOf(f->storage.files.value(QStringLiteral("avatars/") + uid + QStringLiteral(".jpg")), QSize(64, 48)));

        // Every later storage write throws.
        f->storage.hook = [](const QString&, const QString&) { throw cloud::CloudError(QStringLiteral("quota exceeded")); };
        run(state->pickImageTask());
        // Only one notice: the successful upload above raised none.
        QCOMPARE(noticeTexts(), QStringList{QStringLiteral("❌ Upload failed: quota exceeded")});
    }

    // Two cases in turn: a picker that cannot open reports why, and a cancelled picker changes
    // nothing.
    void pickerAsksForOnePictureAndReportsWhyItCouldNotOpen()
    {
        // Makes the fake file dialog fail with this message.
        f->files.fail(QStringLiteral("The file dialog cannot be shown: module \"Qt.labs.folderlistmodel\" is not installed"));
        run(state->pickImageTask());
        // The dialog's own reason is passed on after "❌ ".
        QCOMPARE(noticeTexts(), QStringList{QStringLiteral("❌ The file dialog cannot be shown: module \"Qt.labs.folderlistmodel\" is not installed")});
        QCOMPARE(state->pickedAvatarFile(), QString());
        // Exactly one request reached the dialog.
        QCOMPARE(f->files.requests.size(), 1);
        // The page asks for a single file.
        QVERIFY(!f->files.requests.first().multiple);
        // The filter the page asks with; changing the list of image types breaks this check.
        QCOMPARE(f->files.requests.first().nameFilters, QStringList{QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp)")});

        // The next request is cancelled by the user.
        f->files.cancel();
        run(state->pickImageTask());
        QCOMPARE(state->pickedAvatarFile(), QString());
        // A cancel raises no notice, so the count stays at the earlier one.
        QCOMPARE(noticeTexts().size(), 1);
    }

    // --- password ------------------------------------------------------------------------

    void changePassword_data()
    {
        // No value means the dialog was cancelled.
        QTest::addColumn<std::optional<QVariant>>("answer");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<QString>("passwordAfter");
        // A cancelled dialog ends quietly: no notice and no back-end call.
        QTest::newRow("cancelled") << std::optional<QVariant>() << false << QStringList{} << "secret1";
        // Five characters is too short and is dropped without a notice; six is the shortest that
        // goes through.
        QTest::newRow("5 characters") << std::optional<QVariant>(QStringLiteral("12345")) << false << QStringList{} << "secret1";
        QTest::newRow("6 characters") << std::optional<QVariant>(QStringLiteral("123456")) << false
                                      << QStringList{"✅ Password updated"} << "123456";
        // Blanks count and are kept: " 1234 " is six characters.
        QTest::newRow("kept untrimmed") << std::optional<QVariant>(QStringLiteral(" 1234 ")) << false
                                        << QStringList{"✅ Password updated"} << " 1234 ";
        // `signInTooOld` makes the fake refuse the update with its requires-recent-login error.
        QTest::newRow("refused") << std::optional<QVariant>(QStringLiteral("123456")) << true
                                 << QStringList{"❌ [auth/requires-recent-login] This operation requires a recent sign-in."}
                                 << "secret1";
    }
    // Answers the password dialog with the row's value and checks the notice, the stored password
    // and whether the back end was asked.
    void changePassword()
    {
        QFETCH(std::optional<QVariant>, answer);
        QFETCH(bool, refused);
        QFETCH(QStringList, notices);
        QFETCH(QString, passwordAfter);
        f->addUser(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        // Only the "refused" row makes the fake demand a recent sign-in.
        f->auth.signInTooOld = refused;
        // Queues the row's answer for the dialog the page will ask for.
        answerDialogs(*state, answer);
        run(state->changePasswordTask());
        QCOMPARE(noticeTexts(), notices);
        QCOMPARE(f->auth.accounts.value(QStringLiteral("ada@example.com")).password, passwordAfter);
        // `updatePassword` is called exactly for rows that end with one notice, success or
        // refusal. Cancelled and too-short answers never reach the back end.
        QCOMPARE(f->auth.calls.contains(QStringLiteral("updatePassword")), notices.size() == 1);
    }

    // Dialog answers given at once, twice, or for a dialog nobody asked for change nothing else.
    void dialogAnswersOnlyCountOnceForTheAskedDialog()
    {
        // The user is signed in; the page asks through `passwordDialogRequested`.
        f->addUser(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        state->answerPasswordDialog(QStringLiteral("unasked-1"));  // nobody asked: dropped
        // Answers from inside the request itself, so the answers arrive while the dialog is open.
        connect(state.get(), &AccountPageState::passwordDialogRequested, state.get(), [this] {
            state->answerResetDialog(QStringLiteral("a@b"));           // wrong dialog: dropped
            // The first answer is the one used.
            state->answerPasswordDialog(QStringLiteral("first-answer"));
            // Ignored once the dialog has its answer.
            state->answerPasswordDialog(QStringLiteral("second-answer"));
        });
        run(state->changePasswordTask());
        // The password is the first answer; the second one changed nothing.
        QCOMPARE(f->auth.accounts.value(QStringLiteral("ada@example.com")).password, QStringLiteral("first-answer"));
        QCOMPARE(noticeTexts(), QStringList{QStringLiteral("✅ Password updated")});
        // The wrong-dialog answer to the reset dialog sent no mail.
        QVERIFY(f->auth.resetMails.isEmpty());
    }

    // A new password reaches the remembered login only when that login is the signed-in user's
    // (the address as typed, in any case) and Remember Me is on; any other stays as it was.
    void passwordChangeAndTheRememberedLogin_data()
    {
        // The address saved with the remembered login.
        QTest::addColumn<QString>("savedEmail");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QString>("rememberedAfter");
        // Same address and Remember Me on: the stored password becomes the new one.
        QTest::newRow("the signed-in user's") << "ada@example.com" << true << "new-pass-1";
        QTest::newRow("same address, other case and blanks") << " Ada@Example.com " << true << "new-pass-1";
        // A login saved for another user keeps its password.
        QTest::newRow("another user's") << "bob@example.com" << true << "bob-pass-1";
        // With Remember Me off the stored password is left alone, even for the same address.
        QTest::newRow("Remember Me off") << "ada@example.com" << false << "bob-pass-1";
    }
    // Saves a login with the given address and flag, changes the password, and checks what the
    // credential store holds afterwards.
    void passwordChangeAndTheRememberedLogin()
    {
        QFETCH(QString, savedEmail);
        QFETCH(bool, remember);
        QFETCH(QString, rememberedAfter);
        f->addUser(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        f->settings.setString(AccountPageState::savedEmailKey(), savedEmail);
        f->settings.setBool(AccountPageState::rememberMeKey(), remember);
        // Stored under the one credential key, so each row shows whether the change overwrote it.
        f->credentials.entries.insert(AccountPageState::credentialKey(), QStringLiteral("bob-pass-1"));
        answerDialogs(*state, QVariant(QStringLiteral("new-pass-1")));
        run(state->changePasswordTask());
        QCOMPARE(noticeTexts(), QStringList{QStringLiteral("✅ Password updated")});
        // The account itself gets the new password in every row.
        QCOMPARE(f->auth.accounts.value(QStringLiteral("ada@example.com")).password, QStringLiteral("new-pass-1"));
        QCOMPARE(f->credentials.entries.value(AccountPageState::credentialKey()), rememberedAfter);
        // The saved address is never rewritten, not even to tidy its case or blanks.
        QCOMPARE(f->settings.getString(AccountPageState::savedEmailKey()).value_or(QString()), savedEmail);
    }

    // "Change Password" again while its dialog is open, or while the new password is on its way,
    // asks nothing: its dialog would take the place of the open one, whose answer would never be
    // heard, or change the password a second time.
    void secondPasswordChangeWhileOneRunsAsksNothing()
    {
        // Starts a password change and calls it again while its dialog is open and again while the
        // update is held; neither call asks a second time.
        f->addUser(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        // Counts how often the page asks for the password dialog.
        QSignalSpy asked(state.get(), &AccountPageState::passwordDialogRequested);
        answerDialogs(*state, QVariant(QStringLiteral("new-pass-1")));
        // The fake holds the `updatePassword` call until `release()`, keeping the change in
        // flight.
        f->held.operation = QStringLiteral("updatePassword");
        // Uses the plain call, not the task, so the test can act while the change is still
        // running.
        state->changePassword();
        state->changePassword();  // the dialog is open
        QCOMPARE(asked.size(), 1);
        // Waits until the update has actually reached the back end and is held there.
        QTRY_VERIFY(f->held.holding());
        state->changePassword();  // the new password is on its way
        QCOMPARE(asked.size(), 1);
        // Lets the held update finish.
        f->held.release();
        // The change ends with its success notice.
        QTRY_COMPARE(noticeTexts(), QStringList{QStringLiteral("✅ Password updated")});

        state->changePassword();  // the first has ended: a new change may begin
        // Once the first change has ended, the page asks again.
        QCOMPARE(asked.size(), 2);
        // The second change runs to a notice of its own.
        QTRY_COMPARE(noticeTexts().size(), 2);
    }

    void resetPassword_data()
    {
        // The text typed into the reset dialog; empty stands for a cancelled dialog.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("backEndFails");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QStringList>("sentTo");
        // A cancelled dialog is reported as an invalid address, and no mail is sent.
        QTest::newRow("cancelled") << "" << false << "❌ Enter a valid email" << QStringList{};
        QTest::newRow("no @") << "ada.example.com" << false << "❌ Enter a valid email" << QStringList{};
        // Blanks around the address are trimmed before the mail is sent.
        QTest::newRow("trimmed") << "  ada@example.com " << false << "📧 Reset email sent. Check your inbox and spam."
                                 << QStringList{"ada@example.com"};
        // Every auth call throws, so the reset fails and no mail is recorded.
        QTest::newRow("back end fails") << "ada@example.com" << true << "❌ [auth/network-request-failed] offline"
                                        << QStringList{};
    }
    // Answers only the reset dialog with the row's entry and checks the single notice and the
    // recorded reset mails.
    void resetPassword()
    {
        QFETCH(QString, entry);
        QFETCH(bool, backEndFails);
        QFETCH(QString, notice);
        QFETCH(QStringList, sentTo);
        // The failure is installed only for the row that asks for it.
        if (backEndFails)
            f->auth.hook = [](const QString&, const QString&) {
                throw cloud::CloudError(QStringLiteral("[auth/network-request-failed] offline"));
            };
        // No password answer, only the reset answer.
        answerDialogs(*state, std::nullopt, entry);
        run(state->resetPasswordTask());
        QCOMPARE(noticeTexts(), QStringList{notice});
        // The fake records each address a reset mail went to.
        QCOMPARE(f->auth.resetMails, sentTo);
    }

    // --- deletion ------------------------------------------------------------------------

    // The refused and then successful deletion is tested over the real back end
    // (tst_account_local_cloud); the cases below need failures only this fake can stage.

    void deletionWithRememberedPasswordAndMissingAvatar()
    {
        // The user is signed in with a remembered login for the same address.
        const QString uid = f->addUser(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        f->settings.setString(QStringLiteral("saved_email"), QStringLiteral("ada@example.com"));
        // The remembered password is correct here.
        f->credentials.entries.insert(AccountPageState::credentialKey(), QStringLiteral("secret1"));
        // Forces a re-authentication; the stored password must be enough for it.
        f->auth.signInTooOld = true;
        // Confirms the deletion without any password answer.
        answerDialogs(*state, std::nullopt, {}, true);
        run(state->deleteAccountTask());
        // No avatar was ever uploaded: the missing file is only logged and does not stop the
        // deletion.
        QVERIFY(console->contains(QStringLiteral("⚠️ Avatar not found or already deleted.")));
        // Told on the app's bar: the page goes away at once.
        QVERIFY(shownSnackMessages().contains(QStringLiteral("🗑️ Account deleted successfully.")));
        // The page itself raises no notice for a successful deletion.
        QCOMPARE(noticeTexts(), QStringList());
        // The user document is gone.
        QVERIFY(!f->documents.documents.contains(QStringLiteral("users/") + uid));
    }

    // The password typed at this page's sign-in serves every later re-authentication, not only
    // the first: a deletion that failed on the way can be tried again.
    void deletionCanBeTriedAgainWithTheSignInPassword()
    {
        // Signs in through the page's form, so the page holds the typed password.
        const QString uid = f->addUser(QStringLiteral("ada@example.com"), QStringLiteral("secret1"), QStringLiteral("machine-a"));
        // Signed out first, so the form does the sign-in.
        f->auth.user.reset();
        fillSignIn(*state, QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        run(state->submitFormTask());
        QVERIFY(state->signedIn());
        // From here on the deletion needs a re-authentication.
        f->auth.signInTooOld = true;
        // `std::exchange` returns true on the first re-authentication only, so just the first try
        // fails.
        bool offlineOnce = true;
        f->auth.hook = [&offlineOnce](const QString& operation, const QString&) {
            if (operation == QLatin1String("reauthenticate") && std::exchange(offlineOnce, false))
                throw cloud::CloudError(QStringLiteral("[auth/network-request-failed] offline"));
        };
        // Nothing is saved with Remember Me, so only the password typed at sign-in can serve the
        // re-authentication.
        answerDialogs(*state, std::nullopt, {}, true);
        // Drops the sign-in notice, so only deletion notices are checked.
        notices->clear();

        // The first try fails on the offline re-authentication.
        run(state->deleteAccountTask());
        // The account survived the failed first try.
        QVERIFY(f->auth.accounts.contains(QStringLiteral("ada@example.com")));
        notices->clear();
        // Confirms again for the second try.
        answerDialogs(*state, std::nullopt, {}, true);
        // The second try re-authenticates with the same sign-in password and succeeds.
        run(state->deleteAccountTask());
        // Told on the app's bar: the page goes away at once.
        QVERIFY(shownSnackMessages().contains(QStringLiteral("🗑️ Account deleted successfully.")));
        QCOMPARE(noticeTexts(), QStringList());
        QVERIFY(!f->documents.documents.contains(QStringLiteral("users/") + uid));
        // The auth account is deleted, not only the document.
        QVERIFY(!f->auth.accounts.contains(QStringLiteral("ada@example.com")));
    }

    void deletionCancelledOrRefusedDeletesNothing_data()
    {
        // Whether the deletion prompt is confirmed.
        QTest::addColumn<bool>("confirm");
        // The password kept in the credential store for the saved address.
        QTest::addColumn<QString>("storedPassword");
        QTest::addColumn<QStringList>("notices");
        // Cancelling the prompt ends with no notice and no deletion.
        QTest::newRow("cancelled") << false << "secret1" << QStringList{};
        // "old-one" is not the account's "secret1", so the fake refuses with wrong-password.
        QTest::newRow("remembered password is stale") << true << "old-one"
                                                       << QStringList{"❌ [auth/wrong-password] The password is invalid."};
    }
    // Neither a cancelled prompt nor a refused re-authentication may delete the document or the
    // account.
    void deletionCancelledOrRefusedDeletesNothing()
    {
        QFETCH(bool, confirm);
        QFETCH(QString, storedPassword);
        QFETCH(QStringList, notices);
        // Signed in; the saved address matches, so the stored password belongs to this user.
        const QString uid = f->addUser(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        f->settings.setString(QStringLiteral("saved_email"), QStringLiteral("ada@example.com"));
        f->credentials.entries.insert(AccountPageState::credentialKey(), storedPassword);
        answerDialogs(*state, std::nullopt, {}, confirm);
        run(state->deleteAccountTask());
        QCOMPARE(noticeTexts(), notices);
        QVERIFY(f->documents.documents.contains(QStringLiteral("users/") + uid));
        QVERIFY(f->auth.accounts.contains(QStringLiteral("ada@example.com")));
        // The loading flag is cleared on both paths.
        QVERIFY(!state->isLoading());
    }

    // --- logout --------------------------------------------------------------------------

    void logout_data()
    {
        // The device written into the user document before logout.
        QTest::addColumn<QString>("storedDevice");
        // "update" or "get" fails that document call; "device" fails reading the machine id.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("deviceAfter");
        QTest::addColumn<bool>("cleared");
        // The stored device is this machine, so logout clears it and logs so.
        QTest::newRow("this device") << "machine-a" << "" << "" << true;
        // Another machine's claim is left in place and nothing is logged as cleared.
        QTest::newRow("other device stays active") << "machine-b" << "" << "machine-b" << false;
        // Any failure leaves the stored device unchanged and logs a warning instead.
        QTest::newRow("update fails") << "machine-a" << "update" << "machine-a" << false;
        QTest::newRow("read fails") << "machine-a" << "get" << "machine-a" << false;
        QTest::newRow("machine id fails") << "machine-a" << "device" << "machine-a" << false;
    }
    // Logs out under each stored-device and failure case and checks that the local sign-out
    // happens regardless.
    void logout()
    {
        QFETCH(QString, storedDevice);
        QFETCH(QString, failure);
        QFETCH(QString, deviceAfter);
        QFETCH(bool, cleared);
        // `addUser` stores the row's device as the active one.
        const QString uid = f->addUser(QStringLiteral("ada@example.com"), QStringLiteral("secret1"), storedDevice);
        // Device failures and document failures are staged through different parts of the fixture.
        if (failure == QStringLiteral("device"))
            f->device.failure = QStringLiteral("no id");
        else if (!failure.isEmpty())
            f->documents.hook = [failure](const QString& op, const QString&) {
                if (op == failure)
                    throw cloud::CloudError(QStringLiteral("[firestore/unavailable] offline"));
            };
        // `rebuilt` must fire at least once, whatever the outcome.
        QSignalSpy rebuilt(state.get(), &AccountPageState::rebuilt);
        run(state->logoutTask());
        QVERIFY(!state->signedIn());  // always signed out locally
        QVERIFY(rebuilt.count() > 0);
        // `toString()` of a removed field is "", which is what the "this device" row expects.
        QCOMPARE(f->userDocument(uid).value("activeDeviceId").toString(), deviceAfter);
        // The cleared line appears only when this machine's claim was removed.
        QCOMPARE(console->contains(QStringLiteral("🧹 Cleared active device ID on logout.")), cleared);
        // Every failure row logs the warning; the other-device row logs none.
        QCOMPARE(console->contains(QStringLiteral("⚠️ Could not clear the active device ID")), !failure.isEmpty());
    }

    // Logout from a signed-out page still calls the auth sign-out, and reads no document.
    void logoutWhenSignedOutStillSignsOut()
    {
        run(state->logoutTask());
        QVERIFY(f->auth.calls.contains(QStringLiteral("signOut")));
        // With no user there is no device to check.
        QVERIFY(!f->auth.calls.contains(QStringLiteral("get")));
    }

    // --- a page closed while its work is on its way -------------------------------------

    void pageClosedWhileItsWorkIsOnItsWay_data()
    {
        QTest::addColumn<PageWork>("start");
        // The fixture holds this back-end or keyring call until released.
        QTest::addColumn<QString>("held");  // the call that is still on its way when the page closes
        QTest::addColumn<CarriedThrough>("carriedThrough");  // empty: nothing to carry through

        // Remember Me is on so the sign-up also reaches the credential store write
        // ("writeSecret").
        const PageWork signUp = [](AccountPageState& page, AccountFixture&, const QTemporaryDir&) {
            fillSignUp(page);
            page.setTermsAccepted(true);
            page.setRememberMe(true);
            // Starts without waiting, so the page can close while the call is held.
            page.submitForm();
        };
        // A finished sign-up: the account, its number, its avatar file and the remembered login
        // are all in place.
        const CarriedThrough accountMade = [](const AccountFixture& f) {
            const QString uid = uidOf(f, kEmail);
            return !uid.isEmpty() && !f.userDocument(uid).value("accountNumber").toString().isEmpty()
                && f.storage.files.contains(QStringLiteral("avatars/") + uid + QStringLiteral(".jpg"))
                && f.settings.getBool(AccountPageState::rememberMeKey()) == std::optional<bool>(true)
                && f.credentials.entries.value(AccountPageState::credentialKey()) == QStringLiteral("secret1");
        };
        // The three rows hold the same sign-up at different steps, and each must still finish all
        // of it.
        QTest::newRow("sign-up: account being made") << signUp << "createUser" << accountMade;
        QTest::newRow("sign-up: user document being written") << signUp << "set" << accountMade;
        QTest::newRow("sign-up: password being remembered") << signUp << "writeSecret" << accountMade;

        // The user exists and is signed out, so the form does a real sign-in.
        const PageWork signIn = [](AccountPageState& page, AccountFixture& f, const QTemporaryDir&) {
            f.addUser(kEmail, QStringLiteral("secret1"));
            f.auth.user.reset();
            fillSignIn(page, kEmail, QStringLiteral("secret1"));
            page.setRememberMe(true);
            page.submitForm();
        };
        // A finished sign-in: signed in, this machine recorded, and the login remembered.
        const CarriedThrough signedInHere = [](const AccountFixture& f) {
            return f.auth.user.has_value()
                && f.userDocument(uidOf(f, kEmail)).value("activeDeviceId").toString() == QStringLiteral("machine-a")
                && f.settings.getBool(AccountPageState::rememberMeKey()) == std::optional<bool>(true)
                && f.credentials.entries.value(AccountPageState::credentialKey()) == QStringLiteral("secret1");
        };
        // Held at the password check, the device read, and the remembered-password write in turn.
        QTest::newRow("sign-in: password being checked") << signIn << "signIn" << signedInHere;
        QTest::newRow("sign-in: device being checked") << signIn << "get" << signedInHere;
        QTest::newRow("sign-in: password being remembered") << signIn << "writeSecret" << signedInHere;

        // Signed in with this machine active, so the pick uploads at once.
        QTest::newRow("avatar: picture being stored")
            << PageWork([](AccountPageState& page, AccountFixture& f, const QTemporaryDir& scratch) {
                   f.addUser(kEmail, QStringLiteral("secret1"), QStringLiteral("machine-a"));
                   f.files.pick({writePicture(scratch.filePath(QStringLiteral("new.png")))});
                   page.pickImage();
               })
            << "putBytes" << CarriedThrough([](const AccountFixture& f) {
                   const QString uid = uidOf(f, kEmail);
                   return f.userDocument(uid).value("avatar").toString()
                       == QStringLiteral("memory:///avatars/") + uid + QStringLiteral(".jpg");
               });

        // A remembered login for the same address, so a finished change also updates the stored
        // password.
        const PageWork changePassword = [](AccountPageState& page, AccountFixture& f, const QTemporaryDir&) {
            f.addUser(kEmail, QStringLiteral("secret1"), QStringLiteral("machine-a"));
            f.settings.setString(AccountPageState::savedEmailKey(), kEmail);
            f.settings.setBool(AccountPageState::rememberMeKey(), true);
            f.credentials.entries.insert(AccountPageState::credentialKey(), QStringLiteral("secret1"));
            page.changePassword();
            // Answers right after the request, as the user would.
            page.answerPasswordDialog(QStringLiteral("secret2"));
        };
        // Both the account and the credential store must hold the new password.
        const CarriedThrough passwordChanged = [](const AccountFixture& f) {
            return f.auth.accounts.value(kEmail).password == QStringLiteral("secret2")
                && f.credentials.entries.value(AccountPageState::credentialKey()) == QStringLiteral("secret2");
        };
        QTest::newRow("password change: new password being set") << changePassword << "updatePassword" << passwordChanged;
        QTest::newRow("password change: new password being remembered") << changePassword << "writeSecret" << passwordChanged;

        // The reset mail must still go out after the page has closed.
        QTest::newRow("password reset: mail being sent")
            << PageWork([](AccountPageState& page, AccountFixture&, const QTemporaryDir&) {
                   page.resetPassword();
                   page.answerResetDialog(kEmail);
               })
            << "reset" << CarriedThrough([](const AccountFixture& f) { return f.auth.resetMails == QStringList{kEmail}; });

        // The extra `sessions/s1` document lies under the user's path.
        const PageWork deletion = [](AccountPageState& page, AccountFixture& f, const QTemporaryDir&) {
            const QString uid = f.addUser(kEmail, QStringLiteral("secret1"), QStringLiteral("machine-a"));
            // `deleted` expects the document map to be empty, so documents under the user's path
            // must go too.
            f.documents.documents.insert(QStringLiteral("users/") + uid + QStringLiteral("/sessions/s1"), {});
            page.deleteAccount();
            page.answerDeleteConfirmation(true);
        };
        // Nothing of the user may be left: no account, no signed-in user, no document.
        const CarriedThrough deleted = [](const AccountFixture& f) {
            return f.auth.accounts.isEmpty() && !f.auth.user && f.documents.documents.isEmpty();
        };
        // Held at the recent-login check, the data removal and the user deletion in turn.
        QTest::newRow("deletion: sign-in being checked") << deletion << "checkRecentLogin" << deleted;
        QTest::newRow("deletion: data being removed") << deletion << "remove" << deleted;
        QTest::newRow("deletion: user being deleted") << deletion << "deleteUser" << deleted;

        // Logout reads the stored device before clearing it; that read is held.
        QTest::newRow("logout: device being read")
            << PageWork([](AccountPageState& page, AccountFixture& f, const QTemporaryDir&) {
                   f.addUser(kEmail, QStringLiteral("secret1"), QStringLiteral("machine-a"));
                   page.logout();
               })
            << "get" << CarriedThrough([](const AccountFixture& f) {
                   // The field must be gone, not merely empty.
                   return !f.auth.user && !f.userDocument(uidOf(f, kEmail)).contains("activeDeviceId");
               });

        // Reading only: nothing to carry through, but the closed page must not be touched.
        QTest::newRow("profile being read") << PageWork([](AccountPageState& page, AccountFixture& f, const QTemporaryDir&) {
            f.addUser(kEmail, QStringLiteral("secret1"));
            page.buildProfileView();
        }) << "get" << CarriedThrough();
        // `open()` reads the remembered password again, and that keyring read is held.
        QTest::newRow("remembered login being read")
            << PageWork([](AccountPageState& page, AccountFixture&, const QTemporaryDir&) { page.open(); }) << "readSecret"
            << CarriedThrough();
    }
    // The page may close (navigation, the window, a sign-out elsewhere) while a back-end or
    // keyring call is on its way: the work the user started is carried through, the closed page
    // is never touched again, and nothing is reported as failed.
    void pageClosedWhileItsWorkIsOnItsWay()
    {
        // Runs the row's work, holds the row's call, closes the page, releases the call, then
        // checks the outcome and that no failure was logged.
        QFETCH(PageWork, start);
        QFETCH(QString, held);
        QFETCH(CarriedThrough, carriedThrough);
        // Kept alive for the whole test, so files written into it outlive the work.
        QTemporaryDir scratch;
        // Wraps the page so the test can close it while the work still runs.
        ClosablePage page;
        // The wrapper starts with the page open.
        QVERIFY(page.isOpen());
        // Loads the saved login before any call is held, so only the row's own work meets the
        // hold.
        run(page->loadSavedLogin());
        // From here on, the named call waits until released.
        f->held.operation = held;
        start(*page, *f, scratch);
        // Waits until the work has actually reached the held call.
        QTRY_VERIFY(f->held.holding());

        // `close()` reports whether it closed the page.
        QVERIFY(page.close());
        // The held call now finishes after the page is closed.
        f->held.release();
        // Rows with no check only need the closed page to stay untouched.
        if (carriedThrough)
            QTRY_VERIFY(carriedThrough(*f));
        // Lets queued events from the finished work run before the console is checked.
        QCoreApplication::processEvents();
        // No captured line may mention "failed".
        QVERIFY(!console->contains(QStringLiteral("failed")));
    }

    // With no cloud back end registered, a submit shows the missing back end and a logout only
    // logs it.
    void withoutACloudBackEndTheFormReportsIt()
    {
        // Empties the registry, so the page finds no cloud back end.
        PlatformRegistry::instance().clear();
        QVERIFY(!state->signedIn());
        fillSignIn(*state, QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        run(state->submitFormTask());
        // The notice names the missing back end.
        QCOMPARE(noticeTexts(), QStringList{QStringLiteral("❌ The cloud back end is not set up (cloud_auth).")});
        QVERIFY(!state->isLoading());
        // Logout with no back end only logs the failure.
        run(state->logoutTask());  // nothing to sign out of, and no crash
        QVERIFY(console->contains(QStringLiteral("❌ Sign-out failed: The cloud back end is not set up (cloud_auth).")));
    }

    // --- page frame ----------------------------------------------------------------------

    void titleFollowsModeAndSignIn()
    {
        // The support address from configuration is appended to every title.
        f->config.set(QStringLiteral("site.supportEmail"), QStringLiteral("help@example.com"));
        // A fresh page starts in sign-up mode.
        QCOMPARE(state->title(), QStringLiteral("Gridhawk Sign Up 🔒 help@example.com"));
        // Switches to sign-in mode.
        state->toggleMode();
        QCOMPARE(state->title(), QStringLiteral("Gridhawk Sign In 🔐 help@example.com"));
        // Signing in directly in the fake is enough for the title to change.
        f->auth.addSignedInUser(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        QCOMPARE(state->title(), QStringLiteral("My Account 🏁🏇 help@example.com"));
        // Signing in does not reset the mode to sign-up.
        QVERIFY(!state->isSignUpMode());  // survives sign-in
    }

    // Default texts exist, and configuration values replace them.
    void legalTextsComeFromConfiguration()
    {
        // Without configuration the texts are not empty.
        QVERIFY(!state->legalNotice().isEmpty());
        QVERIFY(!state->termsOfUse().isEmpty());
        // Set after the page is built: the new values are picked up without rebuilding the page.
        f->config.set(QStringLiteral("legal.footerNotice"), QStringLiteral("Notice X"));
        f->config.set(QStringLiteral("legal.termsOfUse"), QStringLiteral("Terms Y"));
        QCOMPARE(state->legalNotice(), QStringLiteral("Notice X"));
        QCOMPARE(state->termsOfUse(), QStringLiteral("Terms Y"));
    }
};

// Creates the application and runs every private slot, with `init` and `cleanup` around each test.
QTEST_MAIN(TestAccountPageState)
#include "tst_account_page_state.moc"
