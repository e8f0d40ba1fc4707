// Runs a fuzz target of fuzz/ without libFuzzer, which needs clang: the sanitizer build compiles
// each target with this main. It reads every file of the target's corpus, then, for a few seconds,
// copies of them changed by a simple mutator (bits flipped, bytes set, put in, taken out and
// repeated, cut short, two files spliced, the dictionary's tokens put in, numbers in the headers
// changed). Input n is the same on every run, so a run that broke on an input breaks on it again.
//
// fuzz_<target> <corpus folder> [--dict <file>] [--seconds <s>] [--input <n>]
//
// An input that breaks the target (a sanitizer's report, an abort or trap, or more than a minute
// on one input) is written beside the test as
// <target>-crash-<n>, named on the error output (in hexadecimal too when it is short), and the run
// ends as the fault ends it. --input <n> runs that input alone. QE_FUZZ_SECONDS overrides --seconds.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kMaxInput = 1 << 16;
constexpr unsigned kHangSeconds = 60;

// ---- what is being run, for the report of a crash (read from signal handlers) ----

const char* g_target = "fuzz";
const std::uint8_t* g_data = nullptr;
std::size_t g_size = 0;
std::uint64_t g_index = 0;

void say(const char* text) {
    if (write(2, text, std::strlen(text)) < 0) return;
}

// Decimal digits of v into buf (at least 21 bytes); async-signal-safe.
const char* decimal(std::uint64_t v, char* buf) {
    char* p = buf + 20;
    *p = 0;
    do {
        *--p = char('0' + v % 10);
        v /= 10;
    } while (v);
    return p;
}

// Writes the input being run to <target>-crash-<n> and names it; only async-signal-safe calls.
void reportInput() {
    if (!g_data) return;
    char digits[21];
    char name[256];
    name[0] = 0;
    std::strncat(name, g_target, 200);
    std::strcat(name, "-crash-");
    std::strcat(name, decimal(g_index, digits));
    const int fd = open(name, O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd >= 0) {
        if (write(fd, g_data, g_size) < 0) say("(the input could not be written)\n");
        close(fd);
    }
    say("\n==== the fuzz target broke on input ");
    say(decimal(g_index, digits));
    say(", written to ");
    say(name);
    say(" (run it alone with --input ");
    say(decimal(g_index, digits));
    say(")\n");
    if (g_size <= 2048) {
        static const char hex[] = "0123456789abcdef";
        char line[3 * 32 + 2];
        for (std::size_t i = 0; i < g_size; i += 32) {
            std::size_t n = 0;
            for (std::size_t j = i; j < g_size && j < i + 32; ++j) {
                line[n++] = hex[g_data[j] >> 4];
                line[n++] = hex[g_data[j] & 15];
                line[n++] = ' ';
            }
            line[n++] = '\n';
            line[n] = 0;
            say(line);
        }
    }
    g_data = nullptr; // once, whoever reports first
}

void onSignal(int sig) {
    if (sig == SIGALRM) say("\n==== an input took more than a minute\n");
    reportInput();
    std::signal(sig == SIGALRM ? SIGABRT : sig, SIG_DFL);
    std::raise(sig == SIGALRM ? SIGABRT : sig);
}

// ---- inputs ----

bool readFile(const std::string& path, Bytes& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    std::uint8_t buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return true;
}

// The files of the corpus folder in the order of their names.
std::vector<Bytes> readCorpus(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.emplace_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::vector<Bytes> corpus;
    for (const std::string& n : names) {
        Bytes b;
        if (readFile(folder + '/' + n, b) && b.size() <= kMaxInput) corpus.push_back(std::move(b));
    }
    return corpus;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The tokens of a dictionary of libFuzzer's form: one quoted text a line ("\xNN", "\\" and "\""
// escaped), a name and "=" before it allowed, "#" comments.
std::vector<Bytes> readDictionary(const std::string& path) {
    std::vector<Bytes> tokens;
    Bytes text;
    if (path.empty() || !readFile(path, text)) return tokens;
    std::string all(text.begin(), text.end());
    std::size_t at = 0;
    while (at < all.size()) {
        std::size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        const std::string line = all.substr(at, end - at);
        at = end + 1;
        const std::size_t open = line.find('"'), close = line.rfind('"');
        if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open) continue;
        Bytes token;
        for (std::size_t i = open + 1; i < close; ++i) {
            if (line[i] == '\\' && i + 1 < close) {
                if (line[i + 1] == 'x' && i + 3 < close && hexValue(line[i + 2]) >= 0 &&
                    hexValue(line[i + 3]) >= 0) {
                    token.push_back(std::uint8_t(hexValue(line[i + 2]) * 16 + hexValue(line[i + 3])));
                    i += 3;
                } else {
                    token.push_back(std::uint8_t(line[++i]));
                }
            } else {
                token.push_back(std::uint8_t(line[i]));
            }
        }
        if (!token.empty()) tokens.push_back(std::move(token));
    }
    return tokens;
}

// ---- the mutator ----

// A generator of numbers whose sequence depends on the seed alone.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t n) { return n == 0 ? 0 : std::size_t(next() % n); }
};

// A place in the input, near its start half of the time: the headers decide most of a reader's way.
std::size_t place(Random& r, std::size_t size) {
    if (size == 0) return 0;
    return r.below(2) ? r.below(std::min<std::size_t>(size, 64)) : r.below(size);
}

