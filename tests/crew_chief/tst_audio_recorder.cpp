// The audio-recording service: listing parsers on captured listings, and real ffmpeg runs with
// the lavfi sine source standing in for the microphone.

#include "platform/core/app_config.h"
#include "platform/recording/audio_recorder.h"
#include "tests/support/await_task.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace gridhawk;

namespace {

// ffmpeg's DirectShow listing as Windows prints it on standard error (captured format).
const char kDirectShowListing[] =
    "[dshow @ 000001f8a2f0b400] DirectShow video devices (some may be both video and audio devices)\r\n"
    "[dshow @ 000001f8a2f0b400]  \"HD Webcam C615\" (video)\r\n"
    "[dshow @ 000001f8a2f0b400]     Alternative name \"@device_pnp_\\\\?\\usb#vid_046d&pid_082c\"\r\n"
    "[dshow @ 000001f8a2f0b400] DirectShow audio devices\r\n"
    "[dshow @ 000001f8a2f0b400]  \"Microphone (Realtek(R) Audio)\" (audio)\r\n"
    "[dshow @ 000001f8a2f0b400]     Alternative name \"@device_cm_{33D9A762-90C8-11D0-BD43-00A0C911CE86}\\wave_{A1}\"\r\n"
    "[dshow @ 000001f8a2f0b400]  \"Headset Microphone (Arctis 7 Chat)\" (audio)\r\n"
    "[dshow @ 000001f8a2f0b400]     Alternative name \"@device_cm_{33D9A762-90C8-11D0-BD43-00A0C911CE86}\\wave_{B2}\"\r\n"
    "dummy: Immediate exit requested\r\n";

// ffmpeg -sources pulse on a desktop with a sound server.
const char kPulseSources[] =
    "Auto-detected sources for pulse:\n"
    "  alsa_output.pci-0000_00_1f.3.analog-stereo.monitor [Monitor of Built-in Audio Analog Stereo] (none)\n"
    "* alsa_input.usb-Blue_Yeti-00.analog-stereo [Yeti Stereo Microphone Analog Stereo] (none)\n";

// Settings for running the real ffmpeg with lavfi as the input format, so a filter expression such
// as sine=frequency=440 takes the place of a device name. The Lines parser is chosen, and every
// other field keeps the value RecorderSettings gives it.
RecorderSettings lavfiSettings()
{
    RecorderSettings s;
    s.program = QStringLiteral("ffmpeg");
    s.inputFormat = QStringLiteral("lavfi");
    s.listParser = RecorderSettings::ListParser::Lines;
    return s;
}

}  // namespace

