// The ".lichess" cache files: the record layout byte for byte, reading across the reader's window, the file name
// without letters, and files that are cut or hold a bad record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "../common/settings_scope.h"
#include "core/problem/ui_services.h"
#include "core/rules/chessboard.h"
#include "local_http_server.h"
#include "platform/string_utils.h"
#include "tablebase/lichess_cache_file.h"
#include "tablebase/lichess_lookup.h"

namespace fs = std::filesystem;

namespace {

const std::string KEY = "8/6KP/8/8/8/8/5k2/1r6_w_-_-_0_64";

TLiChessAnswer TwoMoves()
{
    TLiChessAnswer answer;
    answer.m_byWdl = LICHESS_WIN;
    answer.m_shDtm = 17;
    answer.m_byDtz = 1;
    answer.m_shCount = 2;
    answer.m_moves = {{55, 63, LICHESS_PROMOTE_QUEEN, LICHESS_LOSS, -16, 2},
                      {54, 45, 0, LICHESS_DRAW, LICHESS_NO_DTM, 0}};
    return answer;
}

TLiChessAnswer NoMoves()
{
    TLiChessAnswer answer;
    answer.m_byWdl = LICHESS_NO_RESULT;
    answer.m_shCount = 0;
    return answer;
}

// 255 moves, each told apart by its distance.
TLiChessAnswer FullAnswer(int seed)
{
    TLiChessAnswer answer;
    answer.m_byWdl = LICHESS_LOSS;
    answer.m_shDtm = static_cast<int16_t>(-seed);
    answer.m_byDtz = 7;
    answer.m_shCount = LICHESS_MAX_MOVES;
    for (int j = 0; j < LICHESS_MAX_MOVES; ++j)
        answer.m_moves.push_back({static_cast<uint8_t>(j % 64), static_cast<uint8_t>((j + 1) % 64), 0, LICHESS_WIN,
                                  static_cast<int16_t>(seed * 1000 + j), static_cast<uint8_t>(j)});
    return answer;
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

size_t MapSize()
{
    TLiChessAnswerStore& store = LiChessAnswers();
    std::lock_guard<std::mutex> lock(store.m_cs);
    return store.m_map.size();
}

bool Stored(const std::string& key, TLiChessAnswer* answer = nullptr)
{
    TLiChessAnswerStore& store = LiChessAnswers();
    std::lock_guard<std::mutex> lock(store.m_cs);
    const auto entry = store.m_map.find(key);
    if (entry != store.m_map.end() && answer != nullptr)
        *answer = entry->second;
    return entry != store.m_map.end();
}

class TMessages : public TSolvingUi {
public:
    void ShowMessage(const std::wstring& text, const std::wstring& caption, TMessageIcon) override
    {
        m_shown.emplace_back(WideToUtf8(text), WideToUtf8(caption));
    }
    TAnswer AskQuestion(const std::wstring&, const std::wstring&, TQuestionButtons, TAnswer answer) override
    {
        return answer;
    }
    std::vector<std::pair<std::string, std::string>> m_shown; // text, caption
};

// A fresh folder as the working directory, the answer map empty and the messages recorded.
class TCacheFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "oskavell-tb-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        fs::current_path(m_folder);
        ClearLiChessAnswers();
        SetSolvingUi(&m_messages);
    }
    void TearDown() override
    {
        SetSolvingUi(nullptr);
        ClearLiChessAnswers();
        fs::current_path(m_previous);
        fs::remove_all(m_folder);
    }

    fs::path m_previous;
    fs::path m_folder;
    TMessages m_messages;
};

} // namespace

TEST_F(TCacheFileTest, RoundTripIsByteExact)
{
    const std::string path = "answers.lichess";
    ASSERT_TRUE(AppendLiChessCacheRecord(path, KEY, TwoMoves()));
    const std::string second = "8/6KP/8/8/8/8/5k2/2r5_w_-_-_0_64";
    ASSERT_TRUE(AppendLiChessCacheRecord(path, second, NoMoves()));

    std::string expected;
    expected += '\x20';
    expected += '\x02';
    expected += KEY;
    expected += std::string("\x01\x11\x00\x01\x02\x00", 6);                 // wdl 1, dtm 17, dtz 1, count 2
    expected += std::string("\x37\x3F\x0C\x00\xFF\xF0\xFF\x02", 8);         // h7-h8=Q, loss, dtm -16, dtz 2
    expected += std::string("\x36\x2D\x00\x00\x00\x00\x80\x00", 8);         // g7-f6, draw, no dtm, dtz 0
    expected += '\x20';
    expected += '\x00';
    expected += second;
    expected += std::string("\xFE\x00\x80\xFF\x00\x00", 6);                 // no result, no dtm, no dtz, count 0
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_EQ(EncodeLiChessCacheRecord(KEY, TwoMoves()).size(), KEY.size() + 8 + 16);

    ASSERT_TRUE(LoadLiChessCacheFileAt(path));
    TLiChessAnswer answer;
    ASSERT_TRUE(Stored(KEY, &answer));
    EXPECT_EQ(answer, TwoMoves());
    ASSERT_TRUE(Stored(second, &answer));
    EXPECT_EQ(answer, NoMoves());
    EXPECT_EQ(MapSize(), 2u);
    EXPECT_TRUE(m_messages.m_shown.empty());

    // Answers that no record can hold are not written.
    TLiChessAnswer placeholder;
    EXPECT_FALSE(AppendLiChessCacheRecord(path, KEY, placeholder));
    EXPECT_FALSE(AppendLiChessCacheRecord(path, std::string(256, '8'), TwoMoves()));
    EXPECT_EQ(ReadBytes(path), expected);
}

