// SPDX-License-Identifier: GPL-3.0-or-later
// korvane-cli publish (and the window, where its end differs) against a real Mosquitto broker and
// korvane-meter-sim over a pseudo-terminal: what a subscriber sees (values, frames, status, last
// will, discovery), TLS and passwords, a broker that goes away and comes back, and usage errors.
#include "support/broker.h"
#include "support/process.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <csignal>

#include <iterator>
#include <sys/stat.h>

using korvane::testing::Broker;
using korvane::testing::Message;
using korvane::testing::MeterProcess;
using korvane::testing::ProcessResult;
using korvane::testing::runProgram;
using korvane::testing::Subscriber;

namespace {
const QString kCli = QStringLiteral(KORVANE_CLI);
const QString kMeter = QStringLiteral(KORVANE_METER_SIM);
const QString kWindow = QStringLiteral(KORVANE_WINDOW);
const QString kPasswordVariable = QStringLiteral("KORVANE_MQTT_PASSWORD");
constexpr int kLinkMs = 20000; // meter linked and first frames out
constexpr int kRunMs = 60000;  // a whole --frames run at two frames a second

// What the virtual meter sends, in the key's unit (never kilo); its readings drift only a little.
struct Reading
{
    const char* key;
    double low;
    double high;
    const char* unit;
};
const Reading kReadings[] = {
    {"U1", 229.0, 232.0, "V"}, {"I1", 4.9, 5.3, "A"},     {"PF1", 0.88, 0.92, ""},
    {"P1", 1000, 1110, "W"},   {"Q1", 470, 560, "var"},   {"S1", 1140, 1210, "VA"},
    {"P", 2900, 3400, "W"},    {"F", 49.85, 50.15, "Hz"}, {"angU2", 119.4, 120.6, "\u00b0"},
    {"seq", 1, 1, ""},         {"T3W", 1234, 1335, "W"},
};

// What Home Assistant is told about some quantities; empty: the field is absent.
struct Sensor
{
    const char* key;
    const char* deviceClass;
    const char* unit;
    const char* stateClass;
    const char* category;
};
const Sensor kSensors[] = {
    {"U1", "voltage", "V", "measurement", ""},
    {"I1", "current", "A", "measurement", ""},
    {"P1", "power", "W", "measurement", ""},
    {"Q1", "reactive_power", "var", "measurement", ""},
    {"S1", "apparent_power", "VA", "measurement", ""},
    {"PF1", "power_factor", "", "measurement", ""},
    {"F", "frequency", "Hz", "measurement", ""},
    {"angU1", "", "\u00b0", "measurement", "diagnostic"},
    // A state that is one of its options: the meter's word for the code published.
    {"seq", "enum", "", "", "diagnostic"},
};

// The meter id of a device without a USB serial number: its name, made topic-safe.
QString meterId(const QString& device)
{
    QString id = device;
    id.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    while (id.startsWith(u'_'))
        id.remove(0, 1);
    while (id.endsWith(u'_'))
        id.chop(1);
    return id;
}

QByteArray lastPayload(Subscriber& sub, const QString& topic)
{
    const QList<QByteArray> payloads = sub.payloads(topic);
    return payloads.isEmpty() ? QByteArray() : payloads.last();
}

// For a subscriber that came after: the first message on the topic is the stored one.
bool storedFirst(Subscriber& sub, const QString& topic, const QByteArray& payload)
{
    for (const Message& m : sub.messages()) {
        if (m.topic == topic)
            return m.retained && m.payload == payload;
    }
    return false;
}

// Whether a frame read after the given moment has arrived.
bool frameReadSince(Subscriber& sub, const QString& stateTopic, const QDateTime& since)
{
    for (const QByteArray& state : sub.payloads(stateTopic)) {
        const QString text = QJsonDocument::fromJson(state).object().value("time").toString();
        const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (time.isValid() && time > since)
            return true;
    }
    return false;
}

// korvane-cli publish while the test watches the broker; the password variable is ours alone.
class Publisher
{
public:
    ~Publisher()
    {
        if (running()) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool start(const QStringList& args, const QString& envPassword = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(kPasswordVariable);
        if (!envPassword.isEmpty())
            env.insert(kPasswordVariable, envPassword);
        m_process.setProcessEnvironment(env);
        m_process.start(kCli, args);
        return m_process.waitForStarted(5000);
    }
    // The window program instead, in a home of its own whose settings turn publishing on.
    bool startWindow(const QString& home, const QString& broker, const QStringList& args)
    {
        QSettings settings(home + QStringLiteral("/.config/Korvane/korvane.conf"),
                           QSettings::IniFormat);
        settings.setValue("publish/enabled", true);
        settings.setValue("publish/broker", broker);
        settings.setValue("publish/prefix", "test/meter");
        settings.sync();
        m_process.setProcessEnvironment(korvane::testing::windowEnvironment(home));
        m_process.start(kWindow, args);
        return m_process.waitForStarted(5000);
    }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    void send(int sig) { ::kill(pid_t(m_process.processId()), sig); }
    int exitCode() const
    {
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QString err()
    {
        m_err += QString::fromUtf8(m_process.readAllStandardError());
        return m_err;
    }

private:
    QProcess m_process;
    QString m_err;
};
} // namespace

class TstPublishE2e : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_meters = 0;
    int m_passwordFiles = 0;
    bool m_discoveryRun = false;
    QMap<QString, QJsonObject> m_configs; // one run's discovery configs by quantity key
    bool m_watchRun = false;
    // A run with energy, a tariff and alarms: retained configs and what the topics carried.
    QMap<QString, QJsonObject> m_watchConfigs;   // by "<component>/<object id>"
    QMap<QString, QList<Message>> m_watchTopics; // by topic below the prefix
    QMap<QString, QByteArray> m_watchRetained;   // alarm states the broker kept
    QList<QByteArray> m_seqCodes;                // what that run published for the phase sequence

