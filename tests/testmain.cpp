// The main of every test program: all tests, or with --qe_test_file=<name> only those of one source file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

std::string_view baseName(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

int main(int argc, char** argv) {
    // A test program holds the test files of one folder; ctest runs each file in a process of its
    // own, so that a file's tests see the process as they would alone.
    constexpr std::string_view kFileFlag = "--qe_test_file=";
    std::string file;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with(kFileFlag))
            file = arg.substr(kFileFlag.size());
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    testing::InitGoogleTest(&argc, argv);

    if (!file.empty()) {
        // The other files' tests join the negative patterns, so a --gtest_filter given as well
        // still narrows the selection.
        std::string others;
        bool found = false;
        const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
        for (int s = 0; s < unit.total_test_suite_count(); ++s) {
            const testing::TestSuite& suite = *unit.GetTestSuite(s);
            for (int t = 0; t < suite.total_test_count(); ++t) {
                const testing::TestInfo& info = *suite.GetTestInfo(t);
                if (baseName(info.file()) == file) {
                    found = true;
                } else {
                    if (!others.empty()) others += ':';
                    others += std::string(suite.name()) + '.' + info.name();
                }
            }
        }
        if (!found) {
            std::fprintf(stderr, "%s: no test is defined in a file named %s\n", argv[0], file.c_str());
            return 1;
        }
        std::string filter = GTEST_FLAG_GET(filter);
        if (!others.empty()) filter += (filter.find('-') == std::string::npos ? "-" : ":") + others;
        GTEST_FLAG_SET(filter, filter);
    }
    return RUN_ALL_TESTS();
}
