#pragma once

#include "platform/core/export.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <optional>

namespace gridhawk {

class CrewChiefPageState;

// The requests and replies of a voice command, as plain functions: the persona prompt, the race
// context of the chat request with its keys in the service's order, and the reading of the
// transcription and chat replies.

// The driver's sim hardware as the chat request carries it ("Unknown" when not known).
struct SimGear {
    QString wheelBase = QStringLiteral("Unknown");
    QString pedals = QStringLiteral("Unknown");
};

GRIDHAWK_APP_EXPORT QString corvinPersonaPrompt();
GRIDHAWK_APP_EXPORT QString corvinFallbackReply();
// "0x" and the flag set in upper-case hexadecimal, at least four digits ("0x0008").
GRIDHAWK_APP_EXPORT QString trackFlagsText(qint64 flags);

// The race context object: the race values of `race` (the state in use), the driver's name of
// the state running the command, the transcript and the gear.
GRIDHAWK_APP_EXPORT nlohmann::ordered_json raceContext(const CrewChiefPageState& race, const QString& driverName,
                                                       const QString& transcript, const SimGear& gear);
// One driver neighbour ("driverAhead"/"driverBehind"): null when there is none.
GRIDHAWK_APP_EXPORT nlohmann::ordered_json neighbourEntry(const std::optional<QVariantMap>& entry, bool ahead);
// The chat request body: model, temperature and the messages (system, the last reply as the
// assistant's turn when there is one, then the context as one JSON string).
GRIDHAWK_APP_EXPORT QByteArray chatRequestBody(const QString& lastReply, const nlohmann::ordered_json& context);

// The transcript of a 200 reply: "text", or empty when missing or null. Throws
// std::runtime_error when the body is not a JSON object.
GRIDHAWK_APP_EXPORT QString transcriptFromReply(const QByteArray& body);

struct ChatAnswer {
    QString content;
    qint64 promptTokens = 0;
    qint64 completionTokens = 0;
    qint64 totalTokens = 0;
};
// choices[0].message.content and the token counts (0 when missing). Throws std::runtime_error
// when the body is not JSON or has no answer text.
GRIDHAWK_APP_EXPORT ChatAnswer chatAnswerFromReply(const QByteArray& body);
// Typographic quotes made straight, spaces trimmed at both ends.
GRIDHAWK_APP_EXPORT QString straightenQuotes(const QString& text);
// `text` with every occurrence of `key` replaced, for anything that may reach a log or screen.
GRIDHAWK_APP_EXPORT QString redactKey(QString text, const QString& key);

}  // namespace gridhawk
