// Starts tests/indexer/http_fixture_server.py on 127.0.0.1 and a free port for one test, and
// stops it again. The server logs every request's path and user agent to a file. Shared by the
// indexer's HTTP tests and the command-line runs of quillapp against a served site. It also keeps
// the most connections and requests it had at once.
#pragma once

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

// The server script and its files live with the indexer's tests.
#define QUILL_FIXTURE_DIR QUILL_SOURCE_DIR "/tests/indexer"

namespace quill::test {

class FixtureServer {
public:
    struct Options {
        double slowSeconds = 5;
        int generatedPages = 0;
        bool tls = false;  // https with the self-signed certificate of tests/indexer/tls
        double delaySeconds = 0;  // before every answer
        double delaySpread = 0;   // up to this much more, by the path
        bool oneAtATime = false;  // answers one request at a time, in the order they came
        bool newestFirst = false;  // with oneAtATime: the newest waiting request next
        // One thread serves one connection at a time, kept alive: the next connection is
        // accepted only once the client has closed the one before.
        bool oneConnection = false;
        QString root = {};  // the folder served; empty: the indexer's fixture site
        // The queue of connections not yet accepted (Python's default): past it the kernel drops
        // the handshakes of further ones until the client tries again.
        int listenQueue = 5;
        // Each connection closed after this many answers, the last saying "Connection: close";
        // 0 keeps them open.
        int closeAfter = 0;
        // A pool of this many threads, each keeping its connection until the client closes it;
        // the connections past them wait in the listen queue. 0: a thread for each connection.
        int workers = 0;
        // One thread answering one request per connection, HTTP/1.0, "Connection: close" and no
        // length, as a small embedded server does.
        bool oneRequest = false;
    };

    FixtureServer() : FixtureServer(Options{}) {}
    explicit FixtureServer(const Options &options) {
        logPath_ = dir_.filePath(QStringLiteral("requests.log"));
        process_.setProgram(QStringLiteral("/usr/bin/python3"));
        process_.setArguments({QStringLiteral(QUILL_FIXTURE_DIR "/http_fixture_server.py"),
                               QStringLiteral("--root"),
                               options.root.isEmpty() ? QStringLiteral(QUILL_FIXTURE_DIR "/http_site") : options.root,
                               QStringLiteral("--log"), logPath_,
                               QStringLiteral("--slow-seconds"), QString::number(options.slowSeconds),
                               QStringLiteral("--gen-pages"), QString::number(options.generatedPages),
                               QStringLiteral("--delay-seconds"), QString::number(options.delaySeconds),
                               QStringLiteral("--delay-spread"), QString::number(options.delaySpread),
                               QStringLiteral("--listen-queue"), QString::number(options.listenQueue),
                               QStringLiteral("--close-after"), QString::number(options.closeAfter),
                               QStringLiteral("--workers"), QString::number(options.workers)});
        if (options.oneAtATime) process_.setArguments(process_.arguments() << QStringLiteral("--one-at-a-time"));
        if (options.newestFirst) process_.setArguments(process_.arguments() << QStringLiteral("--newest-first"));
        if (options.oneConnection) process_.setArguments(process_.arguments() << QStringLiteral("--one-connection"));
        if (options.oneRequest) process_.setArguments(process_.arguments() << QStringLiteral("--one-request"));
        if (options.tls) {
            scheme_ = QStringLiteral("https");
            process_.setArguments(process_.arguments() +
                                  QStringList{QStringLiteral("--tls-cert"), QStringLiteral(QUILL_FIXTURE_DIR "/tls/fixture-cert.pem"),
                                              QStringLiteral("--tls-key"), QStringLiteral(QUILL_FIXTURE_DIR "/tls/fixture-key.pem")});
        }
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(10000)) return;
        while (process_.state() == QProcess::Running && !process_.canReadLine())
            process_.waitForReadyRead(200);
        const QByteArray line = process_.readLine().trimmed();
        if (line.startsWith("PORT ")) port_ = line.mid(5).toInt();
    }
    ~FixtureServer() {
        process_.kill();
        process_.waitForFinished(5000);
    }

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    QString url(const QString &path) const {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme_).arg(port_).arg(path);
    }
    // Every request so far as {path, user agent}.
    QList<QStringList> requests() const {
        QList<QStringList> out;
        QFile f(logPath_);
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty()) out.append(QString::fromUtf8(line).split(QLatin1Char('\t')));
        return out;
    }

    // Every request so far as {path, how many other requests the server was answering as it came}.
    QList<QPair<QString, int>> busyOnArrival() const {
        QList<QPair<QString, int>> out;
        QFile f(logPath_ + QStringLiteral(".answering"));
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() == 2) out.append({QString::fromUtf8(fields[0]), fields[1].toInt()});
        }
        return out;
    }

    // The most connections the server had open at once, and the most requests it was answering
    // at once, so far.
    struct Peaks {
        int connections = 0;
        int requests = 0;
    };
    Peaks peaks() const {
        QFile f(logPath_ + QStringLiteral(".peaks"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QList<QByteArray> n = f.readAll().trimmed().split(' ');
        return n.size() == 2 ? Peaks{n[0].toInt(), n[1].toInt()} : Peaks{};
    }

    // The connections the server has taken so far, in all.
    int connectionsTaken() const {
        QFile f(logPath_ + QStringLiteral(".opened"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : 0;
    }

private:
    QTemporaryDir dir_;
    QString logPath_;
    QProcess process_;
    QString scheme_ = QStringLiteral("http");
    int port_ = 0;
};

// Writes one stored option the crawl reads (a null value removes it), e.g. the transfer timeout
// or the user agent the server is to see.
inline void setOption(const QString &key, const QVariant &value) {
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillmaze"),
                    QStringLiteral("Quillmaze"));
    if (value.isNull())
        store.remove(QStringLiteral("Options/") + key);
    else
        store.setValue(QStringLiteral("Options/") + key, value);
}

}  // namespace quill::test
