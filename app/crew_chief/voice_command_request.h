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
// How long an answer the chat request asks for, in the service's tokens (about three quarters
// of a word each): the persona keeps to two sentences, a strategy call may take a few more.
inline constexpr int kChatAnswerTokenLimit = 150;
// The most of an answer that is spoken, in characters (about 30 seconds of speech); a longer one
// is cut at a sentence end.
inline constexpr int kLongestSpokenAnswer = 500;

// The chat request body: model, temperature, the answer's token limit and the messages (system,
// the last reply as the assistant's turn when there is one, then the context as one JSON string).
GRIDHAWK_APP_EXPORT QByteArray chatRequestBody(const QString& lastReply, const nlohmann::ordered_json& context);

// The transcript of a 200 reply: "text", or empty when missing or null. Throws
// std::runtime_error when the body is not a JSON object.
GRIDHAWK_APP_EXPORT QString transcriptFromReply(const QByteArray& body);

struct ChatAnswer {
    QString content;
    bool cutAtTokenLimit = false;  // finish_reason "length": the text stops mid-sentence
    qint64 promptTokens = 0;
    qint64 completionTokens = 0;
    qint64 totalTokens = 0;
};
// choices[0].message.content and the token counts (0 when missing). Throws std::runtime_error
// when the body is not JSON or has no answer text.
GRIDHAWK_APP_EXPORT ChatAnswer chatAnswerFromReply(const QByteArray& body);
// `text` without the sentence it breaks off in (an answer cut at the token limit); the text
// itself when it has no finished sentence.
GRIDHAWK_APP_EXPORT QString withoutUnfinishedSentence(const QString& text);
// At most `maxChars` of `text`, cut after the last sentence that fits ("." "!" "?" or "…", with
// any closing quotes, then a space or the end); when not even the first sentence fits, cut at a
// space and ended with "…".
GRIDHAWK_APP_EXPORT QString cutAtSentenceEnd(const QString& text, int maxChars);
// Typographic quotes made straight, spaces trimmed at both ends.
GRIDHAWK_APP_EXPORT QString straightenQuotes(const QString& text);
// `text` with every occurrence of `key` replaced, for anything that may reach a log or screen.
GRIDHAWK_APP_EXPORT QString redactKey(QString text, const QString& key);

}  // namespace gridhawk
