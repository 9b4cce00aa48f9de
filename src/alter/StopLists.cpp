/*
 * Holds three built-in stop lists as tables of plain-ASCII words, turns each into a QStringList
 * once on first use, and hands one out by number. It also sets the stop-list panel's visibility
 * flags, and supplies the caption and OK step of the two small stop-list dialogs.
 * ResetStopListModel::chosenWords() reaches the tables through BuiltInStopList(). A list handed to
 * StopListEditor::load() is stable-sorted there without regard to case, so a table's own order
 * only decides the order of words that compare equal when case is ignored.
 */
#include "alter/StopLists.h"

namespace quill::alter {

namespace {

// The largest table, given for 2 and for any number other than 0 or 1. Some entries hold an
// apostrophe; like every other character here, it passes unchanged through fromLatin1 in toList().
const char *const LargeWords[] = {
    "a", "about", "above", "according", "accordingly", "across", "after", "afterwards", "again",
    "against", "albeit", "all", "allows", "almost", "alone", "along", "already", "also",
    "although", "always", "am", "amid", "amidst", "among", "amongst", "an", "and", "another",
    "anti", "any", "anybody", "anyhow", "anyone", "anything", "anyway", "anywhere", "apart",
    "appear", "appropriate", "are", "around", "as", "aside", "associated", "at", "author", "av",
    "available", "away", "awfully", "base", "based", "bases", "be", "became", "because",
    "become", "becomes", "becoming", "been", "before", "beforehand", "behind", "being", "below",
    "beneath", "beside", "besides", "best", "better", "between", "beyond", "both", "brief",
    "but", "by", "can", "cannot", "cause", "causes", "certain", "cf", "changes", "choose",
    "circa", "conducted", "consequently", "considered", "contain", "containing", "contains",
    "corresponding", "could", "couldn't", "currently", "day", "described", "describes",
    "designed", "despite", "determine", "determined", "did", "different", "discussed", "do",
    "does", "doesn't", "doing", "done", "don't", "double", "down", "downwards", "dual", "due",
    "during", "each", "early", "eg", "either", "else", "elsewhere", "enough", "etc", "even",
    "ever", "every", "everybody", "everyone", "everything", "everywhere", "ex", "example",
    "except", "excepted", "excepting", "exception", "exclude", "excluding", "exclusive", "far",
    "farther", "farthest", "few", "fewer", "finally", "first", "followed", "following", "for",
    "form", "former", "formerly", "forward", "found", "from", "front", "further", "furthermore",
    "furthest", "general", "get", "gets", "given", "gives", "go", "gone", "got", "had", "halves",
    "hardly", "has", "hast", "have", "having", "he", "hence", "henceforth", "her", "here",
    "hereabouts", "hereafter", "hereby", "herein", "hereupon", "hers", "herself", "him",
    "himself", "his", "hither", "hitherto", "how", "however", "howsoever", "i", "ie", "if",
    "ilk", "in", "inasmuch", "inc", "include", "included", "including", "indeed", "indicate",
    "indicated", "indicates", "inside", "insofar", "insomuch", "instead", "into", "is", "it",
    "its", "it's", "itself", "just", "keep", "kept", "kind", "last", "late", "later", "latter",
    "latterly", "least", "less", "lest", "let", "like", "little", "ltd", "made", "many", "may",
    "maybe", "me", "meantime", "meanwhile", "med", "might", "mine", "minus", "more", "moreover",
    "most", "mostly", "mr", "mrs", "ms", "much", "must", "my", "myself", "name", "namely",
    "naught", "near", "necessary", "need", "neither", "never", "nevertheless", "next", "no",
    "nobody", "none", "nonetheless", "noone", "nope", "nor", "normally", "not", "nothing", "now",
    "nowadays", "nowhere", "obtained", "of", "off", "often", "oh", "ok", "on", "once", "one",
    "ones", "oneself", "only", "onto", "opposite", "or", "other", "others", "otherwise", "ought",
    "our", "ours", "ourselves", "out", "outside", "over", "own", "particular", "particularly",
    "past", "pending", "per", "performance", "performed", "perhaps", "placed", "please",
    "plenty", "plus", "possible", "present", "presented", "presents", "probably", "provide",
    "provided", "provides", "quite", "rather", "really", "regarding", "related", "relatively",
    "report", "required", "respectively", "results", "round", "said", "sake", "same", "save",
    "saw", "see", "seeing", "seem", "seemed", "seeming", "seems", "seen", "seldom", "selected",
    "selves", "sensible", "sent", "several", "shall", "shalt", "she", "should", "shown",
    "sideways", "significant", "since", "so", "some", "somebody", "somehow", "someone",
    "something", "sometime", "sometimes", "somewhat", "somewhere", "spoke", "spoken", "still",
    "such", "supposing", "take", "taken", "tested", "than", "that", "the", "their", "theirs",
    "them", "themselves", "then", "thence", "thenceforth", "there", "thereabout", "thereabouts",
    "thereafter", "thereby", "therefore", "therein", "thereof", "thereon", "thereto",
    "thereupon", "these", "they", "they've", "this", "thorough", "thoroughly", "those", "though",
    "thrice", "through", "throughout", "thru", "thus", "thy", "till", "to", "together", "too",
    "toward", "towards", "types", "under", "underneath", "unless", "unlike", "until", "unto",
    "up", "upon", "upward", "upwards", "us", "use", "used", "useful", "uses", "using", "usually",
    "value", "various", "very", "via", "viz", "vs", "want", "was", "way", "we", "well", "went",
    "were", "what", "whatever", "whatsoever", "when", "whence", "whenever", "whensoever",
    "where", "whereabouts", "whereafter", "whereas", "whereat", "whereby", "wherefore",
    "wherefrom", "wherein", "whereinto", "whereof", "whereon", "wheresoever", "whereto",
    "whereunto", "whereupon", "wherever", "wherewith", "whether", "whew", "which", "whichever",
    "while", "whilst", "whither", "who", "whoever", "whole", "whom", "whomever", "whomsoever",
    "whose", "whosoever", "why", "will", "with", "within", "without", "worse", "worst", "worth",
    "would", "wouldn't", "yet", "you", "your", "yours", "yourself", "yourselves",
};
// The middle table, chosen by 1 (ResetStopListModel::Medium). Its entries are lower case, but the
// stop word tool folds case on both sides, so "The" in a page body still matches "the".
const char *const MediumWords[] = {
    "a", "about", "above", "across", "after", "against", "all", "along", "also", "although",
    "amid", "amidst", "among", "amongst", "an", "and", "another", "anti", "any", "anybody",
    "anyone", "anything", "are", "around", "as", "at", "be", "became", "because", "been",
    "before", "behind", "below", "beneath", "beside", "besides", "between", "beyond", "both",
    "but", "by", "can", "circa", "despite", "do", "down", "during", "each", "early", "either",
    "enough", "everybody", "everyone", "except", "excepting", "excluding", "few", "fewer",
    "following", "for", "form", "found", "from", "had", "has", "have", "he", "her", "hers",
    "herself", "him", "himself", "his", "however", "i", "if", "ilk", "in", "include",
    "including", "inside", "into", "is", "it", "its", "itself", "late", "later", "like", "made",
    "many", "may", "me", "med", "mine", "minus", "more", "most", "myself", "naught", "near",
    "neither", "no", "nobody", "none", "nor", "not", "nothing", "of", "off", "on", "oneself",
    "only", "onto", "opposite", "or", "other", "otherwise", "our", "outside", "over", "own",
    "past", "pending", "per", "plus", "regarding", "round", "save", "several", "she", "since",
    "so", "some", "somebody", "someone", "something", "somewhat", "such", "than", "that", "the",
    "their", "theirs", "them", "then", "there", "these", "they", "this", "though", "through",
    "till", "to", "toward", "towards", "under", "unless", "unlike", "until", "up", "us", "use",
    "various", "via", "was", "we", "were", "what", "whatever", "when", "where", "whereas",
    "which", "whichever", "while", "who", "whoever", "whom", "whose", "with", "within",
    "without", "worth", "yet", "you", "yours", "yourself",
};
// The smallest table, chosen by 0 and by a new reset dialog, whose option starts at Small. Entries
// are not kept in strict alphabetical order here ("med" comes before "made"), because sorting
// happens where the list is loaded.
const char *const SmallWords[] = {
    "a", "about", "after", "against", "all", "also", "among", "an", "and", "are", "as", "at",
    "be", "became", "because", "been", "between", "but", "by", "can", "come", "do", "during",
    "each", "early", "for", "form", "found", "from", "had", "has", "have", "he", "her", "his",
    "however", "in", "include", "into", "is", "it", "its", "late", "later", "me", "med", "made",
    "many", "may", "more", "most", "near", "no", "non", "not", "of", "on", "only", "or", "other",
    "over", "several", "she", "some", "such", "than", "that", "the", "their", "then", "there",
    "these", "they", "this", "through", "to", "under", "until", "use", "was", "we", "were",
    "when", "where", "which", "who", "with", "you",
};

// Taking the array by reference makes N the table's length at compile time, so reserve(N) sizes
// the list in one step. Each const char* becomes a QString through fromLatin1, one character per
// byte.
template <std::size_t N>
QStringList toList(const char *const (&words)[N]) {
    QStringList list;
    list.reserve(N);
    for (const char *w : words) list.append(QString::fromLatin1(w));
    return list;
}

}  // namespace

// Each of the three loaders uses a function-local static: the list is built on the first call
// only, C++ makes that first initialization thread-safe, and the list lives to the end of the
// program, so callers may keep the returned reference.
const QStringList &LargeStopWords() {
    static const QStringList list = toList(LargeWords);
    return list;
}
const QStringList &MediumStopWords() {
    static const QStringList list = toList(MediumWords);
    return list;
}
const QStringList &SmallStopWords() {
    static const QStringList list = toList(SmallWords);
    return list;
}

// Any value other than 0 and 1 falls to the large list, negatives included. ResetStopListModel's
// enum values 0, 1 and 2 map straight onto these cases, e.g. Medium (1) gives MediumStopWords().
const QStringList &BuiltInStopList(int which) {
    switch (which) {
    case 0: return SmallStopWords();
    case 1: return MediumStopWords();
    default: return LargeStopWords();
    }
}

// Turns on both groups: the list with Add Word and Remove Word, and the file buttons.
void ShowStopList(StopListPanel &panel) {
    panel.listVisible = true;
    panel.fileButtonsVisible = true;
}

// Assigning a value-initialized StopListPanel sets both flags back to false, so the list and every
// button are hidden at once; the panel holds no words, so hiding loses none.
void HideStopList(StopListPanel &panel) { panel = StopListPanel{}; }

// The word counts in these captions are fixed text; they are not computed from the tables above.
QString ResetStopListModel::caption(Option o) {
    switch (o) {
    case Small: return QStringLiteral("Small Stop List - 88 Words");
    case Medium: return QStringLiteral("Medium Stop List - 188 Words");
    case Large: return QStringLiteral("Large Stop List - 506 Words");
    }
    // Reached only for a value outside Small, Medium and Large, such as an int cast to Option; the
    // caption is then empty.
    return {};
}

// trimmed() removes whitespace of every kind at both ends, tabs and line breaks included, and
// stores the result back in word. An all-blank entry therefore becomes empty here, and
// StopListEditor::addWord() refuses an empty word.
QString AddStopWordModel::ok() {
    word = word.trimmed();
    return word;
}

}  // namespace quill::alter