    QString startMeter(MeterProcess& meter)
    {
        const QString link = m_dir.filePath(QStringLiteral("meter-%1").arg(++m_meters));
        return meter.start(kMeter, {"--no-pacing", "--link", link}) ? link : QString();
    }

    static QStringList publishArgs(const QString& port, const Broker& broker,
                                   const QStringList& more)
    {
        return QStringList{"--ports", port, "publish", "--broker", broker.url()} + more;
    }

    // A run with discovery whose retained configs every discovery test reads; tried once.
    void runDiscovery()
    {
        m_discoveryRun = true;
        Broker broker;
        QVERIFY2(broker.start(), qPrintable(broker.log()));
        MeterProcess meter;
        const QString port = startMeter(meter);
        QVERIFY2(!port.isEmpty(), "the virtual meter could not open a pseudo-terminal");
        Subscriber values(broker, QStringLiteral("test/meter/+"));
        QVERIFY(values.start());
        Publisher cli;
        // Nine frames hold every one of the seven kinds.
        QVERIFY(cli.start(publishArgs(
            port, broker, {"--topic", "test/meter", "--ha-discovery", "--frames", "9"})));
        QTRY_VERIFY2_WITH_TIMEOUT(!cli.running(), qPrintable(cli.err()), kRunMs);
        QCOMPARE(cli.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(lastPayload(values, "test/meter/status"), QByteArray("offline"),
                                  10000);
        QSet<QString> valued;
        m_seqCodes = values.payloads(QStringLiteral("test/meter/seq"));
        for (const Message& m : values.messages())
            valued << m.topic.section(u'/', 2);
        valued -= QSet<QString>{"state", "status"};

        // Subscribed after the run: only retained configs can arrive, one per key with a value.
        Subscriber configs(broker, QStringLiteral("homeassistant/sensor/#"));
        QVERIFY(configs.start());
        const auto keys = [&configs] {
            QSet<QString> found;
            for (const Message& m : configs.messages())
                found << m.topic.section(u'/', 3, 3);
            return found;
        };
        QTRY_COMPARE_WITH_TIMEOUT(keys(), valued, 5000);
        const QString node = "korvane_" + meterId(port);
        for (const Message& m : configs.messages()) {
            const QString key = m.topic.section(u'/', 3, 3);
            QCOMPARE(m.topic, QStringLiteral("homeassistant/sensor/%1/%2/config").arg(node, key));
            QVERIFY(m.retained);
            QJsonParseError error;
            const QJsonDocument config = QJsonDocument::fromJson(m.payload, &error);
            QVERIFY2(config.isObject(), qPrintable(key + ": " + error.errorString()));
            m_configs.insert(key, config.object());
        }
    }

    void runWatching()
    {
        m_watchRun = true;
        Broker broker;
        QVERIFY2(broker.start(), qPrintable(broker.log()));
        MeterProcess meter;
        const QString port = startMeter(meter);
        QVERIFY2(!port.isEmpty(), "the virtual meter could not open a pseudo-terminal");
        const QString tariff = m_dir.filePath(QStringLiteral("tariff.ini"));
        QFile file(tariff);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("currency = EUR\n[from 2020-01-01]\nprice = 0.50\n");
        file.close();
        Subscriber values(broker, QStringLiteral("test/meter/#"));
        QVERIFY(values.start());
        Publisher cli;
        QVERIFY(cli.start(publishArgs(port, broker,
                                      {"--topic", "test/meter", "--ha-discovery", "--frames", "16",
                                       "--energy-reset", "--tariff", tariff, "--alarm", "U1>200",
                                       "--alarm", "F<40 for 2s"})));
        QTRY_VERIFY2_WITH_TIMEOUT(!cli.running(), qPrintable(cli.err()), kRunMs);
        QCOMPARE(cli.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(lastPayload(values, "test/meter/status"), QByteArray("offline"),
                                  10000);
        for (const Message& m : values.messages())
            m_watchTopics[m.topic.mid(QStringLiteral("test/meter/").size())] << m;
        Subscriber stored(broker, QStringLiteral("test/meter/alarm/#"));
        QVERIFY(stored.start());
        QTRY_COMPARE_WITH_TIMEOUT(stored.messages().size(), 2, 5000);
        for (const Message& m : stored.messages()) {
            QVERIFY(m.retained);
            m_watchRetained.insert(m.topic.mid(QStringLiteral("test/meter/").size()), m.payload);
        }
        Subscriber configs(broker, QStringLiteral("homeassistant/#"));
        QVERIFY(configs.start());
        // E1, E2, E3, E, cost and the two alarms, beside the meter's own quantities.
        QTRY_VERIFY_WITH_TIMEOUT(configs.messages().size() >= 7 + 10, 5000);
        for (const Message& m : configs.messages())
            m_watchConfigs.insert(m.topic.section(u'/', 1, 1) + u'/' + m.topic.section(u'/', 3, 3),
                                  QJsonDocument::fromJson(m.payload).object());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFile::exists(QStringLiteral("/usr/sbin/mosquitto")), "mosquitto is missing");
    }

    // Every value message equals the same key in its frame's state, which sits next to it.
    void valuesAgreeWithTheirFrame_data()
    {
        QTest::addColumn<QString>("topicArg"); // empty: the default prefix
        QTest::addColumn<int>("qos");
        QTest::addColumn<bool>("noScheme"); // the broker given as HOST:PORT
        QTest::newRow("given prefix, qos 0") << "test/meter" << 0 << false;
        QTest::newRow("given prefix, qos 1") << "test/meter" << 1 << false;
        QTest::newRow("default prefix") << QString() << 0 << false;
        QTest::newRow("broker without a scheme") << "test/meter" << 0 << true;
    }
    void valuesAgreeWithTheirFrame()
    {
        QFETCH(QString, topicArg);
        QFETCH(int, qos);
        QFETCH(bool, noScheme);
        Broker broker;
        QVERIFY2(broker.start(), qPrintable(broker.log()));
        MeterProcess meter;
        const QString port = startMeter(meter);
        QVERIFY2(!port.isEmpty(), "the virtual meter could not open a pseudo-terminal");
        const QString prefix = topicArg.isEmpty() ? "korvane/" + meterId(port) : topicArg;
        // Subscribed at QoS 1, the subscriber gets each message at the QoS it was sent with.
        Subscriber sub(broker, topicArg.isEmpty() ? QStringLiteral("korvane/#") : prefix + "/#", 1);
        QVERIFY(sub.start());
        QStringList args =
            publishArgs(port, broker, {"--frames", "14", "--qos", QString::number(qos)});
        if (!topicArg.isEmpty())
            args << "--topic" << topicArg;
        if (noScheme)
            args.replace(args.indexOf(broker.url()), broker.url().section(QLatin1String("://"), 1));
        Publisher cli;
        QVERIFY(cli.start(args));
        QTRY_VERIFY2_WITH_TIMEOUT(!cli.running(), qPrintable(cli.err()), kRunMs);
        QCOMPARE(cli.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(lastPayload(sub, prefix + "/status"), QByteArray("offline"),
                                  10000);

        // Value messages between two states are one frame's, whether they come before or after.
        QList<QJsonObject> states;
        QList<QMap<QString, double>> runs(1);
        for (const Message& m : sub.messages()) {
            QVERIFY2(m.topic.startsWith(prefix + '/'), qPrintable(m.topic));
            const QString key = m.topic.mid(prefix.size() + 1);
            if (key == QLatin1String("status"))
                continue;
            QCOMPARE(m.qos, qos);
            if (key == QLatin1String("state")) {
                const QJsonDocument state = QJsonDocument::fromJson(m.payload);
                QVERIFY2(state.isObject(), m.payload.constData());
                states << state.object();
                runs.emplaceBack();
                continue;
            }
            bool ok = false;
            const double value = QString::fromUtf8(m.payload).toDouble(&ok);
            QVERIFY2(ok, qPrintable(key + ": " + QString::fromUtf8(m.payload)));
            QVERIFY2(!runs.last().contains(key), qPrintable("twice in one frame: " + key));
            runs.last().insert(key, value);
        }
        QCOMPARE(states.size(), 14);
        const bool valuesFirst = !runs.first().isEmpty();
        QVERIFY(runs.at(valuesFirst ? runs.size() - 1 : 0).isEmpty());

        QSet<int> kinds;
        QSet<QString> checked;
        for (qsizetype i = 0; i < states.size(); ++i) {
            const QJsonObject& state = states.at(i);
            const QJsonObject values = state.value("values").toObject();
            const QMap<QString, double>& run = runs.at(valuesFirst ? i : i + 1);
            QStringList inState = values.keys();
            inState.sort();
            QCOMPARE(run.keys(), inState);
            for (auto it = run.cbegin(); it != run.cend(); ++it) {
                const double stated = values.value(it.key()).toDouble();
                QVERIFY2(std::abs(it.value() - stated) <= 1e-9 * std::max(1.0, std::abs(stated)),
                         qPrintable(it.key()));
            }
            const int kind = state.value("kind").toInt(-1);
            kinds << kind;
            QCOMPARE(state.contains("index"), kind == 0 || kind == 3);
            QVERIFY(
                QDateTime::fromString(state.value("time").toString(), Qt::ISODateWithMs).isValid());
            const QJsonObject units = state.value("units").toObject();
            for (const Reading& r : kReadings) {
                if (!values.contains(r.key))
                    continue;
                const double v = values.value(r.key).toDouble();
                QVERIFY2(v >= r.low && v <= r.high, qPrintable(r.key + QString(": %1").arg(v)));
                if (*r.unit)
                    QCOMPARE(units.value(r.key).toString(), QString::fromUtf8(r.unit));
                checked << r.key;
            }
        }
        QCOMPARE(kinds, (QSet<int>{0, 1, 2, 3}));
        QCOMPARE(checked.size(), qsizetype(std::size(kReadings)));
    }

    void statusIsRetainedAndEndsOffline_data()
    {
        QTest::addColumn<bool>("window"); // the window program, else korvane-cli publish
        QTest::addColumn<int>("ending");  // 0: after its frames, else the signal sent
        QTest::newRow("after its frames") << false << 0;
        QTest::newRow("SIGINT") << false << SIGINT;
        QTest::newRow("SIGTERM") << false << SIGTERM;
        QTest::newRow("SIGKILL, by the last will") << false << SIGKILL;
        QTest::newRow("window, SIGTERM") << true << SIGTERM;
        QTest::newRow("window, SIGKILL") << true << SIGKILL;
    }
    void statusIsRetainedAndEndsOffline()
    {
        QFETCH(bool, window);
        QFETCH(int, ending);
        Broker broker;
        QVERIFY2(broker.start(), qPrintable(broker.log()));
        MeterProcess meter;
        const QString port = startMeter(meter);
        QVERIFY2(!port.isEmpty(), "the virtual meter could not open a pseudo-terminal");
        const QString status = QStringLiteral("test/meter/status");
        Subscriber live(broker, status);
        QVERIFY(live.start());
        QStringList args = publishArgs(port, broker, {"--topic", "test/meter"});
        if (ending == 0)
            args += {"--frames", "6"};
        Publisher cli;
        QTemporaryDir home;
        QVERIFY(window ? cli.startWindow(home.path(), broker.url(), {"--ports", port})
                       : cli.start(args));
        QTRY_VERIFY2_WITH_TIMEOUT(live.payloads(status).contains(QByteArray("online")),
                                  qPrintable(cli.err()), kLinkMs);
        if (ending == 0) {
            QTRY_VERIFY2_WITH_TIMEOUT(!cli.running(), qPrintable(cli.err()), kRunMs);
            QCOMPARE(cli.exitCode(), 0);
        } else {
            Subscriber later(broker, status);
            QVERIFY(later.start());
            QTRY_VERIFY_WITH_TIMEOUT(storedFirst(later, status, "online"), 5000);
            cli.send(ending);
            QTRY_VERIFY_WITH_TIMEOUT(!cli.running(), 10000);
            QCOMPARE(cli.exitCode(), ending == SIGKILL ? -1 : 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(lastPayload(live, status), QByteArray("offline"), 10000);
        // A clean end says goodbye; only a killed publisher leaves it to the will.
        static const QRegularExpression goodbye(
            QStringLiteral("Client korvane-\\S+ disconnected\\."));
        static const QRegularExpression dropped(
            QStringLiteral("Client korvane-\\S+ closed its connection\\."));
        QTRY_VERIFY2_WITH_TIMEOUT(broker.log().contains(ending == SIGKILL ? dropped : goodbye),
                                  qPrintable(broker.log()), 5000);
        QCOMPARE(broker.log().contains(ending == SIGKILL ? goodbye : dropped), false);
        Subscriber after(broker, status);
        QVERIFY(after.start());
        QTRY_VERIFY_WITH_TIMEOUT(storedFirst(after, status, "offline"), 5000);
    }

    void discoveryConfigDescribesItsQuantity_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("deviceClass"); // empty: absent
        QTest::addColumn<QString>("unit");        // empty: absent
        QTest::addColumn<QString>("stateClass");  // empty: absent
        QTest::addColumn<QString>("category");    // empty: absent
        for (const Sensor& sensor : kSensors) {
            QTest::newRow(sensor.key)
                << QString::fromUtf8(sensor.key) << QString::fromUtf8(sensor.deviceClass)
                << QString::fromUtf8(sensor.unit) << QString::fromUtf8(sensor.stateClass)
                << QString::fromUtf8(sensor.category);
        }
    }
    void discoveryConfigDescribesItsQuantity()
    {
        QFETCH(QString, key);
        QFETCH(QString, deviceClass);
        QFETCH(QString, unit);
        QFETCH(QString, stateClass);
        QFETCH(QString, category);
        if (!m_discoveryRun)
            runDiscovery();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(m_configs.contains(key), "no discovery config for this key");
        const QJsonObject config = m_configs.value(key);
        QVERIFY(!config.value("name").toString().isEmpty());
        QVERIFY(!config.value("unique_id").toString().isEmpty());
        QCOMPARE(config.value("state_topic").toString(), "test/meter/" + key);
        QCOMPARE(config.value("availability_topic").toString(),
                 QStringLiteral("test/meter/status"));
        QCOMPARE(config.contains("state_class"), !stateClass.isEmpty());
        QCOMPARE(config.value("state_class").toString(), stateClass);
        QCOMPARE(config.contains("entity_category"), !category.isEmpty());
        QCOMPARE(config.value("entity_category").toString(), category);
        if (deviceClass == QLatin1String("enum")) {
            QCOMPARE(config.value("options").toArray(), (QJsonArray{"error", "normal", "reverse"}));
            // The code published picks its word from a list in the template; the virtual meter
            // is wired in the normal sequence.
            static const QRegularExpression pick(
                QStringLiteral("^\\{\\{ \\[(.*)\\]\\[value \\| int\\] \\}\\}$"));
            const QRegularExpressionMatch match =
                pick.match(config.value("value_template").toString());
            QVERIFY2(match.hasMatch(), qPrintable(config.value("value_template").toString()));
            const QStringList words = match.captured(1).remove(u'\'').split(QStringLiteral(", "));
            QVERIFY(!m_seqCodes.isEmpty());
            for (const QByteArray& code : std::as_const(m_seqCodes))
                QCOMPARE(words.value(code.toInt(), QStringLiteral("(none)")),
                         QStringLiteral("normal"));
        }
        QCOMPARE(config.contains("device_class"), !deviceClass.isEmpty());
        QCOMPARE(config.value("device_class").toString(), deviceClass);
        QCOMPARE(config.contains("unit_of_measurement"), !unit.isEmpty());
        QCOMPARE(config.value("unit_of_measurement").toString(), unit);
    }

    // Home Assistant groups the sensors by the device block and tells them apart by unique_id.
    void discoveryConfigsShareOneDevice()
    {
        if (!m_discoveryRun)
            runDiscovery();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!m_configs.isEmpty());
        const QJsonObject device = m_configs.first().value("device").toObject();
        QVERIFY(!device.value("name").toString().isEmpty());
        QVERIFY(!device.value("model").toString().isEmpty());
        QVERIFY(!device.value("identifiers").toArray().isEmpty());
        const QJsonObject origin = m_configs.first().value("origin").toObject();
        QVERIFY(!origin.value("name").toString().isEmpty());
        QSet<QString> uniqueIds;
        for (auto it = m_configs.cbegin(); it != m_configs.cend(); ++it) {
            QVERIFY2(it.value().value("device").toObject() == device, qPrintable(it.key()));
            QVERIFY2(it.value().value("origin").toObject() == origin, qPrintable(it.key()));
            uniqueIds << it.value().value("unique_id").toString();
        }
        QCOMPARE(uniqueIds.size(), m_configs.size());
    }

    // Energy and cost as sensors Home Assistant's Energy dashboard takes, alarms as problem
    // binary sensors with their retained state; energy never goes backwards.
    void energyAndAlarmsAnnounced_data()
    {
        QTest::addColumn<QString>("config"); // <component>/<object id>
        QTest::addColumn<QString>("topic");  // below the prefix
        QTest::addColumn<QString>("deviceClass");
        QTest::addColumn<QString>("unit");       // empty: absent
        QTest::addColumn<QString>("stateClass"); // empty: absent
        QTest::addColumn<QByteArray>("last");    // the last state; empty: a growing number
        QTest::newRow("E1") << "sensor/E1"
                            << "E1"
                            << "energy"
                            << "Wh"
                            << "total_increasing" << QByteArray();
        QTest::newRow("E") << "sensor/E"
                           << "E"
                           << "energy"
                           << "Wh"
                           << "total_increasing" << QByteArray();
        QTest::newRow("cost") << "sensor/cost"
                              << "cost"
                              << "monetary"
                              << "EUR"
                              << "total" << QByteArray();
        QTest::newRow("alarm raised") << "binary_sensor/u1_gt_200"
                                      << "alarm/u1_gt_200"
                                      << "problem" << QString() << QString() << QByteArray("ON");
        QTest::newRow("alarm never raised")
            << "binary_sensor/f_lt_40_for_2s"
            << "alarm/f_lt_40_for_2s"
            << "problem" << QString() << QString() << QByteArray("OFF");
    }
    void energyAndAlarmsAnnounced()
    {
        QFETCH(QString, config);
        QFETCH(QString, topic);
        QFETCH(QString, deviceClass);
        QFETCH(QString, unit);
        QFETCH(QString, stateClass);
        QFETCH(QByteArray, last);
        if (!m_watchRun)
            runWatching();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(m_watchConfigs.contains(config), qPrintable(m_watchConfigs.keys().join(' ')));
        const QJsonObject announced = m_watchConfigs.value(config);
        QCOMPARE(announced.value("state_topic").toString(), "test/meter/" + topic);
        QCOMPARE(announced.value("device_class").toString(), deviceClass);
        QCOMPARE(announced.value("unit_of_measurement").toString(), unit);
        QCOMPARE(announced.value("state_class").toString(), stateClass);
        QCOMPARE(announced.value("device").toObject(),
                 m_watchConfigs.value("sensor/U1").value("device").toObject());
        const QList<Message> states = m_watchTopics.value(topic);
        QVERIFY2(!states.isEmpty(), qPrintable(topic));
        if (!last.isEmpty()) {
            QCOMPARE(states.last().payload, last);
            QCOMPARE(m_watchRetained.value(topic), last);
            return;
        }
        double before = -1;
        for (const Message& m : states) {
            bool ok = false;
            const double value = m.payload.toDouble(&ok);
            QVERIFY2(ok && value >= before, m.payload.constData());
            before = value;
        }
        QVERIFY2(before > 0, qPrintable(topic));
    }

    void tlsWithPassword_data()
    {
        QTest::addColumn<QByteArray>("passwordFile"); // empty: no --password-file
        QTest::addColumn<bool>("othersMayRead");      // the password file's mode is 0644, else 0600
        QTest::addColumn<QString>("environment");     // the password variable, empty: unset
        QTest::addColumn<QString>("ca"); // broker, misnamed (broker's, certified for another name),
                                         // stranger (did not sign it), a path, or bytes
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("password from a file's first line")
            << QByteArray("s3cret\nnot-this-line\n") << false << QString() << "broker" << 0
            << "broker: connected";
        QTest::newRow("password file others may read, with a warning")
            << QByteArray("s3cret\r\n") << true << QString() << "broker" << 0
            << "warning: others may read the password file";
        QTest::newRow("password from the environment") << QByteArray() << false << "s3cret"
                                                       << "broker" << 0 << "broker: connected";
        QTest::newRow("wrong password ends the run")
            << QByteArray("wrong\n") << false << QString() << "broker" << 6
            << "refused the user name or password (Connection Refused: not authori";
        QTest::newRow("broker not signed by the CA given ends the run")
            << QByteArray("s3cret\n") << false << QString() << "stranger" << 6
            << "certificate failed verification (certificate verify failed)";
        QTest::newRow("broker certified for another name ends the run")
            << QByteArray("s3cret\n") << false << QString() << "misnamed" << 6
            << "certificate failed verification (host name verification failed)";
        QTest::newRow("CA file of garbage ends the run at once")
            << QByteArray("s3cret\n") << false << QString() << "not a certificate\n"
            << 6 << "no certificate in it";
        QTest::newRow("CA file that is a device ends the run at once")
            << QByteArray("s3cret\n") << false << QString() << "/dev/null" << 6
            << "not a regular file";
        QTest::newRow("empty CA file ends the run at once")
            << QByteArray("s3cret\n") << false << QString() << "" << 6 << "no certificate in it";
    }
    void tlsWithPassword()
    {
        QFETCH(QByteArray, passwordFile);
        QFETCH(bool, othersMayRead);
        QFETCH(QString, environment);
        QFETCH(QString, ca);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrHas);
        const bool misnamed = ca == QLatin1String("misnamed");
        Broker broker({true, "meter", "s3cret", misnamed ? "elsewhere.example" : QString()});
        QVERIFY2(broker.start(), qPrintable(broker.log()));
        Broker stranger({true, {}, {}, {}});
        QString caFile =
            ca == QLatin1String("broker") || misnamed ? broker.caFile() : stranger.caFile();
        if (ca == QLatin1String("stranger")) {
            QVERIFY(stranger.prepare());
        } else if (ca.startsWith(u'/')) {
            caFile = ca;
        } else if (ca != QLatin1String("broker") && !misnamed) {
            QFile file(m_dir.filePath(QStringLiteral("ca-%1.crt").arg(++m_passwordFiles)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ca.toUtf8());
            caFile = file.fileName();
        }
        MeterProcess meter;
        const QString port = startMeter(meter);
        QVERIFY2(!port.isEmpty(), "the virtual meter could not open a pseudo-terminal");
        Subscriber sub(broker, QStringLiteral("test/meter/#"));
        QVERIFY(sub.start());
        QStringList args = publishArgs(
            port, broker, {"--topic", "test/meter", "--username", "meter", "--cafile", caFile});
        if (!passwordFile.isEmpty()) {
            QFile file(m_dir.filePath(QStringLiteral("password-%1").arg(++m_passwordFiles)));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(passwordFile) > 0);
            QVERIFY(
                file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    (othersMayRead ? QFileDevice::ReadGroup | QFileDevice::ReadOther
                                                   : QFileDevice::Permissions())));
            file.close();
            args << "--password-file" << file.fileName();
        }
        args += {"--frames", "4"};
        Publisher cli;
        QVERIFY(cli.start(args, environment));
        // A refusal ends the run, however many frames were asked for.
        QTRY_VERIFY2_WITH_TIMEOUT(!cli.running(), qPrintable(cli.err()), kRunMs);
        QCOMPARE(cli.exitCode(), exitCode);
        QVERIFY2(cli.err().contains(stderrHas), qPrintable(cli.err()));
        if (exitCode == 0)
            QTRY_COMPARE_WITH_TIMEOUT(sub.payloads("test/meter/state").size(), 4, 10000);
        else
            QVERIFY(sub.messages().isEmpty());
    }

