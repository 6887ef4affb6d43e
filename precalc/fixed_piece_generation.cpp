#include "precalc/fixed_piece_generation.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/rules/search_context.h"
#include "platform/file_utils.h"
#include "platform/sync.h"
#include "precalc/fixed_piece_type.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "precalc/packed_files.h"
#include "precalc/position_type.h"
#include "precalc/register_collection.h"
#include "precalc/register_search.h"

namespace {

constexpr const char* GENERATION_ERROR_CAPTION = "An error occurred during data generation";

int PiecesBesideKings(const TChessboard& p)
{
    int n = 0;
    for (uint8_t c : p.m_byPieceCount)
        n += c;
    return n;
}

bool SameCounters(const TChessboard& a, const TChessboard& b)
{
    for (int i = 0; i < 10; ++i)
        if (a.m_byPieceCount[i] != b.m_byPieceCount[i])
            return false;
    return true;
}

// The values of the level being generated: threads write other indexes while one reads (relaxed single bytes).
uint8_t LoadValue(const uint8_t* values, uint64_t index)
{
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(values[index])).load(std::memory_order_relaxed);
}
void StoreValue(uint8_t* values, uint64_t index, uint8_t value)
{
    std::atomic_ref<uint8_t>(values[index]).store(value, std::memory_order_relaxed);
}

// A move from a fixed square, or onto one that is not capturable, is never tried. A fixed square left empty (its
// White pawn took en passant) is an ordinary square again.
bool IsMoveOfFreePiece(const TChessboard& position, const TMove& move, const TGlobalRegister& own,
                       const TSquareList64& capturable)
{
    const TSquareList64& fixed = own.GetFixedSquares();
    return !fixed.Contains(move.from) &&
           (!fixed.Contains(move.to) || capturable.Contains(move.to) || position.m_board[move.to] == EMPTY);
}

// The fixed squares of a type whose pieces still stand on them after captures (before: a board of the type), and
// the capturable ones among them.
void KeepStillFixed(const TChessboard& after, const TChessboard& before, const TSquareList64& ownFixed,
                    const TSquareList64& ownCapturable, TSquareList64& fixed, TSquareList64& capturable)
{
    for (int i = 0; i < ownFixed.m_byCount; ++i) {
        const uint8_t s = ownFixed.m_bySquares[i];
        if (after.m_board[s] == before.m_board[s])
            fixed.AddUnique(s);
    }
    for (int i = 0; i < ownCapturable.m_byCount; ++i)
        if (fixed.Contains(ownCapturable.m_bySquares[i]))
            capturable.AddUnique(ownCapturable.m_bySquares[i]);
}

// A successor of more material than plain types hold after a capture: the fixed-piece type that keeps the fixed
// pieces still on their squares (a capturable one taken is gone, and so is its capturable mark). Its data missing
// stops the generation with the type's text; data that cannot be read is unknown, never a mate.
uint16_t LookUpOtherFixedPieceType(const TChessboard& y, const TChessboard& root, const TGlobalRegister& own,
                                   const TSquareList64& ownCapturable)
{
    TSquareList64 fixed{}, capturable{};
    KeepStillFixed(y, root, own.GetFixedSquares(), ownCapturable, fixed, capturable);
    const std::string text = GetFixedPieceTypeText(y, fixed, false);
    const uint64_t key = GetFixedPieceKey(y, fixed, capturable);
    bool missing = key == 0;
    const uint16_t v = key == 0 ? PRECALC_UNKNOWN : ReadFixedPieceRegister(y, key, text, missing);
    if (missing)
        throw std::runtime_error(NO_REGISTER_MESSAGE + text);
    return v;
}

