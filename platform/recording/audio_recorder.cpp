/*
 * Records audio through an external ffmpeg program and lists the devices it can record from. The
 * settings start from platform defaults and are overridden key by key from the configuration. A
 * listing either runs the configured list command or asks the program for the sources of each
 * input format in turn, and one of three parsers reads its output. Every run goes through run(),
 * which starts the program, waits for it within a timeout and gathers its exit code and both
 * outputs. A recording that fails is tried once more with the fallback format, when one is set.
 */
#include "platform/recording/audio_recorder.h"

#include "platform/core/app_config.h"

#include <QCoro/QCoroProcess>
#include <QCoro/QCoroSignal>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <memory>

namespace gridhawk {

namespace {

RecorderSettings::ListParser parserNamed(const QString& name, RecorderSettings::ListParser fallback)
{
    // Names are matched case-insensitively and without surrounding blanks, so " DShow " gives
    // DirectShow; an unknown name keeps `fallback`.
    const QString key = name.trimmed().toLower();
    if (key == QLatin1String("dshow"))
        return RecorderSettings::ListParser::DirectShow;
    if (key == QLatin1String("sources"))
        return RecorderSettings::ListParser::Sources;
    if (key == QLatin1String("lines"))
        return RecorderSettings::ListParser::Lines;
    return fallback;
}

}  // namespace

RecorderSettings RecorderSettings::platformDefaults()
{
    RecorderSettings s;
#if defined(Q_OS_WIN)
    s.program = QStringLiteral("C:\\Program Files\\Gridhawk Pro\\windows\\ffmpeg\\ffmpeg.exe");
    s.inputFormat = QStringLiteral("dshow");
    s.devicePrefix = QStringLiteral("audio=");
    s.listCommand = {s.program, QStringLiteral("-list_devices"), QStringLiteral("true"), QStringLiteral("-f"),
                     QStringLiteral("dshow"), QStringLiteral("-i"), QStringLiteral("dummy")};
    s.listParser = ListParser::DirectShow;
#else
    s.program = QStringLiteral("ffmpeg");
    s.inputFormat = QStringLiteral("pulse");
    s.fallbackFormat = QStringLiteral("alsa");
    // No list command is set here, so listInputDevices asks for the sources of pulse, then of
    // alsa.
    s.listParser = ListParser::Sources;
#endif
    return s;
}

RecorderSettings RecorderSettings::fromConfig(const AppConfig& config)
{
    RecorderSettings s = platformDefaults();
    const QString program = config.string(QStringLiteral("recorder.ffmpeg")).trimmed();
    // A blank value keeps the default program.
    if (!program.isEmpty()) {
        // A listing command built on the default program follows the configured one.
        if (!s.listCommand.isEmpty() && s.listCommand.first() == s.program)
            s.listCommand.first() = program;
        s.program = program;
    }
    if (config.contains(QStringLiteral("recorder.inputFormat"))) {
        s.inputFormat = config.string(QStringLiteral("recorder.inputFormat")).trimmed();
        // Setting the input format resets the prefix ("audio=" only for dshow).
        // recorder.devicePrefix is read afterwards, so it overrides that reset.
        s.devicePrefix = s.inputFormat == QLatin1String("dshow") ? QStringLiteral("audio=") : QString();
    }
    if (config.contains(QStringLiteral("recorder.fallbackFormat")))
        s.fallbackFormat = config.string(QStringLiteral("recorder.fallbackFormat")).trimmed();
    if (config.contains(QStringLiteral("recorder.devicePrefix")))
        s.devicePrefix = config.string(QStringLiteral("recorder.devicePrefix"));
    if (config.contains(QStringLiteral("recorder.listCommand")))
        s.listCommand = QProcess::splitCommand(config.string(QStringLiteral("recorder.listCommand")));
    if (config.contains(QStringLiteral("recorder.listParser")))
        s.listParser = parserNamed(config.string(QStringLiteral("recorder.listParser")), s.listParser);
    return s;
}

QStringList parseDirectShowAudioDevices(const QString& listing)
{
    // Example: a listing line holding "Microphone (USB)" (audio) gives Microphone (USB). The lazy
    // match stops at the first closing quote that is followed by " (audio)".
    static const QRegularExpression pattern(QStringLiteral("\"(.+?)\" \\(audio\\)"));
    QStringList names;
    auto it = pattern.globalMatch(listing);
    while (it.hasNext())
        names << it.next().captured(1);
    return names;
}

QStringList parseFfmpegSources(const QString& listing)
{
    // "  name [description] (media)" with "*" in front of the default device.
    static const QRegularExpression pattern(QStringLiteral("^[ *] (\\S.*?) \\[.*\\]"),
                                            QRegularExpression::MultilineOption);
    // Example: "* alsa_input.pci [Built-in Audio] (none)" gives alsa_input.pci. A line indented by
    // more than one character before the name does not match.
    QStringList names;
    auto it = pattern.globalMatch(listing);
    while (it.hasNext())
        names << it.next().captured(1);
    return names;
}

QStringList parseDeviceLines(const QString& listing)
{
    QStringList names;
    for (const QString& line : listing.split(QLatin1Char('\n'))) {
        const QString name = line.trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

FfmpegAudioRecorder::FfmpegAudioRecorder(RecorderSettings settings, QObject* parent)
    : AudioRecorder(parent), m_settings(std::move(settings))
{
}

QStringList parseDeviceListing(RecorderSettings::ListParser parser, const QString& listing)
{
    // Lines, and any value outside the enum, fall through to one name per line.
    switch (parser) {
    case RecorderSettings::ListParser::DirectShow:
        return parseDirectShowAudioDevices(listing);
    case RecorderSettings::ListParser::Sources:
        return parseFfmpegSources(listing);
    case RecorderSettings::ListParser::Lines:
        break;
    }
    return parseDeviceLines(listing);
}

QCoro::Task<RecordingResult> FfmpegAudioRecorder::run(QString program, QStringList arguments, int timeoutMs)
{
    // The process is destroyed when the coroutine ends, whether it returns or throws.
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    // A program that cannot start leaves the Starting state for NotRunning without ever
    // reporting `started`: wait for the state instead.
    process->start();
    while (process->state() == QProcess::Starting)
        co_await qCoro(process.get(), &QProcess::stateChanged);
    // Only a failure to start throws here; a program that started and already exited falls through
    // to its result.
    if (process->state() == QProcess::NotRunning && process->error() == QProcess::FailedToStart)
        throw RecordingError(QStringLiteral("%1 could not start: %2").arg(program, process->errorString()));
    // Nothing is typed into the recorder: it sees the end of its input at once.
    process->closeWriteChannel();
    if (process->state() != QProcess::NotRunning) {
        auto finished = qCoro(process.get()).waitForFinished(timeoutMs);
        if (!co_await std::move(finished)) {
            process->kill();
            // This blocks for up to one second so the killed process can exit before the error is
            // thrown.
            process->waitForFinished(1000);
            throw RecordingError(QStringLiteral("%1 did not finish within %2 ms").arg(program).arg(timeoutMs));
        }
    }
    RecordingResult result;
    // A crash gives -1, so it never passes the exit-code-0 test in record.
    result.exitCode = process->exitStatus() == QProcess::CrashExit ? -1 : process->exitCode();
    result.standardOutput = QString::fromLocal8Bit(process->readAllStandardOutput());
    result.standardError = QString::fromLocal8Bit(process->readAllStandardError());
    co_return result;
}

QCoro::Task<QStringList> FfmpegAudioRecorder::listInputDevices()
{
    // The settings are copied before the first suspension, so every await works on this copy.
    const RecorderSettings settings = m_settings;
    if (!settings.listCommand.isEmpty()) {
        // The exit code says nothing here: a DirectShow listing ends with an error by design.
        auto task = run(settings.listCommand.first(), settings.listCommand.mid(1), settings.timeoutMs);
        const RecordingResult result = co_await std::move(task);
        // Both outputs are parsed, error output first, joined by a newline so that the last line
        // of one does not run into the first line of the other.
        co_return parseDeviceListing(settings.listParser, result.standardError + QLatin1Char('\n') + result.standardOutput);
    }
    QStringList formats{settings.inputFormat};
    if (!settings.fallbackFormat.isEmpty())
        formats << settings.fallbackFormat;
    QStringList names;
    // The first format that yields any name wins. A run that fails to start or times out throws,
    // which ends the listing without trying the next format.
    for (const QString& format : formats) {
        auto task = run(settings.program, {QStringLiteral("-hide_banner"), QStringLiteral("-sources"), format}, settings.timeoutMs);
        const RecordingResult result = co_await std::move(task);
        names = parseDeviceListing(settings.listParser, result.standardError + QLatin1Char('\n') + result.standardOutput);
        if (!names.isEmpty())
            break;
    }
    co_return names;
}

QStringList FfmpegAudioRecorder::recordArguments(const QString& format, const QString& device, int seconds,
                                                 const QString& wavPath) const
{
    // Example: format "dshow", prefix "audio=", device "Mic", 5 seconds, "/tmp/a.wav" gives -f
    // dshow -i audio=Mic -t 5 /tmp/a.wav.
    return {QStringLiteral("-f"), format, QStringLiteral("-i"), m_settings.devicePrefix + device,
            QStringLiteral("-t"), QString::number(seconds), wavPath};
}

QCoro::Task<RecordingResult> FfmpegAudioRecorder::record(const QString& device, int seconds, const QString& wavPath)
{
    const RecorderSettings settings = m_settings;
    const QStringList firstArguments = recordArguments(settings.inputFormat, device, seconds, wavPath);
    const QStringList fallbackArguments = recordArguments(settings.fallbackFormat, device, seconds, wavPath);
    auto first = run(settings.program, firstArguments, settings.timeoutMs);
    RecordingResult result = co_await std::move(first);
    result.inputFormat = settings.inputFormat;
    // On success, or with no fallback format, the first attempt's result is returned as it is,
    // failed or not.
    if (result.exitCode == 0 || settings.fallbackFormat.isEmpty())
        co_return result;
    // No sound server: the same device through the fallback (ALSA), keeping the first attempt's
    // complaint in front of the second's so the log shows both.
    const QString firstErrors = result.standardError;
    // ffmpeg would ask before overwriting what the failed attempt left behind.
    QFile::remove(wavPath);
    auto second = run(settings.program, fallbackArguments, settings.timeoutMs);
    RecordingResult fallback = co_await std::move(second);
    fallback.inputFormat = settings.fallbackFormat;
    // The fallback's exit code and output decide the result, and its error output now starts with
    // the first attempt's trimmed errors.
    fallback.standardError = firstErrors.trimmed() + QLatin1Char('\n') + fallback.standardError;
    co_return fallback;
}

}  // namespace gridhawk
