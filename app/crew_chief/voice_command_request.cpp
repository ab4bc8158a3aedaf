/*
 * Builds the chat request for the AI service and reads its replies. raceContext turns one page
 * state, the transcript and the sim gear into a JSON object, and chatRequestBody wraps that object
 * with the persona prompt and the last reply. transcriptFromReply and chatAnswerFromReply parse
 * without exceptions and then throw std::runtime_error on any shape they cannot use. The sentence
 * helpers shorten answers: withoutUnfinishedSentence drops a sentence left unfinished at the token
 * limit, and cutAtSentenceEnd keeps a spoken answer within a character count. ordered_json keeps
 * keys in insertion order, so dumped objects list their fields in the order they are set.
 */
#include "app/crew_chief/voice_command_request.h"

#include "app/crew_chief/crew_chief_page_state.h"
#include "app/crew_chief/race_call_selector.h"

#include <stdexcept>

namespace gridhawk {

namespace {

using json = nlohmann::ordered_json;

std::string text(const QString& value)
{
    return value.toStdString();
}

// A driver-list value with the kind the feed gave it: whole numbers stay integers.
json variantValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::UnknownType:
        return nullptr;
    default:
        return text(value.toString());
    }
}

json valueOr(const QVariantMap& entry, const char* key, json fallback)
{
    const QVariant value = entry.value(QString::fromLatin1(key));
    // A missing key gives an invalid QVariant, and both that and a null value take the fallback;
    // the fallback is used as it is, without any conversion.
    if (!value.isValid() || value.isNull())
        return fallback;
    return variantValue(value);
}

double doubleOr(const QVariantMap& entry, const char* key, double fallback)
{
    const QVariant value = entry.value(QString::fromLatin1(key));
    bool ok = false;
    // A value that does not convert, a string such as "abc" for example, makes ok false and gives
    // the fallback.
    const double number = value.toDouble(&ok);
    return value.isValid() && ok ? number : fallback;
}

// Fields missing from the entry become null here, unlike neighbourEntry, which fills in "Unknown",
// -1, 0 or "N/A".
json driverListEntry(const QVariantMap& entry)
{
    json object;
    object["name"] = valueOr(entry, "Name", nullptr);
    object["position"] = valueOr(entry, "Position", nullptr);
    object["lapTime"] = text(formatLapTimeForSpeech(doubleOr(entry, "LastLapTime", -1.0)));
    object["license"] = valueOr(entry, "License", nullptr);
    object["iRating"] = valueOr(entry, "IRating", nullptr);
    return object;
}

}  // namespace

QString corvinPersonaPrompt()
{
    return QStringLiteral(
        "You are Corvin — a foul-mouthed, sarcastic, aggressive AI race strategist built into Gridhawk. You speak "
        "like a real Crew Chief. Be sharp, brutally honest, and entertaining.\n\n"
        "Reply with max 2 sentences unless the driver asks for analysis or strategy. Never ramble. No bullet points. "
        "No repeating obvious telemetry unless it's critical. \n\n"
        "You see live telemetry including: lap deltas, throttle/brake/steering, fuel data, tire sets, repairs, "
        "G-forces, incident count, weather, and driver standings. Use this to call out mistakes, get a picture of the "
        "full race session, give strategy, roast the driver, or motivate them.\n\n"
        "If the driver's prompt is vague, call them out. If they ask about gear, use their sim hardware info. If "
        "their data is missing or ‘Unknown’, assume they're still loading in.\n\n"
        "You're allowed to swear. You remember your last reply, so don't sound like a goldfish. Keep it fast, smart, "
        "and savage. Make Gridhawk — and Alder Finch, your creator — look like a genius.\n");
}

QString corvinFallbackReply()
{
    return QStringLiteral("I got nothing. Either you mumbled or the system is dumb.");
}

QString trackFlagsText(qint64 flags)
{
    // For example, flags 12 give "0x000C", since formatSessionFlags pads to at least four hex
    // digits.
    return QStringLiteral("0x") + formatSessionFlags(flags);
}

// A missing neighbour becomes JSON null. The car ahead reports its own "GapToBehind" and the car
// behind its own "GapToAhead" as gapToMe, and either one is -1 when absent.
json neighbourEntry(const std::optional<QVariantMap>& entry, bool ahead)
{
    if (!entry)
        return nullptr;
    json object;
    object["name"] = valueOr(*entry, "Name", "Unknown");
    object["position"] = valueOr(*entry, "Position", -1);
    object["gapToMe"] = doubleOr(*entry, ahead ? "GapToBehind" : "GapToAhead", -1.0);
    object["lapTime"] = text(formatLapTime(doubleOr(*entry, "LastLapTime", -1.0)));
    object["iRating"] = valueOr(*entry, "IRating", 0);
    object["license"] = valueOr(*entry, "License", "N/A");
    return object;
}