// Records of 2,080 bytes: the eighth one crosses the end of the reader's first 16 KiB window.
TEST_F(TCacheFileTest, RecordsAcrossTheReadWindow)
{
    const std::string path = "full.lichess";
    const int records = 10;
    for (int i = 0; i < records; ++i)
        ASSERT_TRUE(AppendLiChessCacheRecord(path, KEY.substr(0, KEY.size() - 2) + std::to_string(i + 11), FullAnswer(i)));
    const size_t recordSize = KEY.size() + 8 + 8 * 255;
    ASSERT_EQ(fs::file_size(path), records * recordSize);
    ASSERT_LT(7 * recordSize, LICHESS_CACHE_WINDOW);
    ASSERT_GT(8 * recordSize, LICHESS_CACHE_WINDOW);

    ASSERT_TRUE(LoadLiChessCacheFileAt(path));
    EXPECT_EQ(MapSize(), static_cast<size_t>(records));
    for (int i = 0; i < records; ++i) {
        TLiChessAnswer answer;
        ASSERT_TRUE(Stored(KEY.substr(0, KEY.size() - 2) + std::to_string(i + 11), &answer)) << i;
        EXPECT_EQ(answer, FullAnswer(i)) << i;
    }
}

// A start position whose id text holds no letter: the name has two dots; the folder is not created.
TEST_F(TCacheFileTest, FileNamedAfterTheProblemStart)
{
    const TChessboard emptyBoard(false);
    const std::string name = LiChessCacheFileName(emptyBoard);
    EXPECT_EQ(name, "./SavedTmpSyzygyData/00000000000..lichess");

    EXPECT_FALSE(AppendLiChessCacheFile(KEY, TwoMoves(), emptyBoard));
    EXPECT_FALSE(AppendLiChessCacheFile(KEY, TwoMoves(), emptyBoard));
    ASSERT_EQ(m_messages.m_shown.size(), 1u); // once in a row for a path
    EXPECT_EQ(m_messages.m_shown[0].first,
              "Error writing do file " + name + "\n\nCurrent directory = " + fs::current_path().string());
    EXPECT_EQ(m_messages.m_shown[0].second, "");
    EXPECT_FALSE(fs::exists("SavedTmpSyzygyData"));
    EXPECT_FALSE(LoadLiChessCacheFile(emptyBoard)); // missing: no message
    EXPECT_EQ(m_messages.m_shown.size(), 1u);

    fs::create_directory("SavedTmpSyzygyData");
    ASSERT_TRUE(AppendLiChessCacheFile(KEY, TwoMoves(), emptyBoard));
    EXPECT_TRUE(fs::exists("SavedTmpSyzygyData/00000000000..lichess"));
    ASSERT_TRUE(LoadLiChessCacheFile(emptyBoard));
    TLiChessAnswer answer;
    ASSERT_TRUE(FindLiChessAnswer(KEY, answer));
    EXPECT_EQ(answer, TwoMoves());

    // A second instance reads but never appends.
    SetLiChessFilesReadOnly(true);
    EXPECT_FALSE(AppendLiChessCacheFile(KEY, NoMoves(), emptyBoard));
    SetLiChessFilesReadOnly(false);
    EXPECT_EQ(fs::file_size(name), EncodeLiChessCacheRecord(KEY, TwoMoves()).size());
}

