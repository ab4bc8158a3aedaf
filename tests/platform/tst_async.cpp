#include "platform/core/async.h"
#include "platform/core/next_signal.h"
#include "tests/support/console_capture.h"
#include "tests/support/held_call.h"

#include <QCoro/QCoroTask>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

// Work on its way until `held` lets it go; `finished` tells that it ran to its end.
QCoro::Task<int> heldWork(HeldCall& held, bool fails, bool& finished)
{
    co_await held.pass(QStringLiteral("work"));
    finished = true;
    if (fails)
        throw std::runtime_error("refused");
    co_return 42;
}

// Awaits the work for `owner` and writes what it was given.
QCoro::Task<> waiter(QObject* owner, QCoro::Task<int> work, QString& outcome)
{
    try {
        const int answer = co_await whileAlive(owner, std::move(work));
        outcome = QString::number(answer);
    } catch (const OwnerGone&) {
        outcome = QStringLiteral("owner gone");
    } catch (const std::exception& error) {
        outcome = QStringLiteral("error: ") + QString::fromUtf8(error.what());
    }
}

// Says a number, as often as it is asked to.
class Teller : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void told(int number);
};

// Awaits the next number `teller` says and writes it, or -1 when a second resumption came.
QCoro::Task<> listener(Teller* teller, int& heard)
{
    auto next = nextSignal(teller, &Teller::told);
    const auto [number] = co_await std::move(next);
    heard = heard == 0 ? number : -1;
}

}  // namespace

class TestAsync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whileAliveResumesOnlyForALivingOwner_data()
    {
        QTest::addColumn<bool>("ownerGone");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("owner lives, answer") << false << false << "42";
        QTest::newRow("owner lives, error") << false << true << "error: refused";
        QTest::newRow("owner gone, answer") << true << false << "owner gone";
        QTest::newRow("owner gone, error nobody can show") << true << true << "owner gone";
    }
    void whileAliveResumesOnlyForALivingOwner()
    {
        QFETCH(bool, ownerGone);
        QFETCH(bool, fails);
        QFETCH(QString, outcome);
        HeldCall held;
        held.operation = QStringLiteral("work");
        auto owner = std::make_unique<QObject>();
        bool finished = false;
        QString given;
        QCoro::Task<> waiting = waiter(owner.get(), heldWork(held, fails, finished), given);
        QVERIFY(held.holding());
        if (ownerGone)
            owner.reset();
        held.release();
        QCoro::waitFor(std::move(waiting));
        QVERIFY(finished);  // the work itself always runs to its end
        QCOMPARE(given, outcome);
    }

    // A signal may come again, before the coroutine awaiting it resumes: it resumes once, with
    // the first emission's arguments, and the later emissions touch nothing.
    void nextSignalTakesTheFirstOfSeveralEmissions()
    {
        Teller teller;
        int heard = 0;
        QCoro::Task<> listening = listener(&teller, heard);
        Q_EMIT teller.told(1);
        Q_EMIT teller.told(2);
        Q_EMIT teller.told(3);
        QCoro::waitFor(std::move(listening));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(heard, 1);
        Q_EMIT teller.told(4);
        QCoreApplication::processEvents();
        QCOMPARE(heard, 1);
    }

    void startDetachedEndsATaskWhoseOwnerWentWithoutAReport()
    {
        ConsoleCapture console;
        startDetached([]() -> QCoro::Task<> {
            throw OwnerGone{};
            co_return;
        }(), QStringLiteral("page work"));
        startDetached([]() -> QCoro::Task<> {
            throw std::runtime_error("refused");
            co_return;
        }(), QStringLiteral("other work"));
        QCOMPARE(console.lines(), QStringList{QStringLiteral("❌ other work failed: refused")});
    }
};

QTEST_GUILESS_MAIN(TestAsync)
#include "tst_async.moc"