// White to move after Black's reply: mated within n - 1 moves.
bool IsWhiteMateWithin(TChessboard& y, const TChessboard& root, const TGlobalRegister& own, int n,
                       const TSquareList64& capturable)
{
    const int limit = 2 * n - 3;
    switch (DecideFixedPieceReplyByMaterial(y, limit)) {
    case MATERIAL_NO_MATE: return false;
    case MATERIAL_MATE: return true;
    default: break;
    }
    if (SameCounters(y, root)) {
        const uint64_t index = own.PositionToIndex(y);
        const uint8_t* data = own.GetData();
        if (index >= own.GetIndexCount() || data == nullptr)
            return false;
        // A mate of an earlier level; this level's own finds (n) and undecided values (0xFF) are no mate yet.
        const uint8_t v = LoadValue(data, index);
        return v >= 1 && v <= n - 1;
    }
    const uint16_t v = PiecesBesideKings(y) > MAX_POS_TYPE_PIECES ? LookUpOtherFixedPieceType(y, root, own, capturable)
                                                                   : LookUpWhiteToMove(y, nullptr);
    return v != PRECALC_UNKNOWN && v >= 1 && v <= limit;
}

bool AreBlackRepliesMated(TChessboard& position, const TChessboard& root, const TGlobalRegister& own, int n,
                          const TSquareList64& capturable);

// A Black pawn's double step beside a White pawn (a fixed one too, which otherwise never moves): White's capture en
// passant refutes it when it mates at once, or when every reply to it is mated within n - 2 moves.
bool IsRefutedByEnPassant(const TChessboard& position, const TMove& reply, TChessboard& y, const TChessboard& root,
                          const TGlobalRegister& own, int n, const TSquareList64& capturable)
{
    if (position.m_board[reply.from] != BP || reply.from != reply.to + 16 || y.m_wPliesLeft == 0)
        return false;
    const int file = FileOf(reply.from);
    for (const int side : {-1, 1}) {
        if ((side < 0 && file == 0) || (side > 0 && file == 7))
            continue;
        const uint8_t from = static_cast<uint8_t>(reply.to + side);
        if (y.m_board[from] != WP)
            continue;
        TMove capture = MakeMove(from, static_cast<uint8_t>(reply.to + 8));
        TChessboard& z = CopyToNextSlot(y);
        if (MakeWhiteMoveForRegister(z, &capture) == 0)
            continue;
        if (z.m_wPliesLeft == 0 ? IsBlackMated(z) : AreBlackRepliesMated(z, root, own, n - 1, capturable))
            return true;
    }
    return false;
}

bool AreBlackRepliesMated(TChessboard& position, const TChessboard& root, const TGlobalRegister& own, int n,
                          const TSquareList64& capturable)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES + 1];
    const int count = GenerateRegisterMoves(position, moves);
    int legal = 0;
    for (int i = 0; i < count; ++i) {
        TMove move = moves[i];
        if (!IsMoveOfFreePiece(position, move, own, capturable))
            continue;
        TChessboard& y = CopyToNextSlot(position);
        const uint8_t made = MakeBlackMoveForRegister(y, &move);
        if (made == 0)
            continue;
        if (made == 255)
            return false;
        ++legal;
        if (!IsWhiteMateWithin(y, root, own, n, capturable) &&
            !IsRefutedByEnPassant(position, move, y, root, own, n, capturable))
            return false;
    }
    return legal != 0 || position.m_chBlackKingChecker >= 0;
}

} // namespace

uint8_t DecideFixedPieceReplyByMaterial(TChessboard& position, int limit)
{
    const uint8_t* c = position.m_byPieceCount;
    const int white =
        c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] + c[PC_WHITE_PAWNS];
    const int total = PiecesBesideKings(position);
    const int black = total - white;
    const bool heavyOrPawn = c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_WHITE_PAWNS] != 0;
    const bool twoKnights = white == 2 && c[PC_WHITE_KNIGHTS] == 2;
    auto mateInOne = [&] {
        return limit >= 1 && HasWhiteMateInOneForRegister(position) ? MATERIAL_MATE : MATERIAL_LOOK_UP;
    };
    auto mateInTwo = [&] {
        if (mateInOne() == MATERIAL_MATE)
            return MATERIAL_MATE;
        const bool mate = limit >= 3 && position.m_wPliesLeft >= 3 && HasWhiteMateInTwoForRegister(position);
        return mate ? MATERIAL_MATE : MATERIAL_LOOK_UP;
    };
    if (white == 0 || (total == 1 && !heavyOrPawn))
        return MATERIAL_NO_MATE;
    if (total == 2) {
        const bool knightAgainstPawn = c[PC_WHITE_KNIGHTS] == 1 && c[PC_BLACK_PAWNS] == 1;
        return twoKnights || (black >= 1 && !heavyOrPawn && !knightAgainstPawn) ? mateInOne() : MATERIAL_LOOK_UP;
    }
    if (total != 3)
        return MATERIAL_LOOK_UP;
    const bool blackHeavy = c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] != 0;
    if (white == 1) {
        if (heavyOrPawn)
            return MATERIAL_LOOK_UP;
        if (c[PC_BLACK_PAWNS] == 0)
            return mateInOne();
        return c[PC_WHITE_KNIGHTS] == 1 || !blackHeavy ? MATERIAL_LOOK_UP : mateInTwo();
    }
    if (twoKnights && c[PC_BLACK_QUEENS] == 1)
        return mateInOne();
    if (twoKnights && c[PC_BLACK_ROOKS] == 1)
        return mateInTwo();
    return MATERIAL_LOOK_UP;
}