// A cut file or a bad record ends the reading with the message; the records before it stay in the map.
TEST_F(TCacheFileTest, CutOrCorruptFiles)
{
    const std::string keys[] = {KEY, "8/6KP/8/8/8/8/5k2/2r5_w_-_-_0_64", "8/6KP/8/8/8/8/5k2/3r4_w_-_-_0_64"};
    std::string good;
    for (const std::string& key : keys)
        good += EncodeLiChessCacheRecord(key, TwoMoves());
    const size_t record = good.size() / 3;
    const size_t head = 2 + KEY.size();

    struct TCase {
        const char* m_name;
        std::string m_bytes;
        size_t m_loaded;
    };
    const auto with = [&good](size_t at, char byte) {
        std::string bytes = good;
        bytes[at] = byte;
        return bytes;
    };
    const TCase cases[] = {
        {"cut inside the last record's moves", good.substr(0, good.size() - 5), 2},
        {"cut after the last record's first byte", good.substr(0, 2 * record + 1), 2},
        {"a length byte that runs past the end", with(2 * record, '\x40'), 2},
        {"an unknown result code", with(2 * record + head, '\x07'), 2},
        {"a key that is no FEN", with(record + 2, 'X'), 1},
        {"a move to its own square", with(record + head + 6 + 1, '\x37'), 1},
        {"a count that does not match the moves", with(head + 4, '\x03'), 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        ClearLiChessAnswers();
        m_messages.m_shown.clear();
        WriteBytes("bad.lichess", c.m_bytes);
        EXPECT_FALSE(LoadLiChessCacheFileAt("bad.lichess"));
        EXPECT_EQ(MapSize(), c.m_loaded);
        for (size_t i = 0; i < c.m_loaded; ++i)
            EXPECT_TRUE(Stored(keys[i])) << i;
        ASSERT_EQ(m_messages.m_shown.size(), 1u);
        EXPECT_EQ(m_messages.m_shown[0].first, "Error reading file bad.lichess");
        EXPECT_EQ(m_messages.m_shown[0].second, "Error");
    }

    ClearLiChessAnswers();
    m_messages.m_shown.clear();
    WriteBytes("empty.lichess", "");
    EXPECT_TRUE(LoadLiChessCacheFileAt("empty.lichess"));
    EXPECT_FALSE(LoadLiChessCacheFileAt("missing.lichess"));
    EXPECT_EQ(MapSize(), 0u);
    EXPECT_TRUE(m_messages.m_shown.empty());
}

TEST_F(TCacheFileTest, DuplicateKeys)
{
    TLiChessAnswer other = TwoMoves();
    other.m_moves[1].m_byDtz = 9;
    WriteBytes("same.lichess", EncodeLiChessCacheRecord(KEY, TwoMoves()) + EncodeLiChessCacheRecord(KEY, TwoMoves()));
    WriteBytes("differ.lichess", EncodeLiChessCacheRecord(KEY, TwoMoves()) + EncodeLiChessCacheRecord(KEY, other));

    ASSERT_TRUE(LoadLiChessCacheFileAt("differ.lichess"));
    EXPECT_TRUE(m_messages.m_shown.empty()); // no warning by default; the later record wins
    TLiChessAnswer answer;
    ASSERT_TRUE(Stored(KEY, &answer));
    EXPECT_EQ(answer, other);

    TSettingsScope warn([](TSettings& s) { s.m_bWarningOnLichessDataRepetition = 1; });
    for (const auto& [file, verdict] : {std::pair<std::string, std::string>{"same.lichess", "Both entries are the same"},
                                        {"differ.lichess", "Entries differ"}}) {
        ClearLiChessAnswers();
        m_messages.m_shown.clear();
        ASSERT_TRUE(LoadLiChessCacheFileAt(file));
        ASSERT_EQ(m_messages.m_shown.size(), 1u) << file;
        EXPECT_EQ(m_messages.m_shown[0].first, "Duplicate entry " + KEY + "\nwhile reading file " + file + "\n\n" + verdict);
        EXPECT_EQ(m_messages.m_shown[0].second, "Warning");
    }
}

// A lookup appends the valid answer it stored to the problem's cache file, and nothing for a failed query.
TEST_F(TCacheFileTest, LookupAppendsItsAnswer)
{
    const std::string body = R"({"wdl":2,"dtm":17,"dtz":1,"moves":[{"uci":"h7h8q","wdl":-2,"dtm":-16,"dtz":-2},)"
                             R"({"uci":"g7f6","category":"draw","dtm":null,"dtz":0}]})";
    TLocalHttpServer server([&body](const std::string& path) -> std::optional<std::string> {
        if (path.rfind("/good/", 0) == 0)
            return TLocalHttpServer::Reply(body);
        return TLocalHttpServer::Reply("{}");
    });
    const CLiChessHTTP good(server.BaseUrl() + "good/");
    const CLiChessHTTP bad(server.BaseUrl() + "bad/");
    EXPECT_EQ(LookUpLiChess(good, "8/6KP/8/8/8/8/5k2/1r6 w - - 0 64", "answers.lichess", nullptr),
              LICHESS_LOOKUP_STORED);
    EXPECT_EQ(LookUpLiChess(bad, "8/6KP/8/8/8/8/5k2/2r5 w - - 0 64", "answers.lichess", nullptr),
              LICHESS_LOOKUP_NONE);
    EXPECT_EQ(ReadBytes("answers.lichess"), EncodeLiChessCacheRecord(KEY, TwoMoves()));
}
