// Starts a real tinyproxy for one test on 127.0.0.1 and a free port, in the foreground, with its
// configuration and log in a folder of its own, and stops it again. It takes requests from
// 127.0.0.1 only, and opens CONNECT tunnels to the ports it is given (those of the test's TLS
// servers). Without /usr/bin/tinyproxy, whyNot() says so and the test is skipped.
//
// While a ProxyEnvironment lives, libcurl's requests go through the proxy: http_proxy and
// https_proxy name it and no_proxy is set aside; the variables are as they were when it goes.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtGlobal>

namespace quill::test {

class TinyProxy {
public:
    static constexpr char Program[] = "/usr/bin/tinyproxy";

    explicit TinyProxy(const QList<int> &connectPorts = {}) {
        if (!QFile::exists(QString::fromLatin1(Program))) {
            whyNot_ = QStringLiteral("%1 is not installed (scripts/setup.sh --tests installs it)").arg(QString::fromLatin1(Program));
            return;
        }
        {
            QTcpServer probe;  // a port free a moment ago; tinyproxy takes it at once
            if (!probe.listen(QHostAddress::LocalHost, 0)) return;
            port_ = probe.serverPort();
        }
        QByteArray conf = "Port " + QByteArray::number(port_) +
                          "\nListen 127.0.0.1\nTimeout 60\nMaxClients 100\nAllow 127.0.0.1\nLogLevel Info\n"
                          "LogFile \"" + dir_.filePath(QStringLiteral("tinyproxy.log")).toUtf8() + "\"\n"
                          "PidFile \"" + dir_.filePath(QStringLiteral("tinyproxy.pid")).toUtf8() + "\"\n";
        for (const int p : connectPorts) conf += "ConnectPort " + QByteArray::number(p) + '\n';
        QFile file(dir_.filePath(QStringLiteral("tinyproxy.conf")));
        if (!file.open(QIODevice::WriteOnly) || file.write(conf) != conf.size()) return;
        file.close();
        process_.setProgram(QString::fromLatin1(Program));
        process_.setArguments({QStringLiteral("-d"), QStringLiteral("-c"), file.fileName()});
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(dir_.filePath(QStringLiteral("tinyproxy.out")));
        process_.start();
        if (!process_.waitForStarted(10000)) {
            whyNot_ = QStringLiteral("tinyproxy did not start: %1").arg(process_.errorString());
            return;
        }
        for (int i = 0; i < 100 && process_.state() == QProcess::Running; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(port_));
            if (probe.waitForConnected(100)) {
                running_ = true;
                return;
            }
            QThread::msleep(50);
        }
        whyNot_ = QStringLiteral("tinyproxy did not listen on port %1").arg(port_);
    }
    ~TinyProxy() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(5000);
    }
    TinyProxy(const TinyProxy &) = delete;
    TinyProxy &operator=(const TinyProxy &) = delete;

    bool running() const { return running_; }
    QString whyNot() const { return whyNot_; }
    QByteArray address() const { return "http://127.0.0.1:" + QByteArray::number(port_); }

private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    bool running_ = false;
    QString whyNot_;
};

class ProxyEnvironment {
public:
    explicit ProxyEnvironment(const QByteArray &proxy) {
        for (const char *name : Names) saved_.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        for (const char *name : Names) qunsetenv(name);
        qputenv("http_proxy", proxy);
        qputenv("https_proxy", proxy);
    }
    ~ProxyEnvironment() {
        for (const Saved &s : saved_) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }
    ProxyEnvironment(const ProxyEnvironment &) = delete;
    ProxyEnvironment &operator=(const ProxyEnvironment &) = delete;

private:
    static constexpr const char *Names[] = {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                            "no_proxy", "NO_PROXY"};
    struct Saved {
        const char *name;
        bool set;
        QByteArray value;
    };
    QList<Saved> saved_;
};

}  // namespace quill::test
