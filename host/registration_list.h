#pragma once

#include <QString>

#include <functional>
#include <vector>

class QObject;
class QQuickWindow;

namespace gridhawk::host {

// One entry of the registration list: a service's registration name and what makes it.
struct Registration {
    QString name;
    std::function<QObject*(QQuickWindow& window, QObject* owner)> create;
};

// The fifteen entries in their fixed order. An entry whose service is not built on this platform
// has no factory and is left out of the registry.
std::vector<Registration> registrationList();

// Creates and registers every service of the list in order. The services belong to `owner`.
void registerAllServices(QQuickWindow& window, QObject* owner);

}  // namespace gridhawk::host
