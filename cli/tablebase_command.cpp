#include "cli/tablebase_command.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/problem/settings.h"
#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "core/rules/perft.h"
#include "search/solve_entry.h"
#include "tablebase/lichess_answer.h"
#include "tablebase/lichess_lookup.h"

namespace {

constexpr int EXIT_NO_ANSWER = 1;
constexpr int EXIT_BAD_INPUT = 2;

std::string MoveText(const TLiChessMove& move)
{
    return MoveToCoordinates(MakeMove(move.m_byFrom, move.m_byTo, move.m_byPromotion));
}

std::string DtmText(int16_t dtm) { return dtm == LICHESS_NO_DTM ? "none" : std::to_string(dtm); }
std::string DtzText(uint8_t dtz) { return dtz == LICHESS_NO_DTZ ? "none" : std::to_string(dtz); }

int NoAnswer(const std::string& reason)
{
    std::printf("no answer: %s\n", reason.c_str());
    return EXIT_NO_ANSWER;
}

} // namespace

int RunTablebase(int argc, char** argv)
{
    if (!(argc == 3 || (argc == 5 && std::strcmp(argv[3], "--url") == 0))) {
        std::fprintf(stderr, "usage: oskavell-cli tablebase \"<FEN>\" [--url <base URL>]\n");
        return EXIT_BAD_INPUT;
    }
    std::unique_ptr<TPerftRoot> root;
    try {
        root = std::make_unique<TPerftRoot>(argv[2], 1);
    } catch (const ChessException& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return EXIT_BAD_INPUT;
    }
    const TChessboard& position = root->Position();
    int men = 2;
    for (uint8_t count : position.m_byPieceCount)
        men += count;
    if (men > LICHESS_MAX_MEN)
        return NoAnswer("the position has " + std::to_string(men) + " men; the tablebase knows positions of at most " +
                        std::to_string(LICHESS_MAX_MEN));
    if (argc == 5) {
        const std::string url = argv[4];
        UpdateSettings([&url](TSettings& settings) { settings.m_sLichessTablebaseUrl = url; });
    }
    const std::shared_ptr<const CLiChessHTTP> client = LiChessClient();
    if (!client->IsUsable())
        return NoAnswer(client->Refusal());
    std::string reason;
    const TLiChessAnswer answer =
        QueryLiChessTablebase(*client, LiChessFenText(position, LICHESS_MOVE_NUMBER), &reason);
    if (answer.m_shCount < 0)
        return NoAnswer(reason);

    std::printf("result: %s\ndtm: %s\ndtz: %s\nmoves: %d\n", LiChessResultText(answer.m_byWdl),
                DtmText(answer.m_shDtm).c_str(), DtzText(answer.m_byDtz).c_str(), answer.m_shCount);
    const bool whiteToMove = position.IsWhiteToMove();
    for (const TLiChessMove& move : answer.m_moves)
        std::printf("%s %s %s dtm %s dtz %s\n", MoveText(move).c_str(),
                    LiChessValueText(LiChessMoveValue(move, whiteToMove)).c_str(), LiChessResultText(move.m_byWdl),
                    DtmText(move.m_shDtm).c_str(), DtzText(move.m_byDtz).c_str());
    return 0;
}
