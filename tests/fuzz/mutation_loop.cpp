// A bounded mutation loop for the fuzz targets where libFuzzer is not at hand: every seed file
// is run as it is, then a fixed number of inputs made from the seeds by random edits (bit
// flips, byte changes, insertions, deletions, copies of a stretch, repeats of one, splices of
// two seeds and tokens of the markup the parsers read). The random generator starts from a
// fixed seed, so a run is the same on every machine.
//
// Usage: fuzz_<target> [-runs=N] [-seed=S] [-max_len=BYTES] SEED_FOLDER_OR_FILE...
// A sanitizer report ends the run; the input that caused it is written to fuzz-failure-input
// in the working folder first.
#include "FuzzSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QUILL_HAVE_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILL_HAVE_SANITIZER 1
#endif
#endif
#ifdef QUILL_HAVE_SANITIZER
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// The input being run, kept for the failure report; never destroyed, so that a report made
// at exit (a leak) still finds it.
std::vector<uint8_t> &current = *new std::vector<uint8_t>;

void writeFailure() {
    if (FILE *f = std::fopen("fuzz-failure-input", "wb")) {
        std::fwrite(current.data(), 1, current.size(), f);
        std::fclose(f);
        std::fprintf(stderr, "fuzz: the failing input (%zu bytes) is in fuzz-failure-input\n", current.size());
    }
}

const char *const kTokens[] = {
    "<", ">", "</", "/>", "<!--", "-->", "<![CDATA[", "]]>", "&amp;", "&#x10FFFF;", "&#0;", "=\"",
    "\"", "'", "\\", "{", "}", "{\\rtf1", "\\u-1", "\\u65535?", "\\uc10", "\\bin99999999 ",
    "\\'ff", "\\ansicpg932", "\\*", "\\par", "\\header", "\\info", "\\title", "@@ ",
    "table:number-columns-repeated=\"2147483647\"", "table:number-columns-repeated=\"-1\"",
    "table:visibility=\"collapse\"", "<text:s text:c=\"1000\"/>", "r=\"XFD99\"", "hidden=\"1\"",
    "min=\"1\" max=\"99999999999\"", "<br>", "<br/>", "<p>", "<div>", "<td>", "<li>", "<script>",
    "</script>", "<title>", "<a href=\"", "<meta charset=\"utf-16\">", "<meta http-equiv=",
    "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "\xC3", "\x80", "\x00",
    "\r\n", "\r\n \r\n", "\r\n;", "\r\n[", "]\r\n", "<none>", "(none)", "Style=", "[DoNotIndex]\r\n",
    "[Font Quoted Text]\r\n", "[SiteToIndex]\r\n", "[CustomSortOrder]\r\n", "[AdvancedSetting:7]\r\n"};

class Mutator {
public:
    explicit Mutator(unsigned seed) : rng_(seed) {}
    size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

    void mutate(std::vector<uint8_t> &d, const std::vector<std::vector<uint8_t>> &seeds, size_t maxLen) {
        const int edits = 1 + int(below(8));
        for (int e = 0; e < edits; ++e) {
            const size_t n = d.size();
            switch (below(9)) {
            case 0:  // flip a bit
                if (n) d[below(n)] ^= uint8_t(1u << below(8));
                break;
            case 1:  // set a byte
                if (n) d[below(n)] = uint8_t(below(256));
                break;
            case 2: {  // insert random bytes
                const size_t at = below(n + 1), len = 1 + below(8);
                std::vector<uint8_t> bytes(len);
                for (auto &b : bytes) b = uint8_t(below(256));
                d.insert(d.begin() + long(at), bytes.begin(), bytes.end());
                break;
            }
            case 3:  // delete a stretch
                if (n) {
                    const size_t at = below(n), len = 1 + below(std::min<size_t>(n - at, 64));
                    d.erase(d.begin() + long(at), d.begin() + long(at + len));
                }
                break;
            case 4:  // copy a stretch elsewhere
                if (n) {
                    const size_t from = below(n), len = 1 + below(std::min<size_t>(n - from, 256));
                    const std::vector<uint8_t> part(d.begin() + long(from), d.begin() + long(from + len));
                    d.insert(d.begin() + long(below(n + 1)), part.begin(), part.end());
                }
                break;
            case 5:  // repeat a stretch many times
                if (n) {
                    const size_t from = below(n), len = 1 + below(std::min<size_t>(n - from, 32));
                    const std::vector<uint8_t> part(d.begin() + long(from), d.begin() + long(from + len));
                    const size_t times = 1 + below(200);
                    for (size_t t = 0; t < times && d.size() < maxLen; ++t)
                        d.insert(d.begin() + long(from), part.begin(), part.end());
                }
                break;
            case 6:
            case 7: {  // insert a token of the markup
                const char *t = kTokens[below(sizeof kTokens / sizeof *kTokens)];
                const size_t len = std::max<size_t>(std::strlen(t), 1);  // "\x00" is one byte
                d.insert(d.begin() + long(below(n + 1)), t, t + len);
                break;
            }
            case 8: {  // splice with another seed
                const auto &other = seeds[below(seeds.size())];
                if (!other.empty()) {
                    const size_t at = below(n + 1), from = below(other.size());
                    const size_t len = below(other.size() - from + 1);
                    d.resize(at);
                    d.insert(d.end(), other.begin() + long(from), other.begin() + long(from + len));
                }
                break;
            }
            }
            if (d.size() > maxLen) d.resize(maxLen);
        }
    }

private:
    std::mt19937 rng_;
};

bool numberOption(const char *arg, const char *name, long long &value) {
    const size_t len = std::strlen(name);
    if (std::strncmp(arg, name, len) != 0) return false;
    value = std::atoll(arg + len);
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    long long runs = 1000, seed = 1, maxLen = 1 << 20;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (numberOption(argv[i], "-runs=", runs) || numberOption(argv[i], "-seed=", seed) ||
            numberOption(argv[i], "-max_len=", maxLen))
            continue;
        paths.emplace_back(argv[i]);
    }
    LLVMFuzzerInitialize(&argc, &argv);
#ifdef QUILL_HAVE_SANITIZER
    __sanitizer_set_death_callback(writeFailure);
#endif

    std::vector<std::vector<uint8_t>> seeds;
    for (const std::string &p : paths) {
        const QString path = QString::fromLocal8Bit(p.c_str());
        QStringList files;
        if (QFileInfo(path).isDir()) {
            QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) files << it.next();
            files.sort();
        } else {
            files << path;
        }
        for (const QString &f : files) {
            QFile file(f);
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = file.read(maxLen);
            seeds.emplace_back(bytes.begin(), bytes.end());
        }
    }
    if (seeds.empty()) seeds.emplace_back();

    for (const auto &s : seeds) {
        current = s;
        LLVMFuzzerTestOneInput(current.data(), current.size());
    }
    Mutator mutator{static_cast<unsigned>(seed)};
    for (long long r = 0; r < runs; ++r) {
        current = seeds[mutator.below(seeds.size())];
        mutator.mutate(current, seeds, size_t(maxLen));
        LLVMFuzzerTestOneInput(current.data(), current.size());
    }
    std::printf("fuzz: %zu seeds and %lld mutated inputs ran without a fault\n", seeds.size(), runs);
    return 0;
}
