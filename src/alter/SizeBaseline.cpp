#include "alter/SizeBaseline.h"

#include "alter/ToolReports.h"
#include "settings/Globals.h"

namespace quill::alter {

SizeBaseline CalculateBaseSize(const IndexTable &index, const QString &encryptionWord,
                               const QString &engineText) {
    qint64 base = 0;
    const int pages = index.count();
    for (int n = 1; n <= pages; ++n) {
        const IndexTable::Record &r = index.page(n);
        base += r[IndexTable::Url].size() + r[IndexTable::Title].size() +
                r[IndexTable::Description].size() + 20;
    }
    base += 5266;  // the search script's fixed part
    base += 721;   // the form and the page around it
    // The program's own names take 3 characters of each name.
    const QString root = AdvancedSettings::EncryptionRoot(encryptionWord);
    const qint64 wordLength = root == QLatin1String("<default>") ? 3 : root.size();
    base += 561 * wordLength;

    SizeBaseline b;
    b.baseSize = qint32(qBound(qint64(INT32_MIN), base, qint64(INT32_MAX)));
    b.currentSizeKB = CharsToKB(engineText.size()) - 1;
    return b;
}

SizeBaseline CalculateBaseSize() {
    return CalculateBaseSize(g().index, g().advanced[AdvancedSettings::EncryptionWord], g().engineText);
}

}  // namespace quill::alter