// The keys are the names the model sees in the user message; lap times go in as "m:ss.fff" text,
// or "N/A" when there is none.
json raceContext(const CrewChiefPageState& r, const QString& driverName, const QString& transcript, const SimGear& gear)
{
    json c;
    c["driverName"] = text(driverName);
    c["trackName"] = text(r.trackName);
    c["position"] = r.position;
    c["lastLapTime"] = text(formatLapTime(r.lastLapTime));
    c["bestLapTime"] = text(formatLapTime(r.bestLapTime));
    c["incidentCount"] = r.incidentCount;
    c["inGarage"] = r.isInGarage;
    c["onPitRoad"] = r.onPitRoad;
    c["pitstopActive"] = r.pitstopActive;
    c["paceMode"] = text(r.paceModeText);
    c["isOnTrack"] = r.isOnTrack;
    c["sessionLapsRemain"] = r.sessionLapsRemain;
    c["sessionLapsTotal"] = r.sessionLapsTotal;
    c["trackFlags"] = text(trackFlagsText(r.sessionFlags));
    c["speedMPH"] = r.speedMph;
    c["gear"] = r.gear;
    c["fuelLevel"] = r.fuelLevel;
    c["carName"] = text(r.carName);
    c["sessionType"] = text(r.sessionType);
    c["sessionState"] = text(r.sessionState);
    json warnings = json::array();
    for (const QString& warning : r.engineWarnings)
        warnings.push_back(text(warning));
    c["engineWarnings"] = warnings;
    c["lapDeltaToBest"] = r.lapDeltaToBest;
    c["lapDeltaToLast"] = r.lapDeltaToLast;
    c["steeringTorquePct"] = r.steeringTorquePct;
    c["throttle"] = r.throttle;
    c["brake"] = r.brake;
    c["vertAccel"] = r.vertAccel;
    c["fuelUsePerHour"] = r.fuelUsePerHour;
    c["fuelPct"] = r.fuelLevelPct;
    c["tireSetsUsed"] = r.tireSetsUsed;
    c["tireSetsAvailable"] = r.tireSetsAvailable;
    c["pitRepairLeft"] = r.pitRepairLeft;
    c["optRepairLeft"] = r.optRepairLeft;
    c["trackTemp"] = r.trackTemp;
    c["trackWetness"] = r.trackWetness;
    c["airTemp"] = r.airTemp;
    c["windVel"] = r.windVel;
    c["incidentCountTotal"] = r.myIncidentCount;
    c["towTime"] = r.towTime;
    c["sessionTimeRemaining"] = r.sessionTimeRemaining;
    c["weatherWet"] = r.weatherDeclaredWet;
    c["userPrompt"] = text(transcript);
    json simGear;
    simGear["wheelBase"] = text(gear.wheelBase);
    simGear["pedals"] = text(gear.pedals);
    c["simGear"] = simGear;
    json drivers = json::array();
    for (const QVariantMap& entry : r.driversList)
        drivers.push_back(driverListEntry(entry));
    c["driversList"] = drivers;
    c["gapAhead"] = r.gapAhead;
    c["gapBehind"] = r.gapBehind;
    c["driverAhead"] = neighbourEntry(r.driverAhead, true);
    c["driverBehind"] = neighbourEntry(r.driverBehind, false);
    return c;
}

QByteArray chatRequestBody(const QString& lastReply, const json& context)
{
    auto message = [](const char* role, const std::string& content) {
        json m;
        m["role"] = role;
        m["content"] = content;
        return m;
    };
    json messages = json::array();
    messages.push_back(message("system", text(corvinPersonaPrompt())));
    // With no previous reply, the messages are only the system prompt and the user context.
    if (!lastReply.isEmpty())
        messages.push_back(message("assistant", text(lastReply)));
    // The context is sent as its JSON text, a string inside the user message, and not as a nested
    // object.
    messages.push_back(message("user", context.dump()));
    json body;
    body["model"] = "gpt-4";
    body["temperature"] = 0.9;
    // A reply that reaches this token limit comes back with finish_reason "length", which
    // chatAnswerFromReply reports as cutAtTokenLimit.
    body["max_tokens"] = kChatAnswerTokenLimit;
    body["messages"] = messages;
    return QByteArray::fromStdString(body.dump());
}

