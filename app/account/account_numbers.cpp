#include "app/account/account_numbers.h"

#include "platform/cloud/cloud.h"

#include <QRandomGenerator>

using namespace Qt::Literals::StringLiterals;

namespace gridhawk {

namespace {

AccountNumberDraw& drawOverride()
{
    static AccountNumberDraw draw;
    return draw;
}

int drawNumber()
{
    if (drawOverride())
        return drawOverride()();
    return static_cast<int>(QRandomGenerator::global()->bounded(900000));
}

}  // namespace

void setAccountNumberDraw(AccountNumberDraw draw)
{
    drawOverride() = std::move(draw);
}

QString accountNumberText(int draw)
{
    return QString::number(100000 + draw);
}

QCoro::Task<QString> generateUniqueAccountNumber(cloud::CloudDocuments& documents, QString uid, int maxDraws)
{
    for (int attempt = 0; attempt < maxDraws; ++attempt) {
        const QString candidate = accountNumberText(drawNumber());
        const QString path = u"%1/%2"_s.arg(QLatin1String(kAccountNumbersCollection), candidate);
        // Braced lists stay out of co_await expressions: GCC 12 cannot keep them across a suspension.
        QVariantMap claim;
        claim.insert(u"claimants"_s, cloud::FieldValue::arrayUnion(QVariantList{uid}));
        // The back end refuses a claim on a number someone else holds; other failures end the search.
        bool taken = false;
        try {
            co_await documents.set(path, claim, true);
        } catch (const cloud::CloudError& error) {
            if (!error.text().contains(u"permission-denied"_s))
                throw;
            taken = true;
        }
        if (taken)
            continue;
        const cloud::DocumentSnapshot reservation = co_await documents.get(path);
        if (reservation.data.value(u"claimants"_s).toList() == QVariantList{uid})
            co_return candidate;
    }
    throw cloud::CloudError(u"No free account number was found after %1 draws."_s.arg(maxDraws));
}

}  // namespace gridhawk
