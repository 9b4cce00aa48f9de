// The floor a crawl from disk is measured against: every HTML file below a folder read as a
// plain `cat` would read it, split into tags and text by a minimal tokenizer that also picks out
// the href of every link. Prints files, bytes, tags, words and links with the time taken.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: read_baseline <folder>\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    long files = 0, bytes = 0, tags = 0, words = 0, links = 0;
    std::vector<char> buf;
    for (const auto &entry : fs::recursive_directory_iterator(argv[1])) {
        if (!entry.is_regular_file() || entry.path().extension() != ".html") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        buf.assign(std::istreambuf_iterator<char>(in), {});
        ++files;
        bytes += long(buf.size());
        const char *p = buf.data(), *end = p + buf.size();
        bool inWord = false;
        while (p < end) {
            if (*p == '<') {
                const char *close = static_cast<const char *>(std::memchr(p, '>', size_t(end - p)));
                if (!close) break;
                ++tags;
                if (close - p > 3 && (p[1] == 'a' || p[1] == 'A') && p[2] == ' ') {
                    const std::string tag(p, close);
                    const auto h = tag.find("href=\"");
                    if (h != std::string::npos && tag.find('"', h + 6) != std::string::npos) ++links;
                }
                p = close + 1;
                inWord = false;
            } else {
                const bool blank = static_cast<unsigned char>(*p) < 33;
                if (!blank && !inWord) ++words;
                inWord = !blank;
                ++p;
            }
        }
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("read+tokenize: %ld files, %.1f MB, %ld tags, %ld words, %ld links in %.3f s: %.0f pages/s, %.1f MB/s\n",
                files, bytes / 1e6, tags, words, links, s, files / s, bytes / 1e6 / s);
    return 0;
}
