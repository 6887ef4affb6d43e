// The HTTP client and the lookups against a local server on 127.0.0.1 with canned replies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "../common/settings_scope.h"
#include "../common/test_position.h"
#include "local_http_server.h"
#include "problems/options.h"
#include "tablebase/http_connect.h"
#include "tablebase/lichess_cache_file.h"
#include "tablebase/lichess_lookup.h"

namespace {

const std::string GOOD_BODY =
    R"({"dtz":1,"dtm":17,"category":"win","moves":[{"uci":"h7h8q","category":"loss","dtm":-16,"dtz":-2},)"
    R"({"uci":"h7g7","category":"draw","dtm":null,"dtz":0}]})";

// Replies chosen by the request path's first segment.
std::optional<std::string> CannedReply(const std::string& path)
{
    const auto is = [&path](const char* prefix) { return path.rfind(prefix, 0) == 0; };
    if (is("/good/"))
        return TLocalHttpServer::Reply(GOOD_BODY);
    if (is("/charset/"))
        return TLocalHttpServer::Reply(GOOD_BODY, "Application/JSON; charset=utf-8");
    if (is("/malformed/"))
        return TLocalHttpServer::Reply(R"({"dtm":17,"category":"win","moves":[{"uci":"h7h9"}]})");
    if (is("/empty/"))
        return TLocalHttpServer::Reply("");
    if (is("/html/"))
        return TLocalHttpServer::Reply(GOOD_BODY, "text/html");
    if (is("/untyped/"))
        return std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + std::to_string(GOOD_BODY.size()) +
               "\r\nConnection: close\r\n\r\n" + GOOD_BODY;
    if (is("/missing/"))
        return TLocalHttpServer::Reply(R"({"error":"not found"})", "application/json", "404 Not Found");
    if (is("/big/"))
        return TLocalHttpServer::Reply(R"({"pad":")" + std::string(5000, 'x') + R"("})");
    if (is("/cut/")) {
        std::string reply = TLocalHttpServer::Reply(GOOD_BODY);
        return reply.substr(0, reply.size() - 20);
    }
    if (is("/silent/"))
        return std::nullopt;
    return TLocalHttpServer::Reply("", "text/plain", "500 Internal Server Error");
}

// A client with a short total timeout and a small cap; the slow reply never comes, so the timeout decides alone.
CLiChessHTTP TestClient(const TLocalHttpServer& server, const std::string& folder)
{
    THttpLimits limits;
    limits.m_lConnectTimeoutMs = 2000;
    limits.m_lTotalTimeoutMs = 300;
    limits.m_nMaxBodyBytes = 4096;
    return CLiChessHTTP(server.BaseUrl() + folder + "/", limits);
}

const char* const FEN_5_MEN = "8/6KP/8/8/8/8/5k2/1r6 w - - 0 1";

class TLookupTest : public ::testing::Test {
protected:
    void SetUp() override { ClearLiChessAnswers(); }
    void TearDown() override { ClearLiChessAnswers(); }
};

} // namespace

TEST(HttpConnect, RepliesAndFailures)
{
    TLocalHttpServer server(&CannedReply);
    ASSERT_NE(server.Port(), 0);
    struct TCase {
        const char* m_folder;
        THttpStatus m_status;
    };
    const TCase cases[] = {
        {"good", THttpStatus::Ok},
        {"charset", THttpStatus::Ok},
        {"malformed", THttpStatus::Ok}, // the HTTP layer does not read JSON
        {"empty", THttpStatus::Ok},
        {"html", THttpStatus::WrongContentType},
        {"untyped", THttpStatus::WrongContentType},
        {"missing", THttpStatus::HttpError},
        {"big", THttpStatus::TooLarge},
        {"cut", THttpStatus::Truncated},
        {"silent", THttpStatus::TimedOut},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.m_folder);
        const CLiChessHTTP client = TestClient(server, c.m_folder);
        ASSERT_TRUE(client.IsUsable()) << client.Refusal();
        const THttpReply reply = client.Get("standard?fen=x");
        EXPECT_EQ(reply.m_status, c.m_status) << reply.m_reason;
        EXPECT_EQ(reply.m_reason.empty(), c.m_status == THttpStatus::Ok) << reply.m_reason;
        if (c.m_status != THttpStatus::Ok) {
            EXPECT_TRUE(reply.m_body.empty());
        }
        EXPECT_EQ(client.GetHTMLPage("standard?fen=x").empty(),
                  c.m_status != THttpStatus::Ok || std::string(c.m_folder) == "empty");
    }
    // The path goes out as given, below the base URL, with unsafe bytes escaped.
    const CLiChessHTTP client = TestClient(server, "good");
    client.Get("standard?fen=8/8/8/8/8/8/8/K1k5_w_-_-_0_64");
    client.Get("a b\"#");
    const std::vector<std::string> paths = server.Paths();
    ASSERT_GE(paths.size(), 2u);
    EXPECT_EQ(paths[paths.size() - 2], "/good/standard?fen=8/8/8/8/8/8/8/K1k5_w_-_-_0_64");
    EXPECT_EQ(paths.back(), "/good/a%20b%22%23");
}

