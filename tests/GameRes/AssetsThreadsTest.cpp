/*
 * Reads packed files while another thread reads, decodes images or reopens a pack, and compares
 * the bytes with what was stored. Each test writes its packs, sets the storage path and installs
 * the hooks, after which files are read through engine::FileUtils by asset path. Mismatches are
 * counted rather than asserted inside the loops, in atomics where a second thread adds to them,
 * and checked when the work is done.
 */
#include "PackFixture.h"

#include "GameRes/AssetsFileMgr.h"
#include "GameRes/AssetsUtils.h"
#include "engine/base/MainThread.h"
#include "engine/platform/GLView.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/TextureCache.h"
#include "FrameWork/FW_Util/MyUtils.h"
#include "support/MainThreadWait.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <thread>

using packfixture::pattern;

namespace {

// An RGBA PNG of the size, every pixel the same.
std::string encodePng(int width, int height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    const std::vector<uint8_t> pixels(size_t(width) * height * 4, 0x7F);
    png_alloc_size_t size = 0;
    // With no buffer libpng only reports the size needed; the second call writes, and size then
    // holds the bytes really used.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string bytes(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr));
    bytes.resize(size);
    return bytes;
}

class AssetsThreadsTest : public ::testing::Test {
protected:
    // Files of 1 to 64 KiB spread over packs 1 and 2.
    void writeStorage(std::vector<packfixture::StoredFile> extra = {})
    {
        // Sizes go from 1024 << 0 to 1024 << 6; even numbers land in pack 1 and odd ones in pack
        // 2.
        for (int i = 0; i < 48; ++i)
            stored.push_back({"#data/f" + std::to_string(i) + ".bin", pattern(1024u << (i % 7), unsigned(i)), 1 + i % 2});
        for (auto& file : extra)
            stored.push_back(std::move(file));
        const std::string storage = dir.str() + "storage/";
        packfixture::writePackSet(storage + "assets/", stored);
        MyUtils_setSDCardPath(storage, true);
        ASSERT_TRUE(CAssetsUtils::installFileHooks());
    }
    void TearDown() override
    {
        CAssetsUtils::destroyInstance();
        engine::FileUtils::destroyInstance();
    }

    // Reads every stored data file through the file layer; the number that came back wrong.
    int readAllThroughFileUtils(int tagFilter = 0) const
    {
        int wrong = 0;
        for (const auto& file : stored) {
            // Images added by a test are skipped here. A tag filter of 0 lets both packs through.
            if (file.key.rfind("#data/", 0) != 0 || (tagFilter != 0 && file.tag != tagFilter))
                continue;
            // The key "#data/f0.bin" is asked for as "assets/data/f0.bin", so the leading # has to
            // go.
            const engine::Data bytes = engine::FileUtils::getInstance().getDataFromFile("assets/" + file.key.substr(1));
            if (std::string(bytes.begin(), bytes.end()) != file.bytes)
                ++wrong;
        }
        return wrong;
    }

    testsupport::TempDir dir;
    std::vector<packfixture::StoredFile> stored;
};

TEST_F(AssetsThreadsTest, TwoThreadsReadTheSamePacksAtOnce)
{
    writeStorage();
    std::atomic<int> wrongElsewhere{0};
    std::thread other([&] {
        for (int round = 0; round < 10; ++round)
            wrongElsewhere += readAllThroughFileUtils();
    });
    int wrongHere = 0;
    for (int round = 0; round < 10; ++round)
        wrongHere += readAllThroughFileUtils();
    other.join();
    EXPECT_EQ(wrongHere, 0);
    EXPECT_EQ(wrongElsewhere.load(), 0);
}

TEST_F(AssetsThreadsTest, TextureLoaderThreadDecodesPackedImagesWhileTheMainThreadReads)
{
    engine::markMainThread();
    engine::GLView* view = engine::GLView::createHeadless(16, 16);
    ASSERT_NE(view, nullptr);
    std::vector<packfixture::StoredFile> images;
    // Widths run from 4 to 11, so a picture delivered under the wrong key is noticed.
    for (int i = 0; i < 8; ++i)
        images.push_back({"#img/" + std::to_string(i) + ".png", encodePng(4 + i, 3), 1 + i % 2});
    writeStorage(images);

    auto& cache = engine::TextureCache::getInstance();
    std::vector<std::pair<std::string, int>> loaded;
    for (int i = 0; i < 8; ++i) {
        // The callback writes to loaded by reference and without a lock, so it has to run on this
        // thread and before the test returns.
        cache.addImageAsync("assets/img/" + std::to_string(i) + ".png", [&loaded](engine::Texture2D* texture) {
            loaded.emplace_back(texture ? texture->getKey() : "<null>", texture ? texture->getPixelsWide() : 0);
        });
    }
    int wrong = 0;
    const bool done = testsupport::drainUntil([&] {
        // The condition itself reads the packs, so this thread keeps reading while the loader is
        // still at work.
        wrong += readAllThroughFileUtils();
        return loaded.size() == 8;
    });
    ASSERT_TRUE(done);
    EXPECT_EQ(wrong, 0);
    // Sorted so that the order of completion does not matter; with one-digit names, text order
    // equals number order.
    std::sort(loaded.begin(), loaded.end());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(loaded[i].first, "#img/" + std::to_string(i) + ".png");
        EXPECT_EQ(loaded[i].second, 4 + i);
    }
    engine::TextureCache::destroyInstance();
    engine::drainMainThreadQueue();
    view->release();
}

TEST_F(AssetsThreadsTest, PackAddedWhileAnotherThreadReads)
{
    writeStorage();
    std::atomic<bool> stop{false};
    std::atomic<int> wrongInPackOne{0};
    std::atomic<int> rounds{0};
    std::thread reader([&] {
        while (!stop) {
            wrongInPackOne += readAllThroughFileUtils(1);
            // Pack 2 is reopened meanwhile: its files are there or not, never wrong bytes.
            const engine::Data bytes = engine::FileUtils::getInstance().getDataFromFile("assets/data/f1.bin");
            if (!bytes.empty() && std::string(bytes.begin(), bytes.end()) != stored[1].bytes)
                ++wrongInPackOne;
            ++rounds;
        }
    });
    bool added = true;
    // Reopens at least 200 times and goes on until the reader has finished three rounds, so the
    // two overlap even if the reader starts late. A failed reopen ends the loop at once.
    for (int i = 0; added && (i < 200 || rounds < 3); ++i)
        added = CAssetsFileMgr::instance().addAssetsFile(2);
    // The result is checked only after join(): a fatal assertion before it would leave the test
    // with the thread still joinable, and destroying such a std::thread ends the process.
    stop = true;
    reader.join();
    EXPECT_TRUE(added);
    EXPECT_EQ(wrongInPackOne.load(), 0);
    EXPECT_EQ(readAllThroughFileUtils(), 0);
}

} // namespace
