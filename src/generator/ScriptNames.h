// The identifier table of the generated search script. Every identifier the generator writes
// (the index array, element numbers, globals, functions, parameters and locals) goes through
// this table, so one build can use readable names, fixed short names or names drawn from the
// owner's encryption word, which makes the published script harder to read.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace quill::script {

// The 73 roles, named by their plain names, in the order in which the random scheme draws them.
enum class Role : int {
    page, URL, Title, Description, Content, MatchElement, MatchCount, SortIndex, SortPointer,
    MatchPosition, sOutput, sTarget, iWildcard, bWildcardError, QMZSetFocus, isChar, sChar,
    SearchElement, i, j, sTargetUpper, sText, iPos, bPreChar, bPostChar, iCurrentPos, SearchPage,
    iElement, DoSortResults, iTempSortIndex, iTempSortPointer, WriteMatchCount, sPlural,
    SortResults, SortOrderTitle, SortOrderURL, SortOrderDescription, SortOrderContent, WriteQuote,
    iQuoteNumber, iStart, iEnd, bTrimmed, iPosition, WriteContentQuotes, ShowDetailedOutput,
    ShowQuoteCount, WriteHighlighted, iMatched, WritePage, WriteMatchedPages, WriteDocTop,
    WriteDocEnd, iTotalMatched, WriteHTML, sTempOutput, hndlWindow, HTMLEncode, sEncoded,
    CheckWildcard, startsearch, sOriginal, SearchURL, SearchTitle, SearchDescription,
    SearchContent, CaseSensitive, MaxResults, Words, iWord, iFound, iFoundElement, SearchMode,
};
inline constexpr int RoleCount = 73;

enum class NamingScheme { Plain, Short, Random };

class ScriptNames {
public:
    ScriptNames() { setPlainNames(); }

    const QString &operator[](Role r) const { return names_[std::size_t(r)]; }
    const QString &name(Role r) const { return (*this)[r]; }
    NamingScheme scheme() const { return scheme_; }

    void setPlainNames();
    void setShortNames();
    // Draws a name from `root` for each of the 71 drawn roles; the two entry points become
    // "setfocus" and "startsearch". Without a seed the generator is seeded from the clock, so
    // names change from build to build; tests pass a seed to get the same names every time.
    // The caller checks canGiveRandomNames first.
    void setRandomNames(const QString &root, std::optional<std::uint64_t> seed = std::nullopt);

    // A word gives enough different names only with at least seven lower-case letters a-z
    // among its first ten characters, and usable names only when it is a plain script
    // identifier (ASCII letters, digits, "_" and "$", not starting with a digit).
    static bool canGiveRandomNames(const QString &root);
    // The encryption word (advanced setting 42) is the root of a build's names only at 8 to
    // MaxEncryptionWordLength characters; any other word builds as "<default>".
    static bool wordFitsAsRoot(const QString &word);
    // Whether a build draws its names from the word; otherwise they are the short names.
    static bool namesFromWord(const QString &word) { return wordFitsAsRoot(word) && canGiveRandomNames(word); }
    static QString plainName(Role r);
    static QString shortName(Role r);
    static bool isEntryPoint(Role r) { return r == Role::QMZSetFocus || r == Role::startsearch; }

    // The random names drawn by the last random naming, in draw order.
    const QStringList &usedNames() const { return usedNames_; }

private:
    std::array<QString, RoleCount> names_;
    NamingScheme scheme_ = NamingScheme::Plain;
    QStringList usedNames_;
};

}  // namespace quill::script