class TestAudioRecorder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a parser with a captured listing and the names expected from it. The
    // DirectShow rows show that only (audio) entries are kept, in listing order, and that a
    // repeated name appears twice. They also show that a quoted name broken by a newline yields
    // nothing, and that an error text yields an empty list.
    void listings_data()
    {
        QTest::addColumn<int>("parser");
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("dshow: audio only, in order") << int(RecorderSettings::ListParser::DirectShow)
                                                     << QString::fromUtf8(kDirectShowListing)
                                                     << QStringList{"Microphone (Realtek(R) Audio)", "Headset Microphone (Arctis 7 Chat)"};
        QTest::newRow("dshow: duplicates kept") << int(RecorderSettings::ListParser::DirectShow)
                                                << QStringLiteral("\"Mic\" (audio)\n\"Mic\" (audio)\n\"Cam\" (video)")
                                                << QStringList{"Mic", "Mic"};
        QTest::newRow("dshow: no name across lines") << int(RecorderSettings::ListParser::DirectShow)
                                                     << QStringLiteral("\"broken\nname\" (audio)") << QStringList{};
        QTest::newRow("dshow: nothing") << int(RecorderSettings::ListParser::DirectShow)
                                        << QStringLiteral("Could not enumerate audio only devices (or none found).")
                                        << QStringList{};
        // The Sources parser keeps the source identifier before the bracketed description, with or
        // without the leading * that marks the default. Monitor sources are kept too, and a header
        // followed by an error line gives no names.
        QTest::newRow("sources: default marked") << int(RecorderSettings::ListParser::Sources) << QString::fromUtf8(kPulseSources)
                                                 << QStringList{"alsa_output.pci-0000_00_1f.3.analog-stereo.monitor",
                                                                "alsa_input.usb-Blue_Yeti-00.analog-stereo"};
        QTest::newRow("sources: none") << int(RecorderSettings::ListParser::Sources)
                                       << QStringLiteral("Auto-detected sources for pulse:\nCannot list sources: Generic error\n")
                                       << QStringList{};
        // The Lines parser trims each line and drops blank ones: the padded first line and the
        // empty second line give two names.
        QTest::newRow("lines") << int(RecorderSettings::ListParser::Lines)
                               << QStringLiteral("  sine=frequency=440 \n\nanoisesrc\n") << QStringList{"sine=frequency=440", "anoisesrc"};
    }
    void listings()
    {
        QFETCH(int, parser);
        QFETCH(QString, listing);
        QFETCH(QStringList, names);
        // The parser column is stored as int and cast back to the enum, so the enum needs no
        // metatype registration.
        QCOMPARE(parseDeviceListing(RecorderSettings::ListParser(parser), listing), names);
    }

    void configuration_data()
    {
        // Each row gives config entries, the ffmpeg arguments expected for device Yeti, three
        // seconds and /r/q.wav, and the fallback format read from that config.
        QTest::addColumn<QVariantMap>("config");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("fallback");
        // With no recorder entries set, the defaults give pulse as the input and alsa as the
        // fallback.
        QTest::newRow("linux default: pulse, then alsa")
            << QVariantMap{} << QStringList{"-f", "pulse", "-i", "Yeti", "-t", "3", "/r/q.wav"} << "alsa";
        // An empty fallbackFormat leaves no fallback. The expected arguments show dshow receiving
        // the device as audio=Yeti, while lavfi takes the name unchanged.
        QTest::newRow("dshow: the device with its audio= prefix")
            << QVariantMap{{"recorder.inputFormat", "dshow"}, {"recorder.fallbackFormat", ""}}
            << QStringList{"-f", "dshow", "-i", "audio=Yeti", "-t", "3", "/r/q.wav"} << "";
        QTest::newRow("lavfi stands in for the microphone")
            << QVariantMap{{"recorder.inputFormat", "lavfi"}, {"recorder.fallbackFormat", ""}}
            << QStringList{"-f", "lavfi", "-i", "Yeti", "-t", "3", "/r/q.wav"} << "";
    }
    void configuration()
    {
        QFETCH(QVariantMap, config);
        QFETCH(QStringList, arguments);
        QFETCH(QString, fallback);
        AppConfig appConfig;
        // Each row's entries go into a fresh AppConfig. recorder.ffmpeg is set for every row, and
        // programPath must return that path.
        for (auto it = config.cbegin(); it != config.cend(); ++it)
            appConfig.set(it.key(), it.value());
        appConfig.set(QStringLiteral("recorder.ffmpeg"), QStringLiteral("/opt/ff/ffmpeg"));
        const RecorderSettings settings = RecorderSettings::fromConfig(appConfig);
        FfmpegAudioRecorder recorder(settings);
        QCOMPARE(recorder.programPath(), QStringLiteral("/opt/ff/ffmpeg"));
        // The arguments follow the order -f format, -i device, -t seconds, output path, with
        // seconds written as a plain integer.
        QCOMPARE(recorder.recordArguments(settings.inputFormat, QStringLiteral("Yeti"), 3, QStringLiteral("/r/q.wav")), arguments);
        QCOMPARE(settings.fallbackFormat, fallback);
    }

    void listCommandFromConfiguration()
    {
        AppConfig config;
        // recorder.listCommand replaces the ffmpeg listing with a shell command. printf prints two
        // filter expressions, and the lines parser turns that output into two names.
        config.set(QStringLiteral("recorder.listCommand"), QStringLiteral("printf \"sine=frequency=440\\nsine=frequency=880\\n\""));
        config.set(QStringLiteral("recorder.listParser"), QStringLiteral("lines"));
        FfmpegAudioRecorder recorder(RecorderSettings::fromConfig(config));
        const QStringList names = testing::awaitTask(recorder.listInputDevices());
        QCOMPARE(names, (QStringList{"sine=frequency=440", "sine=frequency=880"}));
    }

    void recordsARealWav()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("q.wav"));
        FfmpegAudioRecorder recorder(lavfiSettings());
        // A three-second lavfi sine takes the microphone's place. The result reports exit code 0
        // and the format that was actually used.
        const RecordingResult result = testing::awaitTask(recorder.record(QStringLiteral("sine=frequency=440"), 3, path));
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.inputFormat, QStringLiteral("lavfi"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        // A WAV file starts with RIFF at bytes 0 to 3 and WAVE at bytes 8 to 11. Bytes 4 to 7 hold
        // a size and are not checked.
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        QCOMPARE(wav.mid(8, 4), QByteArray("WAVE"));
        // Three seconds of 16-bit mono at 44.1 kHz: the sine source's defaults.
        QVERIFY2(wav.size() >= 3 * 44100 * 2, qPrintable(QString::number(wav.size())));
        // The upper bound, 352800 bytes, is four seconds' worth of samples. It leaves room for the
        // header while showing the run did not go far past -t 3.
        QVERIFY(wav.size() < 4 * 44100 * 2);
    }

    void fallsBackToTheSecondFormat()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("q.wav"));
        RecorderSettings settings = lavfiSettings();
        // The first format does not exist, so ffmpeg fails with it and the recorder must retry
        // with lavfi.
        settings.inputFormat = QStringLiteral("no_such_input_format");
        settings.fallbackFormat = QStringLiteral("lavfi");
        FfmpegAudioRecorder recorder(settings);
        const RecordingResult result = testing::awaitTask(recorder.record(QStringLiteral("sine"), 1, path));
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.inputFormat, QStringLiteral("lavfi"));
        // The standard error of the failed first attempt is kept in the result, so it names the
        // unknown format even though the second run succeeded.
        QVERIFY2(result.standardError.contains(QStringLiteral("no_such_input_format")), qPrintable(result.standardError));
        // More than 44 bytes means there is audio beyond a bare canonical WAV header.
        QVERIFY(QFileInfo(path).size() > 44);
    }

    void failuresAreReported()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("q.wav"));
        FfmpegAudioRecorder recorder(lavfiSettings());
        // A device ffmpeg cannot open ends with a non-zero code and its complaint.
        const RecordingResult busy = testing::awaitTask(recorder.record(QStringLiteral("no_such_source"), 1, path));
        QVERIFY(busy.exitCode != 0);
        QVERIFY(!busy.standardError.isEmpty());

        RecorderSettings missing = lavfiSettings();
        // The program path points into the empty temporary folder, so the process cannot start.
        // record then throws a RecordingError whose message contains "could not start", instead of
        // returning a result.
        missing.program = dir.filePath(QStringLiteral("no-ffmpeg-here"));
        FfmpegAudioRecorder absent(missing);
        bool thrown = false;
        try {
            testing::awaitTask(absent.record(QStringLiteral("sine"), 1, path));
        } catch (const RecordingError& error) {
            thrown = QString::fromUtf8(error.what()).contains(QStringLiteral("could not start"));
        }
        QVERIFY(thrown);
        thrown = false;
        try {
            // Listing devices with the same missing program throws as well; only the exception
            // type is checked here.
            testing::awaitTask(absent.listInputDevices());
        } catch (const RecordingError&) {
            thrown = true;
        }
        QVERIFY(thrown);
    }
};

QTEST_MAIN(TestAudioRecorder)
#include "tst_audio_recorder.moc"
