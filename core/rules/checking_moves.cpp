// Checking-move generators: the moves that give check, found from the geometry between each piece and the enemy
// king (direct checks) and from the lines on which a piece shields one of its own sliders (discovered checks).
#include <cstdlib>

#include "core/rules/board_lines.h"
#include "core/rules/chessboard.h"
#include "core/rules/move_output.h"

namespace {

using move_output::Put;
using move_output::PutPromotions;

using board_lines::IsPathEmpty;
using board_lines::Sign;

inline bool SharesLine(int f1, int r1, int f2, int r2)
{
    return f1 == f2 || r1 == r2 || std::abs(f1 - f2) == std::abs(r1 - r2);
}

template <bool W>
struct TCheckGen {
    static constexpr uint8_t Own = W ? WHITE : BLACK;
    static constexpr uint8_t Enemy = W ? BLACK : WHITE;
    static constexpr int Up = W ? 1 : -1; // rank step of the side's pawns
    static constexpr int HomeRank = W ? 0 : 7;
    static constexpr int LastRank = W ? 7 : 0;

    const TChessboard& p;
    const uint8_t* board;
    int kf, kr; // the enemy king

    explicit TCheckGen(const TChessboard& position)
        : p(position), board(position.m_board),
          kf(W ? position.m_byBlackKingFile : position.m_byWhiteKingFile),
          kr(W ? position.m_byBlackKingRank : position.m_byWhiteKingRank)
    {
    }

    bool IsKingSquare(int f, int r) const { return f == kf && r == kr; }

    // Castling whose rook arrives on the f- or d-file with the enemy king up (down) that file and nothing between.
    TMove* KingChecks(int file, int rank, TMove* out) const
    {
        const int king = Square(file, rank);
        if (king != 8 * HomeRank + 4)
            return out;
        for (int kingSide = 1; kingSide >= 0; --kingSide) {
            const int rookFile = kingSide ? 5 : 3;
            if (kf != rookFile || !IsPathEmpty(board, rookFile, HomeRank, kf, kr))
                continue;
            if (W ? p.CanWhiteCastle(kingSide != 0) : p.CanBlackCastle(kingSide != 0))
                out = Put(out, king, king + (kingSide ? 2 : -2));
        }
        return out;
    }

    // En passant is open to the pawn: the last move was the enemy pawn's double step; its landing square.
    int EnPassantLanding(int rank) const
    {
        if (rank != (W ? 4 : 3) || p.m_pParent == nullptr)
            return -1;
        const TMove& last = p.m_lastMove;
        const int stepped = W ? last.from - last.to : last.to - last.from;
        if (stepped != 16 || last.to >= 64 || board[last.to] != (W ? BP : WP))
            return -1;
        return last.to;
    }

