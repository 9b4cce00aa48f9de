// A stand-in for a program the product starts (a converter, the browser's opener, the editor)
// that writes down the descriptors it was started with: the tests see what a started program
// inherits from the product.
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QThread>

namespace quill::test {

// Bytes as a Python bytes literal, every byte escaped.
inline QByteArray pythonBytes(const QByteArray &bytes) {
    QByteArray out = "b'";
    for (const char c : bytes) out += "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
    return out + "'";
}

// Writes the stand-in to `program`. When run, it writes its arguments and then each of its open
// descriptors with what it refers to to `report` (whole, under a temporary name first), and
// `output` to its standard output. Python lists its own descriptors without holding one of its
// own, where a shell would keep its script open.
inline void writeDescriptorLister(const QString &program, const QString &report, const QByteArray &output = {}) {
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << program.toStdString();
    f.write("#!/usr/bin/python3 -I\n"
            "import os, sys\n"
            "fds = []\n"
            "for name in os.listdir('/proc/self/fd'):\n"
            "    try:\n"
            "        os.fstat(int(name))\n"
            "    except OSError:\n"
            "        continue  # the listing's own, closed again\n"
            "    fds.append(int(name))\n"
            "report = " + pythonBytes(QFile::encodeName(report)) + "\n"
            "with open(report + b'.part', 'w') as out:\n"
            "    out.write('\\t'.join(sys.argv[1:]) + '\\n')\n"
            "    for fd in sorted(fds):\n"
            "        try:\n"
            "            target = os.readlink('/proc/self/fd/%d' % fd)\n"
            "        except OSError:\n"
            "            target = '?'\n"
            "        out.write('%d\\t%s\\n' % (fd, target))\n"
            "os.rename(report + b'.part', report)\n"
            "sys.stdout.buffer.write(" + pythonBytes(output) + ")\n");
    f.close();
    ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

// What a stand-in wrote: its arguments, and its descriptors with what each refers to.
struct StartedWith {
    QStringList arguments;
    QMap<int, QString> descriptors;

    // The descriptors above standard error, one "fd -> target" each, for a test's message.
    QString above2() const {
        QStringList out;
        for (auto it = descriptors.begin(); it != descriptors.end(); ++it)
            if (it.key() > 2) out << QStringLiteral("%1 -> %2").arg(it.key()).arg(it.value());
        return out.join(QStringLiteral(", "));
    }
};

// The stand-in's report, waited for up to `waitMs`; empty descriptors when none came.
inline StartedWith readStartedWith(const QString &report, int waitMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(report) && clock.elapsed() < waitMs) QThread::msleep(20);
    StartedWith got;
    QFile f(report);
    if (!f.open(QIODevice::ReadOnly)) return got;
    const QList<QByteArray> lines = f.readAll().split('\n');
    if (lines.isEmpty()) return got;
    for (const QByteArray &a : lines.first().split('\t')) got.arguments << QFile::decodeName(a);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype tab = lines[i].indexOf('\t');
        if (tab > 0) got.descriptors.insert(lines[i].left(tab).toInt(), QFile::decodeName(lines[i].mid(tab + 1)));
    }
    return got;
}

}  // namespace quill::test
