// Voice commands of the crew chief: the microphone list, the three-second recording, the
// transcription, the chat request with the live race context, and the spoken answer.

#include "app/crew_chief/crew_chief_page_state.h"

#include "app/crew_chief/crew_chief_globals.h"
#include "app/crew_chief/speech_folder.h"
#include "app/crew_chief/voice_command_request.h"
#include "app/globals.h"
#include "app/shell/gridhawk_logger.h"
#include "platform/cloud/cloud.h"
#include "platform/core/app_config.h"
#include "platform/core/async.h"
#include "platform/core/console.h"
#include "platform/net/network_reply.h"
#include "platform/recording/audio_recorder.h"
#include "platform/registry/platform_registry.h"
#include "platform/settings/settings_store.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QUuid>

#include <chrono>

namespace gridhawk {

namespace {

constexpr int kRecordingSeconds = 3;

void log(const QString& message)
{
    GridhawkLogger::log(message);
}

QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

AudioRecorder* audioRecorder()
{
    // Null when no recorder is registered, and every caller turns that case into a RecordingError.
    return PlatformRegistry::instance().get<AudioRecorder>(QString::fromLatin1(service::kAudioRecording));
}

QNetworkAccessManager& aiNetwork()
{
    // Allocated once and never deleted, so the manager stays alive for every request made during
    // the program's run.
    static QNetworkAccessManager* network = new QNetworkAccessManager();
    return *network;
}

QUrl aiUrl(const QString& path)
{
    QString base = appConfig().string(QStringLiteral("ai.baseUrl"), QStringLiteral("https://api.openai.com"));
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + path);
}

struct HttpAnswer {
    int status = 0;
    QByteArray body;
};

// Sends and waits; a request without an HTTP answer (no connection, timed out) throws.
QCoro::Task<HttpAnswer> exchange(QNetworkRequest request, HttpBody body, RequestLimits limits)
{
    // Any HTTP status, error codes included, comes back as an answer; callers test the status
    // themselves, and only the absence of an answer throws.
    auto sending = sendRequest(aiNetwork(), std::move(request), "POST", std::move(body), limits);
    const HttpReply reply = co_await std::move(sending);
    if (!reply.answered())
        throw std::runtime_error(reply.errorText.toStdString());
    co_return HttpAnswer{reply.status, reply.body};
}

void requireKey(const QString& key)
{
    // Checked before anything is sent, so a missing key fails without any network traffic.
    if (key.isEmpty())
        throw std::runtime_error("the AI service key is not set up (configuration ai.apiKey)");
}

QCoro::Task<HttpAnswer> postTranscription(QString key, QString path)
{
    requireKey(key);
    // The file has no parent until it is given to the multipart, so on an open failure it has to
    // be deleted here by hand.
    QFile* file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly)) {
        const QString why = file->errorString();
        delete file;
        throw std::runtime_error(QStringLiteral("cannot read the recording %1: %2").arg(path, why).toStdString());
    }
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart model;
    model.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"model\""));
    model.setBody(QByteArrayLiteral("whisper-1"));
    multipart->append(model);
    QHttpPart audio;
    audio.setHeader(QNetworkRequest::ContentDispositionHeader,
                    QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(QFileInfo(path).fileName()));
    audio.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    audio.setBodyDevice(file);
    // From this point the multipart owns the file, and the file is freed along with the multipart.
    file->setParent(multipart);
    multipart->append(audio);

    QNetworkRequest request(aiUrl(QStringLiteral("/v1/audio/transcriptions")));
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    // The transcription request asks for the "whisper-1" model and sends the recording as the form
    // field "file", under its own file name.
    auto task = exchange(request, multipart, limits::kAiTranscription);
    co_return co_await std::move(task);
}

QCoro::Task<HttpAnswer> postChat(QString key, QByteArray body)
{
    requireKey(key);
    QNetworkRequest request(aiUrl(QStringLiteral("/v1/chat/completions")));
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    auto task = exchange(request, body, limits::kAiChat);
    co_return co_await std::move(task);
}

std::optional<QString> signedInUid()
{
    // No auth service, no current user, or an empty uid all count as signed out, and readSimGear
    // then asks no document.
    auto* auth = PlatformRegistry::instance().get<cloud::CloudAuth>(QString::fromLatin1(service::kCloudAuth));
    if (!auth)
        return std::nullopt;
    const auto user = auth->currentUser();
    if (!user || user->uid.isEmpty())
        return std::nullopt;
    return user->uid;
}

QString textOrUnknown(const cloud::DocumentSnapshot& snapshot, const char* field)
{
    const QVariant value = snapshot.data.value(QString::fromLatin1(field));
    // A missing document or a field that is not a string both give "Unknown", so a number stored
    // there is not shown either.
    if (!snapshot.exists || value.typeId() != QMetaType::QString)
        return QStringLiteral("Unknown");
    return value.toString();
}

