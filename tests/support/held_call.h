#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace gridhawk::testing {

// Keeps one chosen operation of a fake on its way until the test releases it, as a distant back
// end or a slow keyring does, so that the test can act (close a page) while its caller waits.
class HeldCall : public QObject {
    Q_OBJECT
public:
    // The next call of this operation is held; empty: none.
    QString operation;

    bool holding() const { return m_holding; }
    void release()
    {
        m_holding = false;
        Q_EMIT released();
    }

    // Awaited by a fake at the start of `op`.
    QCoro::Task<> pass(QString op)
    {
        if (operation.isEmpty() || op != operation)
            co_return;
        operation.clear();
        m_holding = true;
        co_await qCoro(this, &HeldCall::released);
    }

Q_SIGNALS:
    void released();

private:
    bool m_holding = false;
};

}  // namespace gridhawk::testing
