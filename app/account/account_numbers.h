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
// number holds `claimants`, the uids that asked for it, in the order their array-union writes
// were applied. The first claimant owns the number, so two sign-ups that draw the same number at
// once cannot both get it, and no one needs to read other users' documents to find a free one.
inline constexpr char kAccountNumbersCollection[] = "account_numbers";

// Draws a number from 0 to 899999; the default is uniform. Tests put a fixed sequence in place
// (nullptr restores the default).
using AccountNumberDraw = std::function<int()>;
GRIDHAWK_APP_EXPORT void setAccountNumberDraw(AccountNumberDraw draw);

// The candidate text of a draw: 100000 added, always six digits.
GRIDHAWK_APP_EXPORT QString accountNumberText(int draw);

// Reserves a free number for `uid` and gives it. A number already owned by someone else is
// drawn again; after `maxDraws` taken numbers in a row the back end is assumed broken and a
// CloudError is thrown rather than looping for ever.
GRIDHAWK_APP_EXPORT QCoro::Task<QString> generateUniqueAccountNumber(cloud::CloudDocuments& documents, QString uid,
                                                                     int maxDraws = 100);

}  // namespace gridhawk