bool IsAttackedFromSquareSet(const TChessboard& position, uint8_t square, const TSquareList64& set)
{
    uint8_t attackers[64];
    const uint8_t count = position.CollectBlackAttackersWithKingPinMarkedXRay(FileOf(square), RankOf(square), attackers);
    for (uint8_t i = 0; i < count; ++i)
        if (attackers[i] < 64 && set.Contains(attackers[i]))
            return true;
    return false;
}

bool FindFixedPieceMate(TChessboard& position, const TGlobalRegister& own, int n, const TSquareList64& capturable)
{
    if (n <= 1)
        return HasWhiteMateInOneForRegister(position);
    if (position.m_wPliesLeft == 1)
        throw std::runtime_error("m_nMoves cannot be ==1 in FindMateByGlobalRegister");
    TMove moves[TChessboard::MAX_GENERATED_MOVES + 1];
    const int count = GenerateRegisterMoves(position, moves);
    for (int i = 0; i < count; ++i) {
        TMove move = moves[i];
        if (!IsMoveOfFreePiece(position, move, own, capturable))
            continue;
        TChessboard& z = CopyToNextSlot(position);
        if (MakeWhiteMoveForRegister(z, &move) == 0)
            continue;
        // A fixed Black piece that could take the moved piece is not allowed to: such a move is tried only when
        // it checks by another piece, so that no reply is missing.
        const bool otherCheck = z.m_chBlackKingChecker >= 0 && z.m_chBlackKingChecker != move.to;
        if (!otherCheck && IsAttackedFromSquareSet(z, move.to, own.GetFixedSquares()))
            continue;
        if (AreBlackRepliesMated(z, position, own, n, capturable))
            return true;
    }
    return false;
}

uint16_t TGlobalRegister::GetLongestFixedPieceSubtypeMate(const TSquareList64& capturable) const
{
    if (!m_bFixedPiece)
        return 0;
    // A board of the type (its first placement), and the pieces that captures may take from it: the free Black
    // pawns and the capturable fixed pieces.
    TChessboard board(false);
    if (!FirstPlacement(board))
        return 0;
    std::vector<uint8_t> removable;
    for (int i = 0; i < m_byFreeCount; ++i)
        if (m_byFreeCode[i] == BP && FindTypePieceSquare(board, i) != 255)
            removable.push_back(FindTypePieceSquare(board, i));
    for (int i = 0; i < m_fixed.m_byCount; ++i)
        if (capturable.Contains(m_fixed.m_bySquares[i]))
            removable.push_back(m_fixed.m_bySquares[i]);
    if (removable.size() > 16)
        return 0; // far beyond any type that can be generated
    // Every set of taken pieces: the plain material it leaves, or the fixed-piece type of the pieces still fixed.
    std::map<std::string, uint16_t> asked;
    uint16_t longest = 0;
    for (uint32_t set = 1; set < (1u << removable.size()); ++set) {
        TChessboard rest = board;
        for (size_t i = 0; i < removable.size(); ++i)
            if (set & (1u << i))
                rest.m_board[removable[i]] = EMPTY;
        rest.RecountPosition(false);
        const int pieces = PiecesBesideKings(rest);
        if (pieces == 0)
            continue;
        if (pieces <= MAX_POS_TYPE_PIECES) {
            const std::string text = GetPosTypeText(rest);
            auto at = asked.find(text);
            if (at == asked.end())
                at = asked.emplace(text, GetLongestMateOfTypeText(text)).first;
            longest = std::max(longest, at->second);
            continue;
        }
        TSquareList64 fixed{}, kept{};
        KeepStillFixed(rest, board, m_fixed, capturable, fixed, kept);
        const std::string text = GetFixedPieceTypeText(rest, fixed, false);
        auto at = asked.find(text);
        if (at == asked.end()) {
            uint16_t mate = 0;
            TGlobalRegisterHandle reg(GlobalRegisters().GetRegisterOfKey(GetFixedPieceKey(rest, fixed, kept), text));
            if (reg && reg->GetTypeText() == text) {
                std::set<uint64_t> none;
                mate = reg->GetMaxMateIndex(none, 0, false);
            }
            at = asked.emplace(text, mate).first;
        }
        longest = std::max(longest, at->second);
    }
    return longest;
}

