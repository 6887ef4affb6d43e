// The reader of one problem entry of a ".cp" file: head (id, stipulation, option words), the tag, variant and
// sort-indication sections, and the braced body (description, position, moves of a game, answers). Also the
// pieces that the clipboard's chessboard definition shares with it, and the two small parsers of option values.
#pragma once

#include <cstdint>
#include <string>

#include "core/problem/chess_problem.h"
#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "problems/problem_lexer.h"

// The largest n of "#n" and "s#n": the plies of the stipulation must fit the search's position stack.
constexpr uint32_t MAX_MATE_MOVES = (MAX_STIPULATION_PLIES + 1) / 2;     // 2n - 1 plies
constexpr uint32_t MAX_SELFMATE_MOVES = (MAX_STIPULATION_PLIES - 1) / 2; // 2n + 1 plies

// The number of moves of a stipulation token ("3"); throws std::string "Invalid stipulation: " + prefix + token
// + " (the number of moves must be from 1 to " + max + ")" when it is no number in 1 .. maxMoves.
uint32_t ReadStipulationMoves(const std::string& token, uint32_t maxMoves, const char* prefix);

// Reads one entry into a freshly constructed problem; the cursor ends after the entry's closing brace. Texts of
// the sections and the description are UTF-8 when utf8 is set, else Windows-1250. Failures are thrown as
// std::string (the messages of the grammar), std::wstring, or ChessException.
void ParseProblem(TChessProblem& problem, TTextCursor& cursor, bool utf8, TDefaultOptionMap& defaults);

// The tag, variant and sort-indication sections, starting with the token at hand; returns the token that follows
// them. Tags go to the problem and the list of known tags; variants are parsed with or without name translation.
std::string ReadProblemSections(TChessProblem& problem, TTextCursor& cursor, std::string token, bool utf8,
                                bool translateNames);

// Reads a piece list ("Ke1, Qd1, e2") onto the board with the colour bit (WHITE or BLACK). The first token is
// given; a list ends at the first token after a piece entry that is not ",". With firstRequired the first
// entry must be an identifier (else "Alphanumeric identifier expected. Found: "); without it a first
// token that is no identifier makes an empty list. Returns the token after the list.
std::string ReadPieceList(uint8_t* board, TTextCursor& cursor, std::string token, uint8_t colour, bool firstRequired);

// One move of a "MOVES" section ("e2-e4", "Ng1:f3", "e7-e8Q", "0-0", "0-0-0"); false, with the cursor put back,
// when the next token is no move.
bool ParseMoveDescription(const TChessboard& position, TTextCursor& cursor, TMove& move, bool white);

// Tabs, line feeds and blanks are skipped; then "}" follows.
bool NextIsClosingBrace(const TTextCursor& cursor);
// Skips tabs and blanks, then the run of characters up to a tab, line feed or blank (possibly empty).
std::string ReadFenField(TTextCursor& cursor);

// The special-heuristic bit whose name equals the text in any letter case; -1 when none does.
int64_t HeuristicBitByName(const std::string& name);

// Reads "a1b2", "a1, b2", ", a1" into the list (emptied first, each square once); throws std::string
// "Error in ParseSetOfSquares: " + text for a malformed text.
void ParseSetOfSquares(TSquareList64& squares, const std::string& text);
// The same in the form of the problem object's service (TProblemServices::pfnParseSetOfSquares): false for a
// malformed text.
bool ParseSetOfSquaresService(const std::string& text, std::vector<uint8_t>& squares);

// Upper-case copy of the ASCII letters of a token.
std::string ToUpperAscii(const std::string& text);