// The gear from the user's document. A read that fails leaves it "Unknown": the question is
// still worth asking with what is known.
QCoro::Task<SimGear> readSimGear()
{
    SimGear gear;
    const auto uid = signedInUid();
    // When no one is signed in, the gear keeps the default values of SimGear and no read is made.
    if (!uid)
        co_return gear;
    auto* documents = PlatformRegistry::instance().get<cloud::CloudDocuments>(QString::fromLatin1(service::kCloudDocuments));
    std::optional<QString> failure;
    try {
        if (!documents)
            throw cloud::CloudError(QStringLiteral("the cloud back end is not set up"));
        // The document path is "users/" followed by the uid, e.g. "users/abc123".
        auto read = documents->get(QStringLiteral("users/") + *uid);
        const cloud::DocumentSnapshot snapshot = co_await std::move(read);
        gear.wheelBase = textOrUnknown(snapshot, "wheelBase");
        gear.pedals = textOrUnknown(snapshot, "pedals");
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (failure)
        printLine(QStringLiteral("⚠️ Could not read the sim gear, asking without it: ") + *failure);
    co_return gear;
}

// The page shows the whole answer; the driver hears at most its first sentences, so that one
// long answer does not talk over the race.
QString spokenPartOf(const QString& reply)
{
    // Both lengths are measured on trimmed text, because cutAtSentenceEnd trims; a reply that only
    // has padding around it is therefore not logged as cut.
    const QString spoken = cutAtSentenceEnd(reply, kLongestSpokenAnswer);
    if (spoken.size() < reply.trimmed().size())
        log(QStringLiteral("✂️ Answer cut to %1 of %2 characters for speech.").arg(spoken.size()).arg(reply.trimmed().size()));
    return spoken;
}

}  // namespace

