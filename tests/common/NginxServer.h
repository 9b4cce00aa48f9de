// Starts a real nginx for one test on 127.0.0.1 and a free port, plain or over TLS (HTTP/2
// offered), serving a folder the test fills, and stops it again. Over TLS it serves a
// certificate for 127.0.0.1 signed by a CA made for the test (caFile() is the CA to trust);
// "mismatch" serves one signed by the same CA for another name. Every request is logged as
// "<request line><TAB><protocol><TAB><cookie header>", one a line, for requests().
//
// The site's nginx knows three places besides the folder's files:
//   /private/...   behind Basic authentication, user "me", password "secret"
//   /login.html    the file, with a Set-Cookie of session=s3cret for the whole site
//   /members/...   the files only with that cookie; 403 otherwise
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

namespace quill::test {

class NginxServer {
public:
    enum class Tls { None, Trusted, Mismatch };

    explicit NginxServer(Tls tls = Tls::None) : tls_(tls) {
        QDir(dir_.path()).mkpath(QStringLiteral("site"));
        QDir(dir_.path()).mkpath(QStringLiteral("tmp"));
        if (tls != Tls::None && !makeCertificates(tls == Tls::Mismatch)) return;
        QFile users(path(QStringLiteral("users")));
        if (!users.open(QIODevice::WriteOnly) || users.write("me:{PLAIN}secret\n") < 0) return;
        users.close();
        // A port free a moment ago; nginx takes it at once.
        {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0)) return;
            port_ = probe.serverPort();
        }
        if (!writeConfig()) return;
        process_.setProgram(QStringLiteral("/usr/sbin/nginx"));
        process_.setArguments({QStringLiteral("-p"), dir_.path(), QStringLiteral("-c"), path(QStringLiteral("nginx.conf")),
                               QStringLiteral("-e"), path(QStringLiteral("error.log"))});
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start();
        if (!process_.waitForStarted(10000)) return;
        for (int i = 0; i < 100 && process_.state() == QProcess::Running; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(port_));
            if (probe.waitForConnected(100)) {
                running_ = true;
                return;
            }
            QThread::msleep(50);
        }
    }
    ~NginxServer() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(5000);
    }

    bool running() const { return running_; }
    int port() const { return port_; }
    QString url(const QString &pathPart) const {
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
    // Every request so far as {request line, protocol, cookie header}.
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

    // A CA, and a server certificate it signs: for 127.0.0.1, or for another name only.
    bool makeCertificates(bool otherName) {
        const QString openssl = QStringLiteral("/usr/bin/openssl");
        QFile ext(path(QStringLiteral("server.ext")));
        if (!ext.open(QIODevice::WriteOnly)) return false;
        ext.write(otherName ? "subjectAltName=DNS:quill-other.invalid\n" : "subjectAltName=IP:127.0.0.1\n");
        ext.close();
        return run(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                             QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                             QStringLiteral("/CN=Quillmaze test CA"), QStringLiteral("-keyout"), path(QStringLiteral("ca-key.pem")),
                             QStringLiteral("-out"), caFile()}) &&
               run(openssl, {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                             QStringLiteral("-subj"), otherName ? QStringLiteral("/CN=quill-other.invalid") : QStringLiteral("/CN=127.0.0.1"),
                             QStringLiteral("-keyout"), path(QStringLiteral("server-key.pem")), QStringLiteral("-out"),
                             path(QStringLiteral("server.csr"))}) &&
               run(openssl, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), path(QStringLiteral("server.csr")),
                             QStringLiteral("-CA"), caFile(), QStringLiteral("-CAkey"), path(QStringLiteral("ca-key.pem")),
                             QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                             path(QStringLiteral("server.ext")), QStringLiteral("-out"), path(QStringLiteral("server.pem"))});
    }

    bool writeConfig() {
        const QString tmp = path(QStringLiteral("tmp"));
        const QString listen = tls_ == Tls::None
            ? QStringLiteral("listen 127.0.0.1:%1;").arg(port_)
            : QStringLiteral("listen 127.0.0.1:%1 ssl http2; ssl_certificate %2; ssl_certificate_key %3;")
                  .arg(port_).arg(path(QStringLiteral("server.pem")), path(QStringLiteral("server-key.pem")));
        const QString conf = QStringLiteral(
            "daemon off;\nmaster_process off;\nworker_processes 1;\npid %1/nginx.pid;\n"
            "events { worker_connections 256; }\n"
            "http {\n"
            "  types { text/html html; application/pdf pdf; text/plain txt; }\n"
            "  default_type application/octet-stream;\n"
            "  log_format quill '$request\\t$server_protocol\\t$http_cookie';\n"
            "  access_log %1/access.log quill;\n"
            "  client_body_temp_path %2/body; proxy_temp_path %2/proxy; fastcgi_temp_path %2/fastcgi;\n"
            "  uwsgi_temp_path %2/uwsgi; scgi_temp_path %2/scgi;\n"
            "  server {\n"
            "    %3\n"
            "    root %1/site;\n"
            "    location /private/ { auth_basic \"fixture\"; auth_basic_user_file %1/users; }\n"
            "    location = /login.html { add_header Set-Cookie \"session=s3cret; Path=/\"; }\n"
            "    location /members/ { if ($cookie_session != \"s3cret\") { return 403; } }\n"
            "  }\n"
            "}\n").arg(dir_.path(), tmp, listen);
        QFile f(path(QStringLiteral("nginx.conf")));
        return f.open(QIODevice::WriteOnly) && f.write(conf.toUtf8()) > 0;
    }

    Tls tls_;
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    bool running_ = false;
};

}  // namespace quill::test