    TMove* PawnChecks(int file, int rank, TMove* out) const
    {
        const int from = Square(file, rank);
        const int landing = EnPassantLanding(rank);
        const int lf = landing >= 0 ? FileOf(static_cast<uint8_t>(landing)) : -1;
        const bool landingBeside = landing >= 0 && RankOf(static_cast<uint8_t>(landing)) == rank && std::abs(lf - file) == 1;
        // a) En passant that opens the enemy king's rank, or a diagonal through the captured pawn.
        if (landingBeside) {
            const bool onRank = kr == rank;
            if (onRank || std::abs(kf - lf) == std::abs(kr - rank)) {
                const int sf = Sign(lf - kf), sr = Sign(rank - kr);
                for (int f = kf + sf, r = kr + sr; IsOnBoard(f, r); f += sf, r += sr) {
                    const int s = Square(f, r);
                    if (board[s] == EMPTY || s == landing || s == from)
                        continue;
                    const uint8_t mask = Own | (onRank ? KIND_ROOK : KIND_BISHOP);
                    if ((board[s] & mask) == mask)
                        out = Put(out, from, landing + 8 * Up);
                    break;
                }
            }
        }
        const int next = rank + Up;
        if (kr == rank + 2 * Up) {
            // b) Pushes and captures onto a square from which the pawn attacks the king.
            if (std::abs(kf - file) == 1 && board[Square(file, next)] == EMPTY)
                return Put(out, from, Square(file, next));
            if (kf == file) {
                for (int side = -1; side <= 1; side += 2)
                    if (IsOnBoard(file + side, next) && (board[Square(file + side, next)] & Enemy))
                        out = Put(out, from, Square(file + side, next));
            } else if (std::abs(kf - file) == 2) {
                const int to = Square((file + kf) / 2, next);
                if (board[to] & Enemy)
                    out = Put(out, from, to);
            }
            if (landingBeside && lf == file + 1 && (kf == file || kf == file + 2))
                out = Put(out, from, Square(file + 1, next));
            if (landingBeside && lf == file - 1 && (kf == file || kf == file - 2))
                out = Put(out, from, Square(file - 1, next));
        } else if (rank == (W ? 1 : 6)) {
            // c) The double step onto the square that attacks the king.
            if (kr == rank + 3 * Up && std::abs(kf - file) == 1 && board[Square(file, next)] == EMPTY &&
                board[Square(file, next + Up)] == EMPTY)
                out = Put(out, from, Square(file, next + Up));
        } else if (rank == (W ? 6 : 1)) {
            // d) Promotions: the push, then the captures toward the h-file and toward the a-file.
            const int targets[3] = {file, file + 1, file - 1};
            for (int i = 0; i < 3; ++i) {
                const int tf = targets[i];
                if (tf < 0 || tf > 7)
                    continue;
                const int t = Square(tf, LastRank);
                if (i == 0 ? board[t] != EMPTY : (board[t] & Enemy) == 0)
                    continue;
                out = PromotionChecks(from, tf, out);
            }
        }
        return out;
    }

    TMove* PromotionChecks(int from, int tf, TMove* out) const
    {
        const int t = Square(tf, LastRank);
        // The pawn's own square counts as empty on every path (only aligned paths are walked).
        auto clear = [&] { return IsPathEmpty(board, tf, LastRank, kf, kr, from); };
        if (kr == LastRank && clear()) {
            out = Put(out, from, t, KIND_QUEEN);
            out = Put(out, from, t, KIND_ROOK);
        } else if (kf == tf && clear()) {
            out = Put(out, from, t, KIND_QUEEN);
            out = Put(out, from, t, KIND_ROOK);
        } else if (std::abs(kf - tf) == std::abs(kr - LastRank) && clear()) {
            out = Put(out, from, t, KIND_QUEEN);
            out = Put(out, from, t, KIND_BISHOP);
        }
        if (std::abs(tf - kf) * std::abs(LastRank - kr) == 2)
            out = Put(out, from, t, KIND_KNIGHT);
        return out;
    }

    // The squares a knight's move from both the knight and the king, in the fixed order of the distance table.
    TMove* KnightChecks(int file, int rank, TMove* out) const
    {
        const int dF = std::abs(kf - file), dR = std::abs(kr - rank);
        const int sK = kf >= file ? 1 : -1, sR = kr >= rank ? 1 : -1;
        const int midF = (file + kf) / 2, midR = (rank + kr) / 2;
        int sq[2][2];
        int n = 0;
        auto add = [&](int f, int r) { sq[n][0] = f, sq[n][1] = r, ++n; };
        switch (dF * 8 + dR) {
        case 0 * 8 + 2: add(file + 2, midR), add(file - 2, midR); break;
        case 2 * 8 + 0: add(midF, rank + 2), add(midF, rank - 2); break;
        case 1 * 8 + 1: add(file + 2 * sK, rank - sR), add(file - sK, rank + 2 * sR); break;
        case 0 * 8 + 4: add(file + 1, midR), add(file - 1, midR); break;
        case 4 * 8 + 0: add(midF, rank + 1), add(midF, rank - 1); break;
        case 1 * 8 + 3: add(file + 2 * sK, rank + sR), add(file - sK, rank + 2 * sR); break;
        case 3 * 8 + 1: add(file + 2 * sK, rank - sR), add(file + sK, rank + 2 * sR); break;
        case 3 * 8 + 3: add(file + sK, rank + 2 * sR), add(file + 2 * sK, rank + sR); break;
        case 2 * 8 + 4: add(file + sK, rank + 2 * sR); break;
        case 4 * 8 + 2: add(file + 2 * sK, rank + sR); break;
        default: break;
        }
        for (int i = 0; i < n; ++i)
            if (IsOnBoard(sq[i][0], sq[i][1]) && (board[Square(sq[i][0], sq[i][1])] & Own) == 0)
                out = Put(out, Square(file, rank), Square(sq[i][0], sq[i][1]));
        return out;
    }

