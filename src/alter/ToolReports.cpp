/*
 * Converts byte counts to rounded KB and formats them for reports. It also routes every report
 * either to a message box or, while a HeldReports is alive, into that holder's list.
 */
#include "alter/ToolReports.h"

#include "settings/Globals.h"

#include <cmath>
#include <utility>

namespace quill::alter {

int CharsToKB(qint64 bytes) {
    // Exact halves-to-even on whole numbers: no floating point, so 512 and 1536 land right.
    const qint64 whole = bytes / 1024;          // truncated toward zero
    const qint64 rest = bytes - whole * 1024;   // same sign as bytes
    const qint64 twice = 2 * std::llabs(rest);
    qint64 result = whole;
    const int sign = bytes < 0 ? -1 : 1;
    // Adds one in the direction of the sign when the remainder is past half, or exactly half with
    // an odd quotient. For 1536: whole 1, twice 1024, odd, so 2. For 512: whole 0, even, so 0. For
    // -1536 the result is -2.
    if (twice > 1024 || (twice == 1024 && (whole % 2 != 0))) result += sign;
    return int(result);
}

int OccurrencesToKB(qint64 change, qint64 count) { return CharsToKB(change * count); }

QString KBText(int kb) {
    if (kb == 0) return QStringLiteral("< 1 KB");
    return QString::number(kb) + QStringLiteral(" KB");
}

QString ReducedSizeText(qint64 pageBytes, qint64 savedBytes) {
    const qint64 after = pageBytes - savedBytes;
    if (pageBytes < 0 || after < 0) return {};
    return QStringLiteral(" to %1 KB").arg(CharsToKB(after));
}

namespace {
HeldReports *holder = nullptr;
}

void Report(const QString &text) {
    if (holder) {
        holder->texts_.append(text);
        return;
    }
    showMessage(text, QStringLiteral("Quillmaze"), MessagePort::Icon::Information);
}

HeldReports::HeldReports() {
    Q_ASSERT(!holder);
    holder = this;
}

HeldReports::~HeldReports() {
    if (holder == this) holder = nullptr;
}

// Clearing the holder first makes each Report() below reach the message box instead of appending
// to the list being shown.
void HeldReports::show() {
    if (holder == this) holder = nullptr;
    const QStringList texts = std::exchange(texts_, {});
    for (const QString &text : texts) Report(text);
}

}  // namespace quill::alter
