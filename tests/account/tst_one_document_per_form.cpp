// Every form that writes stores at most one document per opening, however fast the clicks come:
// a second click while the first submission is on its way (the back end's writes held at a gate),
// and one more right after the first succeeded, while its dialog is closing. Over the real
// embedded cloud back end.

#include "app/account/account_page_state.h"
#include "app/account/community/comments_dialog_state.h"
#include "app/account/community/listing_form_state.h"
#include "app/account/support_chat_page_state.h"
#include "app/globals.h"
#include "app/shell/dashboard/world_chat_card_state.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/account/account_test_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/gated_documents.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

// One form as its dialog drives it: a click of its submit control, whether its work is under way,
// what it stored and what it told the user.
struct Form {
    // Owns the form's state; click, busy and the notice handler reach it through a raw pointer, so
    // they are only valid while this object is alive.
    std::unique_ptr<QObject> state;
    std::function<void()> click;
    // Polled by settle together with the gate's count of held writes.
    std::function<bool()> busy;
    QString collection;  // where its documents go
    // Filled from the form's notice signal in arrival order and compared whole with the row's
    // expected list.
    QStringList notices;
};

}  // namespace

// init installs a fresh clock, cloud, gate and file picker for every row, and cleanup removes
// them, so no document or held write carries over from one row to the next.
class TestOneDocumentPerForm : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_pictures;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<CloudFixture> m_cloud;
    std::unique_ptr<GatedDocuments> m_gate;
    std::unique_ptr<FakeFileSelection> m_files;
    // These four are passed by address to the global setters in init and cleared in cleanup, so
    // they outlive every row.
    MemorySettingsStore m_settings;
    FakeCredentialStore m_credentials;
    FakeDeviceIdSource m_device{QStringLiteral("machine-a")};
    AppConfig m_config;

    // Leaves Ada signed in after the sign-up, since comment reads the current user straight after
    // this call, and seeds her user document with her names.
    QString signInAda()
    {
        const QString uid = m_cloud->signUp(QStringLiteral("ada@example.com")).uid;
        m_cloud->seed(QStringLiteral("users/") + uid, {{"firstName", "Ada"}, {"lastName", "Racer"}});
        return uid;
    }
    // Writes count pictures, queues them on the fake picker and runs the pick task to its end, so
    // the form reaches its first click with exactly count images.
    void pickPictures(CommunityFormState& form, int count)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths << writePicture(m_pictures.filePath(QStringLiteral("pick%1.png").arg(i)));
        m_files->pick(paths);
        awaitTask(form.pickImagesTask());
        QCOMPARE(form.imageCount(), count);
    }

    // The raw pointer is taken before ownership moves into the Form; the pictures are picked
    // before anything is wired, so no pick notice lands in notices.
    std::unique_ptr<Form> communityForm(std::unique_ptr<CommunityFormState> state, int pictures)
    {
        auto form = std::make_unique<Form>();
        CommunityFormState* raw = state.get();
        pickPictures(*raw, pictures);
        // The connection's context is the state itself, so it ends when that state is destroyed.
        connect(raw, &CommunityFormState::notify, raw, [f = form.get()](const QString& text) { f->notices << text; });
        form->click = [raw] { raw->submit(); };
        form->busy = [raw] { return raw->isSubmitting(); };
        form->state = std::move(state);
        return form;
    }

    std::unique_ptr<Form> listing()
    {
        signInAda();
        auto state = std::make_unique<ListingFormState>();
        state->setTitle(QStringLiteral("Wheel base"));
        state->setDescription(QStringLiteral("Barely used."));
        state->setLocation(QStringLiteral("Leeds"));
        state->setPrice(QStringLiteral("450"));
        state->setEmail(QStringLiteral("seller@grid.racing"));
        state->setPhone(QStringLiteral("(555) 010-0000"));
        state->setCategory(QStringLiteral("Pedals"));
        // A listing goes out with one picture, a paint post below with two.
        auto form = communityForm(std::move(state), 1);
        form->collection = QStringLiteral("marketplace");
        return form;
    }

    std::unique_ptr<Form> paintPost()
    {
        signInAda();
        auto state = std::make_unique<PaintFormState>();
        state->setTitle(QStringLiteral("Blue helmet"));
        state->setLink(QStringLiteral("https://paints.example/1"));
        auto form = communityForm(std::move(state), 2);
        form->collection = QStringLiteral("paint_submissions");
        return form;
    }

    // The dialog sends its input field and empties the field once the comment is stored.
    std::unique_ptr<Form> comment()
    {
        signInAda();
        const QString listingId = QStringLiteral("seat");
        // The listing belongs to Ada herself.
        m_cloud->seed(QStringLiteral("marketplace/") + listingId,
                      {{"userId", m_cloud->auth().currentUser()->uid}, {"title", "Seat"}});
        auto form = std::make_unique<Form>();
        auto state = std::make_unique<CommentsDialogState>();
        CommentsDialogState* raw = state.get();
        raw->setProperty("collection", QStringLiteral("marketplace"));
        raw->setProperty("docId", listingId);
        raw->open();
        // The text lives in a shared string that the sent handler and the click both see: once the
        // first comment is stored it is emptied, so any later click sends an empty string.
        auto input = std::make_shared<QString>(QStringLiteral("Is it still for sale?"));
        connect(raw, &CommentsDialogState::sent, raw, [input] { input->clear(); });
        connect(raw, &CommentsDialogState::notify, raw, [f = form.get()](const QString& text) { f->notices << text; });
        form->click = [raw, input] { raw->send(*input); };
        form->busy = [raw] { return raw->sending(); };
        // Comments are counted under the listing's own subcollection, the key looked up in the
        // gate's written map.
        form->collection = QStringLiteral("marketplace/") + listingId + QStringLiteral("/comments");
        form->state = std::move(state);
        return form;
    }

    std::unique_ptr<Form> chat(bool enter)
    {
        signInAda();
        auto form = std::make_unique<Form>();
        auto state = std::make_unique<WorldChatCardState>();
        WorldChatCardState* raw = state.get();
        raw->start();
        raw->setInput(QStringLiteral("Anyone at Spa tonight?"));
        // Only a non-empty notice is recorded, so clearing the notice adds nothing.
        connect(raw, &WorldChatCardState::noticeChanged, raw, [raw, f = form.get()] {
            if (!raw->noticeText().isEmpty())
                f->notices << raw->noticeText();
        });
        // One builder serves both chat rows; enter chooses the control the click goes through.
        form->click = [raw, enter] { enter ? raw->enterPressed() : raw->sendPressed(); };
        form->busy = [raw] { return raw->busy(); };
        form->collection = QStringLiteral("world_chat_messages");
        form->state = std::move(state);
        return form;
    }

    std::unique_ptr<Form> report(support::ReportKind kind)
    {
        auto form = std::make_unique<Form>();
        auto page = std::make_unique<SupportChatPageState>();
        // The page owns both report forms, so form->state holds the page and raw stays valid as
        // long as it does; the matching modal is opened before filling.
        SupportReportForm* raw = kind == support::ReportKind::BugReport ? page->bugReport() : page->featureRequest();
        kind == support::ReportKind::BugReport ? page->showBugReportModal() : page->showFeatureRequestModal();
        raw->setName(QStringLiteral("Ada"));
        raw->setTitle(QStringLiteral("Pit limiter"));
        raw->setMessage(QStringLiteral("The limiter call comes twice."));
        connect(raw, &SupportReportForm::notify, raw, [f = form.get()](const QString& text) { f->notices << text; });
        form->click = [raw] { raw->handleSubmit(); };
        form->busy = [raw] { return raw->submitting(); };
        form->collection = support::reportTexts(kind).collection;
        form->state = std::move(page);
        return form;
    }

    // Busy is the account page's loading flag, and the new user's document is counted under users.
    std::unique_ptr<Form> signUp()
    {
        auto form = std::make_unique<Form>();
        auto state = std::make_unique<AccountPageState>();
        AccountPageState* raw = state.get();
        fillSignUp(*raw);
        raw->setTermsAccepted(true);
        connect(raw, &AccountPageState::notify, raw, [f = form.get()](const QString& text) { f->notices << text; });
        form->click = [raw] { raw->submitForm(); };
        form->busy = [raw] { return raw->isLoading(); };
        form->collection = QStringLiteral("users");
        form->state = std::move(state);
        return form;
    }

    // Any name not matched above, "sign-up" among them, builds the sign-up form.
    std::unique_ptr<Form> make(const QString& name)
    {
        if (name == QLatin1String("listing"))
            return listing();
        if (name == QLatin1String("paint post"))
            return paintPost();
        if (name == QLatin1String("comment"))
            return comment();
        if (name == QLatin1String("chat, send icon"))
            return chat(false);
        if (name == QLatin1String("chat, Enter"))
            return chat(true);
        if (name == QLatin1String("bug report"))
            return report(support::ReportKind::BugReport);
        if (name == QLatin1String("feature request"))
            return report(support::ReportKind::FeatureRequest);
        return signUp();
    }

    // Until the form's work, and any it started again, has ended.
    void settle(const Form& form)
    {
        // Both must hold at the same moment: the form idle and no write still held at the gate, so
        // work the form starts again by itself is also waited for.
        QTRY_VERIFY(!form.busy() && m_gate->waiting == 0);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_pictures.isValid()); }
    // Order matters: the clock exists before the cloud that takes it, and the gate wraps the
    // cloud's documents before it is registered as the cloud documents service, so every form
    // write passes through it.
    void init()
    {
        setSettingsStore(&m_settings);
        setCredentialStore(&m_credentials);
        setDeviceIdSource(&m_device);
        setAppConfig(&m_config);
        m_config.set(QStringLiteral("community.defaultAvatarUrl"), QStringLiteral("file:///default-avatar.png"));
        setAssetsDir(QStringLiteral(GRIDHAWK_SOURCE_DIR "/assets"));
        m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
        setAppClock(m_clock.get());
        m_cloud = std::make_unique<CloudFixture>(m_clock.get());
        m_gate = std::make_unique<GatedDocuments>(m_cloud->documents());
        m_files = std::make_unique<FakeFileSelection>();
        auto& registry = PlatformRegistry::instance();
        registry.registerService(QString::fromLatin1(service::kCloudDocuments), m_gate.get());
        registry.registerService(QString::fromLatin1(service::kFileSelection), m_files.get());
    }
    void cleanup()
    {
        // The registry is cleared before the services it points to are destroyed, and the globals
        // are reset last.
        PlatformRegistry::instance().clear();
        m_files.reset();
        m_gate.reset();
        m_cloud.reset();
        setAppClock(nullptr);
        setSettingsStore(nullptr);
        setCredentialStore(nullptr);
        setDeviceIdSource(nullptr);
        setAppConfig(nullptr);
    }

    void oneDocumentHoweverFastTheClicks_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("notices");  // everything the form said, in order
        QTest::newRow("listing") << "listing" << QStringList{"Listing submitted successfully."};
        QTest::newRow("paint post") << "paint post" << QStringList{"Post submitted successfully."};
        // The comment dialog says nothing when a comment is stored.
        QTest::newRow("comment") << "comment" << QStringList{};
        // The chat keeps its input row open: the last click finds the input emptied.
        QTest::newRow("chat, send icon") << "chat, send icon" << QStringList{"Please enter a message before sending."};
        // Pressing Enter on the emptied input gives no notice, unlike the send icon.
        QTest::newRow("chat, Enter") << "chat, Enter" << QStringList{};
        QTest::newRow("bug report") << "bug report" << QStringList{"Bug report submitted successfully!"};
        QTest::newRow("feature request") << "feature request" << QStringList{"Feature request submitted successfully!"};
        QTest::newRow("sign-up") << "sign-up" << QStringList{"🎉 Account created!"};
    }
    void oneDocumentHoweverFastTheClicks()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, notices);
        const std::unique_ptr<Form> f = make(form);

        // While holding, every document write waits at the gate, and waiting counts how many are
        // held.
        m_gate->holding = true;
        f->click();
        // The first click's write has reached the gate and is held, so the form must now report
        // itself busy.
        QTRY_COMPARE(m_gate->waiting, 1);
        QVERIFY(f->busy());
        f->click();  // faster than the work
        m_gate->release();
        settle(*f);
        // Two clicks, one document: the click made while the write was held stored nothing.
        QCOMPARE(m_gate->written.value(f->collection), 1);

        f->click();  // the first succeeded; its dialog is on its way out
        settle(*f);
        QCOMPARE(m_gate->written.value(f->collection), 1);
        // Compared whole, so any extra message from a refused click fails the row.
        QCOMPARE(f->notices, notices);
    }
};

QTEST_MAIN(TestOneDocumentPerForm)
#include "tst_one_document_per_form.moc"