QCoro::Task<QStringList> CrewChiefPageState::listAvailableMics()
{
    AudioRecorder* recorder = audioRecorder();
    QStringList mics;
    std::optional<QString> failure;
    try {
        if (!recorder)
            throw RecordingError(QStringLiteral("the audio recording service is not available"));
        auto listing = recorder->listInputDevices();
        mics = co_await std::move(listing);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // A listing failure is logged and turned into an empty list, so the caller never sees the
    // exception.
    if (failure) {
        log(QStringLiteral("⚠️ Mic listing failed: ") + *failure);
        co_return QStringList();
    }
    co_return mics;
}

void CrewChiefPageState::startVoiceCommandDetached()
{
    // The task runs on its own, and the caller returns before the recording starts.
    startDetached(startVoiceCommand(), QStringLiteral("voice command"));
}

QCoro::Task<> CrewChiefPageState::startVoiceCommand()
{
    // One recording at a time: a start while one records does nothing. Once its recording is
    // over, a command transcribes and asks while the next question may be recorded.
    if (isListening)
        co_return;
    // Each command gets the next serial number (the first 1, then 2, ...). m_recordingCommand
    // marks which command owns the current recording, and m_runningCommands counts the commands
    // not yet finished, including those still transcribing or asking.
    const quint64 command = ++m_commandSerial;
    m_recordingCommand = command;
    ++m_runningCommands;
    isListening = true;
    screenUpdate();

    // The page state may be destroyed while the task is suspended, and the guard keeps the code
    // below from touching members after that.
    QPointer<CrewChiefPageState> self(this);
    auto run = recordAndTranscribe(command);
    co_await std::move(run);
    if (!self)
        co_return;
    // Runs whether recording or transcription failed, since recordAndTranscribe catches its own
    // exceptions and so always returns here.
    --m_runningCommands;
    // A later command that is recording now keeps its flag.
    if (m_recordingCommand == command) {
        m_recordingCommand = 0;
        isListening = false;
    }
    screenUpdate();
}

QCoro::Task<> CrewChiefPageState::recordAndTranscribe(quint64 command)
{
    QPointer<CrewChiefPageState> self(this);
    QString path;
    std::optional<QString> failure;
    try {
        AudioRecorder* recorder = audioRecorder();
        if (!recorder)
            throw RecordingError(QStringLiteral("the audio recording service is not available"));
        // The recording holds the driver's voice: it goes to the private folder, not the shared one.
        path = ensurePrivateSpeechFolder() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces)
               + QStringLiteral(".wav");
        log(QStringLiteral("🎙️ Starting voice command..."));
        log(QStringLiteral("📍 FFmpeg path: ") + recorder->programPath());
        log(QStringLiteral("📁 Temp file path: ") + path);

        const QString device = settingsStore().getString(selectedMicKey()).value_or(QString());
        // A missing or blank mic setting is only logged, so no recording or transcription takes
        // place, and the command still ends normally in startVoiceCommand.
        if (device.trimmed().isEmpty()) {
            log(QStringLiteral("❌ No mic selected in preferences."));
        } else {
            log(QStringLiteral("▶️ Recording from device: ") + device);
            auto recording = recorder->record(device, kRecordingSeconds, path);
            const RecordingResult result = co_await std::move(recording);
            log(QStringLiteral("📦 FFmpeg exit code: %1").arg(result.exitCode));
            if (!result.standardOutput.trimmed().isEmpty())
                log(QStringLiteral("📤 FFmpeg stdout: ") + result.standardOutput);
            if (!result.standardError.trimmed().isEmpty())
                log(QStringLiteral("⚠️ FFmpeg stderr: ") + result.standardError);
            // A nonzero exit from the recorder skips the transcription; its stdout and stderr have
            // already been logged above.
            if (result.exitCode != 0) {
                log(QStringLiteral("❌ Recording failed."));
            } else {
                log(QStringLiteral("✅ Recording completed: ") + path);
                if (!self)
                    throw std::runtime_error("the crew chief state went away during the recording");
                auto transcribe = stopAndTranscribe(path, command);
                co_await std::move(transcribe);
            }
        }
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (failure)
        log(QStringLiteral("⚠️ Error during voice command: ") + *failure);
    // Transcribed or failed, the recording is of no further use.
    if (!path.isEmpty() && QFile::exists(path))
        QFile::remove(path);
}

QCoro::Task<> CrewChiefPageState::stopAndTranscribe(QString path, quint64 command)
{
    // Each command carries its own marker: only the command that recorded goes on.
    if (command != m_recordingCommand || !isListening)
        co_return;
    // Clearing the flag here, before the upload, lets a new command start recording while this one
    // is still transcribing and asking.
    isListening = false;

    QPointer<CrewChiefPageState> self(this);
    // The key is copied before any await, so a key change during the request neither reaches this
    // command nor escapes redactKey.
    const QString key = aiServiceKey;
    std::optional<QString> failure;
    try {
        printLine(QStringLiteral("🛑 Recording stopped. Transcribing..."));
        auto request = postTranscription(key, path);
        const HttpAnswer answer = co_await std::move(request);
        if (answer.status == 200) {
            const QString transcript = transcriptFromReply(answer.body);
            printLine(QStringLiteral("🧠 Transcribed: ") + transcript);
            if (!transcript.isEmpty() && self) {
                // The user generation is taken before the question is asked, so a sign-out or a
                // change of user during the wait is detected when the answer arrives.
                const quint64 generation = m_userGeneration;
                auto ask = askCorvin(transcript);
                const QString reply = co_await std::move(ask);
                // An answer to the user who has signed out since is neither kept nor said to
                // whoever is at the wheel now.
                if (self && generation != m_userGeneration)
                    log(QStringLiteral("🔒 The signed-in user changed while Corvin answered; answer dropped."));
                else if (!reply.isEmpty() && self) {
                    lastReply = reply;
                    screenUpdate();
                    // Speech is started detached, so this command does not wait for the voice to
                    // finish. The page keeps the whole reply, but only spokenPartOf(reply) is
                    // spoken.
                    startDetached(speak(spokenPartOf(reply)), QStringLiteral("crew chief speech"));
                }
            }
        } else {
            // Error bodies are printed with any occurrence of the key replaced.
            printLine(QStringLiteral("❌ Transcription failed: ") + redactKey(QString::fromUtf8(answer.body), key));
        }
    } catch (const std::exception& error) {
        failure = redactKey(errorText(error), key);
    }
    if (failure)
        printLine(QStringLiteral("⚠️ Error during transcription: ") + *failure);
}

// Always gives back text: the fallback reply when the state disappears, the HTTP status is not
// 200, or the request throws; otherwise the service's answer after cleaning.
QCoro::Task<QString> CrewChiefPageState::askCorvin(QString transcript)
{
    QPointer<CrewChiefPageState> self(this);
    const QString key = aiServiceKey;
    auto gearRead = readSimGear();
    const SimGear gear = co_await std::move(gearRead);
    if (!self)
        co_return corvinFallbackReply();

    // The race values come from the state in use; the name and the memory from this one.
    const CrewChiefPageState* race = crewChiefState() ? crewChiefState() : this;
    // The previous lastReply goes into the request as the assistant's earlier message, which gives
    // the model its last answer.
    const QByteArray body = chatRequestBody(lastReply, raceContext(*race, driverName, transcript, gear));

    QString reply = corvinFallbackReply();
    std::optional<QString> failure;
    try {
        auto request = postChat(key, body);
        const HttpAnswer answer = co_await std::move(request);
        if (answer.status == 200) {
            const ChatAnswer chat = chatAnswerFromReply(answer.body);
            printLine(QStringLiteral("🤖 Corvin: ") + chat.content);
            printLine(QStringLiteral("📊 GPT Token Usage — Prompt: %1, Completion: %2, Total: %3")
                          .arg(chat.promptTokens)
                          .arg(chat.completionTokens)
                          .arg(chat.totalTokens));
            // The straightened reply is what gets stored and spoken, while the raw content is what
            // the console prints above.
            reply = straightenQuotes(chat.content);
            // The service stopped at the token limit in the middle of a sentence.
            if (chat.cutAtTokenLimit)
                reply = withoutUnfinishedSentence(reply);
        } else {
            printLine(QStringLiteral("❌ GPT API Error: ") + redactKey(QString::fromUtf8(answer.body), key));
        }
    } catch (const std::exception& error) {
        failure = redactKey(errorText(error), key);
    }
    if (failure)
        printLine(QStringLiteral("🚨 GPT error: ") + *failure);
    co_return reply;
}

}  // namespace gridhawk
