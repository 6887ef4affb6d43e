#include "precalc/fixed_piece_generation.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "core/rules/search_context.h"
#include "platform/file_utils.h"
#include "precalc/global_register.h"
#include "precalc/packed_files.h"
#include "precalc/position_type.h"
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

// A move from a fixed square, or onto one that is not capturable, is never tried.
bool IsMoveOfFreePiece(const TMove& move, const TGlobalRegister& own, const TSquareList64& capturable)
{
    const TSquareList64& fixed = own.GetFixedSquares();
    return !fixed.Contains(move.from) && (!fixed.Contains(move.to) || capturable.Contains(move.to));
}

// White to move after Black's reply: mated within n - 1 moves.
bool IsWhiteMateWithin(TChessboard& y, const TChessboard& root, const TGlobalRegister& own, int n)
{
    const int limit = 2 * n - 3;
    if (SameCounters(y, root)) {
        const uint64_t index = own.PositionToIndex(y);
        const uint8_t* data = own.GetData();
        if (index >= own.GetIndexCount() || data == nullptr)
            return false;
        return data[index] != 0xFF && data[index] >= 1 && data[index] <= n - 1;
    }
    if (PiecesBesideKings(y) > MAX_POS_TYPE_PIECES)
        throw std::runtime_error(NO_REGISTER_MESSAGE + GetRegisterTypeText(y));
    const uint16_t v = LookUpWhiteToMove(y, nullptr);
    return v != PRECALC_UNKNOWN && v >= 1 && v <= limit;
}

bool AreBlackRepliesMated(TChessboard& position, const TChessboard& root, const TGlobalRegister& own, int n,
                          const TSquareList64& capturable)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES + 1];
    const int count = GenerateRegisterMoves(position, moves);
    int legal = 0;
    for (int i = 0; i < count; ++i) {
        TMove move = moves[i];
        if (!IsMoveOfFreePiece(move, own, capturable))
            continue;
        TChessboard& y = CopyToNextSlot(position);
        const uint8_t made = MakeBlackMoveForRegister(y, &move);
        if (made == 0)
            continue;
        if (made == 255)
            return false;
        ++legal;
        if (!IsWhiteMateWithin(y, root, own, n))
            return false;
    }
    return legal != 0 || position.m_chBlackKingChecker >= 0;
}

} // namespace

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
        if (!IsMoveOfFreePiece(move, own, capturable))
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

uint8_t GenerateFixedPiecePrecalcData(TGlobalRegister& reg, const TSquareList64& capturable,
                                      const TFixedPieceProgress& progress)
{
    if (!reg.IsFixedPiece())
        return 0;
    const int lowerBound = reg.GetLongestFixedPieceSubtypeMate(capturable);
    const uint64_t count = reg.GetIndexCount();
    const std::string path = reg.GetFileName(PRECALC_RAW, false, false);
    std::vector<uint8_t> data(count, 0xFF);
    int k = 1;
    if (FileExists(path)) {
        // Resume: the file of the last completed level, the next level after its longest mate. A file that is
        // not exactly one byte per index is refused.
        std::FILE* file = std::fopen(path.c_str(), "rb");
        const bool whole = file != nullptr && std::fread(data.data(), 1, count, file) == count &&
                           std::fgetc(file) == EOF;
        if (file != nullptr)
            std::fclose(file);
        if (!whole) {
            ShowPrecalcMessage(GENERATION_ERROR_CAPTION, "Error reading file " + path);
            return 0;
        }
        int longest = 0;
        for (uint8_t v : data)
            if (v != 0xFF && v > longest)
                longest = v;
        k = longest + 1;
    }
    reg.AdoptData(std::move(data));
    uint8_t* values = reg.GetData();

    TChessboard work(false);
    uint8_t result = 0;
    try {
        work.m_pSearchContext = TSearchContext::Create(&work, TStackMemory::ReservedPages);
        work.m_pSearchContext->m_state.m_pRoot = &work;
        for (;;) {
            bool allDecided = true;
            uint64_t found = 0;
            for (uint64_t d = 0; d < count; ++d) {
                if (values[d] != 0xFF)
                    continue;
                if (k == 255) {
                    values[d] = 0;
                    continue;
                }
                work.m_wPliesLeft = work.m_wPliesAtRoot = static_cast<uint16_t>(2 * k - 1);
                if (!reg.IndexToPosition(d, work) || !work.RecountPosition(false) || work.m_chBlackKingChecker >= 0) {
                    values[d] = 0;
                } else if (FindFixedPieceMate(work, reg, k, capturable)) {
                    values[d] = static_cast<uint8_t>(k);
                    ++found;
                } else {
                    allDecided = false;
                }
                if (progress && (d & 0xFFF) == 0)
                    progress(k, static_cast<double>(d) * 100.0 / static_cast<double>(count));
            }
            if (!WriteFileAtomically(path, values, count)) {
                ShowPrecalcMessage(GENERATION_ERROR_CAPTION, "Error opening file " + path);
                break;
            }
            if (allDecided) {
                result = WriteLZ4eFile(values, count, reg.GetFileName(PRECALC_LZ4, false, false)) ? 1 : 0;
                break;
            }
            if (found == 0 && lowerBound < k)
                k = 254;
            ++k;
        }
    } catch (const std::exception& error) {
        ShowPrecalcMessage(GENERATION_ERROR_CAPTION, error.what());
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        result = 0;
    }
    if (work.m_pSearchContext != nullptr)
        FreeSearchContext(&work);
    return result;
}
