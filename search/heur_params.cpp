#include "search/heur_params.h"

#include "core/rules/special_heuristics.h"

namespace {

uint32_t Shl(uint32_t value, uint32_t count) { return value << (count & 31); }

bool IsFigure(uint8_t code, bool pawns)
{
    if (!(code & BLACK))
        return false;
    const uint8_t kind = code & KIND_MASK;
    return kind == KIND_QUEEN || kind == KIND_ROOK || kind == KIND_BISHOP || kind == KIND_KNIGHT ||
           (pawns && kind == KIND_PAWN);
}

uint32_t FigurePart(const TChessboard& position, const THeurParamSettings& s)
{
    const TChessboard& reference = s.m_pReference != nullptr ? *s.m_pReference : position;
    const bool pawns = s.m_bPawnsIncluded != 0;
    const uint32_t r = s.m_bRootActivation != 0 ? 1 : 0;
    uint32_t total = 0;
    for (int sq = 0; sq < 64; ++sq)
        total += IsFigure(reference.m_board[sq], pawns);
    uint32_t a = Shl(r, total + 1);
    uint32_t f = 0, shift = 0;
    const int count = s.m_byFigureCount < 8 ? s.m_byFigureCount : 8;
    for (int i = 0; i < count; ++i) {
        const uint8_t g = r == 1 ? s.m_byFigureSquares[i] : s.m_byFigureRootSquares[i];
        uint32_t n = total;
        if (g < 64 && IsFigure(reference.m_board[g], pawns)) {
            n = 0;
            for (int sq = 0; sq < g; ++sq)
                n += IsFigure(reference.m_board[sq], pawns);
        }
        a |= Shl(1, n);
        if (r == 0 && s.m_byFigureSquares[i] != s.m_byFigureRootSquares[i]) {
            f = 64 * f + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(s.m_byFigureSquares[i])));
            shift += 6;
        }
    }
    if (s.m_bEFF)
        a += 1;
    if (r == 0)
        a = shift == 0 ? 2 * a + 1 : Shl(a, shift + 1) + f;
    return a;
}

} // namespace

uint32_t ComputeHeurParamsWord(const TChessboard& position, const THeurParamSettings& s)
{
    const uint32_t mask = position.m_dwSpecialHeuristics;
    if (mask == 0)
        return 0;
    const uint16_t flags2 = position.m_wStateFlags;
    const uint32_t a = (mask & SH_DONTLETFIGUREUNBLOCK) ? FigurePart(position, s) : 0;
    uint32_t w = 2 * a + (s.m_bDynamicFigures ? 1 : 0);
    if (mask & SH_KEYWHITEFIGURE)
        w = 64 * w + static_cast<uint32_t>(static_cast<int32_t>(s.m_chKeyWhiteFigure));
    auto bit = [&](uint16_t b) -> uint32_t { return (flags2 & b) ? 1 : 0; };
    for (uint32_t b = 1; b != 0; b <<= 1) {
        if (!(mask & b))
            continue;
        switch (b) {
        case SH_KEEPKINGONTHEEDGE:
            w = 16 * w + 8 * ((s.m_bEdgeStrict && !(flags2 & 0x8000)) ? 1 : 0) + 4 * (s.m_bEdgeAlmostStrict ? 1 : 0) +
                2 * bit(0x100) + (s.m_bCorner ? 1 : 0);
            break;
        case SH_ONECOLORPLAYPOSSIBLE:
            w = 4 * w + (position.m_byRestrictionMode & 3);
            break;
        case SH_ZUGZWANGTRIANGLES:
            w = 64 * (64 * w + static_cast<uint32_t>(static_cast<int32_t>(s.m_chTriangleP1))) +
                static_cast<uint32_t>(static_cast<int32_t>(s.m_chTriangleP2));
            break;
        case SH_KEEPKINGWITHINEXTEDGE:
            w = 16 * w + 8 * (s.m_byExtEdgeCount != 0 ? 1 : 0) + 4 * (s.m_bCorner ? 1 : 0) +
                2 * (s.m_bExtEdgeStrict ? 1 : 0) + bit(0x100);
            break;
        case SH_SAVEQUEENROOK:
            w = 4 * w + 2 * (s.m_bSaveQueenRook ? 1 : 0) + bit(0x20);
            break;
        case SH_DONTLOSEANYFIGURES:
            w = 4 * w + s.m_byDontLoseFiguresPawns;
            break;
        case SH_ASSERTBLACKKINGSURROUNDED:
            w = 2 * w + (s.m_bSurroundStrict ? 1 : 0);
            break;
        case SH_CAPTUREKNIGHT:
            w = 2 * w + (s.m_bCaptureKnight ? 1 : 0);
            break;
        case SH_SKIPWORSTWHITEMOVES:
            w = 2 * w + 1;
            break;
        case SH_KEEPKINGNEARCORNER: {
            const int v = s.m_chKeepNearCorner;
            const int8_t t = static_cast<int8_t>(v >= 0 ? v + 1 : v + 2);
            w = 8 * w + static_cast<uint32_t>(static_cast<int32_t>(t));
            break;
        }
        default:
            break;
        }
    }
    if (mask & SH_FINDFORCEDMATE) {
        const uint32_t e = 8 * (8 * w + s.m_byFFMMode);
        const int32_t verify = static_cast<int8_t>(s.m_byVerifyHeuristics);
        w = s.m_bFFMCustom == 0 ? 2 * (e + static_cast<uint32_t>(verify)) - 28 : 2 * e - 18;
        w += s.m_byFFMPreliminary;
    }
    if (mask & SH_SINGLEQUEENMATE)
        w = 4 * w + s.m_bySingleQueenTarget;
    return w;
}
