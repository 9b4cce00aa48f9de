// Starts a real nginx for one test on 127.0.0.1 and a free port, plain or over TLS (HTTP/2
// offered), serving a folder the test fills, and stops it again. Over TLS it serves a
// certificate for 127.0.0.1 signed by a CA made for the test (caFile() is the CA to trust);
// "mismatch" serves one signed by the same CA for another name. Every request is logged as
// "<request line><TAB><protocol><TAB><cookie header><TAB><scheme>://<host>", one a line, for
// requests().
//
// The site's nginx knows three places besides the folder's files:
//   /private/...   behind Basic authentication, user "me", password "secret"
//   /login.html    the file, with a Set-Cookie of session=s3cret for the whole site
//   /members/...   the files only with that cookie; 403 otherwise
// and any locations of the test's own (`locations`: nginx "location" blocks).
//
// A MovedSite is served as a site moved to https and to its "www." name: on the ports 80 and 443
// of a loopback address of its own (127.x.y.z), under the names MovedSiteHost and "www." +
// MovedSiteHost, with a certificate for both. https://www.<host>/ serves the folder; every other
// form of an address (http://, the bare host) answers 301 to that one, path and query kept. The
// indexer tests' resolver gives those names the address in movedSiteAddress while it runs. The
// ports are the schemes' own, so the server needs the right to bind them (root): without it,
// whyNot() says so.
#pragma once

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <unistd.h>

namespace quill::test {

inline constexpr char MovedSiteHost[] = "moved-site.test";
// The IPv4 address the running MovedSite is served on; 0 while none runs.
inline std::atomic<quint32> movedSiteAddress{0};

class NginxServer {
public:
    enum class Tls { None, Trusted, Mismatch };
    struct MovedSite {};

    explicit NginxServer(Tls tls = Tls::None, const QString &locations = {}) : tls_(tls), locations_(locations) {
        if (!prepare()) return;
        if (tls != Tls::None &&
            !makeCertificates(tls == Tls::Mismatch ? QStringLiteral("quill-other.invalid") : QStringLiteral("127.0.0.1"),
                              tls == Tls::Mismatch ? QStringLiteral("DNS:quill-other.invalid") : QStringLiteral("IP:127.0.0.1")))
            return;
        // A port free a moment ago; nginx takes it at once.
        {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0)) return;
            port_ = probe.serverPort();
        }
        if (!writeConfig()) return;
        start();
    }

    explicit NginxServer(MovedSite) : tls_(Tls::Trusted), moved_(true) {
        if (!prepare()) return;
        const QString host = QString::fromLatin1(MovedSiteHost);
        if (!makeCertificates(QStringLiteral("www.") + host, QStringLiteral("DNS:www.%1,DNS:%1").arg(host))) return;
        // An address of the loopback network that another run of this test, at the same time,
        // would not pick: from the process id.
        const quint32 pid = quint32(::getpid());
        for (quint32 attempt = 0; attempt < 8 && address_.isNull(); ++attempt) {
            const quint32 n = pid + attempt * 7919;
            const QHostAddress candidate((127u << 24) | ((64u + (n >> 16) % 128u) << 16) | (((n >> 8) & 255u) << 8) |
                                         std::max(1u, n & 255u));
            bool free = true;
            for (const quint16 port : {quint16(80), quint16(443)}) {
                QTcpServer probe;
                if (probe.listen(candidate, port)) continue;
                free = false;
                if (probe.serverError() == QAbstractSocket::SocketAccessError) {
                    whyNot_ = QStringLiteral("no right to serve the ports 80 and 443 (%1)").arg(probe.errorString());
                    return;
                }
            }
            if (free) address_ = candidate;
        }
        if (address_.isNull()) {
            whyNot_ = QStringLiteral("no loopback address with the ports 80 and 443 free");
            return;
        }
        if (!writeConfig()) return;
        start();
        if (running_) movedSiteAddress = address_.toIPv4Address();
    }

    ~NginxServer() {
        if (moved_) movedSiteAddress = 0;
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(5000);
    }

    bool running() const { return running_; }
    // Why the server is not running, when it is a right this machine does not give.
    QString whyNot() const { return whyNot_; }
    int port() const { return port_; }
    QString url(const QString &pathPart) const {
        if (moved_) return QStringLiteral("https://www.%1%2").arg(QString::fromLatin1(MovedSiteHost), pathPart);
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(tls_ == Tls::None ? QStringLiteral("http") : QStringLiteral("https")).arg(port_).arg(pathPart);
    }
    QString caFile() const { return path(QStringLiteral("ca.pem")); }
    // Writes a file of the site (relative path, folders made).
    bool put(const QString &relative, const QByteArray &bytes) const {
        const QString full = path(QStringLiteral("site/") + relative);
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    // Every request so far as {request line, protocol, cookie header, scheme and host asked}.
    QList<QStringList> requests() const {
        QList<QStringList> out;
        QFile f(path(QStringLiteral("access.log")));
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty()) out.append(QString::fromUtf8(line).split(QLatin1Char('\t')));
        return out;
    }

