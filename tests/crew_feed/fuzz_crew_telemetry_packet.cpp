// Fuzz target of the crew feed: the packet decoder, the Drivers parser and the pure race-call
// pipeline behind them. The input is split at NUL bytes into up to eight datagrams that one fresh
// race state handles in turn, so sequences (a track change, then laps) are reached as well.

#include "app/crew_chief/crew_json_reader.h"
#include "app/crew_chief/crew_race_state.h"
#include "app/crew_chief/crew_telemetry_packet.h"
#include "app/crew_chief/race_call_selector.h"
#include "tests/support/same_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using Json = nlohmann::ordered_json;
using gridhawk::testing::sameJson;

// The quick reader must read exactly what the general parser reads, or give up.
void checkQuickReader(std::string_view text)
{
    const std::optional<Json> quick = gridhawk::readCrewJsonQuickly(text);
    if (!quick)
        return;
    const Json full = Json::parse(text.begin(), text.end(), nullptr, false);
    if (full.is_discarded() || !sameJson(*quick, full))
        std::abort();
}

void handle(gridhawk::CrewRaceState& race, gridhawk::RaceCallSelector& selector, std::string_view datagram)
{
    // The Drivers text on its own, with every byte the feed could hold.
    (void)gridhawk::parseCrewDrivers(datagram);
    checkQuickReader(datagram);

    const auto decoded = gridhawk::decodeCrewTelemetryPacket(
        QByteArray(datagram.data(), static_cast<qsizetype>(datagram.size())));
    if (!decoded.packet)
        return;
    const gridhawk::CrewTelemetryPacket& packet = *decoded.packet;
    gridhawk::CrewPacketStep step = gridhawk::processCrewPacket(race, packet, QStringLiteral("Sam"));
    race = std::move(step.state);
    if (!step.triggersRaceUpdate)
        return;
    (void)selector.generateRaceUpdate(race, QStringLiteral("Sam"), gridhawk::RaceUpdateInput::fromPacket(packet));
    gridhawk::storeRaceUpdate(race, packet);
    (void)gridhawk::crewTelemetrySnapshot(race, packet);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gridhawk::CrewRaceState race;
    unsigned draws = 0;
    gridhawk::RaceCallSelector selector([&draws](int bound) { return static_cast<int>(draws++ % unsigned(bound)); });
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (int i = 0; i < 8 && !input.empty(); ++i) {
        const size_t end = input.find('\0');
        handle(race, selector, input.substr(0, end));
        if (end == std::string_view::npos)
            break;
        input.remove_prefix(end + 1);
    }
    return 0;
}
