// Speech output of the crew chief: filter, timing rules, the speech request, the speech file,
// playback and the clean-up of old speech files.

#include "app/crew_chief/crew_chief_page_state.h"

#include "app/crew_chief/speech_folder.h"
#include "app/globals.h"
#include "app/shell/gridhawk_logger.h"
#include "platform/core/app_config.h"
#include "platform/core/async.h"
#include "platform/core/clock.h"
#include "platform/core/console.h"
#include "platform/net/network_reply.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>

#include <nlohmann/json.hpp>

namespace gridhawk {

namespace {

// Every message in this file goes to the gridhawk log through here, except the ones from
// estimateTTSLength and the file clean-up, which are printed to the console.
void log(const QString& message)
{
    GridhawkLogger::log(message);
}

struct Replacement {
    QRegularExpression pattern;
    QString word;
};

// Matching ignores case and uses Unicode properties, so \b and \w also count accented letters as
// word characters.
QRegularExpression wordPattern(const char* pattern)
{
    return QRegularExpression(QString::fromLatin1(pattern),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

// The user's list first, in its order; then the words the crew chief's own lines use that the
// list misses ("fuckin’", "goddamn", "dumbass", "bullshit", "fucked"), and a last net for any
// other word built on the worst one.
const QList<Replacement>& replacements()
{
    // Built once, on first use. The rules run in order, each over the text the earlier ones
    // produced. \b stops a short rule from firing inside a longer word. So "jackass" skips the
    // "ass" rule and reaches its own, and "fuckin" fails the first rule because "in" is not "ing".
    // Replacements are fixed lower case: "Damn it" becomes "darn it".
    static const QList<Replacement> list = {
        {wordPattern(R"(\bfuck(ing)?\b)"), QStringLiteral("freaking")},
        {wordPattern(R"(\bshit(head)?\b)"), QStringLiteral("stuff")},
        {wordPattern(R"(\bass(hole)?\b)"), QStringLiteral("butt")},
        {wordPattern(R"(\bdamn\b)"), QStringLiteral("darn")},
        {wordPattern(R"(\bhell\b)"), QStringLiteral("heck")},
        {wordPattern(R"(\bbitch(es)?\b)"), QStringLiteral("witch")},
        {wordPattern(R"(\bcrap\b)"), QStringLiteral("junk")},
        {wordPattern(R"(\bpiss(ed)?\b)"), QStringLiteral("ticked")},
        {wordPattern(R"(\bdick\b)"), QStringLiteral("jerk")},
        {wordPattern(R"(\bcock\b)"), QStringLiteral("clown")},
        {wordPattern(R"(\bballs?\b)"), QStringLiteral("guts")},
        {wordPattern(R"(\bmotherfucker\b)"), QStringLiteral("monster")},
        {wordPattern(R"(\bjackass\b)"), QStringLiteral("fool")},
        {wordPattern(R"(\bfuckin\b)"), QStringLiteral("freakin")},
        {wordPattern(R"(\bfucked\b)"), QStringLiteral("wrecked")},
        {wordPattern(R"(\bgoddamn(ed|it)?\b)"), QStringLiteral("gosh darn")},
        {wordPattern(R"(\bdumbass(es)?\b)"), QStringLiteral("dummy")},
        {wordPattern(R"(\bbullshit\b)"), QStringLiteral("nonsense")},
        {wordPattern(R"(\b\w*fuck\w*)"), QStringLiteral("freaking")},
    };
    return list;
}

// Doubles as the log shows them: a whole number keeps one decimal ("1.0"), others their
// shortest exact form ("2.5").
QString decimalText(double value)
{
    // FloatingPointShortest prints 1.0 as "1", which then gets ".0". Exponent forms such as
    // "1e+20", and "inf" and "nan", are left as they are.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1String("inf"))
        && !text.contains(QLatin1String("nan")))
        text += QStringLiteral(".0");
    return text;
}

QString isoLocalTime(const QDateTime& time)
{
    // Local time to the millisecond, with no zone offset.
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QNetworkAccessManager& sharedNetwork()
{
    // Created on the first call and never deleted, so every speech request for the life of the
    // process shares it.
    static QNetworkAccessManager* network = new QNetworkAccessManager();
    return *network;
}

QString aiBaseUrl()
{
    QString base = appConfig().string(QStringLiteral("ai.baseUrl"), QStringLiteral("https://api.openai.com"));
    // Trailing slashes are dropped so that appending "/v1/audio/speech" gives a single slash, not
    // "//v1/audio/speech".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// There is one player, so whether a line is playing is one fact for every crew chief state: a
// line that another state's line would cut off is dropped instead. `turn` names the line that
// holds the player; the switch takes the player away by moving it on.
struct PlayerLine {
    // Raised by each line that takes the player and by releaseSpeech. A speakLine whose saved turn
    // no longer matches has lost the player.
    quint64 turn = 0;
    // Set while a line holds the player. speakLine drops new lines while it is set. It is cleared
    // by the line holding the current turn, by releaseSpeech or by letGoOfPlayer.
    bool busy = false;
};

PlayerLine& playerLine()
{
    static PlayerLine line;
    return line;
}

}  // namespace

QString CrewChiefPageState::sanitize(const QString& text)
{
    QString result = text;
    // Each rule runs on the output of the one before, in list order; for example, "What the hell"
    // becomes "What the heck".
    for (const Replacement& r : replacements())
        result.replace(r.pattern, r.word);
    return result;
}

QString CrewChiefPageState::sanitizeIfNeeded(const QString& text) const
{
    // When allowProfanity is set, the text passes through unfiltered.
    return allowProfanity ? text : sanitize(text);
}

QString CrewChiefPageState::voiceInstructionsFor(const QString& tone)
{
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("formula 1"),
         QStringLiteral("Affect: Formula 1 commentator. Tone: technical, analytical, and high-pressure.")},
        {QStringLiteral("nascar"),
         QStringLiteral("Affect: NASCAR spotter. Tone: fast-talking, southern-inflected, with intense real-time urgency.")},
        {QStringLiteral("gt3"),
         QStringLiteral("Affect: GT3 endurance crew chief. Tone: calm, strategic, and focused on long-term consistency.")},
        {QStringLiteral("rally"),
         QStringLiteral("Affect: rally co-driver. Tone: concise, rhythmic, and focused on pace notes and upcoming hazards.")},
        {QStringLiteral("indycar"),
         QStringLiteral("Affect: IndyCar strategist. Tone: cool-headed, tactical, with emphasis on fuel strategy and pit cycles.")},
        {QStringLiteral("arcade ai"),
         QStringLiteral("Affect: hyper-competitive arcade AI. Tone: cheeky, over-the-top, and full of personality and taunts.")},
    };
    // Matching ignores case, so "NASCAR" or "Rally" find their rows. An unknown or empty tone gets
    // the default line below.
    const QString key = tone.toLower();
    for (const auto& row : table) {
        if (row.first == key)
            return row.second;
    }
    return QStringLiteral("Affect: aggressive race strategist. Tone: high urgency and authority.");
}

QString CrewChiefPageState::getVoiceInstructions() const
{
    return voiceInstructionsFor(toneName);
}

int CrewChiefPageState::estimateTTSLength(const QString& text)
{
    // Counts space-separated pieces at 2.5 per second: 10 words give 10 / 2.5 * 1000 = 4000 ms. A
    // double space adds an empty piece, and an empty text still counts as one piece, giving 400
    // ms.
    const qsizetype pieces = text.split(QLatin1Char(' ')).size();
    const int ms = qRound(double(pieces) / 2.5 * 1000.0);
    printLine(QStringLiteral("⏱️ Estimated TTS length: %1 ms").arg(ms));
    return ms;
}

QByteArray CrewChiefPageState::speechRequestBody(const QString& filteredText) const
{
    // ordered_json keeps keys in insertion order, so the body always lists model, input, voice,
    // instructions, then response_format.
    nlohmann::ordered_json body;
    body["model"] = "gpt-4o-mini-tts";
    body["input"] = filteredText.toStdString();
    body["voice"] = voiceName.toStdString();
    body["instructions"] = getVoiceInstructions().toStdString();
    body["response_format"] = "mp3";
    return QByteArray::fromStdString(body.dump());
}

void CrewChiefPageState::say(const QString& text)
{
    // The speak task is handed to startDetached with a label, so say returns at once and its
    // caller never sees the outcome.
    startDetached(speak(text), QStringLiteral("crew chief speech"));
}

QCoro::Task<> CrewChiefPageState::speak(const QString& text)
{
    co_await speakLine(text, SpeechKind::Normal);
}

QCoro::Task<> CrewChiefPageState::speakLine(QString text, SpeechKind kind)
{
    // The text is filtered before the gates, so the "too soon" log already shows the filtered
    // text.
    const QString filtered = sanitizeIfNeeded(text);
    // The switch's own goodbye is the one line spoken after the crew chief has been turned off.
    if (kind == SpeechKind::Normal && !Globals::instance().crewChiefEnabled()) {
        log(QStringLiteral("🔇 Skipping speech: Crew Chief is switched off."));
        Q_EMIT lineDropped(QStringLiteral("off"));
        co_return;
    }
    // The gates run in order: switched off, busy, too soon. Each drops the line with a lineDropped
    // reason; nothing is queued.
    if (playerLine().busy) {
        log(QStringLiteral("⛔ Skipping speech: already speaking."));
        Q_EMIT lineDropped(QStringLiteral("busy"));
        co_return;
    }
    const qint64 now = appClock().nowMs();
    // Measured from the end of the last completed playback. An end at 10000 ms and now at 10800 ms
    // give 800 < 1000, so the line is dropped.
    if (now - lastSpeechEndMs < 1000) {
        log(QStringLiteral("🔕 Skipping message (too soon): ") + filtered);
        Q_EMIT lineDropped(QStringLiteral("too soon"));
        co_return;
    }
    // A fresh turn marks this line as the holder of the shared player. m_speechTurn records it on
    // this state so that letGoOfPlayer can tell whether this state still holds the player.
    const quint64 turn = ++playerLine().turn;
    playerLine().busy = true;
    m_speechTurn = turn;
    isSpeaking = true;
    screenUpdate();

    // The state may be destroyed during any await. self then turns null, and members are touched
    // only while it is alive.
    QPointer<CrewChiefPageState> self(this);
    log(QStringLiteral("🚀 Requesting TTS for: ") + filtered);
    log(QStringLiteral("📅 Timestamp: %1 - Requesting TTS service...").arg(now));

    bool spoken = false;
    // The error is kept and logged after the handler, so a throwing line still reaches the release
    // steps below.
    std::optional<QString> failure;
    try {
        spoken = co_await requestAndPlay(filtered, kind);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (failure)
        log(QStringLiteral("🚨 Error during TTS playback: ") + *failure);
    // A switch-off may have taken the player away already, and a later line (the goodbye) may
    // hold it now: only the line that holds it lets it go.
    if (playerLine().turn == turn)
        playerLine().busy = false;
    // Only the line this state started last clears isSpeaking. A newer line, or releaseSpeech
    // having reset m_speechTurn, leaves it alone.
    if (self && m_speechTurn == turn) {
        m_speechTurn = 0;
        isSpeaking = false;
        screenUpdate();
    }
    log(QStringLiteral("✅ Done speaking."));
    // Clean-up runs after every line, spoken or not, even when the state is gone.
    co_await cleanupOldAudioFiles();
    log(QStringLiteral("✅ Cleaned up audio files."));
    // speechFinished carries whether playback completed.
    if (self)
        Q_EMIT speechFinished(spoken);
}

QCoro::Task<bool> CrewChiefPageState::requestAndPlay(const QString& text, SpeechKind kind)
{
    // Times the whole path from sending the request to the start of playback; the result goes into
    // m_lastSpeakToPlaybackMs.
    QElapsedTimer sinceRequest;
    sinceRequest.start();
    QPointer<CrewChiefPageState> self(this);
    // A snapshot of the generation. If it has changed by the time the file is saved, a Normal line
    // is not played.
    const quint64 generation = m_speechGeneration;
    const QString key = aiServiceKey;
    // An empty key throws before any request is sent; speakLine catches and logs the error.
    if (key.isEmpty())
        throw std::runtime_error("the AI service key is not set up (configuration ai.apiKey)");

    QNetworkRequest request(QUrl(aiBaseUrl() + QStringLiteral("/v1/audio/speech")));
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    auto sending = sendRequest(sharedNetwork(), request, "POST", speechRequestBody(text), limits::kAiSpeech);
    const HttpReply reply = co_await std::move(sending);
    // If the state went away during the request, nothing more is done and the line counts as not
    // spoken.
    if (!self)
        co_return false;

    // A request that got no answer at all throws with the reply's error text. An answered status
    // other than 200 is only logged and returns false.
    if (!reply.answered())
        throw std::runtime_error(reply.errorText.toStdString());
    const int status = reply.status;
    const QByteArray body = reply.body;
    if (status != 200) {
        // The service may quote the key back in its error text; the log never holds it.
        QString bodyText = QString::fromUtf8(body);
        bodyText.replace(key, QStringLiteral("<redacted>"));
        log(QStringLiteral("❌ OpenAI TTS API Error: %1, ").arg(status) + bodyText);
        co_return false;
    }
    log(QStringLiteral("✅ TTS API success. Status code: %1").arg(status));

    const QString folder = ensurePrivateSpeechFolder();
    const QString path = folder + QStringLiteral("/crew_chief_audio_%1.mp3").arg(appClock().nowMs());
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write never
    // leaves a partial mp3 under the final name. The "crew_chief_audio_" part of the name is what
    // cleanupOldAudioFiles matches on.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
    // Only the owner may read and write the file.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(body);
    if (!file.commit())
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
    log(QStringLiteral("📝 Audio file saved at: ") + path);
    log(QStringLiteral("📦 Audio file size: %1 bytes").arg(body.size()));

    // This check comes after the save, so a dropped line still leaves its file for the clean-up.
    // The switch's own goodbye, which is not Normal, skips this check.
    if (kind == SpeechKind::Normal && (generation != m_speechGeneration || !Globals::instance().crewChiefEnabled())) {
        log(QStringLiteral("🔇 Speech stopped: Crew Chief was switched off."));
        co_return false;
    }

    log(QStringLiteral("🔊 Setting volume to ") + decimalText(volume));
    std::optional<QString> volumeError;
    try {
        // A failed volume change is only logged, and playback goes on.
        co_await audioPlayer.setVolume(volume);
    } catch (const std::exception& error) {
        volumeError = errorText(error);
    }
    if (volumeError)
        log(QStringLiteral("❌ Error setting volume: ") + *volumeError);
    if (!self)
        co_return false;

    log(QStringLiteral("📂 Loading audio file..."));
    std::optional<QString> loadError;
    try {
        // Load and play failures end the line as not spoken, and lastSpeechEndMs stays unchanged.
        co_await audioPlayer.load(path);
    } catch (const std::exception& error) {
        loadError = errorText(error);
    }
    if (loadError) {
        log(QStringLiteral("❌ Error loading audio file: ") + *loadError);
        co_return false;
    }
    if (!self)
        co_return false;
    log(QStringLiteral("🎧 Audio loaded successfully."));

    log(QStringLiteral("🎤 Attempting to play audio..."));
    std::optional<QString> playError;
    try {
        co_await audioPlayer.play();
    } catch (const std::exception& error) {
        playError = errorText(error);
    }
    if (playError) {
        log(QStringLiteral("❌ Error during audio playback: ") + *playError);
        co_return false;
    }
    if (!self)
        co_return false;
    m_lastSpeakToPlaybackMs = sinceRequest.elapsed();
    log(QStringLiteral("▶️ Audio playback triggered at ") + isoLocalTime(appClock().now()));

    // Waits at most twice the estimate plus 500 ms. A 4000 ms estimate gives 8500 ms, unless
    // kLongestPlaybackWaitMs is smaller.
    const int fallback = playbackFallbackMs(text);
    log(QStringLiteral("⏳ Waiting for playback to complete (at most %1ms)...").arg(fallback));
    auto waiting = audioPlayer.waitForEnd(fallback);
    const PlaybackResult played = co_await std::move(waiting);
    if (!self)
        co_return false;
    switch (played.end) {
    case PlaybackEnd::Stopped:
        log(QStringLiteral("⏹️ Audio playback stopped."));
        co_return false;
    case PlaybackEnd::Failed:
        log(QStringLiteral("❌ Error during audio playback: ") + played.error);
        co_return false;
    // Unreported is treated like Finished: the line counts as spoken and the end time is set.
    case PlaybackEnd::Unreported:
        log(QStringLiteral("⚠️ The player did not report the end of playback within %1ms.").arg(fallback));
        break;
    case PlaybackEnd::Finished:
        break;
    }
    log(QStringLiteral("✅ Audio playback finished."));
    // Only a completed line moves lastSpeechEndMs, so a stopped or failed line does not start the
    // one-second pause.
    lastSpeechEndMs = appClock().nowMs();
    log(QStringLiteral("🕰️ Timestamp updated: %1").arg(lastSpeechEndMs));
    co_return true;
}

void CrewChiefPageState::releaseSpeech()
{
    // Raising the turn takes the player from any line in flight. That line's turn no longer
    // matches, so when it finishes it touches neither busy nor isSpeaking.
    ++playerLine().turn;
    playerLine().busy = false;
    m_speechTurn = 0;
    // The screen is redrawn only when the flag actually changes.
    if (isSpeaking) {
        isSpeaking = false;
        screenUpdate();
    }
}

bool CrewChiefPageState::isPlayerBusy()
{
    // Reports the one shared player, so it answers for every state.
    return playerLine().busy;
}

void CrewChiefPageState::letGoOfPlayer()
{
    // Frees the player without raising the turn, and only while this state's line still holds it.
    // A zero m_speechTurn means this state holds no line.
    if (m_speechTurn != 0 && playerLine().turn == m_speechTurn)
        playerLine().busy = false;
}

int CrewChiefPageState::playbackFallbackMs(const QString& text)
{
    // Twice the estimate plus 500 ms, capped by kLongestPlaybackWaitMs. It is computed in 64 bits
    // so the doubling cannot overflow int.
    const qint64 generous = 2 * qint64(estimateTTSLength(text)) + 500;
    return int(std::min<qint64>(generous, kLongestPlaybackWaitMs));
}

QCoro::Task<> CrewChiefPageState::cleanupOldAudioFiles()
{
    const qint64 now = appClock().nowMs();
    const QDir folder(speechFolderPath());
    // Hidden and system files are listed too; the loop below filters each entry.
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // Only regular files whose path contains "crew_chief_audio_" are considered, and symlinks
        // are skipped.
        if (!entry.isFile() || entry.isSymLink() || !entry.filePath().contains(QLatin1String("crew_chief_audio_")))
            continue;
        // Age is counted in whole minutes, rounded down. At 5 min 59 s the age is 5 and the file
        // is kept; from 6 minutes on it is removed.
        const qint64 ageMinutes = (now - entry.lastModified().toMSecsSinceEpoch()) / 60000;
        if (ageMinutes <= 5)
            continue;
        QFile file(entry.filePath());
        // A failed removal is printed, and the loop goes on to the next file.
        if (file.remove())
            printLine(QStringLiteral("🧹 Deleted old audio file: ") + entry.filePath());
        else
            printLine(QStringLiteral("⚠️ Error deleting file: ") + file.errorString());
    }
    co_return;
}

}  // namespace gridhawk
