// Reading 1,000 files of 1 KiB to 1 MiB through the file layer out of the packs (the game's path),
// against the fastest plain way to get the same bytes into the same kind of buffer: open the loose
// copy, size the buffer from fstat and read() it whole. From one thread and from two at once.

#include "GameRes/AssetsFileMgr.h"
#include "GameRes/AssetsPackSetWriter.h"
#include "GameRes/AssetsUtils.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "FrameWork/FW_Util/MyUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kFileCount = 1000;

// The files, written once per run: loose below loose/, packed in storage/assets/.
class BenchAssets {
public:
    static BenchAssets& get()
    {
        static BenchAssets assets;
        return assets;
    }
    ~BenchAssets()
    {
        CAssetsUtils::destroyInstance();
        std::error_code ignored;
        fs::remove_all(_root, ignored);
    }

    const std::vector<std::string>& packedNames() const { return _packedNames; }
    const std::vector<std::string>& loosePaths() const { return _loosePaths; }
    int64_t totalBytes() const { return _totalBytes; }

private:
    BenchAssets() : _root(fs::temp_directory_path() / ("gc-bench-packs-" + std::to_string(getpid())))
    {
        const fs::path storage = _root / "storage";
        fs::create_directories(storage / "assets");
        CAssetsPackSetWriter writer((storage / "assets").string());
        std::mt19937 random(1234);
        // Sizes spread evenly on a log scale, as pictures, lists and data files are.
        std::uniform_real_distribution<double> logSize(std::log(1024.0), std::log(1024.0 * 1024.0));
        for (int i = 0; i < kFileCount; ++i) {
            const std::string relative = "data/" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".bin";
            std::string bytes(static_cast<size_t>(std::exp(logSize(random))), '\0');
            for (char& c : bytes)
                c = static_cast<char>(random());
            const fs::path loose = _root / "loose" / relative;
            fs::create_directories(loose.parent_path());
            std::ofstream(loose, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
            writer.addFile(1 + i % 2, "#" + relative, bytes.data(), uint32_t(bytes.size()));
            _packedNames.push_back("assets/" + relative);
            _loosePaths.push_back(loose.string());
            _totalBytes += int64_t(bytes.size());
        }
        writer.finish({});
        engine::setLogSink([](std::string_view) {});
        MyUtils_setSDCardPath(storage.string() + "/", true);
        CAssetsUtils::installFileHooks();
    }

    fs::path _root;
    std::vector<std::string> _packedNames;
    std::vector<std::string> _loosePaths;
    int64_t _totalBytes = 0;
};

// Each thread reads its share of the files per iteration: a run of neighbours, so two threads
// meet in both packs.
template <typename Read>
void readShare(benchmark::State& state, const std::vector<std::string>& names, Read&& read)
{
    const size_t threads = size_t(state.threads());
    const size_t begin = names.size() * size_t(state.thread_index()) / threads;
    const size_t end = names.size() * size_t(state.thread_index() + 1) / threads;
    int64_t bytes = 0;
    for (auto _ : state) {
        for (size_t i = begin; i < end; ++i) {
            const engine::Data data = read(names[i]);
            benchmark::DoNotOptimize(data.data());
            bytes += int64_t(data.size());
        }
    }
    state.SetBytesProcessed(bytes);
}

// The reference: one presized read() of the loose file.
engine::Data readPresized(const std::string& path)
{
    engine::Data data;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return data;
    struct stat status {};
    if (::fstat(fd, &status) == 0) {
        data.resize(size_t(status.st_size));
        size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        data.resize(done);
    }
    ::close(fd);
    return data;
}

void BM_ReadPackedFiles(benchmark::State& state)
{
    auto& files = engine::FileUtils::getInstance();
    readShare(state, BenchAssets::get().packedNames(), [&files](const std::string& name) { return files.getDataFromFile(name); });
}

void BM_ReadLooseFilesPresized(benchmark::State& state)
{
    readShare(state, BenchAssets::get().loosePaths(), readPresized);
}

} // namespace

BENCHMARK(BM_ReadPackedFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadLooseFilesPresized)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPackedFiles)->Threads(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadLooseFilesPresized)->Threads(2)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
