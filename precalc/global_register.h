// The register of precalculated mate data of one position type: one value per position index, White to move.
//
// A stored value v means White mates in v moves (2v - 1 plies); 0 no mate; a one-byte 255 a value not computed.
// Lookups answer in plies (IsMateByIndex): 2v - 1, 0, or 0xFFFF when the value is not computed or cannot be read
// (a failed disk read, an index beyond the end of a short file). Such an answer is "unknown", never a mate.
//
// The index (index_mapping.cpp) is the address of a value in every data file of the type:
//   pawnless  index = K + 10 * (B + 64 * P), K the White king's number in the triangle a1-d1-d4 after the board's
//             eightfold symmetry, B the Black king's square, P the pieces' squares as a mixed-radix number (first
//             letter of the type text most significant, radix 64);
//   pawns     index = (file + 4 * rank of the White king, files a-d after the left-right mirror) + 32 * (B + 64 * P),
//             pawns counted on 48 squares (a2-h7, radix 48).
// Runs of 2 to 5 equal letters in types of 4 or 5 pieces besides the kings may be numbered as one combination
// digit (header bit 2); then each placement has exactly one index.
//
// Files (GetFileName): "<folder>/<file-name form of the type text>.precalc" (raw: N bytes, or N * 2 little-endian
// with header bit 4), its ".lz4" copy (one "LZ4e" block, expanded into memory), its ".packed.lzw" copy (random
// access). Byte 0 of a raw file, the slot of index 0 that no legal position has, carries the header flags.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/rules/chessboard.h"

class CMappingCombinationIndexIntoSetBase;
namespace RandomAccessLZWBuffer {
class CRandomAccessPackedBufferBase;
}

// Header flags of byte 0 of a raw data file.
constexpr uint8_t PRECALC_HEADER_48_SQUARE_PAWNS = 1;
constexpr uint8_t PRECALC_HEADER_MAPPINGS = 2;
constexpr uint8_t PRECALC_HEADER_TWO_BYTE = 4;

// Answer of a lookup for a value that is not available.
constexpr uint16_t PRECALC_UNKNOWN = 0xFFFF;

// Kinds of GetFileName.
enum TPrecalcFileKind : int { PRECALC_RAW = 0, PRECALC_LZ4 = 1, PRECALC_PACKED_LZW = 2, PRECALC_PACKED_LZ4 = 3 };

// The folder below which "Precalc" and "MaxMateIndexesCache" lie: the current folder when first asked, unless set.
std::string PrecalcStartupFolder();
void SetPrecalcStartupFolder(const std::string& folder);

// Messages of the loading and the tools (caption, text): shown on the standard error unless a sink is set (tests
// and front ends set their own). The sink may be called from any thread.
using TPrecalcMessageSink = void (*)(const std::string& caption, const std::string& text);
void SetPrecalcMessageSink(TPrecalcMessageSink sink);
void ShowPrecalcMessage(const std::string& caption, const std::string& text);

// Yes/No questions ("Question" caption) of the loading, the offers of packed copies: answered No unless a sink is
// set (a front end asks its user; the window answers later). The sink may be called from any thread that loads.
using TPrecalcQuestionSink = bool (*)(const std::string& text);
void SetPrecalcQuestionSink(TPrecalcQuestionSink sink);
bool AskPrecalcQuestion(const std::string& text);

// Reads the first byte of a file; -1 when it cannot be opened or read.
int ReadFileHeaderByte(const std::string& path);

class TGlobalRegister {
public:
    // A register of a plain type key (even; Part of the collection) or of a type text.
    explicit TGlobalRegister(uint64_t key);
    explicit TGlobalRegister(const std::string& typeText);
    ~TGlobalRegister();
    TGlobalRegister(const TGlobalRegister&) = delete;
    TGlobalRegister& operator=(const TGlobalRegister&) = delete;