    // Already on a line with the king: the capture of the first piece toward the king when it is an enemy piece
    // with nothing between it and the king (the king itself is not a target).
    TMove* CaptureOnKingLine(int file, int rank, TMove* out) const
    {
        const int sf = Sign(kf - file), sr = Sign(kr - rank);
        for (int f = file + sf, r = rank + sr; f != kf || r != kr; f += sf, r += sr) {
            const uint8_t code = board[Square(f, r)];
            if (code == EMPTY)
                continue;
            if ((code & Enemy) && IsPathEmpty(board, f, r, kf, kr))
                out = Put(out, Square(file, rank), Square(f, r));
            break;
        }
        return out;
    }

    TMove* BishopChecks(int file, int rank, TMove* out) const
    {
        if (((file + rank) & 1) != ((kf + kr) & 1))
            return out;
        const int dF = std::abs(kf - file), dR = std::abs(kr - rank);
        if (dF == dR)
            return CaptureOnKingLine(file, rank, out);
        int walks[2][2];
        if (dF > dR) {
            const int sf = Sign(kf - file);
            walks[0][0] = sf, walks[0][1] = -1, walks[1][0] = sf, walks[1][1] = 1;
        } else {
            const int sr = Sign(kr - rank);
            walks[0][0] = -1, walks[0][1] = sr, walks[1][0] = 1, walks[1][1] = sr;
        }
        for (const auto& w : walks) {
            for (int f = file + w[0], r = rank + w[1]; IsOnBoard(f, r); f += w[0], r += w[1]) {
                const uint8_t code = board[Square(f, r)];
                if (code & Own)
                    break;
                if (std::abs(kf - f) == std::abs(kr - r)) {
                    if (IsPathEmpty(board, f, r, kf, kr))
                        out = Put(out, Square(file, rank), Square(f, r));
                    break;
                }
                if (code != EMPTY)
                    break;
            }
        }
        return out;
    }

    TMove* RookChecks(int file, int rank, TMove* out) const
    {
        if (file == kf || rank == kr)
            return CaptureOnKingLine(file, rank, out);
        const int targets[2][2] = {{file, kr}, {kf, rank}};
        for (const auto& t : targets) {
            if ((board[Square(t[0], t[1])] & Own) == 0 && IsPathEmpty(board, file, rank, t[0], t[1]) &&
                IsPathEmpty(board, t[0], t[1], kf, kr))
                out = Put(out, Square(file, rank), Square(t[0], t[1]));
        }
        return out;
    }