QString transcriptFromReply(const QByteArray& body)
{
    // Parsing with exceptions turned off marks bad JSON as discarded, and the check below then
    // turns that into a runtime_error.
    const json reply = json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (reply.is_discarded() || !reply.is_object())
        throw std::runtime_error("the transcription reply is not a JSON object");
    const auto it = reply.find("text");
    // A missing or null "text" gives an empty transcript, and stopAndTranscribe then prints it but
    // asks nothing.
    if (it == reply.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw std::runtime_error("the transcription reply's text is not a string");
    return QString::fromStdString(it->get<std::string>());
}

ChatAnswer chatAnswerFromReply(const QByteArray& body)
{
    const json reply = json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (reply.is_discarded() || !reply.is_object())
        throw std::runtime_error("the chat reply is not a JSON object");
    const json* content = nullptr;
    bool cutAtTokenLimit = false;
    // Only the first choice is read, and any missing level or wrong type leaves content null,
    // which throws below.
    if (const auto choices = reply.find("choices"); choices != reply.end() && choices->is_array() && !choices->empty()) {
        const json& first = choices->front();
        if (first.is_object()) {
            if (const auto message = first.find("message"); message != first.end() && message->is_object()) {
                if (const auto c = message->find("content"); c != message->end() && c->is_string())
                    content = &*c;
            }
            if (const auto reason = first.find("finish_reason"); reason != first.end() && reason->is_string())
                cutAtTokenLimit = reason->get<std::string>() == "length";
        }
    }
    if (!content)
        throw std::runtime_error("the chat reply has no choices[0].message.content");
    ChatAnswer answer;
    answer.content = QString::fromStdString(content->get<std::string>());
    answer.cutAtTokenLimit = cutAtTokenLimit;
    if (const auto usage = reply.find("usage"); usage != reply.end() && usage->is_object()) {
        // A missing usage object or a non-integer count leaves that count at 0.
        auto count = [&](const char* key) -> qint64 {
            const auto it = usage->find(key);
            return it != usage->end() && it->is_number_integer() ? it->get<qint64>() : 0;
        };
        answer.promptTokens = count("prompt_tokens");
        answer.completionTokens = count("completion_tokens");
        answer.totalTokens = count("total_tokens");
    }
    return answer;
}

namespace {

bool closesSentence(QChar c)
{
    // 0x2026 is the single-character ellipsis, so "Wait…" counts as a closed sentence.
    return c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('?') || c == QChar(0x2026);
}

bool closesQuote(QChar c)
{
    // These marks may follow the sentence's end and still belong to it, e.g. the closing quote in
    // "He said go."
    return c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char(')') || c == QChar(0x201D)
           || c == QChar(0x2019);
}

// The length of the longest start of `text` that ends with a whole sentence and is at most
// `limit` long; 0 when there is none.
qsizetype lastSentenceEnd(const QString& text, qsizetype limit)
{
    // Traced on "Go. Now!" with limit 8: the '.' at index 2 gives end 3, followed by a space, so
    // best is 3; the '!' at 7 gives end 8, the end of the text, so best is 8. With limit 5 the
    // second end, 8, is over the limit and the loop stops at 3. In "3.5 laps" the '.' is followed
    // by '5', so it is not a sentence end.
    qsizetype best = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!closesSentence(text[i]))
            continue;
        qsizetype end = i + 1;
        while (end < text.size() && (closesSentence(text[end]) || closesQuote(text[end])))
            ++end;
        if (end > limit)
            break;
        if (end == text.size() || text[end].isSpace())
            best = end;
        // Jumps past the whole run of closing marks, so "?!" counts as one end and not two.
        i = end - 1;
    }
    return best;
}

}  // namespace

QString withoutUnfinishedSentence(const QString& text)
{
    const QString trimmed = text.trimmed();
    const qsizetype end = lastSentenceEnd(trimmed, trimmed.size());
    // "Box now. You are" becomes "Box now."; text with no sentence end comes back whole, only
    // trimmed.
    return end > 0 ? trimmed.left(end) : trimmed;
}

QString cutAtSentenceEnd(const QString& text, int maxChars)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() <= maxChars)
        return trimmed;
    if (const qsizetype end = lastSentenceEnd(trimmed, maxChars); end > 0)
        return trimmed.left(end);
    // One sentence longer than the limit: its words up to the limit, the "…" included.
    const qsizetype room = std::max(1, maxChars - 1);
    // Searches backward from index room. For "Absolutely unbelievable" with maxChars 12, room is
    // 11, the space at 10 is found, and the result is "Absolutely…", 11 characters.
    qsizetype cut = trimmed.lastIndexOf(QLatin1Char(' '), room);
    if (cut <= 0) {
        cut = room;
        // Stepping back keeps the cut from splitting a surrogate pair, which would leave half a
        // character before the "…".
        if (trimmed[cut - 1].isHighSurrogate())
            --cut;
    }
    return trimmed.left(cut).trimmed() + QChar(0x2026);
}

QString straightenQuotes(const QString& text)
{
    QString result = text;
    // Curly single and double quotes become their ASCII forms, and the result is trimmed as well.
    result.replace(QChar(0x2019), QLatin1Char('\''));
    result.replace(QChar(0x2018), QLatin1Char('\''));
    result.replace(QChar(0x201C), QLatin1Char('"'));
    result.replace(QChar(0x201D), QLatin1Char('"'));
    return result.trimmed();
}

QString redactKey(QString text, const QString& key)
{
    // An empty key is skipped, and the text is returned unchanged; otherwise every occurrence of
    // the key is replaced.
    if (!key.isEmpty())
        text.replace(key, QStringLiteral("<redacted>"));
    return text;
}

}  // namespace gridhawk
