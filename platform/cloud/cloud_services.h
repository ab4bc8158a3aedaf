#pragma once

#include "platform/cloud/cloud.h"
#include "platform/core/export.h"

namespace gridhawk {
class AppConfig;
}

namespace gridhawk::cloud {

// The four cloud services of one back end; the registration list registers each under its name.
struct CloudServices {
    CloudCore* core = nullptr;
    CloudAuth* auth = nullptr;
    CloudDocuments* documents = nullptr;
    CloudStorage* storage = nullptr;
};

// The cloud services for `owner`, built on the first call from the configuration and shared by
// every later call with the same owner, so that the four registrations use one back end.
//   cloud.backend       "local" (default): the embedded back end; "parse": the hosted server
//   cloud.localDataDir  the local back end's data folder (default "<application-support>/cloud")
//   cloud.parse.serverUrl, cloud.parse.appId, cloud.parse.liveQueryUrl  the hosted server
//                       ("http://host:port/parse", its app id, "ws://host:port/parse")
// An unknown back end name is reported on the console and the local back end is used.
GRIDHAWK_PLATFORM_EXPORT CloudServices sharedCloudServices(QObject* owner);
GRIDHAWK_PLATFORM_EXPORT CloudServices sharedCloudServices(QObject* owner, const AppConfig& config);

}  // namespace gridhawk::cloud
