/*
 * Keeps the two start-up hooks in function-local statics, so they exist whenever a library-load
 * setter runs. Setting a hook again replaces the earlier one, and running a hook that was never
 * set does nothing.
 */
#include "app/shell/startup_hooks.h"

namespace gridhawk {

namespace {

std::function<void()>& detachedCrewChiefStarter()
{
    static std::function<void()> starter;
    return starter;
}

std::function<void()>& pushToTalkHandler()
{
    static std::function<void()> handler;
    return handler;
}

}  // namespace

void setDetachedCrewChiefStateStarter(std::function<void()> starter)
{
    detachedCrewChiefStarter() = std::move(starter);
}

bool hasDetachedCrewChiefStateStarter()
{
    return bool(detachedCrewChiefStarter());
}

void startDetachedCrewChiefState()
{
    if (auto& starter = detachedCrewChiefStarter())
        starter();
}

void setPushToTalkHandler(std::function<void()> handler)
{
    pushToTalkHandler() = std::move(handler);
}

void runPushToTalkHandler()
{
    if (auto& handler = pushToTalkHandler())
        handler();
}

}  // namespace gridhawk
