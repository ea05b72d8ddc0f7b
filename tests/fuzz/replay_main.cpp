// Runs a fuzz target over the inputs given (files, or folders of them) once
// each, for builds without libFuzzer: the seeds of every fixed crash stay checked.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Weak, so a target that defines no initializer still links; the address is then null, which main
// tests before calling.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

void Run(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // An unreadable input ends the whole run with a failure instead of being skipped.
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(1);
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Printed before the run, so when the target aborts the last such line names the input at
    // fault.
    std::fprintf(stderr, "replaying %s\n", path.c_str());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

} // namespace

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::filesystem::path> paths;
        if (std::filesystem::is_directory(argv[i])) {
            for (const auto &entry : std::filesystem::directory_iterator(argv[i]))
                paths.push_back(entry.path());
        } else {
            paths.push_back(argv[i]);
        }
        // Directory order is unspecified; sorting makes each replay of a folder run in the same
        // order.
        std::sort(paths.begin(), paths.end());
        for (const auto &path : paths) {
            Run(path);
            ++inputs;
        }
    }
    // An empty folder must not pass as a successful replay that checked nothing. A path that does
    // not exist is taken as a file and fails in Run instead.
    if (inputs == 0) {
        std::fprintf(stderr, "usage: %s <input or folder>...: no inputs given\n", argv[0]);
        return 2;
    }
    std::fprintf(stderr, "%d inputs replayed\n", inputs);
    return 0;
}
