#include "alter/SizeBaseline.h"

#include "alter/ToolReports.h"
#include "generator/ScriptNames.h"
#include "generator/SearchPage.h"
#include "settings/Globals.h"

namespace quill::alter {

SizeBaseline CalculateBaseSize(const IndexTable &index, const QString &encryptionWord,
                               std::optional<qint64> pageBytes) {
    qint64 base = 0;
    const int pages = index.count();
    for (int n = 1; n <= pages; ++n) {
        const IndexTable::Record &r = index.page(n);
        base += r[IndexTable::Url].size() + r[IndexTable::Title].size() +
                r[IndexTable::Description].size() + 20;
    }
    // The default page as built, a little under: without its names it holds some 11,700
    // characters, and the names stand in its script some 1,220 times.
    base += 10500;  // the search script's fixed part
    base += 721;    // the form and the page around it
    // The names are made from the word only where the generator takes it; else the short ones.
    const qint64 wordLength = script::ScriptNames::namesFromWord(encryptionWord) ? encryptionWord.size() : 3;
    base += 1150 * wordLength;

    SizeBaseline b;
    b.baseSize = qint32(qBound(qint64(INT32_MIN), base, qint64(INT32_MAX)));
    b.pageBytes = pageBytes.value_or(-1);
    return b;
}

SizeBaseline CalculateBaseSize() {
    const Globals &gl = g();
    const bool built = gl.engineFrame || !gl.engineText.isEmpty();
    return CalculateBaseSize(gl.index, gl.advanced[AdvancedSettings::EncryptionWord],
                             built ? std::optional<qint64>(script::BuiltPageSize(u"\r\n")) : std::nullopt);
}

}  // namespace quill::alter