    void brokerRestartMidRun_data()
    {
        QTest::addColumn<int>("ending"); // 0: after its frames, else the signal sent
        QTest::newRow("ends after its frames") << 0;
        QTest::newRow("ends on SIGTERM") << SIGTERM;
    }
    void brokerRestartMidRun()
    {
        QFETCH(int, ending);
        Broker broker;
        QVERIFY2(broker.start(), qPrintable(broker.log()));
        MeterProcess meter;
        const QString port = startMeter(meter);
        QVERIFY2(!port.isEmpty(), "the virtual meter could not open a pseudo-terminal");
        const QString state = QStringLiteral("test/meter/state");
        QStringList args = publishArgs(port, broker, {"--topic", "test/meter"});
        if (ending == 0)
            args += {"--frames", "60"}; // thirty seconds: enough to outlast the outage
        Publisher cli;
        QVERIFY(cli.start(args));
        {
            Subscriber before(broker, state);
            QVERIFY(before.start());
            QTRY_VERIFY2_WITH_TIMEOUT(before.payloads(state).size() >= 2, qPrintable(cli.err()),
                                      kLinkMs);
        }
        broker.kill();
        // An outage long enough for frames to come in while nobody takes them.
        QTest::qWait(2000);
        QVERIFY2(cli.running(), qPrintable(cli.err()));
        QVERIFY2(broker.restart(), qPrintable(broker.log()));
        const QDateTime restarted = QDateTime::currentDateTime();
        Subscriber after(broker, QStringLiteral("test/meter/#"));
        QVERIFY(after.start());
        QTRY_VERIFY2_WITH_TIMEOUT(frameReadSince(after, state, restarted), qPrintable(cli.err()),
                                  30000);
        // The broker kept nothing; the publisher says it is online again.
        Subscriber status(broker, QStringLiteral("test/meter/status"));
        QVERIFY(status.start());
        QTRY_VERIFY_WITH_TIMEOUT(storedFirst(status, "test/meter/status", "online"), 5000);

        if (ending != 0)
            cli.send(ending);
        QTRY_VERIFY2_WITH_TIMEOUT(!cli.running(), qPrintable(cli.err()), kRunMs);
        QCOMPARE(cli.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(lastPayload(after, "test/meter/status"), QByteArray("offline"),
                                  10000);
        const QRegularExpression connected(QStringLiteral("broker: (re)?connected"));
        QVERIFY2(cli.err().split(u'\n').filter(connected).size() >= 2, qPrintable(cli.err()));
    }

    // Online means a meter is linked: without one the run ends with 3 and never says online.
    void noMeterExitsThreeWithoutComingOnline()
    {
        Broker broker;
        QVERIFY2(broker.start(), qPrintable(broker.log()));
        Subscriber sub(broker, QStringLiteral("test/meter/#"));
        QVERIFY(sub.start());
        Publisher cli;
        QVERIFY(cli.start(publishArgs(m_dir.filePath(QStringLiteral("nothing-here")), broker,
                                      {"--topic", "test/meter"})));
        QTRY_VERIFY2_WITH_TIMEOUT(!cli.running(), qPrintable(cli.err()), kRunMs);
        QCOMPARE(cli.exitCode(), 3);
        QVERIFY(!sub.payloads(QStringLiteral("test/meter/status")).contains(QByteArray("online")));
        QVERIFY(sub.payloads(QStringLiteral("test/meter/state")).isEmpty());
    }

    void usageErrorsExitTwo_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason"); // in the message
        const QStringList mqtt{"publish", "--broker", "mqtt://h"};
        QTest::newRow("no broker") << QStringList{"publish"} << "needs --broker";
        QTest::newRow("unknown scheme")
            << QStringList{"publish", "--broker", "http://x"} << "mqtt://HOST";
        QTest::newRow("broker without a host")
            << QStringList{"publish", "--broker", "mqtt://"} << "mqtt://HOST";
        QTest::newRow("port out of range")
            << QStringList{"publish", "--broker", "mqtt://127.0.0.1:70000"} << "mqtt://HOST";
        QTest::newRow("query after the broker's address")
            << QStringList{"publish", "--broker", "mqtt://h?x=1"} << "query";
        QTest::newRow("fragment after the broker's address")
            << QStringList{"publish", "--broker", "mqtt://h#frag"} << "fragment";
        QTest::newRow("qos 2") << mqtt + QStringList{"--qos", "2"} << "--qos";
        QTest::newRow("no password on the command line")
            << QStringList{"publish", "--broker", "mqtt://127.0.0.1", "--password", "s3cret"}
            << "password";
        QTest::newRow("nor in the broker's address")
            << QStringList{"publish", "--broker", "mqtt://u:s3cret@127.0.0.1"} << "mqtt://HOST";
        QTest::newRow("wildcard in the prefix") << mqtt + QStringList{"--topic", "site/#"} << "#";
        QTest::newRow("empty level in the prefix")
            << mqtt + QStringList{"--topic", "site//m"} << "each level";
        QTest::newRow("prefix of the broker's own topics")
            << mqtt + QStringList{"--topic", "$SYS/x"} << "start with $";
        QTest::newRow("control character in the prefix")
            << mqtt + QStringList{"--topic", "site/\x01m"} << "control characters";
        QTest::newRow("prefix longer than a topic may be")
            << mqtt + QStringList{"--topic", QString(65536, u'm')} << "65535 bytes";
        QTest::newRow("user name libmosquitto refuses")
            << mqtt + QStringList{"--username", "me\x01ter"} << "user name";
        QTest::newRow("client id libmosquitto refuses")
            << mqtt + QStringList{"--client-id", "id\x02"} << "client id";
        const QStringList password = mqtt + QStringList{"--username", "u", "--password-file"};
        QTest::newRow("password file that cannot be read")
            << password + QStringList{"/nonexistent/password"} << "no such file";
        const QString fifo = m_dir.filePath(QStringLiteral("password-fifo"));
        QVERIFY(QFile::exists(fifo) || ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QTest::newRow("password file that is a FIFO")
            << password + QStringList{fifo} << "not a regular file";
        QTest::newRow("password file that is a device")
            << password + QStringList{"/dev/zero"} << "not a regular file";
        QFile big(m_dir.filePath(QStringLiteral("password-big")));
        QVERIFY(big.open(QIODevice::WriteOnly) && big.write(QByteArray(64 * 1024 + 1, 'x')) > 0);
        QTest::newRow("password file larger than 64 KiB")
            << password + QStringList{big.fileName()} << "64 KiB";
        QTest::newRow("CA file for a broker without TLS")
            << mqtt + QStringList{"--cafile", "/etc/hostname"} << "mqtts://";
        QTest::newRow("publishing options belong to publish")
            << QStringList{"live", "--broker", "mqtt://h"} << "belongs to the publish command";
    }
    void usageErrorsExitTwo()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        const ProcessResult run = runProgram(
            kCli, QStringList{"--ports", m_dir.filePath(QStringLiteral("nothing-here"))} + args,
            10000);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 2);
        const QString first = run.errText().section(u'\n', 0, 0);
        QVERIFY2(first.startsWith(QLatin1String("korvane-cli: ")), qPrintable(run.errText()));
        QVERIFY2(first.contains(reason), qPrintable(first));
    }
};

QTEST_GUILESS_MAIN(TstPublishE2e)
#include "tst_publish_e2e.moc"
