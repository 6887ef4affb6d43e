#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/file_utils.h"

namespace {

namespace fs = std::filesystem;

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = fs::current_path();
        m_dir = fs::temp_directory_path() / ("oskavell_files_" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
    }
    void TearDown() override
    {
        fs::current_path(m_saved);
        fs::remove_all(m_dir);
    }
    static void Write(const std::string& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    fs::path m_saved;
    fs::path m_dir;
};

TEST_F(FileUtilsTest, TestsAndSizes)
{
    Write("a.txt", "hello");
    EXPECT_TRUE(FileExists("a.txt"));
    EXPECT_FALSE(FileExists("."));
    EXPECT_FALSE(FileExists("missing"));
    EXPECT_EQ(GetFileSize("a.txt"), 5);
    EXPECT_EQ(GetFileSize("missing"), -1);
    EXPECT_FALSE(CreateEmptyFile("a.txt"));
    EXPECT_TRUE(CreateEmptyFile("b.txt"));
    EXPECT_EQ(GetFileSize("b.txt"), 0);
    EXPECT_TRUE(IsDirectoryCached("."));
    EXPECT_FALSE(IsDirectoryCached("a.txt"));
}

TEST_F(FileUtilsTest, ReadWholeFileKeepsItsCapacity)
{
    Write("big", "0123456789");
    Write("small", "abc");
    std::vector<uint8_t> buffer;
    uint64_t capacity = 0;
    ASSERT_TRUE(ReadWholeFile("big", buffer, capacity));
    EXPECT_EQ(capacity, 10u);
    EXPECT_EQ(buffer.size(), 26u);
    EXPECT_EQ(buffer[9], '9');
    EXPECT_FALSE(ReadWholeFile("small", buffer, capacity)); // read with the larger capacity
    EXPECT_FALSE(ReadWholeFile("b", buffer, capacity));
}

TEST_F(FileUtilsTest, BackupTakesTheNextFreeName)
{
    Write("p.cp", "one");
    EXPECT_TRUE(BackupFile("p.cp", true));
    EXPECT_FALSE(FileExists("p.cp"));
    EXPECT_TRUE(FileExists("p.cp.BAK"));

    // A ".BAK" that cannot be deleted (a non-empty folder) leaves the file the name with a number.
    fs::create_directories("q.cp.BAK/inside");
    Write("q.cp", "two");
    Write("q.cp.BAK1", "older");
    EXPECT_TRUE(BackupFile("q.cp", true));
    EXPECT_TRUE(FileExists("q.cp.BAK2"));
    EXPECT_EQ(GetFileSize("q.cp.BAK1"), 5);

    EXPECT_TRUE(BackupFile("missing", false)); // nothing to do
}

TEST_F(FileUtilsTest, TemporaryProblemFilesStayInTheirFolder)
{
    std::string name = "../../etc/x";
    ASSERT_TRUE(WriteTempProblemFile(name, "{ }", false));
    EXPECT_EQ(name.rfind("./tmp/", 0), 0u);
    EXPECT_EQ(name.find('/', 6), std::string::npos);
    EXPECT_EQ(name.substr(name.size() - 4), "1.cp");
    std::ifstream in(name, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "UTF-8\n\n{ }");

    std::string second = "../../etc/x";
    ASSERT_TRUE(WriteTempProblemFile(second, "", true));
    EXPECT_EQ(second.substr(second.size() - 5), "1.cpx");
    std::string third = "../../etc/x";
    ASSERT_TRUE(WriteTempProblemFile(third, "", false));
    EXPECT_EQ(third.substr(third.size() - 4), "2.cp");
}

} // namespace
