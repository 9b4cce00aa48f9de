#include "generator/ScriptNames.h"

#include "settings/Project.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace quill::script {

namespace {

struct NamePair {
    const char *plain;
    const char *shortName;
};

// Plain and short name of every role, in role order.
constexpr std::array<NamePair, RoleCount> kNames{{
    {"page", "sQ1"}, {"URL", "sQb"}, {"Title", "sQc"}, {"Description", "sQd"},
    {"Content", "sQe"}, {"MatchElement", "sQf"}, {"MatchCount", "sQg"}, {"SortIndex", "sQh"},
    {"SortPointer", "sQi"}, {"MatchPosition", "sQj"}, {"sOutput", "sQk"}, {"sTarget", "sQdl"},
    {"iWildcard", "sQm"}, {"bWildcardError", "sQn"}, {"QMZSetFocus", "QMZSetFocus"},
    {"isChar", "sQp"}, {"sChar", "sQq"}, {"SearchElement", "sQr"}, {"i", "sQt"}, {"j", "sQu"},
    {"sTargetUpper", "sQv"}, {"sText", "sQy"}, {"iPos", "sQz"}, {"bPreChar", "sQ7"},
    {"bPostChar", "sQ2"}, {"iCurrentPos", "sQ3"}, {"SearchPage", "sQ4"}, {"iElement", "sQ5"},
    {"DoSortResults", "sQ6"}, {"iTempSortIndex", "sQ79"}, {"iTempSortPointer", "sQ8"},
    {"WriteMatchCount", "sQ9"}, {"sPlural", "sQA"}, {"SortResults", "sQB"},
    {"SortOrderTitle", "sQC"}, {"SortOrderURL", "sQD"}, {"SortOrderDescription", "sQE"},
    {"SortOrderContent", "sQF"}, {"WriteQuote", "sQG"}, {"iQuoteNumber", "sQH"},
    {"iStart", "sQI"}, {"iEnd", "sQJ"}, {"bTrimmed", "sQK"}, {"iPosition", "sQdL"},
    {"WriteContentQuotes", "sQN"}, {"ShowDetailedOutput", "sQP"}, {"ShowQuoteCount", "sQQ"},
    {"WriteHighlighted", "sQR"}, {"iMatched", "sQT"}, {"WritePage", "sQU"},
    {"WriteMatchedPages", "sQV"}, {"WriteDocTop", "sQW"}, {"WriteDocEnd", "sQY"},
    {"iTotalMatched", "sQZ"}, {"WriteHTML", "sQ11"}, {"sTempOutput", "sQ23"},
    {"hndlWindow", "sQ34"}, {"HTMLEncode", "sQ03"}, {"sEncoded", "sQqh"},
    {"CheckWildcard", "sQ93"}, {"startsearch", "QMZStartSearch"}, {"sOriginal", "sQ98"},
    {"SearchURL", "sQ73"}, {"SearchTitle", "sQ46"}, {"SearchDescription", "sQ83"},
    {"SearchContent", "sQ14"}, {"CaseSensitive", "sQ17"}, {"MaxResults", "sQ90"},
    {"Words", "sQ41"}, {"iWord", "sQ42"}, {"iFound", "sQ43"}, {"iFoundElement", "sQ44"},
    {"SearchMode", "sQ45"},
}};

bool isLowerAsciiLetter(QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); }

// One candidate: the word with between none and five of the lower-case letters among its first
// ten characters turned to upper case.
QString drawCandidate(const QString &root, QRandomGenerator &rnd) {
    QString candidate = root;
    const int k = int(rnd.generateDouble() * 4) + 2;
    for (int n = 0; n < k; ++n) {
        const int p = int(rnd.generateDouble() * 10);  // 0-based position 0..9
        if (p < candidate.size() && isLowerAsciiLetter(candidate[p]))
            candidate[p] = QChar(candidate[p].unicode() - 32);
    }
    return candidate;
}

// Names a drawn word can spell that the script cannot take: reserved words, globals of the
// browser that a script variable or function cannot replace (a function of that name stops the
// script, a variable never takes its value, "location" even leaves the page), the window's event
// handlers (all lower case "on..."; they keep only functions), and the two entry points. Drawn
// names are at least eight characters long, so shorter globals need no entry.
bool isUnusableName(const QString &name) {
    static const QStringList names = {
        QStringLiteral("continue"),      QStringLiteral("debugger"),
        QStringLiteral("function"),      QStringLiteral("instanceof"),
        QStringLiteral("document"),      QStringLiteral("location"),
        QStringLiteral("navigator"),     QStringLiteral("undefined"),
        QStringLiteral("Infinity"),      QStringLiteral("localStorage"),
        QStringLiteral("sessionStorage"), QStringLiteral("indexedDB"),
        QStringLiteral("customElements"), QStringLiteral("frameElement"),
        QStringLiteral("isSecureContext"), QStringLiteral("crossOriginIsolated"),
        QStringLiteral("setfocus"),      QStringLiteral("startsearch")};
    if (names.contains(name)) return true;
    return name.startsWith(QLatin1String("on")) && name == name.toLower();
}

}  // namespace

QString ScriptNames::plainName(Role r) { return QString::fromLatin1(kNames[std::size_t(r)].plain); }
QString ScriptNames::shortName(Role r) {
    return QString::fromLatin1(kNames[std::size_t(r)].shortName);
}

void ScriptNames::setPlainNames() {
    for (int n = 0; n < RoleCount; ++n) names_[n] = plainName(Role(n));
    scheme_ = NamingScheme::Plain;
}

void ScriptNames::setShortNames() {
    for (int n = 0; n < RoleCount; ++n) names_[n] = shortName(Role(n));
    scheme_ = NamingScheme::Short;
}

bool ScriptNames::wordFitsAsRoot(const QString &word) {
    return AdvancedSettings::EncryptionRoot(word) == word;
}

bool ScriptNames::canGiveRandomNames(const QString &root) {
    // The word becomes every identifier of the script: anything but ASCII letters, digits, "_"
    // and "$" (or a leading digit) would make the script fail to parse.
    if (root.isEmpty() || root[0].isDigit()) return false;
    for (QChar c : root) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                        (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                        c == QLatin1Char('_') || c == QLatin1Char('$');
        if (!ok) return false;
    }
    int lower = 0;
    for (int p = 0; p < qMin(10, int(root.size())); ++p)
        if (isLowerAsciiLetter(root[p])) ++lower;
    return lower >= 7;
}

void ScriptNames::setRandomNames(const QString &root, std::optional<std::uint64_t> seed) {
    QRandomGenerator rnd(seed ? quint32(*seed ^ (*seed >> 32))
                              : quint32(QDateTime::currentMSecsSinceEpoch()) ^
                                    QRandomGenerator::global()->generate());
    usedNames_.clear();
    for (int n = 0; n < RoleCount; ++n) {
        const Role r = Role(n);
        if (isEntryPoint(r)) continue;
        QString candidate;
        do {
            candidate = drawCandidate(root, rnd);
        } while (usedNames_.contains(candidate) || isUnusableName(candidate));
        usedNames_.append(candidate);
        names_[n] = candidate;
    }
    names_[std::size_t(Role::QMZSetFocus)] = QStringLiteral("setfocus");
    names_[std::size_t(Role::startsearch)] = QStringLiteral("startsearch");
    scheme_ = NamingScheme::Random;
}

}  // namespace quill::script
