// The two size figures the Alter Indexes dialog works out when it opens: an estimate of the
// search page without the page bodies, and the size of the page generated last.
#pragma once

#include "settings/Project.h"

#include <QString>

namespace quill::alter {

struct SizeBaseline {
    // Characters of the page without any body: per page its URL, title and description and 20,
    // a fixed 5987, and 561 times the length of the word the script names are made from.
    qint32 baseSize = 0;
    // The last generated page in KB (halves to even) less 1; -1 before any page was made.
    qint32 currentSizeKB = -1;
};

// `encryptionWord` is the encryption word setting; the names are made from
// AdvancedSettings::EncryptionRoot of it, "<default>" taking 3 characters in the names.
SizeBaseline CalculateBaseSize(const IndexTable &index, const QString &encryptionWord,
                               const QString &engineText);
// The same from the program-wide data.
SizeBaseline CalculateBaseSize();

}  // namespace quill::alter
