/*
 * Keeps registration callbacks in one list and runs them, in the order added, on the first
 * registerAllQmlTypes call.
 */
#include "app/qml_registration.h"

#include <vector>

namespace gridhawk {

namespace {
std::vector<std::function<void()>>& registrations()
{
    // Built on first use, so other files' static initialisers can add to it in any order.
    static std::vector<std::function<void()>> list;
    return list;
}
}  // namespace

bool addQmlRegistration(std::function<void()> registration)
{
    registrations().push_back(std::move(registration));
    return true;
}

void registerAllQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const auto& registration : registrations())
        registration();
}

}  // namespace gridhawk