    // ---- Type ----
    const std::string& GetTypeText() const { return m_sTypeText; }
    uint64_t GetKey() const { return m_qwKey; }
    bool HasPawns() const { return m_bHasPawns != 0; }
    // All pieces of the type, kings included (for a fixed-piece type the free and the fixed ones).
    uint8_t GetPieceCount() const
    {
        return m_bFixedPiece ? static_cast<uint8_t>(m_byFreeCount + m_fixed.m_byCount)
                             : static_cast<uint8_t>(m_sTypeText.size() + 2);
    }
    // ---- Fixed-piece types (fixed_piece_mapping.cpp) ----
    // A type text with "+" groups: free letters (a free Black pawn may carry its origin, "p(a7)"), then the fixed
    // pieces. Index digits, first free letter most significant, no symmetry: a free piece the rank of its square
    // among the squares not fixed; a free Black pawn with an origin the ranks it stands below its origin.
    bool IsFixedPiece() const { return m_bFixedPiece != 0; }
    // A fixed-piece register made from its text takes the key of the positions it holds (its text alone has 0).
    void SetFixedPieceKey(uint64_t key)
    {
        if (m_bFixedPiece)
            m_qwKey = key;
    }
    const TSquareList64& GetFixedSquares() const { return m_fixed; }
    uint8_t GetFreePieceCount() const { return m_byFreeCount; }
    // The square of the free letter i in the position; 255 when there is none.
    uint8_t FindTypePieceSquare(const TChessboard& position, int letter) const;
    uint64_t FixedPiecePositionToIndex(const TChessboard& position) const;
    // The first placement of the type (the kings and pieces only); false when it has none.
    bool FirstPlacement(TChessboard& out) const;
    // The text that the positions of the type give (GetFixedPieceTypeText): the squares of each fixed group in
    // square order, each free Black pawn with the origin its square gives. A text written otherwise names files
    // that no lookup reads. "" when the type has no placement.
    std::string CanonicalFixedPieceText() const;
    // Puts the fixed pieces on the board; false when a square is already in the used list (which gets them).
    bool PlaceFixedPieces(TChessboard& out, TSquareList64& used) const;
    // out[i] = 1 for each pawn letter of the type text, else 0; returns the number of ones.
    uint8_t GetPawnFlags(uint8_t* out) const;
    bool HasRepeatedPiece() const;
    // The longest stored mate (in moves) of the material that captures make of the type: any set of its free Black
    // pawns and capturable fixed pieces taken, leaving plain material or (more than five pieces besides the kings)
    // the fixed-piece type of the pieces still fixed; 0 when no such material has data.
    uint16_t GetLongestFixedPieceSubtypeMate(const TSquareList64& capturable) const;

    // ---- Index mapping ----
    // The position must hold the type's material (every letter a piece).
    uint64_t PositionToIndex(const TChessboard& position) const;
    // Clears the board, places the kings and pieces of the index and sets the king fields; false when the index
    // is no possible placement (kings equal or adjacent, two pieces on one square).
    bool IndexToPosition(uint64_t index, TChessboard& out) const;
    // IndexToPosition, then every derived field (counters, lists, checkers, the Black king's edge bits); false
    // also when both kings are in check.
    bool GeneratorIndexToPosition(uint64_t index, TChessboard& out) const;
    uint64_t GetIndexCount() const;
    void ComputeStrides(uint64_t out[8]) const;
    const uint64_t* GetStrides() const { return m_qwStrides; }
    bool UsesMappings() const { return m_bMappings != 0; }
    // Number runs of 2 to 5 equal letters by their set of squares (types of 4 or 5 pieces besides the kings):
    // sets the mapping flag and the strides; true when a mapping was made.
    friend bool CreateCombinationMappings(TGlobalRegister& reg);

    // ---- Files ----
    // kind: TPrecalcFileKind; details adds ".details"; alternative: the folder of the setting PrecalcPath ("" when
    // it is empty).
    std::string GetFileName(int kind, bool details, bool alternative) const;
    // Loads the values (from memory, a packed copy or the raw file by disk access): true when the register can
    // answer lookups. generating: a generation or verification runs (bigger limits, no incomplete-data warning).
    bool Load(bool generating, bool keepInMemory);
    bool IsLoaded() const { return m_bLoaded != 0; }
    void SetLoaded() { m_bLoaded = 1; }
    bool IsOnDisk() const { return m_pDataFile != nullptr; }
    // The raw file holds the 2-bit marks of a generation in progress (six men or more): a White-to-move mate
    // marked reads its length from the ".details" file; every other index is unknown.
    bool IsBitData() const { return m_bBitData != 0; }
    bool IsPacked() const { return m_byStorageKind != 0; }
    // Its packed buffer reads from disk.
    bool IsFileBacked() const;
    uint8_t GetValueWidth() const { return m_byValueWidth; }
    // The offers of packed copies of the raw file just opened, up to maxLevel and the setting
    // AskForGlobalRegisterRecompression (packed_files.h); loading makes them with 3 when it reads by disk access.
    // Once the simple copy is accepted the register holds its values in memory (it stays on disk when the file
    // cannot be read whole).
    void Pack(const std::string& rawName, int maxLevel);
    uint64_t GetMemorySize() const;

    // ---- Lookup ----
    // The position must be of the register's type with White to move.
    uint16_t IsMateByIndex(const TChessboard& position) const { return ReadPlies(PositionToIndex(position)); }
    // The same by index.
    uint16_t ReadPlies(uint64_t index) const;
    // The stored value of an index as it stands (mate in moves, 0, 255 for one-byte "not computed"); false when it
    // cannot be read.
    bool ReadStoredValue(uint64_t index, uint16_t& value) const;
    // Stores a value (plain data or packed buffer in memory); throws ChessException when that cannot be done.
    void SetMateByIndex(uint64_t index, uint16_t value);