    TMove* QueenChecks(int file, int rank, TMove* out) const
    {
        static constexpr int Dir[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
        for (const auto& d : Dir) {
            for (int f = file + d[0], r = rank + d[1]; IsOnBoard(f, r); f += d[0], r += d[1]) {
                const uint8_t code = board[Square(f, r)];
                if ((code & Own) || IsKingSquare(f, r))
                    break;
                if (SharesLine(f, r, kf, kr) && IsPathEmpty(board, f, r, kf, kr))
                    out = Put(out, Square(file, rank), Square(f, r));
                if (code != EMPTY)
                    break;
            }
        }
        return out;
    }

    // The piece stands on a line of the enemy king with nothing between and an own slider of the line's kind is
    // the first piece behind it: the moves that take it off the line.
    TMove* DiscoveredChecks(uint8_t code, int file, int rank, TMove* out) const
    {
        if (!SharesLine(file, rank, kf, kr) || IsKingSquare(file, rank) || !IsPathEmpty(board, file, rank, kf, kr))
            return out;
        const bool straight = file == kf || rank == kr;
        const int sf = Sign(file - kf), sr = Sign(rank - kr);
        int behind = -1;
        for (int f = file + sf, r = rank + sr; IsOnBoard(f, r); f += sf, r += sr)
            if (board[Square(f, r)] != EMPTY) {
                behind = Square(f, r);
                break;
            }
        const uint8_t mask = Own | (straight ? KIND_ROOK : KIND_BISHOP);
        if (behind < 0 || (board[behind] & mask) != mask)
            return out;
        switch (code & KIND_MASK) {
        case KIND_KING:
            return out + (W ? p.GenerateWhiteKingMovesOffKingLine(file, rank, out)
                            : p.GenerateBlackKingMovesOffKingLine(file, rank, out));
        case KIND_PAWN:
            return out + (W ? p.GenerateWhitePawnMovesOffKingLine(file, rank, out)
                            : p.GenerateBlackPawnMovesOffKingLine(file, rank, out));
        case KIND_KNIGHT:
            return out + (W ? p.GenerateWhiteKnightMoves(file, rank, out) : p.GenerateBlackKnightMoves(file, rank, out));
        case KIND_ROOK:
            if (straight)
                return out;
            return out + (W ? p.GenerateWhiteRookMoves(Square(file, rank), out)
                            : p.GenerateBlackRookMoves(Square(file, rank), out));
        case KIND_BISHOP:
            if (!straight)
                return out;
            return out + (W ? p.GenerateWhiteBishopMoves(Square(file, rank), out)
                            : p.GenerateBlackBishopMoves(Square(file, rank), out));
        default:
            return out;
        }
    }

    // The checks of the side's piece on the square: its direct checks, then its discovered checks not already
    // listed as direct ones.
    TMove* GeneratePiece(int square, TMove* out) const
    {
        const uint8_t code = board[square];
        if ((code & Own) == 0)
            return out;
        const int file = FileOf(static_cast<uint8_t>(square)), rank = RankOf(static_cast<uint8_t>(square));
        TMove* const direct = out;
        switch (code & KIND_MASK) {
        case KIND_KING: out = KingChecks(file, rank, out); break;
        case KIND_PAWN: out = PawnChecks(file, rank, out); break;
        case KIND_KNIGHT: out = KnightChecks(file, rank, out); break;
        case KIND_BISHOP: out = BishopChecks(file, rank, out); break;
        case KIND_ROOK: out = RookChecks(file, rank, out); break;
        case KIND_QUEEN: return QueenChecks(file, rank, out);
        default: return out;
        }
        TMove* const directEnd = out;
        TMove* const discoveredEnd = DiscoveredChecks(code, file, rank, out);
        for (TMove* m = directEnd; m != discoveredEnd; ++m) {
            bool listed = false;
            for (const TMove* d = direct; d != directEnd && !listed; ++d)
                listed = IsSameMove(*d, *m);
            if (!listed)
                out = Put(out, m->from, m->to, m->kind);
        }
        return out;
    }

    uint8_t Generate(TMove* moves) const
    {
        TMove* out = moves;
        if (!IsOnBoard(kf, kr))
            return 0;
        for (int square = 0; square < 64; ++square)
            out = GeneratePiece(square, out);
        return static_cast<uint8_t>(out - moves);
    }

    uint8_t GenerateForPiece(uint8_t square, TMove* moves) const
    {
        if (!IsOnBoard(kf, kr) || square >= 64)
            return 0;
        return static_cast<uint8_t>(GeneratePiece(square, moves) - moves);
    }
};

} // namespace

uint8_t TChessboard::GenerateWhiteCheckingMoves(TMove* moves) const { return TCheckGen<true>(*this).Generate(moves); }
uint8_t TChessboard::GenerateBlackCheckingMoves(TMove* moves) const { return TCheckGen<false>(*this).Generate(moves); }
uint8_t TChessboard::GenerateWhitePieceCheckingMoves(uint8_t square, TMove* moves) const
{
    return TCheckGen<true>(*this).GenerateForPiece(square, moves);
}
