// Freed heap pages inside the allocator's heap go back to the system.

#include "platform/core/freed_memory.h"

#include <QFile>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0) : -1;
}

}  // namespace

class TestFreedMemory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void freedPagesLeaveTheProcess()
    {
#if !defined(__GLIBC__)
        QSKIP("only the GNU C library keeps freed pages inside its heap");
#endif
        if (residentMiB() < 0)
            QSKIP("no /proc/self/statm");
        // 64 MiB in blocks small enough to come from the heap, each touched, with one block
        // allocated after them all so that freeing them cannot simply shrink the heap's end.
        constexpr std::size_t kBlock = 16 * 1024;
        constexpr int kBlocks = 4096;
        std::vector<char*> blocks;
        blocks.reserve(kBlocks);
        for (int i = 0; i < kBlocks; ++i) {
            blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
            std::memset(blocks.back(), i & 0xFF, kBlock);
        }
        std::unique_ptr<char, decltype(&std::free)> fence(static_cast<char*>(std::malloc(kBlock)), &std::free);
        std::memset(fence.get(), 1, kBlock);
        for (char* block : blocks)
            std::free(block);
        const double before = residentMiB();

        gridhawk::releaseFreedMemory();

        const double after = residentMiB();
        QVERIFY2(before - after > 48, qPrintable(QStringLiteral("resident %1 MiB -> %2 MiB").arg(before).arg(after)));
    }
};

QTEST_GUILESS_MAIN(TestFreedMemory)
#include "tst_freed_memory.moc"
