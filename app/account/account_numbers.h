#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace gridhawk {
namespace cloud {
class CloudDocuments;
}

// Account numbers are reserved in the collection `account_numbers`: the document named by the
// number holds `claimants`, the one uid that holds it. The back end accepts a claim (an
// array-union of one's own uid) only on a free number or one the caller holds already, and lets
// only the holder read it; so two sign-ups that draw the same number at once cannot both get it,
// and nobody learns who holds a number.
inline constexpr char kAccountNumbersCollection[] = "account_numbers";

// Draws a number from 0 to 899999; the default is uniform. Tests put a fixed sequence in place
// (nullptr restores the default).
using AccountNumberDraw = std::function<int()>;
GRIDHAWK_APP_EXPORT void setAccountNumberDraw(AccountNumberDraw draw);

// The candidate text of a draw: 100000 added, always six digits.
GRIDHAWK_APP_EXPORT QString accountNumberText(int draw);

// Reserves a free number for `uid` (the signed-in user) and gives it. A number the back end
// refuses as held by someone else is drawn again; after `maxDraws` taken numbers in a row the
// back end is assumed broken and a CloudError is thrown rather than looping for ever.
GRIDHAWK_APP_EXPORT QCoro::Task<QString> generateUniqueAccountNumber(cloud::CloudDocuments& documents, QString uid,
                                                                     int maxDraws = 100);

}  // namespace gridhawk