    // ---- Longest mates ----
    // The greatest stored value m and up to limit indexes holding it (one per distinct board); with the cache
    // flag the ".idx" cache is read first and written after a scan of disk or packed data.
    uint16_t GetMaxMateIndex(std::set<uint64_t>& out, uint64_t limit, bool useCache);
    std::string GetMaxMateIndexCachePath() const;
    uint16_t ReadMaxMateIndexCache(std::set<uint64_t>& out) const;
    bool WriteMaxMateIndexCache(uint16_t m, const std::set<uint64_t>& indexes) const;

    // ---- Generation access ----
    // The plain values in memory (N * width bytes), null unless held so.
    uint8_t* GetData() { return m_data.empty() ? nullptr : m_data.data(); }
    const uint8_t* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    // Takes values into memory (width 1), replacing any storage.
    void AdoptData(std::vector<uint8_t>&& data);
    void FreeData();
    // Reads a raw data file of this type into memory as a generation does (no quota refusal, no warning about
    // values not computed); false when it cannot be read whole.
    bool LoadRawData(const std::string& path) { return LoadRawFile(path, true, false) && GetData() != nullptr; }
    // The same, and the 2-bit marks of a generation that has not finished (IsBitData) are read as well.
    bool LoadRawDataOrMarks(const std::string& path)
    {
        return LoadRawFile(path, true, false, true) && (GetData() != nullptr || IsBitData());
    }
    bool IsBeingGenerated() const { return m_bGenerating != 0; }
    void SetBeingGenerated(bool on) { m_bGenerating = on ? 1 : 0; }

private:
    void InitFromText();
    // Parses a fixed-piece text; false when it is not one.
    bool InitFixedPieceText();
    bool FixedPieceIndexToPosition(uint64_t index, TChessboard& out) const;
    uint64_t FixedPieceIndexCount() const;
    bool LoadRawFile(const std::string& name, bool generating, bool diskWanted, bool marksWanted = false);
    bool LoadMarksFile(const std::string& name);
    bool ReadMarkedValue(uint64_t index, uint16_t& value) const;
    bool UnpackLZ4File(const std::string& name);
    bool LoadPackedLZWFile(const std::string& name, bool fileBacked);
    uint64_t LetterRadix(size_t letter) const;
    void ClosePacked();

    std::string m_sTypeText;
    uint64_t m_qwKey = 0;
    uint8_t m_byPawnMarks[8] = {};
    uint64_t m_qwStrides[8] = {};
    uint8_t m_bLoaded = 0;
    uint8_t m_bHasPawns = 0;
    uint8_t m_b48SquarePawns = 1;
    uint8_t m_bPromotionLetter = 0;
    uint8_t m_bMappings = 0;
    std::vector<std::unique_ptr<CMappingCombinationIndexIntoSetBase>> m_mappings; // per letter; set at a run's start
    std::vector<uint8_t> m_byGroupSize;
    std::vector<uint64_t> m_qwGroupCount;
    std::FILE* m_pDataFile = nullptr;
    uint64_t m_qwFileBytes = 0;   // size of the open data file
    uint8_t m_bGenerating = 0;
    uint8_t m_byValueWidth = 1;
    uint8_t m_byStorageKind = 0;  // 0 plain data (memory or disk), 2 packed buffer
    std::unique_ptr<RandomAccessLZWBuffer::CRandomAccessPackedBufferBase> m_pPacked;
    std::vector<uint8_t> m_data;
    uint64_t m_qwValidBytes = 0;  // bytes of m_data that came from the file; the rest reads as not available
    // Bit-data mode: the marks in memory (four indexes a byte), the details file read by index.
    uint8_t m_bBitData = 0;
    std::vector<uint8_t> m_marks;
    std::FILE* m_pDetailsFile = nullptr;
    // Fixed-piece types: per free letter its piece code, its origin square (255: ranges over the free squares)
    // and its radix; the fixed squares and their piece codes; the free squares ascending.
    uint8_t m_bFixedPiece = 0;
    uint8_t m_byFreeCount = 0;
    uint8_t m_byFreeCode[8] = {};
    uint8_t m_byFreeOrigin[8] = {};
    uint8_t m_byFreeRadix[8] = {};
    TSquareList64 m_fixed{};
    uint8_t m_byFixedCode[64] = {};
    uint8_t m_byFreeSquares[64] = {};
};

// Steps k ascending values out of 0 .. n - 1 to the next set in lexicographic order; false (the array cleared)
// after the last one.
bool NextCombination(int n, int k, uint8_t* a);