// Refused base URLs make unusable clients that send nothing; only loopback hosts may be asked in plain http.
TEST(HttpConnect, BaseUrlRules)
{
    struct TCase {
        const char* m_url;
        bool m_usable;
    };
    const TCase cases[] = {
        {"https://tablebase.lichess.ovh/", true},
        {"https://example.org:8443/tb", true},
        {"http://127.0.0.1:8080/", true},
        {"http://127.1.2.3/", true},
        {"http://[::1]:80/", true},
        {"http://tablebase.lichess.ovh/", false},
        {"http://2130706433/", true}, // 127.0.0.1 as one number
        {"http://0127.0.0.1/", false}, // octal: 87.0.0.1
        {"http://localhost/", false}, // a name, which the resolver could send anywhere
        {"http://192.0.2.1/", false},
        {"http://127.0.0.1.example.org/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"https://user:secret@example.org/", false},
        {"https://example.org/?x=1", false},
        {"tablebase.lichess.ovh", false},
        {"", false},
    };
    for (const TCase& c : cases) {
        const CLiChessHTTP client(c.m_url);
        EXPECT_EQ(client.IsUsable(), c.m_usable) << c.m_url << ": " << client.Refusal();
        EXPECT_EQ(client.Refusal().empty(), c.m_usable) << c.m_url;
        if (!c.m_usable) {
            EXPECT_EQ(client.Get("standard?fen=x").m_status, THttpStatus::NoConnection) << c.m_url;
        }
    }
}

TEST(HttpConnect, UnreachableServerIsAFailure)
{
    int port = 0;
    {
        TLocalHttpServer closed(&CannedReply);
        port = closed.Port();
    }
    const CLiChessHTTP client("http://127.0.0.1:" + std::to_string(port) + "/");
    const THttpReply reply = client.Get("standard?fen=x");
    EXPECT_EQ(reply.m_status, THttpStatus::Failed);
    EXPECT_FALSE(reply.m_reason.empty());
}

TEST(LiChessQuery, OutcomesOfReplies)
{
    TLocalHttpServer server(&CannedReply);
    struct TCase {
        const char* m_folder;
        int m_count;
    };
    const TCase cases[] = {{"good", 2},   {"malformed", -1}, {"empty", -1}, {"html", -1},
                           {"big", -1},   {"cut", -1},       {"silent", -1}, {"missing", -1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.m_folder);
        std::string reason;
        const TLiChessAnswer answer = QueryLiChessTablebase(TestClient(server, c.m_folder), "K_w", &reason);
        EXPECT_EQ(answer.m_shCount, c.m_count);
        EXPECT_EQ(reason.empty(), c.m_count >= 0) << reason;
        if (c.m_count < 0) {
            EXPECT_EQ(answer.m_moves.size(), 0u);
        }
    }
}

TEST_F(TLookupTest, StoresOnceAndAsksEachPositionOnce)
{
    TLocalHttpServer server(&CannedReply);
    const CLiChessHTTP good = TestClient(server, "good");
    const CLiChessHTTP silent = TestClient(server, "silent");
    const auto lookUp = [](const CLiChessHTTP& client, const std::string& fen) {
        int seen = -1;
        const int result = LookUpLiChess(client, fen, "", [&seen](const std::string&, int code) { seen = code; });
        EXPECT_EQ(seen, result);
        return result;
    };
    const std::string fen = "8/6KP/8/8/8/8/5k2/1r6 w - - 0 64";
    EXPECT_EQ(lookUp(good, fen), LICHESS_LOOKUP_STORED);
    EXPECT_EQ(server.Requests(), 1);
    TLiChessAnswer answer;
    ASSERT_TRUE(FindLiChessAnswer("8/6KP/8/8/8/8/5k2/1r6_w_-_-_0_12", answer)); // another move number
    EXPECT_EQ(answer.m_shCount, 2);
    EXPECT_EQ(answer.m_shDtm, 17);
    EXPECT_EQ(lookUp(good, fen), LICHESS_LOOKUP_KNOWN);
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_FALSE(FindLiChessAnswer("8/6KP/8/8/8/8/5k2/1r6_b_-_-_0_64", answer)); // the other side to move
    EXPECT_FALSE(FindLiChessAnswer("8/6KP/8/8/8/8/5k2/1r6", answer));             // no '_' at all

    // A failed query leaves its placeholder: the position is not asked again until the map is cleared.
    const std::string other = "8/6KP/8/8/8/8/5k2/2r5 w - - 0 64";
    EXPECT_EQ(lookUp(silent, other), LICHESS_LOOKUP_NONE);
    EXPECT_EQ(lookUp(good, other), LICHESS_LOOKUP_KNOWN);
    EXPECT_EQ(server.Requests(), 2);
    ASSERT_TRUE(FindLiChessAnswer("8/6KP/8/8/8/8/5k2/2r5_w_-_-_0_1", answer));
    EXPECT_EQ(answer, TLiChessAnswer());
    ClearLiChessAnswers();
    EXPECT_FALSE(FindLiChessAnswer("8/6KP/8/8/8/8/5k2/2r5_w_-_-_0_1", answer));
    EXPECT_EQ(lookUp(good, other), LICHESS_LOOKUP_STORED);
    EXPECT_EQ(server.Requests(), 3);
}

// The entry points: the base URL of the settings, the men and level gates, the busy count given back.
TEST_F(TLookupTest, EntryPointsFollowTheSettings)
{
    TLocalHttpServer server(&CannedReply);
    TSettingsScope url([&server](TSettings& s) { s.m_sLichessTablebaseUrl = server.BaseUrl() + "good/"; });
    const TChessboard five = PositionFromFen(FEN_5_MEN);
    EXPECT_EQ(LookUpLiChessSync(five), LICHESS_LOOKUP_NONE);
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_EQ(server.Paths().back(), "/good/standard?fen=" + LiChessFenText(five, LICHESS_MOVE_NUMBER));
    EXPECT_EQ(LiChessFenText(five, LICHESS_MOVE_NUMBER), "8/6KP/8/8/8/8/5k2/1r6_w_-_-_0_64");
    TLiChessAnswer answer;
    ASSERT_TRUE(FindLiChessAnswer(five, answer));
    EXPECT_EQ(answer.m_shCount, 2);
    EXPECT_EQ(LiChessQueryBusyCount(), 0);

    const TChessboard eight = PositionFromFen("8/6KP/8/8/8/2ppp3/5k2/1rr5 w - - 0 1");
    EXPECT_EQ(LookUpLiChessSync(eight), LICHESS_LOOKUP_NONE);
    EXPECT_EQ(server.Requests(), 1);

    ClearLiChessAnswers();
    {
        TSettingsScope off([](TSettings& s) { s.m_shLichessLevels = -1; });
        EXPECT_EQ(LookUpLiChessSync(five), LICHESS_LOOKUP_NONE);
        EXPECT_EQ(LookUpLiChessAsync(five, nullptr), LICHESS_LOOKUP_NONE);
        EXPECT_EQ(server.Requests(), 1);
        EXPECT_EQ(LiChessQueryBusyCount(), 0);
    }

    std::promise<std::pair<std::string, int>> done;
    ASSERT_EQ(LookUpLiChessAsync(five, [&done](const std::string& fen, int result) { done.set_value({fen, result}); }),
              LICHESS_LOOKUP_STORED);
    std::future<std::pair<std::string, int>> finished = done.get_future();
    ASSERT_EQ(finished.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const auto [fen, result] = finished.get();
    EXPECT_EQ(fen, "8/6KP/8/8/8/8/5k2/1r6_w_-_-_0_64");
    EXPECT_EQ(result, LICHESS_LOOKUP_STORED);
    EXPECT_EQ(server.Requests(), 2);
    ASSERT_TRUE(FindLiChessAnswer(five, answer));
    EXPECT_EQ(answer.m_shDtm, 17);
}

// An empty base URL asks nothing: the lookup ends without an answer.
TEST_F(TLookupTest, EmptyBaseUrlAsksNothing)
{
    TSettingsScope url([](TSettings& s) { s.m_sLichessTablebaseUrl.clear(); });
    EXPECT_FALSE(LiChessClient()->IsUsable());
    const TChessboard five = PositionFromFen(FEN_5_MEN);
    EXPECT_EQ(LookUpLiChessSync(five), LICHESS_LOOKUP_NONE);
    TLiChessAnswer answer;
    ASSERT_TRUE(FindLiChessAnswer(five, answer));
    EXPECT_EQ(answer.m_shCount, -1);
}

// The base URL setting: the default, a value of the file, and a value that no URL can be (blanks, control
// characters), which switches the queries off rather than falling back to another address.
TEST(LiChessSettings, BaseUrlFromTheSettingsFile)
{
    TSettingsScope restore([](TSettings&) {});
    EXPECT_EQ(TSettings().m_sLichessTablebaseUrl, "https://tablebase.lichess.ovh/");
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("oskavell-tb-options-" + std::to_string(::getpid()) + ".ini")).string();
    const std::pair<std::string, std::string> cases[] = {
        {"[chess]\nQuickMode=1\n", "https://tablebase.lichess.ovh/"},
        {"[chess]\nLichessTablebaseUrl=http://127.0.0.1:8080/tb/\n", "http://127.0.0.1:8080/tb/"},
        {"[chess]\nLichessTablebaseUrl=\n", ""},
        {"[chess]\nLichessTablebaseUrl=https://a b/\n", ""},
    };
    for (const auto& [file, url] : cases) {
        std::ofstream(path, std::ios::trunc) << file;
        LoadOptions(path);
        EXPECT_EQ(Settings()->m_sLichessTablebaseUrl, url) << file;
    }
    std::filesystem::remove(path);
}