void mutateOnce(Bytes& b, Random& r, const std::vector<Bytes>& corpus, const std::vector<Bytes>& dict) {
    static const std::uint32_t interesting[] = {0,       1,          2,          0x7f,       0x80,
                                                0xff,    0x100,      0x7fff,     0x8000,     0xffff,
                                                0x10000, 0x7fffffff, 0x80000000, 0xffffffff, 0xfffffffe};
    switch (r.below(dict.empty() ? 9 : 11)) {
    case 0: // a bit flipped
        if (!b.empty()) b[r.below(b.size())] ^= std::uint8_t(1u << r.below(8));
        break;
    case 1: // a byte set
        if (!b.empty())
            b[place(r, b.size())] =
                r.below(2) ? std::uint8_t(interesting[r.below(6)]) : std::uint8_t(r.below(256));
        break;
    case 2: { // bytes put in
        const std::size_t at = place(r, b.size() + 1), n = 1 + r.below(8);
        const std::uint8_t v = std::uint8_t(r.below(256));
        b.insert(b.begin() + std::ptrdiff_t(at), n, v);
        break;
    }
    case 3: { // bytes taken out
        if (b.empty()) break;
        const std::size_t at = place(r, b.size()), n = std::min(b.size() - at, 1 + r.below(16));
        b.erase(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + n));
        break;
    }
    case 4: { // a piece repeated elsewhere
        if (b.empty()) break;
        const std::size_t from = r.below(b.size()), n = std::min(b.size() - from, 1 + r.below(64));
        const Bytes piece(b.begin() + std::ptrdiff_t(from), b.begin() + std::ptrdiff_t(from + n));
        b.insert(b.begin() + std::ptrdiff_t(place(r, b.size() + 1)), piece.begin(), piece.end());
        break;
    }
    case 5: // cut short
        if (!b.empty()) b.resize(r.below(b.size()));
        break;
    case 6: { // the start of this one and the end of another
        const Bytes& other = corpus[r.below(corpus.size())];
        b.resize(r.below(b.size() + 1));
        const std::size_t from = r.below(other.size() + 1);
        b.insert(b.end(), other.begin() + std::ptrdiff_t(from), other.end());
        break;
    }
    case 7:
    case 8: { // a number of 2 or 4 bytes (either byte order) changed a little or set
        const std::size_t width = r.below(2) ? 2 : 4;
        if (b.size() < width) break;
        const std::size_t at = place(r, b.size() - width + 1);
        const bool big = r.below(2);
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < width; ++i)
            v |= std::uint32_t(b[at + i]) << (8 * (big ? width - 1 - i : i));
        v = r.below(2) ? v + std::uint32_t(int(r.below(33)) - 16)
                       : interesting[r.below(std::size(interesting))];
        for (std::size_t i = 0; i < width; ++i)
            b[at + i] = std::uint8_t(v >> (8 * (big ? width - 1 - i : i)));
        break;
    }
    default: { // a token of the dictionary put in, or over what is there
        const Bytes& token = dict[r.below(dict.size())];
        const std::size_t at = place(r, b.size() + 1);
        if (r.below(2)) {
            b.insert(b.begin() + std::ptrdiff_t(at), token.begin(), token.end());
        } else {
            if (b.size() < at + token.size()) b.resize(at + token.size());
            std::copy(token.begin(), token.end(), b.begin() + std::ptrdiff_t(at));
        }
        break;
    }
    }
    if (b.size() > kMaxInput) b.resize(kMaxInput);
}

// Input n: the corpus files first, then changed copies of them.
Bytes inputNumber(std::uint64_t n, const std::vector<Bytes>& corpus, const std::vector<Bytes>& dict) {
    if (n < corpus.size()) return corpus[n];
    Random r{n * 0x2545f4914f6cdd1dull};
    Bytes b = corpus[r.below(corpus.size())];
    for (std::size_t k = 1 + r.below(4); k > 0; --k)
        mutateOnce(b, r, corpus, dict);
    return b;
}

void run(std::uint64_t n, const Bytes& input) {
    g_index = n;
    g_data = input.data();
    g_size = input.size();
    alarm(kHangSeconds);
    LLVMFuzzerTestOneInput(input.data(), input.size());
    alarm(0);
    g_data = nullptr;
}

} // namespace

int main(int argc, char** argv) {
    std::string corpusFolder, dictFile;
    double seconds = 5;
    long long only = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dict" && i + 1 < argc)
            dictFile = argv[++i];
        else if (a == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (a == "--input" && i + 1 < argc)
            only = std::atoll(argv[++i]);
        else
            corpusFolder = a;
    }
    if (const char* s = std::getenv("QE_FUZZ_SECONDS")) seconds = std::atof(s);
    const std::string self = argv[0];
    g_target = argv[0] + self.rfind('/') + 1;
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

    const std::vector<Bytes> corpus = readCorpus(corpusFolder);
    if (corpus.empty()) {
        std::fprintf(stderr, "%s: no corpus in \"%s\"\n", g_target, corpusFolder.c_str());
        return 2;
    }
    const std::vector<Bytes> dict = readDictionary(dictFile);
    __sanitizer_set_death_callback(reportInput);
    // The sanitizers report faults of memory themselves, then call reportInput.
    for (int sig : {SIGABRT, SIGILL, SIGALRM})
        std::signal(sig, onSignal);

    if (only >= 0) {
        run(std::uint64_t(only), inputNumber(std::uint64_t(only), corpus, dict));
        return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t n = 0;
    for (; n < corpus.size(); ++n)
        run(n, corpus[n]);
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
        run(n, inputNumber(n, corpus, dict));
        ++n;
    }
    std::printf("%s: %zu corpus files and %llu changed copies run, %zu dictionary tokens\n", g_target,
                corpus.size(), static_cast<unsigned long long>(n - corpus.size()), dict.size());
    return 0;
}