namespace {

// What the threads of one level share.
struct TFixedPieceLevel {
    TGlobalRegister* m_pRegister = nullptr;
    const TSquareList64* m_pCapturable = nullptr;
    const TFixedPieceGenerationOptions* m_pOptions = nullptr;
    int m_nLevel = 0;
    std::atomic<uint64_t> m_qwFound{0};
    std::atomic<bool> m_bAllDecided{true};
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bCancelled{false};
    std::mutex m_errorLock;
    std::string m_sError; // the first exception's text
};

// One thread's share of a level: the indexes first, first + stride, ...
void RunFixedPieceShare(TFixedPieceLevel& level, uint64_t first, uint64_t stride)
{
    TGlobalRegister& reg = *level.m_pRegister;
    uint8_t* values = reg.GetData();
    const uint64_t count = reg.GetIndexCount();
    const int k = level.m_nLevel;
    TChessboard work(false);
    try {
        work.m_pSearchContext = TSearchContext::Create(&work, TStackMemory::ReservedPages);
        work.m_pSearchContext->m_state.m_pRoot = &work;
        for (uint64_t d = first; d < count; d += stride) {
            if (std::atomic<uint8_t>* command = level.m_pOptions->m_pCommand) {
                while (const uint8_t c = command->load()) {
                    if (c == 3)
                        level.m_bCancelled.store(true);
                    if (c == 3 || level.m_bStop.load())
                        break;
                    SleepMilliseconds(100);
                }
            }
            if (level.m_bStop.load(std::memory_order_relaxed) || level.m_bCancelled.load(std::memory_order_relaxed))
                break;
            if (LoadValue(values, d) != 0xFF)
                continue;
            work.m_pParent = nullptr;
            work.m_lastMove = TMove{};
            work.m_wPliesLeft = work.m_wPliesAtRoot = static_cast<uint16_t>(2 * k - 1);
            if (!reg.IndexToPosition(d, work) || !work.RecountPosition(false) || work.m_chBlackKingChecker >= 0) {
                StoreValue(values, d, 0);
            } else if (FindFixedPieceMate(work, reg, k, *level.m_pCapturable)) {
                StoreValue(values, d, static_cast<uint8_t>(k));
                level.m_qwFound.fetch_add(1, std::memory_order_relaxed);
            } else {
                level.m_bAllDecided.store(false, std::memory_order_relaxed);
            }
            if (first == 0 && level.m_pOptions->m_fnProgress && (d & 0xFFF) < stride)
                level.m_pOptions->m_fnProgress(k, static_cast<double>(d) * 100.0 / static_cast<double>(count));
        }
    } catch (const std::exception& error) {
        std::lock_guard<std::mutex> guard(level.m_errorLock);
        if (level.m_sError.empty())
            level.m_sError = error.what();
        level.m_bStop.store(true);
    }
    if (work.m_pSearchContext != nullptr)
        FreeSearchContext(&work);
}

// The level (in moves) at which a run goes on over the data of an earlier one; 0 cancelled.
int AskFixedPieceResumeLevel(uint8_t* values, uint64_t count, const TFixedPieceGenerationOptions& options)
{
    int longest = 0;
    for (uint64_t d = 0; d < count; ++d)
        if (values[d] != 0xFF && values[d] > longest)
            longest = values[d];
    const std::string question = "The file already exists and contains up to #" + std::to_string(longest) +
                                 ".\nTo continue filling in the data from the next level, select 'Yes' or to "
                                 "fill in the contents from the current #n select 'No'.";
    const int answer = options.m_fnAsk ? options.m_fnAsk("Question", question) : 1;
    if (answer < 0)
        return 0;
    if (answer > 0 || longest == 0)
        return longest + 1;
    // The level filled in again: its mates are searched anew, so that the level counts what it finds (a level
    // that found nothing would otherwise end the generation with every later mate taken for none).
    for (uint64_t d = 0; d < count; ++d)
        if (values[d] == longest)
            values[d] = 0xFF;
    return longest;
}

} // namespace