private:
    QString path(const QString &name) const { return dir_.filePath(name); }

    static bool run(const QString &program, const QStringList &arguments) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, arguments);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // The folders of the site and nginx's own, and the users of /private/.
    bool prepare() {
        QDir(dir_.path()).mkpath(QStringLiteral("site"));
        QDir(dir_.path()).mkpath(QStringLiteral("tmp"));
        QFile users(path(QStringLiteral("users")));
        return users.open(QIODevice::WriteOnly) && users.write("me:{PLAIN}secret\n") >= 0;
    }

    void start() {
        process_.setProgram(QStringLiteral("/usr/sbin/nginx"));
        process_.setArguments({QStringLiteral("-p"), dir_.path(), QStringLiteral("-c"), path(QStringLiteral("nginx.conf")),
                               QStringLiteral("-e"), path(QStringLiteral("error.log"))});
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start();
        if (!process_.waitForStarted(10000)) return;
        const QHostAddress host = moved_ ? address_ : QHostAddress(QHostAddress::LocalHost);
        const quint16 port = moved_ ? quint16(443) : quint16(port_);
        for (int i = 0; i < 100 && process_.state() == QProcess::Running; ++i) {
            QTcpSocket probe;
            probe.connectToHost(host, port);
            if (probe.waitForConnected(100)) {
                running_ = true;
                return;
            }
            QThread::msleep(50);
        }
    }

    // A CA, and a server certificate it signs for `names` (an X.509 subjectAltName value).
    bool makeCertificates(const QString &commonName, const QString &names) {
        const QString openssl = QStringLiteral("/usr/bin/openssl");
        QFile ext(path(QStringLiteral("server.ext")));
        if (!ext.open(QIODevice::WriteOnly)) return false;
        ext.write("subjectAltName=" + names.toLatin1() + "\n");
        ext.close();
        return run(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                             QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                             QStringLiteral("/CN=Quillmaze test CA"), QStringLiteral("-keyout"), path(QStringLiteral("ca-key.pem")),
                             QStringLiteral("-out"), caFile()}) &&
               run(openssl, {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                             QStringLiteral("-subj"), QStringLiteral("/CN=") + commonName,
                             QStringLiteral("-keyout"), path(QStringLiteral("server-key.pem")), QStringLiteral("-out"),
                             path(QStringLiteral("server.csr"))}) &&
               run(openssl, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), path(QStringLiteral("server.csr")),
                             QStringLiteral("-CA"), caFile(), QStringLiteral("-CAkey"), path(QStringLiteral("ca-key.pem")),
                             QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                             path(QStringLiteral("server.ext")), QStringLiteral("-out"), path(QStringLiteral("server.pem"))});
    }

    bool writeConfig() {
        const QString tmp = path(QStringLiteral("tmp"));
        const QString certificate = QStringLiteral("ssl_certificate %1; ssl_certificate_key %2;")
                                        .arg(path(QStringLiteral("server.pem")), path(QStringLiteral("server-key.pem")));
        QString servers;
        if (moved_) {
            const QString at = address_.toString(), host = QString::fromLatin1(MovedSiteHost);
            servers = QStringLiteral(
                "  %3\n"
                "  server { listen %1:80; return 301 https://www.%2$request_uri; }\n"
                "  server { listen %1:443 ssl default_server; return 301 https://www.%2$request_uri; }\n"
                "  server {\n"
                "    listen %1:443 ssl; server_name www.%2;\n"
                "    root %4/site;\n"
                "  }\n").arg(at, host, certificate, dir_.path());
        } else {
            const QString listen = tls_ == Tls::None ? QStringLiteral("listen 127.0.0.1:%1;").arg(port_)
                                                     : QStringLiteral("listen 127.0.0.1:%1 ssl http2; %2").arg(port_).arg(certificate);
            servers = QStringLiteral(
                "  server {\n"
                "    %2\n"
                "    root %1/site;\n"
                "    location /private/ { auth_basic \"fixture\"; auth_basic_user_file %1/users; }\n"
                "    location = /login.html { add_header Set-Cookie \"session=s3cret; Path=/\"; }\n"
                "    location /members/ { if ($cookie_session != \"s3cret\") { return 403; } }\n"
                "    %3\n"
                "  }\n").arg(dir_.path(), listen, locations_);
        }
        const QString conf = QStringLiteral(
            "daemon off;\nmaster_process off;\nworker_processes 1;\npid %1/nginx.pid;\n"
            "events { worker_connections 256; }\n"
            "http {\n"
            "  types { text/html html; application/pdf pdf; text/plain txt; }\n"
            "  default_type application/octet-stream;\n"
            "  log_format quill '$request\\t$server_protocol\\t$http_cookie\\t$scheme://$host';\n"
            "  access_log %1/access.log quill;\n"
            "  client_body_temp_path %2/body; proxy_temp_path %2/proxy; fastcgi_temp_path %2/fastcgi;\n"
            "  uwsgi_temp_path %2/uwsgi; scgi_temp_path %2/scgi;\n"
            "%3"
            "}\n").arg(dir_.path(), tmp, servers);
        QFile f(path(QStringLiteral("nginx.conf")));
        return f.open(QIODevice::WriteOnly) && f.write(conf.toUtf8()) > 0;
    }

    Tls tls_;
    QString locations_;
    bool moved_ = false;
    QHostAddress address_;  // a MovedSite's, on the ports 80 and 443
    QString whyNot_;
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    bool running_ = false;
};

}  // namespace quill::test