uint8_t GenerateFixedPiecePrecalcData(TGlobalRegister& reg, const TSquareList64& capturable,
                                      const TFixedPieceGenerationOptions& options)
{
    if (!reg.IsFixedPiece())
        return 0;
    TGenerationJobScope job(reg.GetTypeText());
    const uint64_t count = reg.GetIndexCount();
    if (count > PrecalcDataSizeLimit())
        return 0; // more than the memory allows
    const int lowerBound = reg.GetLongestFixedPieceSubtypeMate(capturable);
    const std::string path = reg.GetFileName(PRECALC_RAW, false, false);
    std::vector<uint8_t> data(count, 0xFF);
    int k = 1;
    if (FileExists(path)) {
        // Resume from the file of the last completed level. A file that is not exactly one byte per index is
        // refused.
        std::FILE* file = std::fopen(path.c_str(), "rb");
        const bool whole = file != nullptr && std::fread(data.data(), 1, count, file) == count &&
                           std::fgetc(file) == EOF;
        if (file != nullptr)
            std::fclose(file);
        if (!whole) {
            ShowPrecalcMessage(GENERATION_ERROR_CAPTION, "Error reading file " + path);
            return 0;
        }
        k = AskFixedPieceResumeLevel(data.data(), count, options);
        if (k == 0)
            return 255;
    }
    reg.AdoptData(std::move(data));
    uint8_t* values = reg.GetData();
    const int threads = std::clamp(options.m_nThreads, 1, 64);
    for (;;) {
        TFixedPieceLevel level;
        level.m_pRegister = &reg;
        level.m_pCapturable = &capturable;
        level.m_pOptions = &options;
        level.m_nLevel = k;
        if (k == 255) {
            std::replace(values, values + count, static_cast<uint8_t>(0xFF), static_cast<uint8_t>(0));
        } else {
            std::vector<std::thread> pool;
            for (int t = 1; t < threads; ++t)
                pool.emplace_back(RunFixedPieceShare, std::ref(level), t, threads);
            RunFixedPieceShare(level, 0, threads);
            for (std::thread& thread : pool)
                thread.join();
        }
        if (!level.m_sError.empty()) {
            // The file keeps the last completed level: the run resumes there once the cause is removed.
            ShowPrecalcMessage(GENERATION_ERROR_CAPTION, level.m_sError);
            return 0;
        }
        if (level.m_bCancelled.load())
            return 255;
        if (!WriteFileAtomically(path, values, count)) {
            ShowPrecalcMessage(GENERATION_ERROR_CAPTION, "Error opening file " + path);
            return 0;
        }
        if (options.m_fnLevelSaved)
            options.m_fnLevelSaved(k);
        if (level.m_bAllDecided.load())
            return WriteLZ4eFile(values, count, reg.GetFileName(PRECALC_LZ4, false, false)) ? 1 : 0;
        if (level.m_qwFound.load() == 0 && lowerBound < k)
            k = 254;
        ++k;
    }
}
